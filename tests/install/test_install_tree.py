"""`cmake --install` into a fresh prefix: the files it lays out, and that each of them is what
its readers expect (desktop-file-validate, xscreensaver-settings' XML, man, PNG readers).

Usage: test_install_tree.py BUILD_DIR SOURCE_DIR VERSION
"""

import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD, SOURCE, VERSION = sys.argv[1], sys.argv[2], sys.argv[3]
GAMES = ["glimmer", "skiff", "reel"]

EXPECTED = sorted(
    ["bin/dibinfo", "share/man/man1/dibinfo.1.gz",
     "share/doc/starfall/README.md", "share/doc/starfall/LICENSE"]
    + [f"games/{p}" for p in GAMES] + ["games/starfall-xscreensaver"]
    + ["share/man/man6/starfall-xscreensaver.6.gz"]
    + [f"share/applications/{p}.desktop" for p in GAMES]
    + [f"share/icons/hicolor/{s}x{s}/apps/{p}.png" for p in GAMES for s in (48, 256)]
    + [f"share/icons/hicolor/scalable/apps/{p}.svg" for p in GAMES]
    + [f"share/man/man6/{p}.6.gz" for p in GAMES]
    + [f"share/metainfo/example.c_seed_7192d3f5.{p}.metainfo.xml" for p in GAMES]
    + [f"share/xscreensaver/config/{p}.xml" for p in GAMES])


def options_of(program):
    """The options a program's --help lists, without their values: {'--help', '--window', ...}."""
    out = subprocess.run([program, "--help"], stdout=subprocess.PIPE, check=True, text=True).stdout
    return set(re.findall(r"^\s+(--[a-z][a-z-]*)", out, re.M))


def option_names(args):
    """'--window=640x480 --root' -> {'--window', '--root'}."""
    return {a.split("=")[0] for a in args.split() if a.startswith("-")}


class InstallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="starfall-install-")
        cls.prefix = cls.tmp.name
        run = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        cls.install_output, cls.install_status = run.stdout, run.returncode

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def path(self, relative):
        return os.path.join(self.prefix, relative)

    def test_installs_exactly_these_files(self):
        self.assertEqual(self.install_status, 0, self.install_output)
        found = sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                       for d, _, files in os.walk(self.prefix) for f in files)
        self.assertEqual(found, EXPECTED)

    def test_programs_run_from_the_prefix(self):
        for p in GAMES:
            out = subprocess.run([self.path(f"games/{p}"), "--version"], stdout=subprocess.PIPE,
                                 check=True, text=True).stdout
            self.assertEqual(out, f"{p} (Starfall) {VERSION}\n")
        self.assertTrue(os.access(self.path("bin/dibinfo"), os.X_OK))

    def test_the_list_command_names_the_installed_programs(self):
        with tempfile.TemporaryDirectory() as home:
            run = subprocess.run([self.path("games/starfall-xscreensaver"), "add"],
                                 env=dict(os.environ, HOME=home), stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            with open(os.path.join(home, ".xscreensaver")) as f:
                listed = re.findall(r'"(\w+)" (\S+) --root', f.read())
        self.assertEqual(listed, [(p.title(), self.path(f"games/{p}")) for p in GAMES])

    def test_desktop_entries_are_valid_and_start_the_program(self):
        for p in GAMES:
            with self.subTest(program=p):
                entry = self.path(f"share/applications/{p}.desktop")
                check = subprocess.run(["desktop-file-validate", entry], stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True)
                self.assertEqual((check.returncode, check.stdout), (0, ""))
                with open(entry, encoding="utf-8") as f:
                    fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
                command, _, args = fields["Exec"].partition(" ")
                self.assertEqual(command, p)
                self.assertEqual(fields["Icon"], p)
                # Menus file them under Games.
                self.assertIn("Game", fields["Categories"].split(";"))
                self.assertLessEqual(option_names(args), options_of(self.path(f"games/{p}")))

    def test_screensaver_settings_parse_and_name_real_options(self):
        for p in GAMES:
            with self.subTest(program=p):
                root = ET.parse(self.path(f"share/xscreensaver/config/{p}.xml")).getroot()
                self.assertEqual(root.tag, "screensaver")
                self.assertEqual(root.get("name"), p)
                self.assertTrue(root.get("_label"))
                self.assertTrue(root.findtext("_description", "").strip())
                commands = [c.get("arg") for c in root.iter("command")]
                self.assertIn("--root", commands)
                args = " ".join(commands + [e.get(k) or "" for e in root.iter()
                                            for k in ("arg", "arg-set", "arg-unset")])
                self.assertLessEqual(option_names(args.replace("%", "")),
                                     options_of(self.path(f"games/{p}")))

    def test_manual_pages_list_the_programs_options(self):
        pages = [(f"games/{p}", f"share/man/man6/{p}.6.gz", "6")
                 for p in GAMES + ["starfall-xscreensaver"]]
        pages.append(("bin/dibinfo", "share/man/man1/dibinfo.1.gz", "1"))
        for program, page, section in pages:
            with self.subTest(page=page):
                with open(self.path(page), "rb") as f:
                    raw = f.read()
                # Compressed as Debian wants: best compression, no name or time in the header.
                self.assertEqual(raw[:4], b"\x1f\x8b\x08\x00")
                self.assertEqual(raw[4:8], b"\0\0\0\0")
                self.assertEqual(raw[8], 2)
                roff = gzip.decompress(raw).decode()
                name = os.path.basename(program)
                self.assertRegex(roff, rf'\.TH {name.upper()} "{section}"')
                self.assertRegex(roff, rf"\.SH NAME\n{name} \\- \S")
                for option in options_of(self.path(program)):
                    self.assertIn(option.replace("-", "\\-"), roff)
                # man itself finds nothing wrong with it.
                shown = subprocess.run(["man", "--warnings", "-l", self.path(page)],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                       env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual(shown.returncode, 0)
                self.assertEqual(shown.stderr, "")
        for p in GAMES:
            with gzip.open(self.path(f"share/man/man6/{p}.6.gz"), "rt") as f:
                roff = f.read()
            for section in ("DESCRIPTION", "ENDING THE PROGRAM", "ENVIRONMENT", "FILES",
                            "SEE ALSO"):
                self.assertRegex(roff, rf'\.SH "?{section}"?\n')
            self.assertIn("XSCREENSAVER_WINDOW", roff)
            self.assertIn(".BR xscreensaver (1)", roff)

    def test_icons_are_pngs_of_their_size(self):
        for p in GAMES:
            for size in (48, 256):
                with self.subTest(icon=f"{size}/{p}"):
                    with open(self.path(f"share/icons/hicolor/{size}x{size}/apps/{p}.png"), "rb") as f:
                        head = f.read(33)
                    self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                    self.assertEqual(head[12:16], b"IHDR")
                    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
                    self.assertEqual((width, height, depth, colour), (size, size, 8, 6))

    def test_software_centres_read_the_metainfo(self):
        for p in GAMES:
            with self.subTest(program=p):
                path = self.path(f"share/metainfo/example.c_seed_7192d3f5.{p}.metainfo.xml")
                check = subprocess.run(["appstreamcli", "validate", "--no-net", path],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                self.assertEqual(check.returncode, 0, check.stdout)
                root = ET.parse(path).getroot()
                self.assertEqual(root.findtext("id"), f"example.c_seed_7192d3f5.{p}")
                launchable = root.findtext("launchable[@type='desktop-id']")
                self.assertTrue(os.path.exists(self.path(f"share/applications/{launchable}")))
                self.assertEqual(root.findtext("provides/binary"), p)
                self.assertIn("Game", [c.text for c in root.iter("category")])

    def test_scalable_icons_are_the_pictures_of_the_others(self):
        def small(path):
            """The icon over grey at 8 x 8 pixels, a vector one drawn at 256 first."""
            if path.endswith(".svg"):
                picture = subprocess.run(["rsvg-convert", "-w", "256", "-h", "256", path],
                                         stdout=subprocess.PIPE, check=True).stdout
            else:
                with open(path, "rb") as f:
                    picture = f.read()
            return subprocess.run(["convert", "-", "-background", "#808080", "-alpha", "remove",
                                   "-resize", "8x8!", "-depth", "8", "rgb:-"], input=picture,
                                  stdout=subprocess.PIPE, check=True).stdout

        def difference(a, b):
            return sum(abs(x - y) for x, y in zip(a, b)) / len(a)

        pngs = {p: small(self.path(f"share/icons/hicolor/256x256/apps/{p}.png")) for p in GAMES}
        for p in GAMES:
            with self.subTest(icon=p):
                svg = self.path(f"share/icons/hicolor/scalable/apps/{p}.svg")
                root = ET.parse(svg).getroot()
                self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
                self.assertEqual(root.get("viewBox"), "0 0 256 256")
                self.assertFalse([e for e in root.iter() if e.tag.endswith("image")],
                                 "a drawing, not a picture inside one")
                drawn = small(svg)
                # Near its own program's icon, and nearer to it than to the others'.
                own = difference(drawn, pngs[p])
                self.assertLess(own, 20)
                for other in GAMES:
                    if other != p:
                        self.assertLess(own, difference(drawn, pngs[other]) - 5, other)

    def test_documents_are_the_users_readme_and_the_licence(self):
        for name, source in (("README.md", "packaging/README.user.md"), ("LICENSE", "LICENSE")):
            with open(self.path(f"share/doc/starfall/{name}"), "rb") as a, \
                    open(os.path.join(SOURCE, source), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
