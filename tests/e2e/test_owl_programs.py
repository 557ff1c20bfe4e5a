"""skiff and reel end to end: the real executable on a private X display.

Usage: test_owl_programs.py PROGRAM_PATH ART_BACKGROUND WIDTH HEIGHT
"""

import subprocess
import sys
import time
import unittest

from xsession import XSession, wait_exit

PROGRAM, BACKGROUND, WIDTH, HEIGHT = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])

# The background stretched to the screen, nearest neighbour, as the program's own stretch does.
def stretched_background(width, height):
    rgb = subprocess.run(["convert", BACKGROUND, "-filter", "point", "-resize", f"{width}x{height}!",
                          "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return rgb


def text_area(x, y):
    return (538 <= x < 810 and 294 <= y < 506) or (540 <= y < 575)


class OwlProgramTest(unittest.TestCase):
    def test_runs_animates_and_ends_on_click(self):
        with XSession(WIDTH, HEIGHT) as x:
            proc = x.start([PROGRAM])
            time.sleep(2.0)
            self.assertIsNone(proc.poll(), proc.stderr.read().decode() if proc.poll() is not None else "")
            first = x.screenshot()
            time.sleep(1.0)
            second = x.screenshot()

            expected = stretched_background(WIDTH, HEIGHT)
            same = differ = 0
            for yy in range(0, HEIGHT, 4):
                for xx in range(0, WIDTH, 4):
                    if text_area(xx, yy):
                        continue
                    i = 3 * (yy * WIDTH + xx)
                    a = first.rgb[i:i + 3]
                    b = expected[i:i + 3]
                    if max(abs(a[k] - b[k]) for k in range(3)) <= 8:
                        same += 1
                    else:
                        differ += 1
            # The background covers the screen; the sprites cover a small part of it.
            self.assertGreater(same / (same + differ), 0.85, f"background match {same}/{same + differ}")
            self.assertGreater(differ, 40, "no sprites visible over the background")

            green = sum(1 for yy in range(315, 480) for xx in range(545, 800)
                        if (lambda p: p[1] > 150 and p[0] < 80 and p[2] < 80)(first.pixel(xx, yy)))
            self.assertGreater(green, 50, "no teletype text")

            moved = first.region_differs(second, 0, 0, WIDTH, min(HEIGHT, 520))
            self.assertGreater(moved, 200, "nothing moved between the screenshots")

            x.click(WIDTH // 3, HEIGHT // 3, 3)  # a right click does nothing
            time.sleep(0.3)
            self.assertIsNone(proc.poll())
            x.click(WIDTH // 3, HEIGHT // 3, 1)
            status = wait_exit(proc, 3.0)
            if status is None:
                proc.kill()
            self.assertEqual(status, 0, proc.stderr.read().decode())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
