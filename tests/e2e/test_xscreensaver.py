"""The real XScreenSaver runs each program as one of its display modes (`PROGRAM --root`): the
program draws into the saver's window, which it fills, makes no window of its own, and ends
within a second with status 0 when the saver goes away.

The daemon runs with a home of its own, as nobody when the test runs as root (it refuses to start
display programs as root); the test is a child subreaper, so the programs that the daemon's graphics process leaves
behind when it is ended are reaped here and their status is seen.

Usage: test_xscreensaver.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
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
PR_SET_CHILD_SUBREAPER = 36


def settings(programs):
    lines = "".join(f'  "{p.title()}" {programs[p]} --root \\n\\\n' for p in ORDER)
    return ("mode: one\nselected: 0\ntimeout: 1:00:00\ncycle: 0\nlock: False\nfade: False\n"
            "unfade: False\nsplash: False\ndpmsEnabled: False\nprograms: \\\n" + lines + "\n")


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


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


@unittest.skipUnless(shutil.which("xscreensaver") and shutil.which("xscreensaver-command"),
                     "XScreenSaver is not installed (Debian package xscreensaver)")
class XScreenSaver(unittest.TestCase):
    def test_each_program_is_a_display_mode(self):
        programs = {p: os.path.abspath(modes.PROGRAMS[p]) for p in ORDER}
        for p, path in programs.items():
            readable = subprocess.run(USER + ["test", "-x", path]).returncode == 0
            self.assertTrue(readable, f"{path} is not executable by the daemon's user {USER}")
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        home = tempfile.mkdtemp(prefix="starfall-xss-")
        try:
            with open(os.path.join(home, ".xscreensaver"), "w") as f:
                f.write(settings(programs))
            if USER:
                shutil.chown(home, "nobody", "nogroup")
                shutil.chown(os.path.join(home, ".xscreensaver"), "nobody", "nogroup")
            with XSession(1024, 768) as x:
                env = x.env()
                env["HOME"] = home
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
                    for n, program in enumerate(ORDER, 1):
                        with self.subTest(program=program):
                            try:
                                self.run_one(x, command, n, program, [programs[program], "--root"])
                            except AssertionError as e:
                                with open(log_path) as f:
                                    raise AssertionError(f"{e}\nthe daemon's log:\n{f.read()[-4000:]}")
                finally:
                    daemon.terminate()
                    daemon.wait(10)
        finally:
            shutil.rmtree(home, ignore_errors=True)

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
                return f"killing pid {pid} " in f.read() or not alive(pid)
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
        self.assertFalse(alive(pid), f"{program} still runs a second after the saver went away")
        self.assertEqual(status, 0, f"{program}: how it ended")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
