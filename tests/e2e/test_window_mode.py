"""--window: each program in a decorated, resizable window of its own, whose size it takes for its
screen; resized three times while it runs, grown and shrunk, the window shows that screen scaled
into it with the aspect kept, centred on black, and it keeps moving. The pointer is hidden over
that window only, and glimmer away from the focus stops as it does full screen.

Usage: test_window_mode.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import signal
import subprocess
import sys
import time
import unittest

import modes
from xsession import XSession

SIZES = [(1200, 1000), (800, 600), (640, 400), (500, 620), (1280, 720)]
SCREEN = (1024, 768)


class WindowMode(unittest.TestCase):
    def test_the_program_keeps_its_screen_and_the_window_shows_it_scaled(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(1280, 1024) as x:
                proc = modes.start(x, [path, "--window"])
                helper = modes.Helper(x, 64, 64)  # another window, at (10, 10)
                try:
                    window = x.wait_for(lambda: modes.window_named(x, program), timeout=15)
                    self.assertIsNotNone(window, "no window titled " + program)
                    modes.wait_filling(x, program, window, SCREEN)
                    # The pointer is hidden over the program's window only.
                    g = modes.geometry(x, window)
                    x.xdotool("mousemove", str(g[0] + 500), str(g[1] + 400))
                    self.assertTrue(x.wait_for(lambda: helper.cursor_pixels() == 0, timeout=2))
                    x.xdotool("mousemove", "1270", "1010")
                    self.assertTrue(x.wait_for(lambda: helper.cursor_pixels() > 0, timeout=2))
                    if program == "glimmer":
                        self.focus_away_and_back(x, window, helper.id)
                    # Where every size tried is on the screen whole.
                    x.xdotool("windowmove", "--sync", str(window), "0", "0")
                    for w, h in SIZES:
                        x.xdotool("windowsize", str(window), str(w), str(h))
                        shot, seen = modes.wait_filling(x, program, window, (w, h), screen=SCREEN)
                        self.assertTrue(modes.moving(x, window, shot), f"{program} at {w}x{h}")
                    modes.save(shot, f"mode-window-{program}.png")
                    # Its only window; the screen around it is left alone.
                    self.assertEqual(modes.top_level_names(x).count(program), 1)
                    status, took = modes.end_by_signal(proc, signal.SIGTERM)
                    self.assertEqual(status, 0, proc.stderr.read().decode())
                finally:
                    modes.stop(proc)
                    helper.close()

    def test_the_default_window_fits_the_work_area(self):
        """A 1366 x 768 laptop's screen with a 24-pixel panel: the default 1024 x 768 window would
        run off it, so it is made smaller with the aspect kept, inside the work area, and shows
        the program's 1024 x 768 screen scaled down."""
        for program in ("skiff", "reel"):
            with self.subTest(program=program), XSession(1366, 768) as x:
                # A client that stays, so that the server keeps the property (it resets when its
                # last client leaves).
                helper = modes.Helper(x, 64, 64)
                subprocess.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                "_NET_WORKAREA", "0, 24, 1366, 744"], env=x.env(), check=True)
                proc = modes.start(x, [modes.PROGRAMS[program], "--window"])
                try:
                    window = x.wait_for(lambda: modes.window_named(x, program), timeout=15)
                    self.assertIsNotNone(window, "no window titled " + program)
                    modes.wait_filling(x, program, window, (992, 744), screen=SCREEN)
                    gx, gy, gw, gh, _ = modes.geometry(x, window)
                    self.assertGreaterEqual(gy, 24, "under the panel")
                    self.assertLessEqual(gy + gh, 768)
                    self.assertLessEqual(gx + gw, 1366)
                finally:
                    modes.stop(proc)
                    helper.close()

    def focus_away_and_back(self, x, window, other):
        """Away from the focus glimmer's surfaces are lost and it stops drawing, as full screen;
        back in it, it restores them and goes on."""
        x.xdotool("windowfocus", "--sync", str(other))

        def still():
            a = modes.shot_of(x, window)
            time.sleep(0.3)
            return modes.shot_of(x, window).region_differs(a, 0, 0, a.width, a.height) == 0

        self.assertTrue(x.wait_for(still, timeout=5), "glimmer draws on without the focus")
        x.xdotool("windowfocus", "--sync", str(window))
        self.assertTrue(modes.moving(x, window, modes.shot_of(x, window)), "glimmer stays still")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
