"""The programs' standard streams never end them nor hold them up: started with them closed (as a
launcher may), each finds them on the null device and runs until asked to end; glimmer, whose
bounce notices go to standard output, ends on Escape or SIGTERM whatever the pipe it writes into
holds, and a reader gets the notices as the program writes them.

Usage: test_streams.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import fcntl
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import modes
from xsession import XSession, wait_exit


def close_output_streams():
    os.close(1)
    os.close(2)


def full_pipe():
    """(read end, write end) of a pipe filled to the brim that nobody reads."""
    read_end, write_end = os.pipe()
    flags = fcntl.fcntl(write_end, fcntl.F_GETFL)
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    try:
        while True:
            os.write(write_end, b"x")
    except BlockingIOError:
        pass
    fcntl.fcntl(write_end, fcntl.F_SETFL, flags)
    return read_end, write_end


class Streams(unittest.TestCase):
    def test_closed_streams_are_the_null_device_and_never_end_the_program(self):
        for program, path in modes.PROGRAMS.items():
            with self.subTest(program=program), XSession(800, 600) as x, \
                    tempfile.TemporaryDirectory() as home:
                env = x.env()
                env["HOME"] = home
                env.pop("XDG_CONFIG_HOME", None)
                # A font configuration that cannot be read: fontconfig says so on standard error.
                env["FONTCONFIG_FILE"] = os.path.join(home, "no-such-fonts.conf")
                proc = subprocess.Popen([path], env=env, stdin=subprocess.DEVNULL,
                                        preexec_fn=close_output_streams)
                try:
                    shot, _ = modes.wait_filling(x, program, None)
                    for fd in (0, 1, 2):
                        self.assertEqual(os.readlink(f"/proc/{proc.pid}/fd/{fd}"), "/dev/null", fd)
                    # Print Screen says where the picture went, on standard error.
                    x.key("Print")
                    folder = os.path.join(home, "Pictures")
                    # Saved, not only being written beside its name.
                    pictures = x.wait_for(lambda: [n for n in os.listdir(folder)
                                                   if not n.startswith(".")]
                                          if os.path.isdir(folder) else [], timeout=10)
                    self.assertEqual(len(pictures), 1, pictures)
                    self.assertTrue(modes.moving(x, None, modes.shot_of(x, None)))
                    self.assertIsNone(proc.poll(), "ended by what it wrote")
                    status, took = modes.end_by_signal(proc, signal.SIGTERM)
                    self.assertEqual(status, 0)
                finally:
                    modes.stop(proc)

    def test_glimmer_ends_whatever_the_pipe_it_writes_into_holds(self):
        for end in ("Escape", signal.SIGTERM):
            with self.subTest(end=str(end)), XSession(800, 600) as x:
                read_end, write_end = full_pipe()
                proc = subprocess.Popen([modes.PROGRAMS["glimmer"]], env=x.env(),
                                        stdout=write_end, stderr=subprocess.DEVNULL)
                os.close(write_end)
                try:
                    shot, _ = modes.wait_filling(x, "glimmer", None)
                    # A star crystal first bounces 13 frames in: the notices are written by now.
                    self.assertTrue(modes.moving(x, None, shot))
                    time.sleep(1)
                    if end == "Escape":
                        x.key("Escape")
                    else:
                        proc.send_signal(end)
                    self.assertEqual(wait_exit(proc, 5), 0, f"glimmer did not end on {end}")
                finally:
                    modes.stop(proc)
                    os.close(read_end)

    def test_a_reader_gets_the_notices_as_glimmer_writes_them(self):
        with XSession(800, 600) as x:
            proc = subprocess.Popen([modes.PROGRAMS["glimmer"]], env=x.env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            out = []
            reader = threading.Thread(target=lambda: out.append(proc.stdout.read()))
            reader.start()
            try:
                shot, _ = modes.wait_filling(x, "glimmer", None)
                self.assertTrue(modes.moving(x, None, shot))
                time.sleep(1)
                status, took = modes.end_by_signal(proc, signal.SIGTERM)
                self.assertEqual(status, 0)
            finally:
                modes.stop(proc)
                reader.join(10)
            self.assertRegex(out[0].decode("ascii"), r"^(Reverse [XY])+$")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
