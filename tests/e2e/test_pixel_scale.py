"""A high-density display: where the desktop says its scale (on X11 Xft.dpi 192 or GDK_SCALE=2,
on Wayland an output of scale 2), each program's screen is the display's size divided by it, and
each of its pixels is shown as a square of that many display pixels; --pixel-scale=N says the
scale itself, 1 for none.

Usage: test_pixel_scale.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import subprocess
import sys
import time
import unittest

import modes
from test_wayland import Weston, covers_output
from xsession import XSession, wait_exit

SIZE = (1920, 1080)


def squares(shot, k):
    """The share of sampled k x k squares of shot (from its top left) that are all of one
    colour."""
    whole = same = 0
    for y in range(0, shot.height - k + 1, 7 * k):
        for x in range(0, shot.width - k + 1, 5 * k):
            whole += 1
            first = shot.pixel(x, y)
            same += all(shot.pixel(x + i, y + j) == first for j in range(k) for i in range(k))
    return same / whole


def every(shot, k):
    """One pixel of each k x k square of shot: the picture a screen k times smaller showed."""
    rows = []
    for y in range(0, shot.height - k + 1, k):
        row = shot.rgb[3 * y * shot.width:3 * (y + 1) * shot.width]
        rows.append(b"".join(row[3 * x:3 * x + 3] for x in range(0, shot.width - k + 1, k)))
    return modes.Screenshot(shot.width // k, shot.height // k, b"".join(rows))


class PixelScale(unittest.TestCase):
    def shows(self, x, program, argv, env, k, window=None, size=None):
        """Starts the program and checks that its window (None: the screen) shows its art with
        each of its pixels a k x k square, the art filling a screen k times smaller."""
        proc = modes.start(x, argv, env)
        try:
            found = None
            if window:
                found = x.wait_for(lambda: modes.window_named(x, window), timeout=15)
                self.assertIsNotNone(found, "no window titled " + window)
            seen = "no shot"
            for _ in range(50):
                g = modes.geometry(x, found)
                if g and (size is None or g[2:4] == size):
                    shot = modes.crop(x.screenshot(), *g[:4])
                    ok, seen = modes.fills(program, every(shot, k))
                    share = squares(shot, k)
                    seen += f", {share:.3f} of the {k}x{k} squares of one colour in {g[2]}x{g[3]}"
                    if ok and share == 1:
                        return shot
                time.sleep(0.1)
            self.fail(f"{program} {argv[1:]}: {seen}")
        finally:
            modes.stop(proc)

    def unscaled(self, x, program, argv):
        """Starts the program and checks that it shows its art at the display's size, where
        squares of two pixels differ (its background is stretched by 3 x 2.25)."""
        proc = modes.start(x, argv)
        try:
            shot, seen = modes.wait_filling(x, program, None)
            self.assertLess(squares(shot, 2), 0.95, f"{program} {argv[1:]}: {seen}")
        finally:
            modes.stop(proc)

    def resources(self, x, text):
        subprocess.run(["xrdb", "-load", "-"], input=text, text=True, env=x.env(), check=True)

    def test_the_programs_screen_is_the_display_divided_by_the_scale(self):
        for program, path in modes.PROGRAMS.items():
            if program == "glimmer":
                continue  # a display mode of its own: its frames are scaled onto any screen
            with self.subTest(program=program), XSession(*SIZE) as x:
                # A client that stays, so that the server keeps its resources (it resets when its
                # last client leaves).
                helper = modes.Helper(x, 16, 16)
                try:
                    self.resources(x, "Xft.dpi: 192\n")
                    self.shows(x, program, [path], x.env(), 2)
                    # A window of 640 x 400 is 1280 x 800 on the display.
                    self.shows(x, program, [path, "--window=640x400"], x.env(), 2, program,
                               (1280, 800))
                    # The option says the scale itself, 1 for the display's own pixels.
                    self.unscaled(x, program, [path, "--pixel-scale=1"])
                    self.resources(x, "")
                    self.unscaled(x, program, [path])
                    self.shows(x, program, [path, "--pixel-scale=3"], x.env(), 3)
                    self.shows(x, program, [path], dict(x.env(), GDK_SCALE="2"), 2)
                finally:
                    helper.close()

    def test_glimmer_still_fills_a_scaled_display(self):
        if "glimmer" not in modes.PROGRAMS:
            self.skipTest("glimmer not built")
        with XSession(*SIZE) as x:
            helper = modes.Helper(x, 16, 16)
            try:
                self.resources(x, "Xft.dpi: 192\n")
                proc = modes.start(x, [modes.PROGRAMS["glimmer"]])
                try:
                    modes.wait_filling(x, "glimmer", None)
                finally:
                    modes.stop(proc)
            finally:
                helper.close()


class WaylandOutputScale(unittest.TestCase):
    def test_an_output_of_scale_2(self):
        # Weston's output of 1024 x 600 points in 2048 x 1200 pixels, shown in a window of the
        # Xvfb: the programs' screen is its points, each shown sharp as 2 x 2 of its pixels (not
        # enlarged by Weston, which blurs them); with --pixel-scale=1, its pixels.
        with XSession(2100, 1300) as x:
            for program in ("skiff", "reel"):
                with self.subTest(program=program), Weston("x11-backend.so", x, 2) as weston:
                    weston.start_nested()
                    for argv, k in (([], 2), (["--pixel-scale=1"], 1)):
                        proc = modes.start(x, [modes.PROGRAMS[program], *argv],
                                           weston.program_env())
                        try:
                            seen = "no shot"
                            for _ in range(100):
                                if proc.poll() is not None:
                                    self.fail(f"{program} ended: {proc.stderr.read().decode()}")
                                shot = weston.output()
                                if k == 2:
                                    ok, seen = covers_output(program, every(shot, 2))
                                else:
                                    ok, seen = modes.fills(program, shot)
                                share = squares(shot, 2)
                                seen += f"; {share:.3f} of the 2x2 squares of one colour"
                                if ok and (share == 1 if k == 2 else share < 0.95):
                                    break
                                time.sleep(0.2)
                            else:
                                self.fail(f"{program} {argv}: {seen}")
                            # Its own click ends it: the mouse is where its screen has it.
                            ox, oy = weston.place
                            for _ in range(4):
                                x.xdotool("mousemove", str(ox + weston.size[0] + 20), str(oy + 20))
                                x.click(ox + 600, oy + 400)
                                if wait_exit(proc, 3) is not None:
                                    break
                            self.assertEqual(proc.poll(), 0, f"{program} {argv} did not end")
                        finally:
                            modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
