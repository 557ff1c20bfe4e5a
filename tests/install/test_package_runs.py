"""The packaged skiff, unpacked with dpkg -x into a fresh root, runs on a private X display:
it shows its moonrise and ships, and a left click ends it.

Usage: test_package_runs.py PACKAGE_DIR ART_BACKGROUND
"""

import glob
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XSession, wait_exit  # noqa: E402

PACKAGE_DIR, BACKGROUND = sys.argv[1], sys.argv[2]
WIDTH, HEIGHT = 640, 480
# As a 640 x 480 window on a 640 x 480 screen skiff shows what it shows full screen.
ARGS = [f"--window={WIDTH}x{HEIGHT}"]


def background_rgb():
    return subprocess.run(["convert", BACKGROUND, "-filter", "point", "-resize",
                           f"{WIDTH}x{HEIGHT}!", "-depth", "8", "rgb:-"],
                          stdout=subprocess.PIPE, check=True).stdout


def text_area(x, y):
    return (538 <= x < 810 and 294 <= y < 506) or (540 <= y < 575)


def background_match(shot, expected):
    """Sampled pixels outside the text that match the background, and those that do not."""
    same = differ = 0
    for y in range(0, HEIGHT, 4):
        for x in range(0, WIDTH, 4):
            if text_area(x, y):
                continue
            i = 3 * (y * WIDTH + x)
            if max(abs(shot.rgb[i + k] - expected[i + k]) for k in range(3)) <= 8:
                same += 1
            else:
                differ += 1
    return same, differ


class PackagedSkiff(unittest.TestCase):
    def test_runs_from_the_unpacked_package_and_ends_on_click(self):
        debs = glob.glob(os.path.join(PACKAGE_DIR, "starfall_*.deb"))
        self.assertEqual(len(debs), 1, debs)
        expected = background_rgb()
        with tempfile.TemporaryDirectory(prefix="starfall-deb-") as root:
            subprocess.run(["dpkg", "-x", debs[0], root], check=True)
            skiff = os.path.join(root, "usr/games/skiff")
            with XSession(WIDTH, HEIGHT) as x:
                proc = x.start([skiff, *ARGS])
                first, same, differ = None, 0, 0
                deadline = time.time() + 15
                while time.time() < deadline:
                    time.sleep(0.5)
                    if proc.poll() is not None:
                        self.fail(f"skiff ended with {proc.returncode}: {proc.stderr.read().decode()}")
                    shot = x.screenshot()
                    same, differ = background_match(shot, expected)
                    if same / (same + differ) > 0.85:
                        first = shot
                        break
                self.assertIsNotNone(first, f"background match {same}/{same + differ}")
                self.assertGreater(differ, 10, "no ships over the background")

                time.sleep(1.0)
                moved = first.region_differs(x.screenshot(), 0, 0, WIDTH, HEIGHT)
                self.assertGreater(moved, 100, "nothing moved")

                x.click(WIDTH // 3, HEIGHT // 3, 1)
                status = wait_exit(proc, 3.0)
                if status is None:
                    proc.kill()
                    proc.wait()
                self.assertEqual(status, 0, proc.stderr.read().decode())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
