"""The real XScreenSaver with the programs in its list as a user puts them there: once
`starfall-xscreensaver add` has run, the settings dialog lists each under its name and the daemon
runs each as one of its display modes (`PROGRAM --root`): the program draws into the saver's
window, which it fills, makes no window of its own, and ends within a second with status 0 when
the saver goes away. `starfall-xscreensaver remove` then gives back the file it found.

The daemon runs with a home of its own, as nobody when the test runs as root (it refuses to start
display programs as root), and what it runs is copied into a folder of the test's that its user
can enter, wherever the build is. The test is a child subreaper, so the programs that the
daemon's graphics process leaves behind when it is ended are reaped here and their status is seen.

Usage: test_xscreensaver.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
starfall-xscreensaver is taken from beside the programs, where it is built and installed.
"""

import ctypes
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import modes
from xsession import XSession

# As root, the daemon and so the programs run as nobody; otherwise as whoever runs the test.
USER = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] if os.geteuid() == 0 else []
ORDER = ["skiff", "reel", "glimmer"]
NAMES = {"glimmer": "Glimmer", "skiff": "Skiff", "reel": "Reel"}
PR_SET_CHILD_SUBREAPER = 36
# The user's own settings, one of XScreenSaver's display modes listed before ours, as the
# settings dialog lays the list out.
SETTINGS = ("# The test's settings\nmode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 0\n"
            "lock: False\nfade: False\nunfade: False\nsplash: False\ndpmsEnabled: False\n"
            "programs:\t\\\n\t\t\t\tmaze --root\t\t\t\t\\n\\\n\npointerHysteresis: 10\n")
# Where the added programs are in the daemon's list, counted from 1: after maze, in this order.
POSITION = {"glimmer": 2, "skiff": 3, "reel": 4}


def xdotool_output(x, *args):
    return subprocess.run(["xdotool", *args], env=x.env(), stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def pid_of(argv, display):
    """The process running argv on display (other tests may run the same command elsewhere)."""
    wanted = "\0".join(argv) + "\0"
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline") as f:
                    if f.read() != wanted:
                        continue
                # XScreenSaver names the screen too: ":5.0".
                named = environment_of(int(entry)).get(b"DISPLAY", b"").decode()
                if named == display or named.startswith(display + "."):
                    return int(entry)
            except OSError:
                pass
    return None


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)


@unittest.skipUnless(shutil.which("xscreensaver") and shutil.which("xscreensaver-command"),
                     "XScreenSaver is not installed (Debian package xscreensaver)")
