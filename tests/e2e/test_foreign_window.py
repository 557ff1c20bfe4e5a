"""--window-id: each program draws into a 320 x 240 window of someone else's (as a settings
dialog's preview), takes its size for the screen, follows it when it grows to 400 x 300, makes no
window of its own, leaves that window as it found it, and ends at once on SIGTERM with status 0.
Keys and clicks of the window reach the program; a window that does not exist is refused in one
line.

Usage: test_foreign_window.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import signal
import sys
import unittest

import modes
from xsession import XSession


class ForeignWindow(unittest.TestCase):
    def test_draws_into_the_window_and_follows_its_size(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(1024, 768) as x:
                helper = modes.Helper(x, 320, 240)
                proc = modes.start(x, [path, "--window-id", hex(helper.id)])
                try:
                    before = modes.geometry(x, helper.id)
                    shot, seen = modes.wait_filling(x, program, helper.id, (320, 240))
                    modes.save(shot, f"mode-window-id-{program}.png")
                    self.assertTrue(modes.moving(x, helper.id, shot))
                    # The pointer over the window stays as its owner has it, glimmer's too.
                    x.xdotool("mousemove", str(before[0] + 100), str(before[1] + 100))
                    self.assertGreater(helper.cursor_pixels(), 0)
                    helper.resize(400, 300)
                    shot, seen = modes.wait_filling(x, program, helper.id, (400, 300))
                    self.assertTrue(modes.moving(x, helper.id, shot))
                    self.assertNotIn(program, modes.top_level_names(x))
                    status, took = modes.end_by_signal(proc, signal.SIGTERM)
                    self.assertEqual(status, 0, proc.stderr.read().decode())
                    # Not moved, unmapped or destroyed.
                    self.assertEqual(modes.geometry(x, helper.id), before[:2] + (400, 300) + before[4:])
                    self.assertGreater(helper.cursor_pixels(), 0)
                finally:
                    modes.stop(proc)
                    helper.close()

    def test_keys_and_clicks_of_the_window_reach_the_program(self):
        # On the root window of a display with no window manager nobody else takes the clicks.
        ends = {"glimmer": ("key", "Escape"), "skiff": ("click", "1"), "reel": ("click", "1")}
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(640, 480) as x:
                proc = modes.start(x, [path, "--root"])
                try:
                    modes.wait_filling(x, program, None)
                    x.xdotool("mousemove", "320", "100")
                    x.xdotool(*ends[program])
                    self.assertEqual(proc.wait(5), 0, proc.stderr.read().decode())
                finally:
                    modes.stop(proc)

    def test_a_window_that_does_not_exist_is_refused(self):
        with XSession(320, 240) as x:
            for program, path in modes.PROGRAMS.items():
                for arg in ("--window-id=0x1fffff0", "--window-id=123456"):
                    with self.subTest(program=program, arg=arg):
                        proc = modes.start(x, [path, arg])
                        _, err = proc.communicate(timeout=30)
                        self.assertEqual(proc.returncode, 1)
                        self.assertEqual(err.decode().count("\n"), 1, err)
                        self.assertRegex(err.decode(), f"^{program}: no window 0x[0-9a-f]+ on X11 display")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
