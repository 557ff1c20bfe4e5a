"""The recorder through the real executables: repeatable bytes, the programs' own golden frames,
input scripts, and refused command lines.

Usage: test_recorder.py SOURCE_DIR NAME=PATH...
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

SOURCE = sys.argv[1]
PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[2:])


def run(name, *args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run([PROGRAMS[name], *args], env=env, capture_output=True, text=True,
                          timeout=600)


def rgb_of(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE,
                          check=True).stdout


def fnv(data):
    h = 1469598103934665603
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def window_checksum(rgb):
    """The sprite programs' golden checksum: each pixel's blue, green and red bytes."""
    out = bytearray(len(rgb))
    out[0::3], out[1::3], out[2::3] = rgb[2::3], rgb[1::3], rgb[0::3]
    return fnv(out)


def frame565_checksum(rgb):
    """glimmer's golden checksum: the 640 x 480 frame's RGB565 words, little-endian."""
    out = bytearray()
    for i in range(0, len(rgb), 3):
        out += struct.pack("<H", (rgb[i] >> 3) << 11 | (rgb[i + 1] >> 2) << 5 | rgb[i + 2] >> 3)
    return fnv(out)


def chunks(data):
    """The chunks of a PNG file, each checked against its CRC."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    p, out = 8, []
    while p < len(data):
        (length,) = struct.unpack(">I", data[p:p + 4])
        kind, body = data[p + 4:p + 8], data[p + 8:p + 8 + length]
        (crc,) = struct.unpack(">I", data[p + 8 + length:p + 12 + length])
        assert zlib.crc32(kind + body) == crc, kind
        out.append((kind.decode(), body))
        p += 12 + length
    return out


