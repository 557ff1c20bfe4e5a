"""Each way of presenting that STARFALL_PRESENT forces, on SDL's offscreen driver (no display
server, a GL stack all the same): each program runs and ends on SIGTERM through its close path
with status 0. In the sanitized build that exit is checked for leaks.

The GL stack's modules are unloaded before the leak check, and what they keep for the life of
the process would then be reported with no frame to name: the runs keep them loaded (preloaded,
as found mapped in a first run), so that what they hold stays theirs, and anything the platform
leaks is still reported.

Usage: test_presenters.py NAME=PATH...
"""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import wait_for  # noqa: E402

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
GL_MODULE = re.compile(r"(/\S+/(?:dri/\S+_dri\.so|libEGL_\w+\.so[.\d]*))$")


def environment(present, preload=()):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW", "LD_PRELOAD")}
    env.update(SDL_VIDEODRIVER="offscreen", STARFALL_PRESENT=present)
    if preload:
        env["LD_PRELOAD"] = ":".join(preload)
    return env


def gl_modules(pid):
    """The GL vendor and driver modules the process has mapped."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            return sorted({m.group(1) for line in f for m in [GL_MODULE.search(line.strip())] if m})
    except OSError:
        return []


def takes(pid, sig):
    """Whether the process has a handler for sig."""
    try:
        with open(f"/proc/{pid}/status") as f:
            caught = next(int(l.split()[1], 16) for l in f if l.startswith("SigCgt:"))
        return bool(caught & (1 << (sig - 1)))
    except (OSError, StopIteration):
        return False


class Presenters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # What the GL stack loads here, found in a first run.
        proc = subprocess.Popen([PROGRAMS["skiff"]], env=environment("texture"),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            cls.preload = wait_for(lambda: gl_modules(proc.pid), timeout=30, step=0.05)
        finally:
            proc.kill()
            proc.communicate()

    def test_each_forced_way_of_presenting_runs_and_ends_cleanly(self):
        for name, path in PROGRAMS.items():
            for present in ("texture", "gpu", "surface"):
                with self.subTest(program=name, present=present):
                    proc = subprocess.Popen([path], env=environment(present, self.preload),
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    try:
                        # The end signals are taken once the host is there; the program then
                        # makes its window and presents.
                        self.assertTrue(wait_for(lambda: takes(proc.pid, signal.SIGTERM) or
                                                 proc.poll() is not None, timeout=30, step=0.05))
                        time.sleep(0.5)
                        self.assertIsNone(proc.poll(), "ended before it was asked to")
                        proc.send_signal(signal.SIGTERM)
                        _, err = proc.communicate(timeout=60)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                            proc.communicate()
                    err = err.decode(errors="replace")
                    self.assertNotIn("LeakSanitizer", err, err[-3000:])
                    self.assertEqual(proc.returncode, 0, err[-3000:])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
