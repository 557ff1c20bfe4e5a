"""The Debian packages as `tools/dev.sh package` makes them (packaging/deb.sh): their fields,
files and dependencies, hardened and stripped binaries, every file dated from the last commit so
that a second build gives the same bytes, and lintian clean at its default level.

Usage: test_package.py build|again|lintian BUILD_DIR PACKAGE_DIR VERSION SOURCE_DIR
`build` builds the packages into PACKAGE_DIR (the other package tests use them) and checks them;
`again` builds them a second time elsewhere and compares.
"""

import glob
import gzip
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest

STEP, VERSION = sys.argv[1], sys.argv[4]
BUILD, PACKAGE_DIR, SOURCE = (os.path.abspath(p) for p in (sys.argv[2], sys.argv[3], sys.argv[5]))
DEB_BUILD = PACKAGE_DIR + "-build"
GAMES = ["glimmer", "skiff", "reel"]
ARCH = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, check=True,
                      text=True).stdout.strip()
# Info-level findings the packages may not have either: unhardened or unstripped binaries, or a
# tool among the games. The two tools, dibinfo and starfall-xscreensaver, make no call that the
# compiler could not check as it built them, so they have no fortified ones to show; lintian
# reports that of dibinfo as the info it is.
FORBIDDEN_INFO = {"hardening-no-bindnow", "hardening-no-relro", "hardening-no-pie",
                  "binary-has-unneeded-section", "unstripped-binary-or-object",
                  "package-section-games-but-has-usr-bin"}
FORTIFIED = [f"usr/games/{p}" for p in GAMES]


def package(name):
    path = os.path.join(PACKAGE_DIR, f"{name}_{VERSION}_{ARCH}.deb")
    if not os.path.exists(path):
        raise AssertionError(f"no {path}; found {os.listdir(PACKAGE_DIR)}")
    return path


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], stdout=subprocess.PIPE, check=True,
                          text=True).stdout.strip()


