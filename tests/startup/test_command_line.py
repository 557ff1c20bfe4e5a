"""The start-up code's command line, through the real executables.

Usage: test_command_line.py NAME=PATH...   (the programs to try, e.g. skiff=build/bin/skiff)
"""

import os
import subprocess
import sys
import unittest

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
ENDS = {"glimmer": "Escape or F12", "skiff": "a left click", "reel": "a left click"}
VERSION = os.environ.get("STARFALL_VERSION", "")


def run(path, *args, display=None, driver=None, extra=None):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XSCREENSAVER_WINDOW"):
        env.pop(name, None)
    env.update(extra or {})
    if display is not None:
        env["DISPLAY"] = display
    if driver is not None:
        env["SDL_VIDEODRIVER"] = driver
    return subprocess.run([path, *args], env=env, capture_output=True, text=True, timeout=30)


class CommandLine(unittest.TestCase):
    def assert_refused(self, name, path, args, message):
        """One line naming what is wrong, status 2, nothing on standard output."""
        r = run(path, *args)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr, f"{name}: {message} (try '{name} --help')\n")

    def test_help_says_what_the_program_is_and_how_it_ends(self):
        for name, path in PROGRAMS.items():
            for flag in ("--help", "-h"):
                with self.subTest(program=name, flag=flag):
                    r = run(path, flag)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stderr, "")
                    first = r.stdout.splitlines()[0]
                    self.assertTrue(first.startswith(name + ": "), first)
                    self.assertIn("Ends with " + ENDS[name] + ", or Alt+F4.", r.stdout)
                    for option in ("--help", "--version"):
                        self.assertIn(option, r.stdout)
                    # The key every program takes, and where its pictures go.
                    self.assertIn(f"Print Screen saves what it shows as {name}-YYYYMMDD-HHMMSS.png "
                                  "in the pictures folder", " ".join(r.stdout.split()))

    def test_version_is_the_project_version(self):
        for name, path in PROGRAMS.items():
            with self.subTest(program=name):
                r = run(path, "--version")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, f"{name} (Starfall) {VERSION}\n")

    def test_bad_command_lines_are_refused_before_the_display_is_opened(self):
        cases = [
            (["--frob"], "unknown option '--frob'"),
            (["--help=yes"], "option '--help' takes no value"),
            (["extra"], "unexpected argument 'extra'"),
            (["-x"], "unexpected argument '-x'"),
            (["--"], "unexpected argument '--'"),
        ]
        for name, path in PROGRAMS.items():
            for args, message in cases:
                with self.subTest(program=name, args=args):
                    # No display at all: a refusal must not have tried one.
                    self.assert_refused(name, path, args, message)

    def test_without_a_display_one_line_and_a_failure_status(self):
        for name, path in PROGRAMS.items():
            # An empty SDL_VIDEODRIVER is no request for a driver that shows nothing.
            for display, driver in ((None, None), (":97531", None), (None, "")):
                with self.subTest(program=name, display=display, driver=driver):
                    r = run(path, display=display, driver=driver)
                    self.assertNotEqual(r.returncode, 0)
                    lines = r.stderr.splitlines()
                    self.assertEqual(len(lines), 1, r.stderr)
                    self.assertTrue(lines[0].startswith(name + ": "), lines[0])
                    self.assertIn("no usable display", lines[0])
                    if display:
                        self.assertIn(display, lines[0])

    def test_bad_places_for_the_screen_are_refused_before_the_display_is_opened(self):
        def not_a_size(text):
            return f"--window: '{text}' is not a size WxH"

        def sides(text):
            return f"--window: '{text}' is not a screen: its sides are from 16 to 16384"

        window_id = "not a window id (decimal or 0x hex)"
        cases = [
            (["--window=0x0"], sides("0x0")),
            (["--window=800"], not_a_size("800")),
            (["--window=15x600"], sides("15x600")),
            (["--window=800x16385"], sides("800x16385")),
            (["--window=16385x16"], sides("16385x16")),
            (["--window=800x600x"], not_a_size("800x600x")),
            (["--window=-800x600"], not_a_size("-800x600")),
            (["--window=99999999999x1"], not_a_size("99999999999x1")),
            # The largest screen: no more pixels than 8192 x 8192, whatever its shape.
            (["--window=8192x8193"],
             "--window: '8192x8193' is larger than the largest screen, 8192x8192 pixels in all"),
            (["--window=16384x4097"],
             "--window: '16384x4097' is larger than the largest screen, 8192x8192 pixels in all"),
            (["--window="], "option '--window' needs a value after '=' (--window[=WxH])"),
            # An optional value follows an '=': the next argument is not taken for it.
            (["--window", "800x600"],
             "unexpected argument '800x600' (a value of --window follows '=': --window=800x600)"),
            (["--root=1"], "option '--root' takes no value"),
            (["--window-id"], "option '--window-id' needs a value (--window-id=ID)"),
            (["--window-id=0"], "--window-id: " + window_id),
            (["--window-id=0x"], "--window-id: " + window_id),
            (["--window-id", "12ab"], "--window-id: " + window_id),
            (["--window-id=0x20000000"], "--window-id: " + window_id),
            (["--window-id=-5"], "--window-id: " + window_id),
            (["--window", "--root"], "options '--window' and '--root' cannot be used together"),
            (["--window", "--root", "--window-id=5"],
             "options '--window' and '--window-id' cannot be used together"),
            (["--record=out.png", "--window=640x480"],
             "options '--window' and '--record' cannot be used together"),
            (["--record=out.png", "--root", "--window-id=5"],
             "options '--window-id' and '--record' cannot be used together"),
        ]
        for name, path in PROGRAMS.items():
            with self.subTest(program=name):
                r = run(path, "--help")
                for option in ("--window[=WxH]", "--root", "--window-id=ID"):
                    self.assertIn(option, r.stdout)
            for args, message in cases:
                with self.subTest(program=name, args=args):
                    self.assert_refused(name, path, args, message)

    def test_outside_bytes_in_a_refusal_are_shown_escaped(self):
        for name, path in PROGRAMS.items():
            for args, message in [
                (["\x1b]0;owned\x07"], "unexpected argument '\\x1B]0;owned\\x07'"),
                (["--\x1b[2J"], "unknown option '--\\x1B[2J'"),
                # A byte that is no character at all (a C1 control read as Latin-1).
                (["--window=\udc9b1x1"], "--window: '\\x9B1x1' is not a size WxH"),
            ]:
                with self.subTest(program=name, args=args):
                    self.assert_refused(name, path, args, message)

    def test_the_largest_screen_is_taken(self):
        # Taken, the program gets as far as looking for a display.
        for name, path in PROGRAMS.items():
            for size in ("8192x8192", "16384x4096", "4096x16384", "16x16"):
                with self.subTest(program=name, size=size):
                    r = run(path, f"--window={size}")
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn("no usable display", r.stderr)

    def test_a_way_of_presenting_it_does_not_know_is_refused(self):
        for name, path in PROGRAMS.items():
            for value in ("bogus", "Texture", "gpu ", "\x1b[2J"):
                with self.subTest(program=name, STARFALL_PRESENT=value):
                    r = run(path, extra={"STARFALL_PRESENT": value})
                    self.assertEqual(r.returncode, 2)
                    shown = value.replace("\x1b", "\\x1B")
                    self.assertEqual(r.stderr, f"{name}: STARFALL_PRESENT is '{shown}', not one "
                                               "of surface, texture or gpu\n")
            # Each way it knows, and none at all, gets as far as looking for a display.
            for value in ("surface", "texture", "gpu", ""):
                with self.subTest(program=name, STARFALL_PRESENT=value):
                    r = run(path, extra={"STARFALL_PRESENT": value})
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn("no usable display", r.stderr)

    def test_scale_is_an_option_of_the_exclusive_program_only(self):
        for name, path in PROGRAMS.items():
            exclusive = name == "glimmer"
            with self.subTest(program=name):
                self.assertEqual("--scale=MODE" in run(path, "--help").stdout, exclusive)
            for mode in ("sharp", "whole", "nearest"):
                with self.subTest(program=name, mode=mode):
                    # Without a display: taken, the program gets as far as looking for one.
                    r = run(path, f"--scale={mode}")
                    if exclusive:
                        self.assertEqual(r.returncode, 1, r.stderr)
                        self.assertIn("no usable display", r.stderr)
                    else:
                        self.assertEqual(r.returncode, 2)
                        self.assertEqual(r.stderr,
                                         f"{name}: unknown option '--scale' (try '{name} --help')\n")
        path = PROGRAMS.get("glimmer")
        if path is None:
            return
        not_a_mode = "--scale: not one of sharp, whole or nearest"
        for args, message in [
            (["--scale=blurry"], not_a_mode),
            (["--scale=Sharp"], not_a_mode),
            (["--scale="], not_a_mode),
            (["--scale"], "option '--scale' needs a value (--scale=MODE)"),
        ]:
            with self.subTest(args=args):
                self.assert_refused("glimmer", path, args, message)

    def test_pixel_scale_is_auto_or_a_whole_number_from_1_to_4(self):
        for name, path in PROGRAMS.items():
            for value in ("auto", "1", "4"):
                with self.subTest(program=name, value=value):
                    # Without a display: taken, the program gets as far as looking for one.
                    r = run(path, f"--pixel-scale={value}")
                    self.assertEqual(r.returncode, 1, r.stderr)
                    self.assertIn("no usable display", r.stderr)
            for value in ("0", "5", "1.5", "2x", "Auto", ""):
                with self.subTest(program=name, value=value):
                    self.assert_refused(name, path, [f"--pixel-scale={value}"],
                                        "--pixel-scale: not auto or a whole number from 1 to 4")

    def test_an_existing_window_needs_an_x11_display(self):
        cases = [
            (["--root"], None, None, "--root needs an X11 display, and DISPLAY is not set"),
            (["--window-id=0x400001"], None, "x11",
             "--window-id needs an X11 display, and DISPLAY is not set"),
            # As XScreenSaver's settings dialog runs a preview: the window id wins.
            (["--root", "--window-id", "0x400001"], None, None,
             "--window-id needs an X11 display, and DISPLAY is not set"),
            (["--root"], ":97531", "wayland",
             "--root needs an X11 display, and SDL_VIDEODRIVER is wayland"),
        ]
        for name, path in PROGRAMS.items():
            for args, display, driver, message in cases:
                with self.subTest(program=name, args=args, display=display, driver=driver):
                    r = run(path, *args, display=display, driver=driver)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr, f"{name}: {message}\n")
            # XScreenSaver's name for the window is read as --window-id's value is.
            for value in ("0x", "12ab", "-1", "\x1b[2J"):
                with self.subTest(program=name, XSCREENSAVER_WINDOW=value):
                    r = run(path, "--root", display=":97531", extra={"XSCREENSAVER_WINDOW": value})
                    self.assertEqual(r.returncode, 1)
                    shown = value.replace("\x1b", "\\x1B")
                    self.assertEqual(r.stderr,
                                     f"{name}: XSCREENSAVER_WINDOW is not a window id: '{shown}'\n")
            # --window-id wins over the saver's window, which is then not even read.
            with self.subTest(program=name, XSCREENSAVER_WINDOW="12ab", window_id=True):
                r = run(path, "--root", "--window-id=0x400001", driver="wayland", display=":97531",
                        extra={"XSCREENSAVER_WINDOW": "12ab"})
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr, f"{name}: --window-id needs an X11 display, and "
                                           "SDL_VIDEODRIVER is wayland\n")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
