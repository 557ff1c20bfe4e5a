"""A display that changes size while a program runs (xrandr -s, on an Xvfb given a second mode):
each program's full-screen window follows it, showing the program's screen, which keeps the size
it started with, scaled into it with the aspect kept and centred on black; and follows it back.

Usage: test_display_size.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import subprocess
import sys
import unittest

import modes
from xsession import XSession

START = (1920, 1080)
SIZES = [(1280, 720), (1024, 768), START]


class DisplaySize(unittest.TestCase):
    def test_the_full_screen_window_follows_the_display(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(*START) as x:
                def xrandr(*args):
                    subprocess.run(["xrandr", *args], env=x.env(), check=True,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

                # A client that stays, so that the server keeps its modes (it resets when its
                # last client leaves).
                helper = modes.Helper(x, 16, 16)
                for w, h in SIZES[:-1]:
                    name = f"{w}x{h}"
                    xrandr("--newmode", name, "60", str(w), str(w + 8), str(w + 16), str(w + 24),
                           str(h), str(h + 2), str(h + 4), str(h + 6))
                    xrandr("--addmode", "screen", name)
                proc = modes.start(x, [path])
                try:
                    modes.wait_filling(x, program, None)
                    for w, h in SIZES:
                        xrandr("-s", f"{w}x{h}")
                        x.width, x.height = w, h  # what a shot of the screen now holds
                        shot, seen = modes.wait_filling(x, program, None, (w, h), screen=START)
                        self.assertTrue(modes.moving(x, None, shot), f"{program} at {w}x{h}")
                finally:
                    modes.stop(proc)
                    helper.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
