"""End signals as a user's tools send them: one the program was started ignoring (nohup, a
script's background job) stays ignored; one that comes while the program looks for its display
ends it as that signal, never as a display that does not answer; and SIGTERM ends it within a
second while its X server is stopped and answers nothing.

Usage: test_end_signals.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import signal
import socket
import subprocess
import sys
import threading
import unittest

import modes
from xsession import XSession, wait_exit

# The requirement itself: the close path cannot run when the server is stopped, so the process
# ends of the signal a little under a second after it.
WITHIN = 1.0


def signal_mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    raise AssertionError(f"no {field} in /proc/{pid}/status")


def has(mask, sig):
    return bool(mask & (1 << (sig - 1)))


class SilentDisplay:
    """A local X display that takes connections and the first bytes sent, and never answers."""

    def __init__(self):
        for number in range(600, 700):
            self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                self.sock.bind(f"\0/tmp/.X11-unix/X{number}")
                break
            except OSError:
                self.sock.close()
        else:
            raise RuntimeError("no free display number")
        self.display = f":{number}"
        self.sock.listen(8)
        self.greeted = threading.Event()
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)
            if conn.recv(12):  # the connection setup a client sends first
                self.greeted.set()

    def close(self):
        for conn in self.held:
            conn.close()
        self.sock.shutdown(socket.SHUT_RDWR)
        self.sock.close()


class EndSignals(unittest.TestCase):
    def test_a_signal_ignored_at_start_stays_ignored(self):
        for sig in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name), XSession(800, 600) as x:
                proc = subprocess.Popen([modes.PROGRAMS["skiff"]], env=x.env(),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=lambda: signal.signal(sig, signal.SIG_IGN))
                try:
                    shot, _ = modes.wait_filling(x, "skiff", None)
                    self.assertTrue(has(signal_mask(proc.pid, "SigIgn"), sig))
                    self.assertFalse(has(signal_mask(proc.pid, "SigCgt"), sig))
                    proc.send_signal(sig)
                    self.assertTrue(modes.moving(x, None, shot))
                    self.assertIsNone(proc.poll())
                    # The others still end it through its close path.
                    status, took = modes.end_by_signal(proc, signal.SIGTERM)
                    self.assertEqual(status, 0, proc.stderr.read().decode())
                finally:
                    modes.stop(proc)

    def test_a_signal_while_the_display_is_looked_for_ends_the_program_as_that_signal(self):
        for program, path in modes.PROGRAMS.items():
            for sig in (signal.SIGINT, signal.SIGTERM):
                with self.subTest(program=program, signal=sig.name):
                    display = SilentDisplay()
                    env = dict(os.environ, DISPLAY=display.display, SDL_VIDEODRIVER="x11")
                    env.pop("WAYLAND_DISPLAY", None)
                    proc = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE)
                    try:
                        # The program waits for the server's answer now.
                        self.assertTrue(display.greeted.wait(15), "it never asked the display")
                        proc.send_signal(sig)
                        status = wait_exit(proc, 10)
                        err = proc.stderr.read().decode()
                        self.assertNotIn("does not answer", err)
                        self.assertEqual(status, -sig, err)
                    finally:
                        modes.stop(proc)
                        display.close()

    def test_sigterm_ends_the_program_while_its_x_server_is_stopped(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(800, 600) as x:
                proc = modes.start(x, [path])
                try:
                    modes.wait_filling(x, program, None)
                    x.proc.send_signal(signal.SIGSTOP)
                    try:
                        status, took = modes.end_by_signal(proc, signal.SIGTERM, WITHIN)
                    finally:
                        x.proc.send_signal(signal.SIGCONT)
                    self.assertIsNotNone(status, f"still running {WITHIN} s after SIGTERM")
                    self.assertIn(status, (0, -signal.SIGTERM))
                finally:
                    modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
