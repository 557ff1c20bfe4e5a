"""The files Print Screen writes: one a press, however long the key is held; made as the umask
says; and never through what is planted at their names (a symbolic link to nowhere is a name
taken, and the next free name is used).

Usage: test_screenshot_files.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

import modes
from xsession import XSession


def pictures_in(folder):
    """The pictures saved in folder, not the one being written (a dot file beside it)."""
    return sorted(n for n in os.listdir(folder) if not n.startswith(".")) \
        if os.path.isdir(folder) else []


class ScreenshotFiles(unittest.TestCase):
    def test_print_screen_takes_the_next_name_and_the_umask(self):
        with XSession(640, 480) as x, tempfile.TemporaryDirectory() as home:
            pictures = os.path.join(home, "Pictures")
            os.mkdir(pictures)
            env = x.env()
            env["HOME"] = home
            env.pop("XDG_CONFIG_HOME", None)
            proc = subprocess.Popen([modes.PROGRAMS["skiff"]], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, preexec_fn=lambda: os.umask(0o027))
            try:
                modes.wait_filling(x, "skiff", None)
                # Links to nowhere at every name the picture could be given in the next seconds.
                now = time.time()
                planted = set()
                for second in range(-1, 20):
                    stamp = time.strftime("%Y%m%d-%H%M%S", time.localtime(now + second))
                    name = f"skiff-{stamp}.png"
                    os.symlink(os.path.join(home, "nowhere", name), os.path.join(pictures, name))
                    planted.add(name)
                x.key("Print")
                saved = x.wait_for(lambda: [n for n in pictures_in(pictures) if n not in planted],
                                   timeout=10)
                self.assertEqual(len(saved), 1, sorted(os.listdir(pictures)))
                self.assertIn(saved[0].replace("-2.png", ".png"), planted)
                st = os.lstat(os.path.join(pictures, saved[0]))
                self.assertTrue(stat.S_ISREG(st.st_mode))
                self.assertEqual(stat.S_IMODE(st.st_mode), 0o640)
                for name in planted:
                    self.assertTrue(os.path.islink(os.path.join(pictures, name)))
                self.assertFalse(os.path.exists(os.path.join(home, "nowhere")))
                status, took = modes.end_by_signal(proc, signal.SIGTERM)
                self.assertEqual(status, 0)
                self.assertIn(f"screenshot saved to {pictures}/{saved[0]}",
                              proc.stderr.read().decode())
            finally:
                modes.stop(proc)


    def test_a_held_key_takes_one_picture_a_press(self):
        with XSession(640, 480) as x, tempfile.TemporaryDirectory() as home:
            repeat = subprocess.run(["xset", "q"], env=x.env(), capture_output=True, text=True)
            self.assertRegex(repeat.stdout, r"auto repeat:\s+on", "the server repeats held keys")
            env = x.env()
            env["HOME"] = home
            env.pop("XDG_CONFIG_HOME", None)
            proc = subprocess.Popen([modes.PROGRAMS["skiff"]], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE)
            try:
                modes.wait_filling(x, "skiff", None)
                # Held for two seconds, the key repeats some thirty times; then pressed once more.
                x.xdotool("keydown", "Print")
                time.sleep(2)
                x.xdotool("keyup", "Print")
                x.key("Print")
                pictures = os.path.join(home, "Pictures")
                x.wait_for(lambda: len(pictures_in(pictures)) >= 2)
                status, took = modes.end_by_signal(proc, signal.SIGTERM)
                self.assertEqual(status, 0)
                self.assertEqual(len(pictures_in(pictures)), 2, pictures_in(pictures))
                self.assertEqual(proc.stderr.read().decode().count("screenshot saved to"), 2)
            finally:
                modes.stop(proc)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
