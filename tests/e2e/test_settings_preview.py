"""XScreenSaver's real settings dialog previews each program: it runs the program's line from the
user's list with its preview window's id added (`PROGRAM --root --window-id ID`), and the program
draws into that window, not the root or the saver's window, and ends when the dialog goes.

The dialog refuses to run as root; as root it runs as nobody, as the daemon does.

Usage: test_settings_preview.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import modes
from xsession import XSession

USER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
ORDER = ["glimmer", "skiff", "reel"]


def settings(programs, selected):
    """A user's ~/.xscreensaver listing the programs, as its manual says, one of them chosen."""
    lines = "".join(f'  "{p.title()}" {programs[p]} --root \\n\\\n' for p in ORDER)
    return (f"mode: one\nselected: {selected}\ntimeout: 1:00:00\nlock: False\nsplash: False\n"
            "dpmsEnabled: False\nprograms: \\\n" + lines + "\n")


def previews(path):
    """[(pid, window id)] of the processes running path as the dialog's preview."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")[:-1]
        except OSError:
            continue
        if len(argv) == 4 and argv[0].decode() == path and argv[1:3] == [b"--root", b"--window-id"]:
            found.append((int(entry), int(argv[3], 16)))
    return found


@unittest.skipUnless(shutil.which("xscreensaver-settings") and shutil.which("xscreensaver"),
                     "XScreenSaver is not installed (Debian package xscreensaver)")
class SettingsPreview(unittest.TestCase):
    def test_each_program_draws_into_the_dialogs_preview(self):
        # Copies the dialog's user can run, wherever the build lives (root's home is 0700).
        folder, programs = modes.runnable_copies({p: modes.PROGRAMS[p] for p in ORDER})
        try:
            for n, program in enumerate(ORDER):
                with self.subTest(program=program):
                    self.preview(programs, n, program)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def preview(self, programs, n, program):
        home = tempfile.mkdtemp(prefix="starfall-settings-")
        try:
            with open(os.path.join(home, ".xscreensaver"), "w") as f:
                f.write(settings(programs, n))
            if USER:
                for p in (home, os.path.join(home, ".xscreensaver")):
                    shutil.chown(p, "nobody", "nogroup")
            with XSession(1024, 768) as x:
                env = x.env()
                env["HOME"] = home
                log = open(os.path.join(home, "log"), "w")
                # The daemon too, or the dialog asks over its preview whether to launch one.
                daemon = subprocess.Popen(USER + ["xscreensaver", "-no-splash"], env=env,
                                          stdout=log, stderr=subprocess.STDOUT)
                dialog = None
                try:
                    dialog = subprocess.Popen(USER + ["xscreensaver-settings"], env=env,
                                              stdout=log, stderr=subprocess.STDOUT)
                    found = x.wait_for(lambda: previews(programs[program]), timeout=20)
                    if not found:
                        with open(os.path.join(home, "log")) as f:
                            self.fail(f"the dialog did not start {program}: {f.read()[-2000:]}")
                    pid, window = found[0]
                    geometry = modes.geometry(x, window)
                    self.assertLess(geometry[2], 1024, "the preview is a window in the dialog")
                    shot, seen = modes.wait_filling(x, program, window)
                    modes.save(shot, f"mode-settings-preview-{program}.png")
                    self.assertTrue(modes.moving(x, window, shot))
                    self.assertNotIn(program, modes.top_level_names(x))
                    dialog.terminate()
                    dialog.wait(10)
                    self.assertTrue(x.wait_for(lambda: not modes.alive(pid), timeout=5),
                                    f"{program} outlives the dialog")
                finally:
                    for proc in (dialog, daemon):
                        if proc and proc.poll() is None:
                            proc.terminate()
                            proc.wait(10)
                    log.close()
        finally:
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
