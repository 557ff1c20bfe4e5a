"""Who the programs' windows are to the desktop: each carries its own icon (the 48-pixel one it
ships) and a class, WM_CLASS, that its desktop entry names in StartupWMClass, so that docks and
task bars group its windows under its entry and show its icon.

Usage: test_identity.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import configparser
import os
import re
import subprocess
import sys
import unittest

import modes
from xsession import XSession


def xprop(x, window, name, form=None):
    args = ["xprop", "-id", str(window)]
    if form:
        args += ["-f", name, form, " = $0+\\n"]
    return subprocess.run(args + [name], env=x.env(), stdout=subprocess.PIPE, text=True,
                          check=True).stdout


def icon_argb(program):
    """The program's shipped 48-pixel icon as the ARGB words a window's _NET_WM_ICON holds."""
    png = os.path.join(modes.ROOT, program, "art", "icon-48.png")
    rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], stdout=subprocess.PIPE,
                          check=True).stdout
    return [rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
            for i in range(0, len(rgba), 4)]


class Identity(unittest.TestCase):
    def test_each_window_has_its_programs_class_and_icon(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(1024, 768) as x:
                entry = configparser.ConfigParser(interpolation=None)
                entry.read(os.path.join(modes.ROOT, "packaging", "applications",
                                        program + ".desktop"))
                wm_class = entry["Desktop Entry"]["StartupWMClass"]
                proc = modes.start(x, [path, "--window"])
                try:
                    window = x.wait_for(lambda: modes.window_named(x, program), timeout=15)
                    self.assertIsNotNone(window, "no window titled " + program)
                    self.assertEqual(re.findall(r'"([^"]*)"', xprop(x, window, "WM_CLASS")),
                                     [program, wm_class])
                    words = [int(v, 0) for v in re.findall(
                        r"(?:0x[0-9a-f]+|\d+)", xprop(x, window, "_NET_WM_ICON", "32c")
                        .split("=", 1)[1])]
                    self.assertEqual(words[:2], [48, 48])
                    self.assertEqual(words[2:2 + 48 * 48], icon_argb(program))
                finally:
                    modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
