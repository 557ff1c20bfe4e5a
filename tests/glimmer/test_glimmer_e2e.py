"""glimmer end to end: the real executable on a private X display.

Usage: test_glimmer_e2e.py PROGRAM_PATH ATLAS_BMP WIDTH HEIGHT
"""

import os
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import XSession, wait_exit  # noqa: E402

PROGRAM, ATLAS, WIDTH, HEIGHT = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])


def background_565():
    """The atlas's top 640 x 480 as the 16-bit display shows it: each channel truncated to 5 or
    6 bits, then expanded by repeating its high bits."""
    data = open(ATLAS, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 8 and width == 640 and height > 0
    table = []
    for i in range(256):
        b, g, r = data[14 + header + 4 * i:14 + header + 4 * i + 3]
        r5, g6, b5 = r >> 3, g >> 2, b >> 3
        table.append(((r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)))
    stride = (width + 3) & ~3
    rows = []
    for y in range(480):
        row = data[offset + (height - 1 - y) * stride:offset + (height - 1 - y) * stride + 640]
        rows.append([table[i] for i in row])
    return rows


def picture_rect():
    """Where the 640 x 480 frame lands: whole-number scale when it fits twice or more, else the
    largest size with the aspect kept; centred."""
    k = min(WIDTH // 640, HEIGHT // 480)
    if k >= 2:
        w, h = 640 * k, 480 * k
    elif WIDTH * 480 <= HEIGHT * 640:
        w, h = WIDTH, 480 * WIDTH // 640
    else:
        w, h = 640 * HEIGHT // 480, HEIGHT
    return (WIDTH - w) // 2, (HEIGHT - h) // 2, w, h


BACKGROUND = background_565()
PX, PY, PW, PH = picture_rect()


def background_match(shot, skip=None):
    """Share of sampled screen pixels inside the picture that show the background there."""
    same = total = 0
    for sy in range(PY + 1, PY + PH, 5):
        for sx in range(PX + 1, PX + PW, 5):
            if skip and skip[0] <= sx < skip[0] + skip[2] and skip[1] <= sy < skip[1] + skip[3]:
                continue
            want = BACKGROUND[(sy - PY) * 480 // PH][(sx - PX) * 640 // PW]
            got = shot.pixel(sx, sy)
            total += 1
            if max(abs(a - b) for a, b in zip(got, want)) <= 8:
                same += 1
    return same / max(total, 1)


def bars_black(shot):
    points = []
    if PX > 0:
        points += [(x, y) for x in (0, PX // 2, PX - 1, PX + PW, WIDTH - 1) for y in range(0, HEIGHT, 37)]
    if PY > 0:
        points += [(x, y) for y in (0, PY // 2, PY - 1, PY + PH, HEIGHT - 1) for x in range(0, WIDTH, 37)]
    return all(shot.pixel(x, y) == (0, 0, 0) for x, y in points)


def window_id(x, *search):
    out = subprocess.run(["xdotool", "search", "--sync", *search], env=x.env(), timeout=10,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    return out.split()[0].decode()


def moving(x, rect, gap=0.4):
    """Two screenshots a moment apart differ inside rect, the second showing the picture."""
    a = x.screenshot()
    time.sleep(gap)
    b = x.screenshot()
    return a.region_differs(b, *rect) > 200 and background_match(b) > 0.85


def still(x, rects, gap=0.5):
    a = x.screenshot()
    time.sleep(gap)
    b = x.screenshot()
    return sum(a.region_differs(b, *r) for r in rects) == 0


class GlimmerTest(unittest.TestCase):
    def test_shows_animates_survives_a_focus_switch_and_ends_on_escape(self):
        picture = (PX, PY, PW, PH)
        with XSession(WIDTH, HEIGHT) as x:
            proc = x.start([PROGRAM])
            clock = None
            try:
                shot = x.wait_for(lambda: (lambda s: s if background_match(s) > 0.85 else None)(
                    x.screenshot()), timeout=15)
                self.assertIsNotNone(shot, "the picture never filled the screen")
                self.assertIsNone(proc.poll())
                self.assertTrue(bars_black(shot), "the picture is not centred on black")
                self.assertTrue(x.wait_for(lambda: moving(x, picture), timeout=10),
                                "the sprites do not move")

                # Another window takes the focus: drawing stops (outside the clock's corner,
                # which the clock redraws itself).
                clock = x.start(["xclock", "-geometry", "200x200+40+40"])
                clock_id = window_id(x, "--class", "xclock")
                x.xdotool("windowraise", clock_id)
                x.xdotool("windowfocus", clock_id)
                outside_clock = [(300, 0, WIDTH - 300, HEIGHT), (0, 300, 300, HEIGHT - 300)]
                self.assertTrue(x.wait_for(lambda: still(x, outside_clock), timeout=10),
                                "glimmer went on drawing without the focus")

                # Back to glimmer: the surfaces are restored and the animation goes on.
                glimmer_id = window_id(x, "--name", "Starfall Crew")
                x.xdotool("windowraise", glimmer_id)
                x.xdotool("windowfocus", glimmer_id)
                self.assertTrue(x.wait_for(lambda: moving(x, picture), timeout=10),
                                "the picture and its animation did not come back")

                x.key("Escape")
                status = wait_exit(proc, 5.0)
                out = proc.stdout.read().decode()
                err = proc.stderr.read().decode()
                self.assertEqual(status, 0, err)
                # Written without line ends and buffered: seen only if flushed at the end.
                self.assertIn("Reverse X", out)
                self.assertIn("Reverse Y", out)
                self.assertNotIn("\n", out)
            finally:
                for p in (proc, clock):
                    if p and p.poll() is None:
                        p.kill()
                        p.wait()
                    if p:
                        p.stdout.close()
                        p.stderr.close()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
