"""Message boxes, raised here by a screen too large for the program's bitmaps (skiff's "GDI
failure"): a program started as a screensaver's display (--window-id, --root in
XSCREENSAVER_WINDOW) never opens one, writes its text as one line on standard error and goes on
as after it; a program in front of the user shows it, and SIGTERM or SIGINT takes it down and
ends the program at once, the box's helper process with it.

Usage: test_message_boxes.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import signal
import subprocess
import sys
import time
import unittest

import modes
from xsession import XSession, wait_exit

SIDE = 9000  # 9000 x 9000 pixels: more than the largest screen a program is given
TEXT = f"Error: GDI failure: a {SIDE} x {SIDE} bitmap could not be created\n"
AFTER_THE_BOX = 255  # skiff's status once its last-resort box is dismissed


def end_helpers(boxes):
    """Ends the box helpers left behind, which would hold the program's standard error open."""
    for b in boxes:
        if modes.alive(b):
            os.kill(b, signal.SIGKILL)


class MessageBoxes(unittest.TestCase):
    def test_a_screensavers_display_writes_the_box_as_a_line(self):
        with XSession(1024, 768) as x:
            helper = modes.Helper(x, SIDE, SIDE)
            try:
                for argv, extra in [(["--window-id", hex(helper.id)], {}),
                                    (["--root", "--window-id", hex(helper.id)], {}),
                                    (["--root"], {"XSCREENSAVER_WINDOW": hex(helper.id)})]:
                    with self.subTest(argv=argv, **extra):
                        env = dict(x.env(), **extra)
                        proc = subprocess.Popen([modes.PROGRAMS["skiff"], *argv], env=env,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                        boxes = []
                        while proc.poll() is None and not boxes:
                            boxes = modes.children(proc.pid)
                            time.sleep(0.005)
                        status = wait_exit(proc, 10)
                        end_helpers(boxes)
                        if status is None:
                            proc.kill()
                            proc.wait()
                        err = proc.stderr.read().decode()
                        modes.stop(proc)
                        self.assertEqual(boxes, [], "a box's helper was started")
                        self.assertEqual(err, TEXT)
                        self.assertEqual(status, AFTER_THE_BOX)
            finally:
                helper.close()

    def test_an_end_signal_takes_a_box_down_and_ends_the_program(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name), XSession(SIDE, SIDE) as x:
                proc = modes.start(x, [modes.PROGRAMS["skiff"]])
                try:
                    boxes = x.wait_for(lambda: modes.children(proc.pid), timeout=20, step=0.05)
                    self.assertTrue(boxes, "no box came up")
                    status, took = modes.end_by_signal(proc, sig)
                    gone = x.wait_for(lambda: not any(modes.alive(b) for b in boxes), timeout=2)
                    end_helpers(boxes)
                    self.assertTrue(gone, "the box outlives the program")
                    self.assertEqual(status, AFTER_THE_BOX, f"after {took:.3f} s")
                    self.assertEqual(proc.stderr.read().decode(), TEXT)
                finally:
                    modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