class Recorder(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_the_same_options_give_the_same_bytes(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                files = []
                for run_no in range(2):
                    out = self.path(f"{name}-{run_no}.png")
                    r = run(name, f"--record={out}", "--seconds=1.5", "--size=640x360",
                            "--fps=20", "--seed=5")
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn(f"wrote 30 frames to {out}", r.stderr)
                    with open(out, "rb") as f:
                        files.append(f.read())
                self.assertEqual(files[0], files[1])
                c = chunks(files[0])
                kinds = [k for k, _ in c]
                self.assertEqual(kinds[:2], ["IHDR", "acTL"])
                self.assertEqual(kinds[-1], "IEND")
                (frames, plays) = struct.unpack(">II", c[1][1])
                self.assertEqual(frames, kinds.count("fcTL"))
                # Every frame is shown 1/20 s a period; the periods add up to the recording.
                delays = [struct.unpack(">HH", body[20:24]) for k, body in c if k == "fcTL"]
                self.assertEqual(sum(n for n, _ in delays), 30)
                self.assertTrue(all(d == 20 for _, d in delays))
                sequence = [struct.unpack(">I", body[:4])[0] for k, body in c
                            if k in ("fcTL", "fdAT")]
                self.assertEqual(sequence, list(range(len(sequence))))

    def test_frames_are_the_programs_golden_frames(self):
        header = open(os.path.join(SOURCE, "tests/sprites/programs.h")).read()
        goldens = {}
        # Each program's first golden case: screen, seed, ticks and the checksum after them.
        for name, cases in re.findall(r"kName = \"(\w+)\".*?kGoldens\{(GoldenCase\{[^}]*\})", header, re.S):
            w, h, seed, ticks, want = re.search(
                r"GoldenCase\{(\d+), (\d+), (\d+), (\d+), (0x[0-9a-f]+)ull\}", cases).groups()
            goldens[name] = (int(w), int(h), int(seed), int(ticks), int(want, 16))
        self.assertEqual(sorted(goldens), ["reel", "skiff"])
        for name, (w, h, seed, ticks, want) in goldens.items():
            with self.subTest(program=name):
                # A tick every 10 ms: one frame a second lands on the golden tick's second.
                self.assertEqual(ticks % 100, 0)
                out = self.path(f"{name}-series/")
                r = run(name, f"--record={out}", f"--size={w}x{h}", f"--seed={seed}",
                        f"--seconds={ticks / 100 + 0.5}", "--fps=1")
                self.assertEqual(r.returncode, 0, r.stderr)
                frame = os.path.join(out, f"frame-{ticks // 100 + 1:05d}.png")
                self.assertEqual(window_checksum(rgb_of(frame)), want, frame)

        test = open(os.path.join(SOURCE, "tests/glimmer/program_test.cpp")).read()
        golden = re.search(r"GoldenFrame\) \{.*?escape_at\((\d+)\).*?\"flips\"\], \"(\d+)\".*?"
                           r"\"frame\"\], \"([0-9a-f]+)\"", test, re.S)
        escape_ms, flips, want = int(golden[1]), int(golden[2]), int(golden[3], 16)
        script = self.path("escape.txt")
        with open(script, "w") as f:
            f.write(f"# the golden run ends here\n{escape_ms} key Escape\n")
        out = self.path("glimmer-series/")
        r = run("glimmer", f"--record={out}", "--size=640x480", "--fps=60", "--seconds=5",
                f"--input={script}")
        self.assertEqual(r.returncode, 0, r.stderr)
        # At 60 frames a second each frame shows one flip; the last is the golden frame.
        self.assertIn(f"wrote {flips} frames", r.stderr)
        frame = os.path.join(out, f"frame-{flips:05d}.png")
        self.assertEqual(frame565_checksum(rgb_of(frame)), want)

    def test_glimmer_is_filmed_in_the_scale_mode_asked_for(self):
        # 640 x 480 on 1024 x 768: sharp and nearest fill the screen with different pixels,
        # whole shows it at 1x in the middle, on black.
        shown = {}
        for mode in ("sharp", "whole", "nearest"):
            out = self.path(f"glimmer-{mode}/")
            r = run("glimmer", f"--record={out}", "--size=1024x768", "--fps=4", "--seconds=0.5",
                    f"--scale={mode}")
            self.assertEqual(r.returncode, 0, r.stderr)
            shown[mode] = rgb_of(os.path.join(out, "frame-00002.png"))

        def column_lit(rgb, x):
            return any(rgb[3 * (y * 1024 + x):3 * (y * 1024 + x) + 3] != b"\0\0\0"
                       for y in range(768))

        for x in (0, 100, 191, 832, 1023):
            self.assertFalse(column_lit(shown["whole"], x), x)
            self.assertTrue(column_lit(shown["sharp"], x), x)
            self.assertTrue(column_lit(shown["nearest"], x), x)
        self.assertTrue(column_lit(shown["whole"], 192))
        self.assertNotEqual(shown["sharp"], shown["nearest"])

    def test_a_scripted_click_ends_the_recording_of_skiff(self):
        script = self.path("click.txt")
        with open(script, "w") as f:
            f.write("1000 click right 300 300\n1500 click 300 300\n")
        out = self.path("clicked.png")
        r = run("skiff", f"--record={out}", "--size=640x480", "--fps=10", f"--input={script}")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("wrote 15 frames", r.stderr)

    def test_bad_scripts_and_command_lines_are_refused(self):
        cases = [
            ("1000 wiggle", "line 1: 'wiggle' is not an event"),
            ("\n# nothing\nsoon key Escape", "line 3: 'soon' is not a time in milliseconds"),
            ("10 key Hyper", "line 1: 'Hyper' is not a key this script knows"),
            ("10 click 5", "line 1: a click needs a position"),
            ("10 focus-lost now", "line 1: focus-lost takes nothing after it"),
        ]
        for text, message in cases:
            with self.subTest(script=text):
                script = self.path("bad.txt")
                with open(script, "w") as f:
                    f.write(text)
                out = self.path("never.png")
                r = run("skiff", f"--record={out}", f"--input={script}")
                self.assertEqual(r.returncode, 1)
                self.assertIn(message, r.stderr)
                self.assertFalse(os.path.exists(out))
        for args, message in [
            (["--seconds=3"], "option '--seconds' is for recording (with --record=FILE)"),
            (["--record=x.png", "--size=10x10"], "--size: not a size WxH"),
            (["--record=x.png", "--fps=0"], "--fps: not a whole number from 1 to 100"),
            (["--record=x.png", "--seconds=-1"], "--seconds: not a number of seconds"),
            (["--record="], "--record: needs a file name"),
        ]:
            with self.subTest(args=args):
                r = run("skiff", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
        r = run("skiff", f"--record={self.dir.name}")
        self.assertEqual(r.returncode, 1)
        self.assertIn("is there and is not a regular file", r.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
