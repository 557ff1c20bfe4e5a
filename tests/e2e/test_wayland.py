"""The programs natively on Wayland: on Weston nested in a private Xvfb, and refused in one line
where no compositor SDL can use is there.

Usage: test_wayland.py BUILD_DIR - glimmer=PATH skiff=PATH reel=PATH
(the second argument, the mode tests' helper window, is not used here)

The nested Weston runs its desktop shell, not the kiosk shell: the kiosk shell makes every window
full screen itself, while the desktop shell keeps a panel at the top of its output, below which a
window placed at (0, 0) of the screen's size lands. Weston shows its output in a window of the
Xvfb, so a screenshot of the Xvfb shows what the program shows, and xdotool's input on the Xvfb
reaches the program through Weston.
"""

import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from modes import PROGRAMS, crop, glimmer_fill, save, stretched
from xsession import XSession, wait_exit

OUTPUT = (1024, 600)  # not 4:3, so that glimmer's frame is centred between black bars
PANEL = 32            # the desktop shell's panel, at the top of the output
SOCKET = "wayland-1"
NO_SEAT = "the compositor offers no seat"


class Weston:
    """A Weston of its own, in a private runtime directory (mode 0700, as Weston wants it).
    scale: its output's, which shows OUTPUT's points in scale times as many pixels each way.
    outputs: how many it has, each in a window of its own at (0, 0) of the Xvfb."""

    def __init__(self, backend, x=None, scale=1, outputs=1):
        self.backend, self.x, self.scale, self.outputs = backend, x, scale, outputs
        self.size = (OUTPUT[0] * scale, OUTPUT[1] * scale)  # the output's pixels

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="starfall-weston-")
        env = self.clean_env()
        args = ["weston", f"--backend={self.backend}", f"--socket={SOCKET}", "--no-config",
                "--idle-time=0"]
        if self.x:
            env["DISPLAY"] = self.x.display
            args += ["--use-pixman", f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}",
                     f"--scale={self.scale}", f"--output-count={self.outputs}"]
        self.log = os.path.join(self.runtime, "weston.log")
        with open(self.log, "w") as log:
            self.proc = subprocess.Popen(args, env=env, stdout=log, stderr=subprocess.STDOUT)
        self.wait(lambda: os.path.exists(os.path.join(self.runtime, SOCKET)), "its socket")
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.terminate()
            if wait_exit(self.proc, 5) is None:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)
        return False

    def clean_env(self):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SDL_VIDEODRIVER",
                     "XSCREENSAVER_WINDOW"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = self.runtime
        return env

    def program_env(self, driver="wayland", display=True):
        """A client's environment: this Weston, the Xvfb too where display is true."""
        env = self.clean_env()
        env["WAYLAND_DISPLAY"] = SOCKET
        if driver:
            env["SDL_VIDEODRIVER"] = driver
        if display and self.x:
            env["DISPLAY"] = self.x.display
        return env

    def wait(self, predicate, what, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                break
            value = predicate()
            if value:
                return value
            time.sleep(0.1)
        with open(self.log) as log:
            raise AssertionError(f"Weston shows no {what}:\n{log.read()}")

    def output_place(self):
        """(x, y) of Weston's output window on the Xvfb, once it is there."""
        out = subprocess.run(["xwininfo", "-root", "-tree"], env=self.x.env(),
                             stdout=subprocess.PIPE, text=True).stdout
        m = re.search(
            r'"Weston Compositor[^"]*".*?\s(\d+)x(\d+)[+-]\d+[+-]\d+\s+\+(-?\d+)\+(-?\d+)', out)
        if m and (int(m[1]), int(m[2])) == self.size:
            return int(m[3]), int(m[4])
        return None

    def output(self):
        return crop(self.x.screenshot(), *self.place, *self.size)

    def start_nested(self):
        """Waits for the output window and the desktop shell's panel on it."""
        self.place = self.wait(self.output_place, "output window")
        self.wait(lambda: lit_share(self.output(), 0, PANEL * self.scale) > 0.9, "panel")


def lit_share(shot, y0, y1, x0=0, x1=None):
    x1 = shot.width if x1 is None else x1
    samples = [shot.pixel(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 4)]
    return sum(1 for p in samples if max(p) > 16) / len(samples)


def background_share(program, shot, y0, y1):
    """Share of sampled pixels in rows y0..y1 of the output that show the program's background
    stretched to the output, as the program stretches it."""
    expected = stretched(program, shot.width, shot.height)
    same = total = 0
    for y in range(y0, y1, 2):
        for x in range(0, shot.width, 3):
            i = 3 * (y * shot.width + x)
            total += 1
            same += max(abs(shot.rgb[i + k] - expected[i + k]) for k in range(3)) <= 8
    return same / total


def teletype_first_line(shot):
    """Green pixels where the teletype's first line is typed: x 545..700, y 318..334."""
    return sum(1 for y in range(318, 334) for x in range(545, 700)
               if (lambda p: p[1] > 150 and p[0] < 80 and p[2] < 80)(shot.pixel(x, y)))


def covers_output(program, shot):
    """(True when the program's art takes the whole output and the panel shows nowhere, facts)."""
    if program == "glimmer":
        return glimmer_fill(shot)
    whole = background_share(program, shot, 0, shot.height)
    top = background_share(program, shot, 0, PANEL)
    bottom = background_share(program, shot, shot.height - PANEL, shot.height)
    green = teletype_first_line(shot)
    facts = (f"background {whole:.2f} of the output, {top:.2f} of its top {PANEL} rows, "
             f"{bottom:.2f} of its bottom ones; {green} green pixels on the teletype's first line")
    return whole > 0.8 and top > 0.9 and bottom > 0.9 and green > 40, facts


def x_windows_of(x, proc):
    """The X windows the process shows on the Xvfb itself (none when it is on Wayland)."""
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                          env=x.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          text=True).stdout.split()


