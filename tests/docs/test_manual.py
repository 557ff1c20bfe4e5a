"""The manual pages say what the real programs do: each way EXIT STATUS names for 1 and 2 is
tried on the program and gives that status, and FILES and KEYS describe Print Screen's pictures.

Usage: test_manual.py MAN_DIR NAME=PATH...   (MAN_DIR holds the built NAME.SECTION.gz pages)
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XSession  # noqa: E402

MAN_DIR = sys.argv[1]
PROGRAMS = dict(a.split("=", 1) for a in sys.argv[2:])
GAMES = ["glimmer", "skiff", "reel"]


def page_sections(name, section):
    """The page as man shows it: {heading: its text on one line}."""
    shown = subprocess.run(["man", "-l", os.path.join(MAN_DIR, f"{name}.{section}.gz")],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True,
                           env=dict(os.environ, MANWIDTH="2000", MANPAGER="cat", PAGER="cat"))
    sections, heading = {}, None
    for line in shown.stdout.replace("\u2010", "-").splitlines():
        if line and not line[0].isspace():
            heading = line.strip()
            sections.setdefault(heading, "")
        elif heading:
            sections[heading] = " ".join((sections[heading] + " " + line).split())
    return sections


class ManualPages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="starfall-manual-")
        with open(os.path.join(cls.tmp.name, "bad-input"), "w") as f:
            f.write("100 frob\n")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_exit_status_names_every_way_to_each_status(self):
        missing = os.path.join(self.tmp.name, "missing")
        bad = os.path.join(self.tmp.name, "bad-input")
        record = ["--record=" + os.path.join(self.tmp.name, "out.png"), "--seconds=1"]
        locked = os.path.join(self.tmp.name, "locked.png")
        with open(locked, "wb"):
            pass
        os.chmod(locked, 0o444)
        # What the page's paragraph for the status names, how to bring it about, and on what.
        cases = [
            (1, "no display could be opened", [], "none"),
            (1, "--window-id", ["--window-id=0x7fffff0"], "x"),
            (1, "XSCREENSAVER_WINDOW", ["--root"], "x-saver"),
            (1, "--input", record + ["--input=" + missing], "none"),
            (1, "--input names cannot be read or has a line that is no event",
             record + ["--input=" + bad], "none"),
            (1, "--record", ["--record=" + os.path.join(missing, "out.png"), "--seconds=1"],
             "none"),
            (1, "it is write-protected", ["--record=" + locked, "--seconds=1"], "none"),
            (2, "A command line it does not accept", ["--frob"], "x"),
            (2, "a --record name that is -", ["--record=-"], "none"),
            (2, "ends in another format's extension", ["--record=out.gif"], "none"),
            (2, "a duration shorter than one frame", record[:1] + ["--seconds=0.001"], "none"),
            (2, "a size beyond the largest screen", record + ["--size=8192x8193"], "none"),
            (2, "a value of STARFALL_PRESENT it does not know", ["--window"], "x-bad-present"),
            (0, "The program has ended", ["--version"], "none"),
        ]
        with XSession(320, 240) as x:
            for p in GAMES:
                status_text = page_sections(p, 6)["EXIT STATUS"]
                paragraphs = dict(re.findall(r"(?:^| )([0-2]) (.*?)(?= [0-2] [A-Z]|$)", status_text))
                for status, named, args, display in cases:
                    with self.subTest(program=p, case=named):
                        self.assertIn(named, paragraphs.get(str(status), ""), status_text)
                        env = dict(os.environ)
                        for v in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"):
                            env.pop(v, None)
                        if display != "none":
                            env.update(x.env())
                        if display == "x-saver":
                            env["XSCREENSAVER_WINDOW"] = "0x7fffff0"
                        if display == "x-bad-present":
                            env["STARFALL_PRESENT"] = "crt"
                        run = subprocess.run([PROGRAMS[p], *args], env=env, timeout=60,
                                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                        self.assertEqual(run.returncode, status, run.stderr.decode())

    def test_print_screen_and_its_pictures(self):
        for p in GAMES:
            with self.subTest(program=p):
                sections = page_sections(p, 6)
                self.assertIn("Print Screen saves what the program shows", sections["KEYS"])
                self.assertIn("shown as a notification; no bus is ever started", sections["KEYS"])
                files = sections["FILES"]
                self.assertIn("PICTURES/PROGRAM-YYYYMMDD-HHMMSS.png What Print Screen saves", files)
                for where in ("XDG_PICTURES_DIR", "~/.config/user-dirs.dirs", "~/Pictures",
                              "no file is ever replaced"):
                    self.assertIn(where, files)
                self.assertNotIn("only when an option names one", files)

    def test_dibinfo_has_a_version(self):
        run = subprocess.run([PROGRAMS["dibinfo"], "--version"], stdout=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0)
        version = run.stdout.split()[-1]
        self.assertEqual(run.stdout, f"dibinfo (Starfall) {version}\n")
        self.assertIn(f"Starfall {version}", " ".join(page_sections("dibinfo", 1)))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