def members(deb):
    """{path: TarInfo} of the package's files and folders."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], stdout=subprocess.PIPE,
                          check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return {m.name.removeprefix("./").rstrip("/"): m for m in tar.getmembers()}


def last_commit_time():
    return int(subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                              stdout=subprocess.PIPE, check=True, text=True).stdout)


def expected_files():
    starfall = (
        [f"usr/games/{p}" for p in GAMES + ["starfall-xscreensaver"]]
        + [f"usr/share/man/man6/{p}.6.gz" for p in GAMES + ["starfall-xscreensaver"]]
        + [f"usr/share/applications/{p}.desktop" for p in GAMES]
        + [f"usr/share/icons/hicolor/{s}x{s}/apps/{p}.png" for p in GAMES for s in (48, 256)]
        + [f"usr/share/icons/hicolor/scalable/apps/{p}.svg" for p in GAMES]
        + [f"usr/share/metainfo/example.c_seed_7192d3f5.{p}.metainfo.xml" for p in GAMES]
        + [f"usr/share/xscreensaver/config/{p}.xml" for p in GAMES]
        + [f"usr/share/doc/starfall/{d}" for d in ("README.md", "copyright", "changelog.gz")])
    dibinfo = ["usr/bin/dibinfo", "usr/share/man/man1/dibinfo.1.gz"] + [
        f"usr/share/doc/dibinfo/{d}" for d in ("copyright", "changelog.gz")]
    return {"starfall": sorted(starfall), "dibinfo": sorted(dibinfo)}


class PackageBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(PACKAGE_DIR, ignore_errors=True)
        run = subprocess.run([os.path.join(SOURCE, "packaging", "deb.sh"), SOURCE, DEB_BUILD,
                              PACKAGE_DIR], env=dict(os.environ, JOBS="4"),
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            raise AssertionError("packaging/deb.sh failed:\n" + run.stdout)
        cls.debs = {name: package(name) for name in ("starfall", "dibinfo")}

    def test_only_the_two_packages(self):
        self.assertEqual(sorted(os.listdir(PACKAGE_DIR)),
                         sorted(os.path.basename(d) for d in self.debs.values()))

    def test_fields(self):
        sections = {"starfall": "games", "dibinfo": "graphics"}
        if os.environ.get("DEBFULLNAME") and os.environ.get("DEBEMAIL"):
            maintainer = f"{os.environ['DEBFULLNAME']} <{os.environ['DEBEMAIL']}>"
        else:
            maintainer = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%an <%ae>"],
                                        stdout=subprocess.PIPE, check=True, text=True).stdout.strip()
        for name, deb in self.debs.items():
            with self.subTest(package=name):
                self.assertEqual(field(deb, "Package"), name)
                # The project packages itself: a native version, without a Debian revision.
                self.assertEqual(field(deb, "Version"), VERSION)
                self.assertEqual(field(deb, "Source"), "starfall")
                self.assertEqual(field(deb, "Section"), sections[name])
                self.assertEqual(field(deb, "Priority"), "optional")
                self.assertEqual(field(deb, "Maintainer"), maintainer)
                self.assertRegex(maintainer, r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
                synopsis, *body = field(deb, "Description").split("\n")
                self.assertLess(len(synopsis), 80)
                self.assertGreater(len(body), 3)

    def test_depends_come_from_the_binaries(self):
        depends = {}
        for name, deb in self.debs.items():
            listed = [d.strip() for d in field(deb, "Depends").split(",")]
            depends[name] = {d.split()[0]: d for d in listed}
        self.assertIn("fonts-liberation2", depends["starfall"])
        self.assertEqual(depends["starfall"]["fonts-liberation2"],
                         "fonts-liberation2 | fonts-dejavu-core")
        for lib in ("libc6", "libsdl2-2.0-0", "libfreetype6", "libfontconfig1", "libstdc++6"):
            self.assertIn(lib, depends["starfall"])
        self.assertRegex(depends["starfall"]["libsdl2-2.0-0"], r"\(>= [0-9.]+\)")
        # The tool needs none of the games' libraries.
        self.assertIn("libc6", depends["dibinfo"])
        for lib in ("libsdl2-2.0-0", "libfreetype6", "fonts-liberation2"):
            self.assertNotIn(lib, depends["dibinfo"])

    def test_files_owners_and_dates(self):
        when = last_commit_time()
        for name, deb in self.debs.items():
            with self.subTest(package=name):
                entries = members(deb)
                files = sorted(p for p, m in entries.items() if not m.isdir())
                self.assertEqual(files, expected_files()[name])
                for path, m in entries.items():
                    self.assertEqual((m.uname, m.gname), ("root", "root"), path)
                    self.assertEqual(m.mtime, when, f"{path} is not dated from the last commit")
                    executable = path.startswith(("usr/games/", "usr/bin/"))
                    self.assertEqual(m.mode, 0o755 if executable or m.isdir() else 0o644, path)

    def test_binaries_are_stripped_and_hardened(self):
        with tempfile.TemporaryDirectory() as root:
            for deb in self.debs.values():
                subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
            for binary in [f"usr/games/{p}" for p in GAMES + ["starfall-xscreensaver"]] + [
                    "usr/bin/dibinfo"]:
                with self.subTest(binary=binary):
                    path = os.path.join(root, binary)
                    sections = subprocess.run(["readelf", "-W", "-S", path], check=True,
                                              stdout=subprocess.PIPE, text=True).stdout
                    names = set(re.findall(r"\]\s+(\.\S+)", sections))
                    self.assertFalse({".comment", ".symtab"} & names, names)
                    self.assertFalse([n for n in names if n.startswith(".debug")], names)
                    dynamic = subprocess.run(["readelf", "-W", "-d", "-l", path], check=True,
                                             stdout=subprocess.PIPE, text=True).stdout
                    self.assertRegex(dynamic, r"\(FLAGS\)\s+BIND_NOW")
                    self.assertIn("GNU_RELRO", dynamic)
                    symbols = subprocess.run(["readelf", "-W", "--dyn-syms", path], check=True,
                                             stdout=subprocess.PIPE, text=True).stdout
                    self.assertIn("__stack_chk_fail", symbols)
                    if binary in FORTIFIED:
                        self.assertRegex(symbols, r"__(?!stack)\w+_chk\b", "no fortified calls")
        # Built with every flag Debian builds its own packages with.
        with open(os.path.join(DEB_BUILD, "CMakeCache.txt")) as f:
            cache = f.read()
        for flag in ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-O2"):
            self.assertRegex(cache, rf"CMAKE_CXX_FLAGS:STRING=.*{flag}")
        self.assertRegex(cache, r"CMAKE_EXE_LINKER_FLAGS:STRING=.*-z,relro.*-z,now")

    def test_changelog_and_copyright(self):
        with open(os.path.join(SOURCE, "LICENSE")) as f:
            licence = f.read()
        body = licence.split("\n\n", 2)[2]
        for name, deb in self.debs.items():
            with self.subTest(package=name), tempfile.TemporaryDirectory() as root:
                subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
                doc = os.path.join(root, "usr/share/doc", name)
                with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
                    first = f.readline()
                # The newest entry is this version, or the package says what it is not.
                self.assertRegex(first, rf"^starfall \({re.escape(VERSION)}\) ")
                with open(os.path.join(doc, "copyright")) as f:
                    copyright_text = f.read()
                self.assertTrue(copyright_text.startswith(
                    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
                self.assertIn("Copyright: 2026 The Starfall developers\n", copyright_text)
                # Every line of the licence text is there, as a field continuation line.
                for line in body.strip().splitlines():
                    self.assertIn("\n " + line if line else "\n .", copyright_text)

    def test_the_readme_is_the_users(self):
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", self.debs["starfall"], root], check=True)
            with open(os.path.join(root, "usr/share/doc/starfall/README.md")) as f:
                readme = f.read()
        with open(os.path.join(SOURCE, "packaging", "README.user.md")) as f:
            self.assertEqual(readme, f.read())
        for developers_only in ("tools/dev.sh", "ctest", "cmake", "build/bin"):
            self.assertNotIn(developers_only, readme)


class Again(unittest.TestCase):
    def test_a_second_build_elsewhere_gives_the_same_bytes(self):
        # Built anew in another folder, at another time: every file newer, every path other.
        with tempfile.TemporaryDirectory(prefix="starfall-deb-again-") as again:
            out = os.path.join(again, "packages")
            run = subprocess.run([os.path.join(SOURCE, "packaging", "deb.sh"), SOURCE,
                                  os.path.join(again, "build"), out],
                                 env=dict(os.environ, JOBS="4"), stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            for name in ("starfall", "dibinfo"):
                deb = package(name)
                with open(deb, "rb") as a, open(os.path.join(out, os.path.basename(deb)),
                                                "rb") as b:
                    self.assertEqual(a.read(), b.read(), os.path.basename(deb))

    def test_a_build_again_for_another_commit_dates_everything_anew(self):
        # The first build's folder, packaged for a commit 40 days later: the manual pages, made
        # from unchanged programs, carry that date too.
        later = last_commit_time() + 40 * 86400
        with tempfile.TemporaryDirectory(prefix="starfall-deb-later-") as out:
            run = subprocess.run([os.path.join(SOURCE, "packaging", "deb.sh"), SOURCE, DEB_BUILD,
                                  out], env=dict(os.environ, JOBS="4", SOURCE_DATE_EPOCH=str(later)),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(run.returncode, 0, run.stdout)
            deb = os.path.join(out, os.path.basename(package("starfall")))
            entries = members(deb)
            self.assertEqual({m.mtime for m in entries.values()}, {later})
            with tempfile.TemporaryDirectory() as root:
                subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
                with gzip.open(os.path.join(root, "usr/share/man/man6/skiff.6.gz"), "rt") as f:
                    header = next(line for line in f if line.startswith(".TH "))
        month = time.strftime("%B %Y", time.gmtime(later))
        self.assertIn(f'"{month}"', header)


class Lintian(unittest.TestCase):
    def test_clean_at_the_default_level_without_overrides(self):
        debs = [package(name) for name in ("starfall", "dibinfo")]
        for deb in debs:
            listing = subprocess.run(["dpkg-deb", "-c", deb], stdout=subprocess.PIPE, check=True,
                                     text=True).stdout
            self.assertNotIn("lintian/overrides", listing)
        run = subprocess.run(["lintian", "--fail-on", "warning", "--info", "--show-overrides",
                              "--tag-display-limit", "0", *debs],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        print(run.stdout)
        findings = [line for line in run.stdout.splitlines() if re.match(r"[EWO]: ", line)]
        self.assertEqual(findings, [])
        info = [line.split()[2:] for line in run.stdout.splitlines() if line.startswith("I: ")]
        self.assertFalse({tag for tag, *_ in info} & FORBIDDEN_INFO, run.stdout)
        unfortified = {where for tag, *where in info if tag == "hardening-no-fortify-functions"}
        self.assertFalse(unfortified & {f"[{b}]" for b in FORTIFIED}, run.stdout)
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    case = {"build": PackageBuild, "again": Again, "lintian": Lintian}[STEP]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(case)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
