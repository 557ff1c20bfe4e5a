"""After Print Screen the real programs tell the desktop's notification service where the picture
went: on a session bus of the test's own, dbus-monitor sees each program's Notify call name the
file it saved, or say why it saved none. Without a bus the key still saves the picture.

Usage: test_screenshot_notification.py NAME=PATH...
"""

import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

from xsession import XSession, wait_exit

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
WIDTH, HEIGHT = 640, 480


def drawn(shot):
    return sum(shot.pixel(x, y) != (0, 0, 0)
               for y in range(0, shot.height, 16) for x in range(0, shot.width, 16)) > 100


class SessionBus:
    """A dbus-daemon of the test's own, and dbus-monitor watching the notification service's
    interface on it."""

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="starfall-bus-")
        self.address = "unix:path=" + os.path.join(self.dir.name, "bus")
        self.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                        "--address=" + self.address, "--print-address"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                       text=True)
        self.daemon.stdout.readline()  # it listens once it has said where
        self.log = open(os.path.join(self.dir.name, "monitor"), "w+")
        self.monitor = subprocess.Popen(["dbus-monitor", "--address", self.address,
                                         "interface='org.freedesktop.Notifications'"],
                                        stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def __exit__(self, *exc):
        for p in (self.monitor, self.daemon):
            p.terminate()
            p.wait(10)
        self.daemon.stdout.close()
        self.log.close()
        self.dir.cleanup()
        return False

    def watching(self):
        with open(self.log.name) as f:
            return "NameAcquired" in f.read()

    def notifications(self):
        """The Notify calls seen so far: (app_name, app_icon, summary, body, hints) each."""
        with open(self.log.name) as f:
            text = f.read()
        calls = []
        for call in text.split("method call ")[1:]:
            if "member=Notify" not in call.split("\n", 1)[0]:
                continue
            strings = re.findall(r'^\s+(?:variant\s+)?string "(.*)"$', call, re.M)
            calls.append(tuple(strings))
        return calls


class ScreenshotNotification(unittest.TestCase):
    def start(self, name, env, x):
        """The program, full screen, once it has drawn."""
        proc = subprocess.Popen([PROGRAMS[name]], env=env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        if not x.wait_for(lambda: drawn(x.screenshot()), 15):
            proc.kill()
            proc.wait()
            with proc.stderr:
                self.fail(f"{name} drew nothing: {proc.stderr.read().decode()}")
        return proc

    def press_print(self, name, env, x):
        proc = self.start(name, env, x)
        x.key("Print")
        pictures = os.path.join(env["HOME"], "Pictures")
        saved = x.wait_for(lambda: glob.glob(os.path.join(pictures, f"{name}-*.png")), timeout=10)
        if not saved:
            self.end(name, proc, x)
            self.fail(f"{name} saved no picture")
        return saved[0], proc

    def end(self, name, proc, x):
        if name == "glimmer":
            x.key("Escape")
        else:
            x.click(WIDTH // 2, HEIGHT // 2)
        status = wait_exit(proc, 5)
        if status is None:
            proc.kill()
            proc.wait()
        with proc.stderr:
            self.assertEqual(status, 0, proc.stderr.read().decode())

    def test_each_program_says_where_its_picture_went(self):
        for name in ("glimmer", "skiff", "reel"):
            with self.subTest(program=name), SessionBus() as bus, \
                    tempfile.TemporaryDirectory(prefix="starfall-home-") as home, \
                    XSession(WIDTH, HEIGHT) as x:
                self.assertTrue(x.wait_for(bus.watching, timeout=10), "dbus-monitor did not start")
                env = dict(x.env(), HOME=home, DBUS_SESSION_BUS_ADDRESS=bus.address)
                env.pop("XDG_CONFIG_HOME", None)
                path, proc = self.press_print(name, env, x)
                self.assertTrue(x.wait_for(bus.notifications, timeout=10), "no notification")
                self.assertEqual(bus.notifications(),
                                 [(name, name, "Screenshot saved", path, "desktop-entry", name)])
                self.end(name, proc, x)

    def test_a_picture_that_cannot_be_saved_is_said_too(self):
        with SessionBus() as bus, tempfile.TemporaryDirectory(prefix="starfall-home-") as home, \
                XSession(WIDTH, HEIGHT) as x:
            self.assertTrue(x.wait_for(bus.watching, timeout=10), "dbus-monitor did not start")
            # The pictures folder is a file, so no picture can go in it.
            with open(os.path.join(home, "Pictures"), "w"):
                pass
            env = dict(x.env(), HOME=home, DBUS_SESSION_BUS_ADDRESS=bus.address)
            env.pop("XDG_CONFIG_HOME", None)
            proc = self.start("skiff", env, x)
            x.key("Print")
            self.assertTrue(x.wait_for(bus.notifications, timeout=10), "no notification")
            [(app, icon, summary, body, *_)] = bus.notifications()
            self.assertEqual((app, icon, summary), ("skiff", "skiff", "Screenshot not saved"))
            self.assertRegex(body, r"^skiff: cannot save a screenshot in .*/Pictures: ")
            self.end("skiff", proc, x)

    def test_without_a_bus_the_picture_is_still_saved(self):
        with tempfile.TemporaryDirectory(prefix="starfall-home-") as home, XSession(WIDTH, HEIGHT) as x:
            env = dict(x.env(), HOME=home, XDG_RUNTIME_DIR=home)
            env.pop("DBUS_SESSION_BUS_ADDRESS", None)
            env.pop("XDG_CONFIG_HOME", None)
            path, proc = self.press_print("skiff", env, x)
            self.assertTrue(os.path.getsize(path) > 0)
            self.end("skiff", proc, x)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
