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


def run(path, *args, display=None, driver=None):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    if display is not None:
        env["DISPLAY"] = display
    if driver is not None:
        env["SDL_VIDEODRIVER"] = driver
    return subprocess.run([path, *args], env=env, capture_output=True, text=True, timeout=30)


class CommandLine(unittest.TestCase):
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
                    r = run(path, *args)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stdout, "")
                    self.assertEqual(r.stderr, f"{name}: {message} (try '{name} --help')\n")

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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
