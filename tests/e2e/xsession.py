"""A private X display for end-to-end tests: Xvfb, screenshots, real input.

Each test starts its own Xvfb on a free display number, runs the real executable on it, looks at
the screen through ImageMagick and sends input with xdotool.
"""

import os
import subprocess
import time


class Screenshot:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def region_differs(self, other, x, y, w, h):
        """Number of pixels that differ between two shots inside a rectangle."""
        count = 0
        for yy in range(y, min(y + h, self.height)):
            a = self.rgb[3 * (yy * self.width + x):3 * (yy * self.width + min(x + w, self.width))]
            b = other.rgb[3 * (yy * other.width + x):3 * (yy * other.width + min(x + w, other.width))]
            if a != b:
                count += sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
        return count

    def save_png(self, path):
        subprocess.run(["convert", "-size", f"{self.width}x{self.height}", "-depth", "8",
                        "rgb:-", path], input=self.rgb, check=True)


class XSession:
    def __init__(self, width=1024, height=768):
        self.width, self.height = width, height
        self.display = None
        self.proc = None

    def __enter__(self):
        # Xvfb picks a free display number itself and writes it to the pipe when it is ready.
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
             "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        with os.fdopen(read_fd, "rb") as pipe:
            while time.time() < deadline and not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.__exit__(None, None, None)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        return self

    def __exit__(self, *exc):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        return False

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("WAYLAND_DISPLAY", None)
        e.pop("GDK_SCALE", None)  # a desktop scale of the developer's, not the test's
        e["SDL_VIDEODRIVER"] = "x11"
        return e

    def start(self, argv, **kw):
        return subprocess.Popen(argv, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw)

    def screenshot(self):
        out = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "rgb:-"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
        return Screenshot(self.width, self.height, out)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(0.05)
        self.xdotool("click", str(button))

    def key(self, name):
        self.xdotool("key", name)

    def wait_for(self, predicate, timeout=10.0, step=0.1):
        return wait_for(predicate, timeout, step)


def wait_for(predicate, timeout=10.0, step=0.1):
    """The first true value predicate gives within timeout seconds, else its last value."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def wait_exit(proc, timeout):
    try:
        return proc.wait(timeout)
    except subprocess.TimeoutExpired:
        return None
