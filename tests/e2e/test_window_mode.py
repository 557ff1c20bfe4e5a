"""--window: each program in a decorated, resizable window of its own, which it takes for its
screen; resized three times while it runs, the art fills each new size and keeps moving.

Usage: test_window_mode.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import signal
import sys
import unittest

import modes
from xsession import XSession

SIZES = [(800, 600), (640, 400), (500, 620)]


class WindowMode(unittest.TestCase):
    def test_the_window_is_the_screen_and_resizes_reach_the_program(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(1280, 1024) as x:
                proc = modes.start(x, [path, "--window"])
                try:
                    window = x.wait_for(lambda: modes.window_named(x, program), timeout=15)
                    self.assertIsNotNone(window, "no window titled " + program)
                    modes.wait_filling(x, program, window, (1024, 768))
                    for w, h in SIZES:
                        x.xdotool("windowsize", str(window), str(w), str(h))
                        shot, seen = modes.wait_filling(x, program, window, (w, h))
                        self.assertTrue(modes.moving(x, window, shot), f"{program} at {w}x{h}")
                    modes.save(shot, f"mode-window-{program}.png")
                    # Its only window; the screen around it is left alone.
                    self.assertEqual(modes.top_level_names(x).count(program), 1)
                    status, took = modes.end_by_signal(proc, signal.SIGTERM)
                    self.assertEqual(status, 0, proc.stderr.read().decode())
                finally:
                    modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