class XScreenSaver(unittest.TestCase):
    def test_each_program_is_listed_and_a_display_mode(self):
        built = {p: os.path.abspath(modes.PROGRAMS[p]) for p in ORDER}
        built["starfall-xscreensaver"] = os.path.join(os.path.dirname(built["skiff"]),
                                                      "starfall-xscreensaver")
        folder, programs = modes.runnable_copies(built)
        home = tempfile.mkdtemp(prefix="starfall-xss-")
        try:
            for path in programs.values():
                runnable = subprocess.run(USER + ["test", "-x", path]).returncode == 0
                self.assertTrue(runnable, f"{path} is not executable by the daemon's user {USER}")
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
            settings = os.path.join(home, ".xscreensaver")
            with open(settings, "w") as f:
                f.write(SETTINGS)
            if USER:
                shutil.chown(home, "nobody", "nogroup")
                shutil.chown(settings, "nobody", "nogroup")
            with XSession(1024, 768) as x:
                env = x.env()
                env["HOME"] = home
                self.add_to_the_list(env, programs, settings)
                log_path = self.log_path = os.path.join(home, "log")
                with open(log_path, "w") as log:
                    daemon = subprocess.Popen(USER + ["xscreensaver", "-no-splash", "-verbose"],
                                              env=env, stdout=log, stderr=subprocess.STDOUT)
                try:
                    command = lambda *a: subprocess.run(["xscreensaver-command", *a], env=env,
                                                        capture_output=True, text=True)
                    if not x.wait_for(lambda: command("-time").returncode == 0, timeout=15):
                        with open(log_path) as f:
                            self.fail(f"the daemon does not answer (status {daemon.poll()}):\n"
                                      f"{command('-time')}\n{f.read()[-4000:]}")
                    self.dialog_lists(x, env, home, programs)
                    for program in ORDER:
                        with self.subTest(program=program):
                            try:
                                self.run_one(x, command, POSITION[program], program,
                                             [programs[program], "--root"])
                            except AssertionError as e:
                                with open(log_path) as f:
                                    raise AssertionError(f"{e}\nthe daemon's log:\n{f.read()[-4000:]}")
                finally:
                    daemon.terminate()
                    daemon.wait(10)
                # The dialog has written the file its own way since: out go ours, and only ours.
                with open(settings) as f:
                    written = f.read()
                self.assertRegex(written, "^# XScreenSaver Preferences File\n")
                self.assertEqual(self.list_command(env, programs, "remove"), "removed from")
                with open(settings) as f:
                    left = f.read().splitlines()
                # What went are whole lines, and they held ours, however the dialog wrapped them.
                lines = iter(written.splitlines())
                gone = [line for kept in left for line in iter(lambda: next(lines), kept)]
                gone += list(lines)
                entries = "".join(line.rstrip("\\") for line in gone).split("\\n")
                self.assertEqual(sorted(e.split()[-2].rsplit("/", 1)[-1] for e in entries
                                        if e.strip()), sorted(ORDER), gone)
                self.assertNotIn(folder, "\n".join(left))
        finally:
            shutil.rmtree(home, ignore_errors=True)
            shutil.rmtree(folder, ignore_errors=True)

    def list_command(self, env, programs, *args):
        """What starfall-xscreensaver, run as the daemon's user, says it did."""
        run = subprocess.run(USER + [programs["starfall-xscreensaver"], *args], env=env,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        said = re.search(r"added to|removed from|listed already|none of", run.stdout)
        self.assertIsNotNone(said, run.stdout)
        return said.group(0)

    def add_to_the_list(self, env, programs, settings):
        """`starfall-xscreensaver add` puts the three lines after maze and changes nothing else;
        run again, it changes nothing; `remove` gives back the file as it was."""
        self.assertEqual(self.list_command(env, programs, "add"), "added to")
        with open(settings) as f:
            added = f.read()
        before = SETTINGS.splitlines()
        lines = added.splitlines()
        end = before.index("")  # the empty line that ends the list
        self.assertEqual(lines[:end] + lines[end + 3:], before)
        self.assertEqual([re.match(r'\t+"(\w+)" (\S+) --root \\n\\$', line).groups()
                          for line in lines[end:end + 3]],
                         [(NAMES[p], programs[p]) for p in ("glimmer", "skiff", "reel")])
        self.assertEqual(self.list_command(env, programs, "add"), "listed already")
        with open(settings) as f:
            self.assertEqual(f.read(), added)
        self.assertEqual(self.list_command(env, programs, "remove"), "removed from")
        with open(settings) as f:
            self.assertEqual(f.read(), SETTINGS)
        self.assertEqual(self.list_command(env, programs, "remove"), "none of")
        self.assertEqual(self.list_command(env, programs, "add"), "added to")

    def dialog_lists(self, x, env, home, programs):
        """The settings dialog's list has each program under its name: typed into the list, the
        name selects that row, and the dialog starts the program's preview."""
        log_path = os.path.join(home, "dialog-log")
        with open(log_path, "w") as log:
            dialog = subprocess.Popen(USER + ["xscreensaver-settings", "--debug"], env=env,
                                      stdout=log, stderr=subprocess.STDOUT)
        try:
            def window():
                found = xdotool_output(x, "search", "--onlyvisible", "--name", "^XScreenSaver: ")
                return found.split()[0] if found.strip() else None
            main = x.wait_for(window, timeout=20)
            self.assertIsNotNone(main, "the settings dialog shows no window")
            size = dict(v.split("=") for v in xdotool_output(x, "getwindowgeometry", "--shell",
                                                              main).split())
            # A click on a row of the list, on the window's left, gives the list the keyboard.
            x.click(int(size["X"]) + int(size["WIDTH"]) * 15 // 100,
                    int(size["Y"]) + int(size["HEIGHT"]) * 35 // 100)
            for program in ("glimmer", "skiff", "reel"):
                x.xdotool("type", "--delay", "60", NAMES[program])
                wanted = f'scheduling preview "{programs[program]} --root"'

                def previewed():
                    with open(log_path) as f:
                        return wanted in f.read()
                self.assertTrue(x.wait_for(previewed, timeout=10),
                                f"typing {NAMES[program]} selects no such row in the dialog")
                x.key("Escape")  # closes the list's search box
        finally:
            dialog.terminate()
            dialog.wait(10)

    def run_one(self, x, command, n, program, argv):
        self.assertEqual(command("-select", str(n)).returncode, 0)
        pid = x.wait_for(lambda: pid_of(argv, x.display), timeout=15)
        self.assertIsNotNone(pid, f"the daemon did not start {program}")
        # The window XScreenSaver made and named, full screen, and nothing of ours on top.
        # Found between the fork and the exec its environment may still be the parent's.
        named = x.wait_for(lambda: environment_of(pid).get(b"XSCREENSAVER_WINDOW"), timeout=5)
        saver = int(named, 0)
        self.assertEqual(modes.geometry(x, saver)[2:], (1024, 768, "IsViewable"))
        shot, seen = modes.wait_filling(x, program, saver)
        modes.save(shot, f"mode-xscreensaver-{program}.png")
        self.assertTrue(modes.moving(x, saver, shot))
        self.assertNotIn(program, modes.top_level_names(x))

        self.assertEqual(command("-deactivate").returncode, 0)
        # The second starts when the graphics process sends its SIGTERM, which on a busy machine
        # may come a while after the command.
        def told():
            with open(self.log_path) as f:
                return f"killing pid {pid} " in f.read() or not modes.alive(pid)
        self.assertTrue(x.wait_for(told, timeout=10, step=0.01), f"{program} was never told to end")
        start = time.monotonic()
        status = None
        while time.monotonic() - start < 1.0 and status is None:
            try:
                reaped, code = os.waitpid(pid, os.WNOHANG)
                if reaped:
                    status = os.waitstatus_to_exitcode(code)
            except ChildProcessError:
                # Still the graphics process's child: it says how the program ended.
                with open(self.log_path) as f:
                    m = re.search(rf"child pid {pid} \(.*?\) (exited normally with (\S+)|"
                                  rf"exited abnormally with status (\d+)|.*terminated with (\S+))",
                                  f.read())
                if m:
                    status = 0 if m.group(2) else m.group(0)
            time.sleep(0.01)
        self.assertFalse(modes.alive(pid), f"{program} still runs a second after the saver went away")
        self.assertEqual(status, 0, f"{program}: how it ended")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
