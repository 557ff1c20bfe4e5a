"""The screenshot key end to end: Print Screen in the real programs under Xvfb writes what the
program shows, at its own resolution, into the user's pictures folder.

Usage: test_screenshot_key.py NAME=PATH...
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from xsession import XSession, wait_exit

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
# glimmer's 640 x 480 frame is shown at exactly 2x on 1280 x 960, so its pixels can be compared
# with the screen's.
SCREEN = {"glimmer": (1280, 960), "skiff": (1024, 768), "reel": (1024, 768)}


def decode(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                         check=True).stdout
    return int(size[0]), int(size[1]), rgb


def drawn(shot):
    return sum(shot.pixel(x, y) != (0, 0, 0)
               for y in range(0, shot.height, 16) for x in range(0, shot.width, 16)) > 100


class ScreenshotKey(unittest.TestCase):
    def run_program(self, name, home, check):
        w, h = SCREEN[name]
        with XSession(w, h) as x:
            env = x.env()
            env["HOME"] = home
            env.pop("XDG_CONFIG_HOME", None)
            proc = subprocess.Popen([PROGRAMS[name]], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
            try:
                # Drawn once the screen is no longer black.
                self.assertTrue(x.wait_for(lambda: drawn(x.screenshot()), 15), "nothing drawn")
                time.sleep(0.3)
                x.key("Print")
                shot = x.screenshot()
                check(x, proc, shot)
                self.assertIsNone(proc.poll(), "the program goes on after the key")
            finally:
                if name == "glimmer":
                    x.key("Escape")
                else:
                    x.click(w // 2, h // 2)
                status = wait_exit(proc, 5)
                if status is None:
                    proc.kill()
                err = proc.stderr.read()
            self.assertEqual(status, 0, err)
            return err

    def test_print_screen_saves_the_programs_own_pixels(self):
        for name in PROGRAMS:
            with self.subTest(program=name), tempfile.TemporaryDirectory() as home:
                found = []

                def check(x, proc, shot):
                    found.extend(x.wait_for(lambda: glob.glob(f"{home}/Pictures/{name}-*.png"), 5))

                err = self.run_program(name, home, check)
                self.assertEqual(len(found), 1, err)
                self.assertRegex(os.path.basename(found[0]), rf"^{name}-\d{{8}}-\d{{6}}\.png$")
                self.assertIn(f"{name}: screenshot saved to {found[0]}", err)
                w, h, rgb = decode(found[0])
                sw, sh = SCREEN[name]
                expected = (640, 480) if name == "glimmer" else (sw, sh)
                self.assertEqual((w, h), expected)
                self.assertGreater(len(set(rgb[i:i + 3] for i in range(0, len(rgb), 301))), 20,
                                   "a picture, not a flat colour")

    def test_the_picture_matches_the_screen(self):
        for name in PROGRAMS:
            with self.subTest(program=name), tempfile.TemporaryDirectory() as home:
                shots = {}

                def check(x, proc, shot):
                    files = x.wait_for(lambda: glob.glob(f"{home}/Pictures/{name}-*.png"), 5)
                    shots["file"], shots["screen"] = files[0], shot

                self.run_program(name, home, check)
                w, h, rgb = decode(shots["file"])
                screen = shots["screen"]
                scale = 2 if name == "glimmer" else 1
                same = total = 0
                for y in range(0, h, 3):
                    for xx in range(0, w, 3):
                        total += 1
                        i = 3 * (y * w + xx)
                        same += tuple(rgb[i:i + 3]) == screen.pixel(xx * scale, y * scale)
                # Taken a moment apart: the sprites have moved, nothing else has.
                self.assertGreater(same / total, 0.9, f"{same} of {total}")

    def test_a_folder_that_cannot_be_written_is_reported_and_the_program_goes_on(self):
        for name in PROGRAMS:
            with self.subTest(program=name), tempfile.TemporaryDirectory() as home:
                with open(os.path.join(home, "Pictures"), "w") as f:
                    f.write("a file where the folder should be")

                def check(x, proc, shot):
                    time.sleep(0.5)

                err = self.run_program(name, home, check)
                self.assertRegex(err, rf"{name}: cannot save a screenshot in {re.escape(home)}/Pictures: ")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
