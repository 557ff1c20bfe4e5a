"""Two monitors side by side on one X screen of 3840 x 1080 (xrandr --setmonitor on an Xvfb), the
right one primary: each program full screen covers the primary monitor alone, in the desktop's
full-screen state, its screen that monitor's size, with a window manager (openbox) and without;
--monitor=N covers monitor N as xrandr --listmonitors numbers them, and one the display lacks is
refused in one line; a monitor that changes or goes while a program runs is followed or left; as a
screensaver's display (--root, --window-id) a program still covers the whole screen or window.
On Wayland (Weston with two outputs) the monitors are SDL's displays, the first the primary.

Usage: test_monitors.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import re
import subprocess
import sys
import time
import unittest

import modes
from test_wayland import PANEL, Weston, covers_output, lit_share
from xsession import XSession, wait_exit

SCREEN = (3840, 1080)
LEFT, RIGHT = (0, 0, 1920, 1080), (1920, 0, 1920, 1080)


def xrandr(x, *args):
    return subprocess.run(["xrandr", *args], env=x.env(), check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def windows_of(x, proc):
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                          env=x.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.split()


def black(shot, place):
    """Whether the sampled pixels of place (x, y, w, h) on shot are all black."""
    x0, y0, w, h = place
    return all(shot.pixel(x, y) == (0, 0, 0)
               for y in range(y0, y0 + h, 7) for x in range(x0, x0 + w, 5))


class Keeper:
    """A client that stays, so that the server keeps its monitors (it resets when its last
    client leaves), and shows nothing."""

    def __init__(self, x):
        self.proc = subprocess.Popen(["xprop", "-root", "-spy", "_STARFALL_NOTHING"],
                                     env=x.env(), stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True)
        # Connected once it says what the root window has of the property (nothing).
        self.proc.stdout.readline()

    def close(self):
        self.proc.kill()
        self.proc.wait()
        self.proc.stdout.close()


def two_monitors(x):
    """The left monitor and the right one, primary, on the screen; their numbers."""
    xrandr(x, "--setmonitor", "left", "1920/508x1080/286+0+0", "screen")
    xrandr(x, "--setmonitor", "*right", "1920/508x1080/286+1920+0", "none")
    listed = re.findall(r"^\s*(\d+): \S*?(\w+) ", xrandr(x, "--listmonitors"), re.M)
    return {name: int(n) for n, name in listed}


def wm_state(x, window):
    return subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=x.env(),
                          stdout=subprocess.PIPE, text=True).stdout


class Monitors(unittest.TestCase):
    def window_covering(self, x, program, proc, argv, place):
        """The program's one window once it covers place (x, y, w, h) in the full-screen state
        and shows its art filling it, the rest of the screen left black."""
        found = x.wait_for(lambda: windows_of(x, proc), timeout=15)
        self.assertTrue(found, f"{program} {argv[1:]}: no window")
        window = int(found[0])
        seen = "no shot"
        for _ in range(100):
            g = modes.geometry(x, window)
            if g and g[:4] == place:
                shot = x.screenshot()
                ok, seen = modes.fills(program, modes.crop(shot, *place))
                others_black = black(shot, LEFT if place == RIGHT else RIGHT)
                seen += "" if others_black else ", the other monitor not black"
                if ok and others_black:
                    break
            else:
                seen = f"the window at {g}"
            time.sleep(0.1)
        else:
            self.fail(f"{program} {argv[1:]}: {seen}")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", wm_state(x, window))
        return window

    def covers(self, x, program, argv, place):
        proc = modes.start(x, argv)
        try:
            self.window_covering(x, program, proc, argv, place)
            self.assertIsNone(proc.poll())
        finally:
            modes.stop(proc)

    def each_choice(self, x):
        numbers = two_monitors(x)
        self.assertEqual(sorted(numbers), ["left", "right"])
        choices = [([], RIGHT), ([f"--monitor={numbers['left']}"], LEFT),
                   ([f"--monitor={numbers['right']}"], RIGHT)]
        for program, path in modes.PROGRAMS.items():
            for args, place in choices:
                with self.subTest(program=program, args=args):
                    self.covers(x, program, [path, *args], place)

    def test_a_full_screen_program_covers_one_monitor(self):
        with XSession(*SCREEN) as x:
            keeper = Keeper(x)
            try:
                self.each_choice(x)
            finally:
                keeper.close()

    def test_under_a_window_manager_too(self):
        with XSession(*SCREEN) as x:
            keeper = Keeper(x)
            wm = subprocess.Popen(["openbox"], env=x.env(), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
            try:
                self.assertTrue(x.wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                                           subprocess.run(["xprop", "-root"], env=x.env(),
                                                          stdout=subprocess.PIPE,
                                                          text=True).stdout),
                                "openbox did not start")
                self.each_choice(x)
            finally:
                wm.terminate()
                wm.wait()
                keeper.close()

    def test_a_monitor_it_lacks_is_refused(self):
        not_one = "--monitor: not a monitor's number from 0 to 255 (try '{0} --help')"
        cases = [
            # Taken by the command line, refused once the display says how many it has.
            ("--monitor=2", "no monitor 2: the display has 2, 0 to 1"),
            ("--monitor=255", "no monitor 255: the display has 2, 0 to 1"),
            # Refused before the display is opened.
            ("--monitor=256", not_one),
            ("--monitor=-1", not_one),
            ("--monitor=right", not_one),
        ]
        with XSession(*SCREEN) as x:
            keeper = Keeper(x)
            try:
                two_monitors(x)
                for program, path in modes.PROGRAMS.items():
                    for arg, message in cases:
                        with self.subTest(program=program, arg=arg):
                            r = subprocess.run([path, arg], env=x.env(), stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, text=True, timeout=30)
                            self.assertEqual(r.returncode, 2)
                            self.assertEqual(r.stdout, "")
                            self.assertEqual(r.stderr,
                                             f"{program}: {message.format(program)}\n")
            finally:
                keeper.close()

    def test_a_monitor_that_changes_or_goes_while_it_runs(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(*SCREEN) as x:
                keeper = Keeper(x)
                proc = None
                try:
                    two_monitors(x)
                    proc = modes.start(x, [path])
                    window = self.window_covering(x, program, proc, [path], RIGHT)
                    # Smaller: the window follows it, the program's screen kept and shown
                    # scaled into it.
                    xrandr(x, "--delmonitor", "right")
                    xrandr(x, "--setmonitor", "*right", "1280/338x720/190+1920+0", "none")
                    modes.wait_filling(x, program, window, size=(1280, 720), screen=RIGHT[2:])
                    self.assertEqual(modes.geometry(x, window)[:2], (1920, 0))
                    # Gone: it covers the one left.
                    xrandr(x, "--delmonitor", "right")
                    modes.wait_filling(x, program, window, size=LEFT[2:])
                    self.assertEqual(modes.geometry(x, window)[:2], LEFT[:2])
                    # None of the user's left: the program goes on.
                    xrandr(x, "--delmonitor", "left")
                    self.assertIsNone(wait_exit(proc, 0.3))
                finally:
                    if proc:
                        modes.stop(proc)
                    keeper.close()

    def test_a_screensavers_display_covers_every_monitor(self):
        with XSession(*SCREEN) as x:
            keeper = Keeper(x)
            try:
                two_monitors(x)
                for program, path in modes.PROGRAMS.items():
                    with self.subTest(program=program, placement="--root"):
                        proc = modes.start(x, [path, "--root"])
                        try:
                            modes.wait_filling(x, program, None)
                            self.assertIsNone(wait_exit(proc, 0.1))
                        finally:
                            modes.stop(proc)
                    with self.subTest(program=program, placement="--window-id"):
                        helper = modes.Helper(x, 3000, 900)
                        proc = modes.start(x, [path, f"--window-id={helper.id:#x}"])
                        try:
                            modes.wait_filling(x, program, helper.id, size=(3000, 900))
                            self.assertIsNone(wait_exit(proc, 0.1))
                        finally:
                            modes.stop(proc)
                            helper.close()
            finally:
                keeper.close()


class WaylandOutputs(unittest.TestCase):
    def output_shots(self, x, weston):
        """A shot of each of Weston's outputs, each shown alone in turn (their windows overlap)."""
        listed = subprocess.run(["xwininfo", "-root", "-tree"], env=x.env(),
                                stdout=subprocess.PIPE, text=True).stdout
        ids = dict((int(n), w) for w, n in
                   re.findall(r'(0x[0-9a-f]+) "Weston Compositor - screen(\d+)"', listed))
        self.assertEqual(sorted(ids), [0, 1])
        shots = []
        for shown in (0, 1):
            hidden = ids[1 - shown]
            x.xdotool("windowunmap", "--sync", hidden)
            time.sleep(0.5)  # Weston repaints what is exposed
            shots.append(modes.crop(x.screenshot(), 0, 0, *weston.size))
            x.xdotool("windowmap", "--sync", hidden)
        return shots

    def test_a_program_covers_the_first_output_or_the_one_it_is_given(self):
        with XSession(1280, 800) as x, Weston("x11-backend.so", x, outputs=2) as weston:
            weston.start_nested()
            for program, path in modes.PROGRAMS.items():
                for args, covered in (([], 0), (["--monitor=1"], 1)):
                    with self.subTest(program=program, args=args):
                        proc = modes.start(x, [path, *args], env=weston.program_env())
                        try:
                            seen = "no shot"
                            for _ in range(40):
                                shots = self.output_shots(x, weston)
                                ok, seen = covers_output(program, shots[covered])
                                # The desktop shell's panel still shows on the other.
                                panel = lit_share(shots[1 - covered], 0, PANEL)
                                if ok and panel > 0.9:
                                    break
                                seen += f"; {panel:.2f} of the other output's panel lit"
                            else:
                                self.fail(f"{program} {args}: {seen}")
                            self.assertIsNone(proc.poll())
                        finally:
                            modes.stop(proc)
            r = subprocess.run([modes.PROGRAMS["skiff"], "--monitor=2"],
                               env=weston.program_env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, timeout=30)
            self.assertEqual((r.returncode, r.stderr),
                             (2, "skiff: no monitor 2: the display has 2, 0 to 1\n"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