class Run:
    """A program with its standard error in a file (glimmer prints on standard output as it
    bounces: dropped)."""

    def __init__(self, program, env, folder):
        self.program = program
        self.err_path = os.path.join(folder, f"{program}.stderr")
        with open(self.err_path, "w") as err:
            self.proc = subprocess.Popen([PROGRAMS[program]], env=env, stdout=subprocess.DEVNULL,
                                         stderr=err)

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def end_with(self, act, tries=4):
        """Its own input, again while it is still running (an event Weston takes before its
        window has the pointer's or the keyboard's focus is not the program's): the status."""
        for _ in range(tries):
            act()
            status = wait_exit(self.proc, 3)
            if status is not None:
                return status
        return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def wait_covering(test, weston, run, timeout=20):
    seen = "no shot"
    deadline = time.time() + timeout
    while time.time() < deadline:
        test.assertIsNone(run.proc.poll(), f"{run.program} ended: {run.stderr()}")
        shot = weston.output()
        ok, seen = covers_output(run.program, shot)
        if ok:
            return shot
        time.sleep(0.2)
    path = save(shot, f"wayland-{run.program}.png")
    raise AssertionError(f"{run.program} does not cover Weston's output ({seen}); see {path}")


class NestedWeston(unittest.TestCase):
    def ending(self, x, weston, program):
        ox, oy = weston.place
        if program == "glimmer":
            return lambda: x.key("Escape")
        # Out of Weston's window and back in, so that Weston gives the pointer to what is there.
        return lambda: (x.xdotool("mousemove", str(ox + OUTPUT[0] + 20), str(oy + 20)),
                        x.click(ox + 300, oy + 200))

    def test_each_program_covers_the_output_and_ends_with_its_own_input(self):
        # DISPLAY names the Xvfb too: SDL_VIDEODRIVER=wayland must win over it.
        with XSession(1280, 800) as x:
            for program in ("skiff", "reel", "glimmer"):
                with self.subTest(program=program), Weston("x11-backend.so", x) as weston:
                    weston.start_nested()
                    run = Run(program, weston.program_env(), weston.runtime)
                    try:
                        wait_covering(self, weston, run)
                        self.assertEqual(x_windows_of(x, run.proc), [], "a window on X11")
                        self.assertEqual(run.end_with(self.ending(x, weston, program)), 0,
                                         run.stderr())
                        # Nothing from SDL, libdecor or xkbcommon on the way.
                        self.assertEqual(run.stderr(), "")
                    finally:
                        run.kill()

    def test_the_display_the_user_has(self):
        # Only WAYLAND_DISPLAY: Wayland. Both and no SDL_VIDEODRIVER: X11, as before.
        with XSession(1280, 800) as x:
            for display, on_x11 in ((False, False), (True, True)):
                with self.subTest(display=display), Weston("x11-backend.so", x) as weston:
                    weston.start_nested()
                    run = Run("reel", weston.program_env(driver=None, display=display),
                              weston.runtime)
                    try:
                        if on_x11:
                            self.assertTrue(x.wait_for(lambda: x_windows_of(x, run.proc), 20),
                                            f"no X window: {run.stderr()}")
                            end = lambda: x.click(300, 200)
                        else:
                            wait_covering(self, weston, run)
                            self.assertEqual(x_windows_of(x, run.proc), [], "a window on X11")
                            end = self.ending(x, weston, "reel")
                        self.assertEqual(run.end_with(end), 0, run.stderr())
                    finally:
                        run.kill()


