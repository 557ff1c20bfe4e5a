"""What the mode tests share: the programs named on the command line, their art as a test sees
it on the screen, the helper that makes windows of someone else's, and timed ends.

Usage of the tests: test_X.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

from xsession import Screenshot

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR, HELPER = sys.argv[1], sys.argv[2]
PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[3:])
BACKGROUNDS = {p: os.path.join(ROOT, p, "art", "background.bmp") for p in ("skiff", "reel")}


def crop(shot, x, y, w, h):
    rows = [shot.rgb[3 * (yy * shot.width + x):3 * (yy * shot.width + x + w)] for yy in range(y, y + h)]
    return Screenshot(w, h, b"".join(rows))


_stretched = {}


def stretched(program, w, h):
    key = (program, w, h)
    if key not in _stretched:
        _stretched[key] = subprocess.run(
            ["convert", BACKGROUNDS[program], "-filter", "point", "-resize", f"{w}x{h}!",
             "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return _stretched[key]


def owl_fill(program, shot):
    """Share of sampled pixels of shot (the program's whole screen) that show the background
    stretched to its size; the teletype, the banner and the sprites cover the rest."""
    expected = stretched(program, shot.width, shot.height)
    same = total = 0
    for y in range(0, shot.height, 3):
        for x in range(0, shot.width, 3):
            i = 3 * (y * shot.width + x)
            total += 1
            if max(abs(shot.rgb[i + k] - expected[i + k]) for k in range(3)) <= 8:
                same += 1
    return same / total


def glimmer_fill(shot):
    """Whether shot (glimmer's whole screen) shows its 640 x 480 frames scaled with the aspect
    kept and centred on black: the part that is not black is a centred 4:3 rectangle that takes
    at least half of the largest such rectangle, and nearly all of it is not black."""
    xs, ys = [], []
    for y in range(0, shot.height):
        row = shot.rgb[3 * y * shot.width:3 * (y + 1) * shot.width]
        lit = [x for x in range(shot.width) if row[3 * x:3 * x + 3] != b"\0\0\0"]
        if lit:
            xs += (lit[0], lit[-1])
            ys.append(y)
    if not ys:
        return False, "all black"
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    w, h = x1 - x0 + 1, y1 - y0 + 1
    fit = min(shot.width / 640, shot.height / 480)
    lit = sum(1 for y in range(y0, y1 + 1, 4) for x in range(x0, x1 + 1, 4)
              if shot.pixel(x, y) != (0, 0, 0))
    samples = len(range(y0, y1 + 1, 4)) * len(range(x0, x1 + 1, 4))
    facts = f"frame {w}x{h}+{x0}+{y0} in {shot.width}x{shot.height}, {lit}/{samples} lit"
    ok = (abs(x0 - (shot.width - x1 - 1)) <= 2 and abs(y0 - (shot.height - y1 - 1)) <= 2
          and abs(w / h - 4 / 3) < 0.02 and w * h >= 0.5 * (640 * fit) * (480 * fit)
          and lit >= 0.97 * samples)
    return ok, facts


def fit(w, h, sw, sh):
    """Where a w x h picture goes, scaled with the aspect kept and centred, on sw x sh: the
    largest fit, or a whole factor of 2 or more when that is at most a quarter smaller (the
    raster core's sharp fit)."""
    k = min(sw // w, sh // h)
    by_width = sw * h <= sh * w
    if k >= 2 and (4 * (sw - k * w) <= w if by_width else 4 * (sh - k * h) <= h):
        fw, fh = w * k, h * k
    elif by_width:
        fw, fh = sw, h * sw // w
    else:
        fw, fh = w * sh // h, sh
    return (sw - fw) // 2, (sh - fh) // 2, fw, fh


def fills(program, shot, screen=None):
    """(True when the program's art fills shot, what was seen). screen: the program's screen
    when shot is a window of another size, which shows that screen scaled into it, centred on
    black."""
    if program == "glimmer":
        return glimmer_fill(shot)
    if screen and screen != (shot.width, shot.height):
        fx, fy, fw, fh = fit(*screen, shot.width, shot.height)
        share = owl_fill(program, crop(shot, fx, fy, fw, fh))
        border = [shot.pixel(x, y) for x, y in ((0, 0), (shot.width - 1, shot.height - 1))
                  if not (fx <= x < fx + fw and fy <= y < fy + fh)]
        black = all(p == (0, 0, 0) for p in border)
        return share > 0.8 and black, (f"{share:.2f} of the background in {fw}x{fh}+{fx}+{fy}"
                                       f"{'' if black else ', the border not black'}")
    share = owl_fill(program, shot)
    return share > 0.8, f"{share:.2f} of the background"


def geometry(x, window):
    """(x, y, width, height, map state) of an X window (None: the root), x and y on the screen."""
    which = ["-root"] if window is None else ["-id", str(window)]
    out = subprocess.run(["xwininfo", *which], env=x.env(), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True).stdout
    if not out:
        return None
    f = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(\S+)", out, re.M))
    return (int(f["Absolute upper-left X"]), int(f["Absolute upper-left Y"]), int(f["Width"]),
            int(f["Height"]), f["Map State"])


def top_level_names(x):
    out = subprocess.run(["xwininfo", "-root", "-children"], env=x.env(), stdout=subprocess.PIPE,
                         text=True, check=True).stdout
    return re.findall(r'^\s+0x[0-9a-f]+ "([^"]*)"', out, re.M)


def window_named(x, name):
    out = subprocess.run(["xdotool", "search", "--name", f"^{name}$"], env=x.env(),
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
    return int(out[0]) if out else None


def shot_of(x, window):
    g = geometry(x, window)
    return crop(x.screenshot(), *g[:4])


def wait_filling(x, program, window, size=None, timeout=15, screen=None):
    """The first shot of window (of the given size, when given) that the art fills, or fails
    with what the last shot showed. screen: the program's screen, when the window shows it
    scaled."""
    seen = "no shot"
    deadline = time.time() + timeout
    while time.time() < deadline:
        g = geometry(x, window)
        if g and (size is None or g[2:4] == size):
            shot = crop(x.screenshot(), *g[:4])
            ok, seen = fills(program, shot, screen)
            if ok:
                return shot, seen
        time.sleep(0.1)
    raise AssertionError(f"{program}: the art does not fill the window ({seen})")


def moving(x, window, first, timeout=5):
    """Whether a later shot of the window differs from first."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        time.sleep(0.1)
        shot = shot_of(x, window)
        if shot.region_differs(first, 0, 0, first.width, first.height) > 0:
            return True
    return False


def save(shot, name):
    path = os.path.join(BUILD_DIR, name)
    shot.save_png(path)
    return path


def end_by_signal(proc, signal, timeout=1.0):
    """Sends signal and returns (exit status or None, seconds from the signal to the exit)."""
    fd = os.pidfd_open(proc.pid)
    try:
        start = time.monotonic()
        os.kill(proc.pid, signal)
        ready, _, _ = select.select([fd], [], [], timeout)
        took = time.monotonic() - start
    finally:
        os.close(fd)
    if not ready:
        return None, took
    return proc.wait(1), took


class Helper:
    """The window of someone else's: tests/e2e/foreign_window.cpp."""

    def __init__(self, x, w, h):
        self.proc = subprocess.Popen([HELPER, str(w), str(h)], env=x.env(), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.id = int(self.proc.stdout.readline(), 16)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return self.proc.stdout.readline().strip()

    def resize(self, w, h):
        assert self.ask(f"size {w} {h}") == "sized"

    def cursor_pixels(self):
        return int(self.ask("cursor").split()[1])

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.close()
            self.proc.wait(5)
        self.proc.stdout.close()


def alive(pid):
    """Whether a process exists and has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def children(pid):
    """The child processes of a process's main thread."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def start(x, argv, env=None):
    """The program on x's display; standard output (glimmer prints as it bounces) is dropped."""
    return subprocess.Popen(argv, env=env or x.env(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()
    if proc.stderr:
        proc.stderr.close()


def runnable_copies(paths):
    """The executables copied into a fresh folder that the daemon's user can enter and run."""
    folder = tempfile.mkdtemp(prefix="starfall-xss-bin-")
    os.chmod(folder, 0o755)
    copies = {}
    for name, path in paths.items():
        copies[name] = os.path.join(folder, os.path.basename(path))
        shutil.copy(path, copies[name])
        os.chmod(copies[name], 0o755)
    return folder, copies
