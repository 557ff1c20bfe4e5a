"""The Debian package: `cpack -G DEB` makes it with its fields, files and dependencies, and
lintian finds no error in it.

Usage: test_package.py build|lintian BUILD_DIR PACKAGE_DIR VERSION SOURCE_DIR
`build` makes the package in PACKAGE_DIR (the other package tests use it) and checks it.
"""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

STEP, VERSION = sys.argv[1], sys.argv[4]
BUILD, PACKAGE_DIR, SOURCE = (os.path.abspath(p) for p in (sys.argv[2], sys.argv[3], sys.argv[5]))
GAMES = ["glimmer", "skiff", "reel"]


def the_package():
    debs = glob.glob(os.path.join(PACKAGE_DIR, "*.deb"))
    if len(debs) != 1:
        raise AssertionError(f"expected one package in {PACKAGE_DIR}, found {debs}")
    return debs[0]


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], stdout=subprocess.PIPE, check=True,
                          text=True).stdout.strip()


class PackageBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PACKAGE_DIR, ignore_errors=True)
        os.makedirs(PACKAGE_DIR)
        run = subprocess.run(["cpack", "-G", "DEB", "-B", PACKAGE_DIR,
                              "--config", os.path.join(BUILD, "CPackConfig.cmake")],
                             cwd=BUILD, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            raise AssertionError("cpack failed:\n" + run.stdout)
        shutil.rmtree(os.path.join(PACKAGE_DIR, "_CPack_Packages"), ignore_errors=True)
        cls.deb = the_package()
        arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                              check=True, text=True).stdout.strip()
        cls.expected_name = f"starfall_{VERSION}-1_{arch}.deb"

    def test_fields(self):
        self.assertEqual(os.path.basename(self.deb), self.expected_name)
        self.assertEqual(field(self.deb, "Package"), "starfall")
        self.assertEqual(field(self.deb, "Version"), f"{VERSION}-1")
        self.assertEqual(field(self.deb, "Section"), "games")
        self.assertEqual(field(self.deb, "Priority"), "optional")
        self.assertRegex(field(self.deb, "Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        synopsis, *body = field(self.deb, "Description").split("\n")
        self.assertLess(len(synopsis), 80)
        self.assertGreater(len(body), 3)

    def test_depends_come_from_the_binaries_and_name_the_fonts(self):
        depends = [d.strip() for d in field(self.deb, "Depends").split(",")]
        self.assertIn("fonts-liberation2 | fonts-dejavu-core", depends)
        # dpkg-shlibdeps found what the executables link, with versions.
        names = {d.split()[0]: d for d in depends}
        for lib in ("libc6", "libsdl2-2.0-0", "libfreetype6", "libfontconfig1", "libstdc++6"):
            self.assertIn(lib, names)
        self.assertRegex(names["libsdl2-2.0-0"], r"\(>= [0-9.]+\)")

    def test_files_and_their_owners(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], stdout=subprocess.PIPE, check=True,
                                 text=True).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = mode
        for p in GAMES:
            self.assertEqual(files.get(f"usr/games/{p}"), "-rwxr-xr-x", p)
            self.assertIn(f"usr/share/man/man6/{p}.6.gz", files)
            self.assertIn(f"usr/share/xscreensaver/config/{p}.xml", files)
        self.assertEqual(files.get("usr/bin/dibinfo"), "-rwxr-xr-x")
        for doc in ("copyright", "changelog.Debian.gz", "README.md"):
            self.assertIn(f"usr/share/doc/starfall/{doc}", files)
        # The licence is in the copyright file, not a second time beside it.
        self.assertNotIn("usr/share/doc/starfall/LICENSE", files)

    def test_changelog_and_copyright(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", self.deb, root], check=True)
            doc = os.path.join(root, "usr/share/doc/starfall")
            with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "rt") as f:
                first = f.readline()
            # The newest entry is this version, or the package says what it is not.
            self.assertRegex(first, rf"^starfall \({re.escape(VERSION)}-1\) ")
            with open(os.path.join(doc, "copyright")) as f:
                copyright_text = f.read()
            with open(os.path.join(SOURCE, "LICENSE")) as f:
                licence = f.read()
            self.assertTrue(copyright_text.startswith(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
            self.assertIn("Copyright: 2026 The Starfall developers\n", copyright_text)
            # Every line of the licence text is there, as a field continuation line.
            body = licence.split("\n\n", 2)[2]
            for line in body.strip().splitlines():
                self.assertIn("\n " + line if line else "\n .", copyright_text)
            # Stripped executables: no debug sections in a package.
            out = subprocess.run(["file", "-b", os.path.join(root, "usr/games/skiff")],
                                 stdout=subprocess.PIPE, check=True, text=True).stdout
            self.assertIn("stripped", out)
            self.assertNotIn("not stripped", out)


class Lintian(unittest.TestCase):
    def test_no_errors(self):
        deb = the_package()
        run = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout)
        errors = [line for line in run.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [])
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    case = {"build": PackageBuild, "lintian": Lintian}[STEP]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