class FakeCompositor:
    """A socket that answers every client's registry with the given globals and nothing else:
    enough for the host to look at, not for SDL."""

    def __init__(self, path, interfaces):
        self.interfaces = interfaces
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(5)

    @staticmethod
    def message(sender, opcode, payload):
        return struct.pack("<II", sender, (8 + len(payload)) << 16 | opcode) + payload

    def answer(self, registry, callback):
        out = b""
        for name, interface in enumerate(self.interfaces, 1):
            text = interface.encode() + b"\0"
            text += b"\0" * (-len(text) % 4)
            out += self.message(registry, 0, struct.pack("<II", name, len(interface) + 1) + text +
                                struct.pack("<I", 1))  # wl_registry.global
        return out + self.message(callback, 0, struct.pack("<I", 0))  # wl_callback.done

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            with client:
                client.settimeout(10)
                data, registry = b"", None
                try:
                    while True:
                        chunk = client.recv(4096)
                        if not chunk:
                            break
                        data += chunk
                        while len(data) >= 8:
                            sender, word = struct.unpack_from("<II", data)
                            size, opcode = word >> 16, word & 0xFFFF
                            if len(data) < size:
                                break
                            (new_id,) = struct.unpack_from("<I", data, 8)
                            data = data[size:]
                            if sender == 1 and opcode == 1:  # wl_display.get_registry
                                registry = new_id
                            elif sender == 1 and opcode == 0:  # wl_display.sync
                                client.sendall(self.answer(registry, new_id))
                except OSError:
                    pass


class Refusals(unittest.TestCase):
    def expect_refusal(self, env, reason):
        for program, path in PROGRAMS.items():
            with self.subTest(program=program, reason=reason):
                r = subprocess.run([path], env=env, capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stdout, "")
                self.assertEqual(
                    r.stderr,
                    f'{program}: no usable display (Wayland display "{SOCKET}": {reason})\n')

    def test_a_compositor_without_a_seat(self):
        # Weston's headless backend has no input devices; SDL 2.26 would crash there.
        with Weston("headless-backend.so") as weston:
            self.expect_refusal(weston.program_env(), NO_SEAT)
            self.assertIsNone(weston.proc.poll())

    def test_no_compositor_one_without_what_sdl_needs_and_a_silent_one(self):
        with tempfile.TemporaryDirectory() as runtime:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=SOCKET,
                       SDL_VIDEODRIVER="wayland")
            for name in ("DISPLAY", "WAYLAND_SOCKET"):
                env.pop(name, None)
            self.expect_refusal(env, "no Wayland compositor there")
            # What SDL's driver cannot do without.
            for interfaces, reason in (
                    (("wl_compositor", "xdg_wm_base", "wl_output"), NO_SEAT),
                    (("wl_compositor", "wl_seat"), "the compositor offers no xdg_wm_base shell"),
                    (("xdg_wm_base", "wl_seat"), "the compositor offers no wl_compositor")):
                fake = FakeCompositor(os.path.join(runtime, SOCKET), interfaces)
                try:
                    self.expect_refusal(env, reason)
                finally:
                    fake.close()
                    os.unlink(os.path.join(runtime, SOCKET))
            # It takes the connection and never answers.
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as listener:
                listener.bind(os.path.join(runtime, SOCKET))
                listener.listen(8)
                self.expect_refusal(env, "the compositor does not answer")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
