"""The recorder through the real executables: repeatable bytes, the programs' own golden frames,
input scripts, and refused command lines.

Usage: test_recorder.py SOURCE_DIR NAME=PATH...
"""

import os
import re
import resource
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xsession import wait_for  # noqa: E402

SOURCE = sys.argv[1]
PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[2:])


def environment():
    return {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def run(name, *args, timeout=600, preexec_fn=None):
    return subprocess.run([PROGRAMS[name], *args], env=environment(), capture_output=True,
                          text=True, timeout=timeout, preexec_fn=preexec_fn)


def start(name, *args):
    return subprocess.Popen([PROGRAMS[name], *args], env=environment(), stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)


def with_umask(mask):
    return lambda: os.umask(mask)


def file_size_limit(limit, ignored):
    """A file-size limit, its signal ignored or not, as `trap '' XFSZ; ulimit -f` set them."""
    def limit_it():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignored else signal.SIG_DFL)
    return limit_it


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
            ("10 click right", "line 1: a click needs a position"),
            ("10 click 10 10 extra", "line 1: 'extra' after a click's position"),
            # The recorded screen is 1920 x 1080.
            ("10 click 99999 99999", "line 1: (99999, 99999) is off the 1920x1080 screen"),
            ("10 click 1920 0", "line 1: (1920, 0) is off the 1920x1080 screen"),
            ("10 click 0 -1", "line 1: (0, -1) is off the 1920x1080 screen"),
            ("10 focus-lost now", "line 1: focus-lost takes nothing after it"),
            # Bytes of a binary file are shown escaped, never written out as they are.
            ("\x1b]0;owned\x07 key Escape", "line 1: '\\x1B]0;owned\\x07' is not a time"),
            ("10 key \x1b[2J", "line 1: '\\x1B[2J' is not a key this script knows"),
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
                self.assertNotIn("\x1b", r.stderr)
                self.assertFalse(os.path.exists(out))
        for args, message in [
            (["--seconds=3"], "option '--seconds' is for recording (with --record=FILE)"),
            (["--record=x.png", "--size=10x10"],
             "--size: '10x10' is not a screen: its sides are from 16 to 16384"),
            (["--record=x.png", "--size=8192x8193"],
             "--size: '8192x8193' is larger than the largest screen, 8192x8192 pixels in all"),
            (["--record=x.png", "--fps=0"], "--fps: not a whole number from 1 to 100"),
            (["--record=x.png", "--seconds=-1"], "--seconds: not a number of seconds above 0"),
            (["--record=x.png", "--seconds=0"],
             "--seconds: not a number of seconds above 0 and at most 3600"),
            (["--record=x.png", "--seconds=3600.5"], "--seconds: not a number of seconds above 0"),
            # Shorter than one frame, in whichever order the options come.
            (["--record=x.png", "--seconds=0.0001"],
             "--seconds: shorter than one frame, 1/30 s at 30 frames a second"),
            (["--fps=25", "--seconds=0.039", "--record=x.png"],
             "--seconds: shorter than one frame, 1/25 s at 25 frames a second"),
            (["--record="], "--record: needs a file name"),
            (["--record=-"], "--record: writes a file, not standard output"),
            (["--record=x.gif"], "--record: 'x.gif' is named for another format"),
            (["--record=films/x.MP4"], "--record: 'films/x.MP4' is named for another format"),
            (["--record=x.png.webm"], "--record: 'x.png.webm' is named for another format"),
        ]:
            with self.subTest(args=args):
                r = run("skiff", *args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertIn(message, r.stderr)
        r = run("skiff", f"--record={self.dir.name}")
        self.assertEqual(r.returncode, 1)
        self.assertIn("is there and is not a regular file", r.stderr)

    def test_names_of_what_is_recorded(self):
        # PNG by any spelling, no extension at all, a dot file, a folder: all taken. One frame:
        # 1/25 s at 25 frames a second.
        for name in ("a.png", "b.APNG", "c", ".d", "e.x/"):
            with self.subTest(name=name):
                out = self.path(name)
                r = run("skiff", f"--record={out}", "--size=64x48", "--fps=25", "--seconds=0.04")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("wrote 1 frames", r.stderr)
                first = os.path.join(out, "frame-00001.png") if name.endswith("/") else out
                with open(first, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_scripts_as_editors_write_them(self):
        # Key names in any case, and a byte-order mark first: Alt+F4 ends skiff at 1 s.
        for text in ("1000 key alt+f4\n", "1000 key ALT+F4\n", "\ufeff1000 key Alt+F4\r\n"):
            with self.subTest(script=text):
                script = self.path("keys.txt")
                with open(script, "w", encoding="utf-8") as f:
                    f.write(text)
                r = run("skiff", f"--record={self.path('keys.png')}", "--size=320x240",
                        "--fps=10", f"--input={script}")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("wrote 10 frames", r.stderr)

    def test_an_input_that_cannot_be_read_is_named_with_the_reason(self):
        os.mkdir(self.path("folder"))
        os.mkfifo(self.path("fifo"))
        for path, reason in [(self.path("absent.txt"), "No such file or directory"),
                             (self.path("folder"), "Is a directory"),
                             (self.path("fifo"), "not a regular file"),
                             ("/proc/self/mem", "Input/output error")]:
            with self.subTest(path=path):
                r = run("skiff", f"--record={self.path('never.png')}", f"--input={path}",
                        timeout=60)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr, f"skiff: cannot read {path}: {reason}\n")

    def test_files_are_made_as_the_umask_says_and_protected_ones_are_left(self):
        for mask in (0o022, 0o027, 0o077):
            with self.subTest(umask=oct(mask)):
                out, series = self.path(f"u{mask:o}.png"), self.path(f"u{mask:o}/")
                for target in (out, series):
                    r = run("skiff", f"--record={target}", "--size=64x48", "--fps=25",
                            "--seconds=0.04", preexec_fn=with_umask(mask))
                    self.assertEqual(r.returncode, 0, r.stderr)
                for made in (out, os.path.join(series, "frame-00001.png")):
                    self.assertEqual(stat.S_IMODE(os.stat(made).st_mode), 0o666 & ~mask, made)
        # A file that may not be written is refused, as cp or rm would, and left as it was;
        # another is replaced.
        protected, plain = self.path("protected.png"), self.path("plain.png")
        for path in (protected, plain):
            with open(path, "w") as f:
                f.write("old")
        os.chmod(protected, 0o444)
        r = run("skiff", f"--record={protected}", "--size=64x48", "--fps=25", "--seconds=0.04")
        self.assertEqual(r.returncode, 1)
        why = "is write-protected" if os.geteuid() == 0 else "Permission denied"
        self.assertEqual(r.stderr, f"skiff: {protected}: {why}\n")
        with open(protected) as f:
            self.assertEqual(f.read(), "old")
        r = run("skiff", f"--record={plain}", "--size=64x48", "--fps=25", "--seconds=0.04")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(plain, "rb") as f:
            self.assertEqual(f.read(4), b"\x89PNG")

    def leftovers(self, folder=""):
        return [n for n in os.listdir(self.path(folder)) if n.startswith(".")]

    def test_the_first_write_that_fails_ends_the_recording_at_once(self):
        # An hour at 100 frames a second would take many minutes to film: the failure must come
        # with the first frame that does not fit, and leave what was there before untouched.
        out = self.path("long.png")
        with open(out, "w") as f:
            f.write("old")
        os.mkdir(self.path("frames"))
        for target, written in [(out, out), (self.path("frames/"), self.path("frames/frame-00001.png"))]:
            with self.subTest(target=target):
                r = run("skiff", f"--record={target}", "--size=640x360", "--fps=100",
                        "--seconds=3600", preexec_fn=file_size_limit(4096, True), timeout=120)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(r.stderr, f"skiff: cannot write {written}: File too large\n")
                self.assertEqual(self.leftovers(), [])
                self.assertEqual(os.listdir(self.path("frames")), [])
        with open(out) as f:
            self.assertEqual(f.read(), "old")
        # Without the limit's signal ignored, the signal ends the recorder, which leaves nothing.
        r = run("skiff", f"--record={out}", "--size=640x360", "--fps=100", "--seconds=3600",
                preexec_fn=file_size_limit(4096, False), timeout=120)
        self.assertEqual(r.returncode, -signal.SIGXFSZ, r.stderr)
        self.assertEqual(self.leftovers(), [])
        with open(out) as f:
            self.assertEqual(f.read(), "old")

    def test_a_recording_is_written_as_it_is_made_and_an_end_signal_leaves_the_old_file(self):
        out = self.path("film.png")
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                with open(out, "w") as f:
                    f.write("old")
                proc = start("glimmer", f"--record={out}", "--size=320x240", "--fps=30",
                             "--seconds=3600")
                try:
                    # The file beside it grows while the program runs.
                    temp = wait_for(self.leftovers, timeout=60, step=0.02)
                    self.assertTrue(temp, "no file is being written")
                    temp = os.path.join(self.dir.name, temp[0])
                    sizes = set()
                    self.assertTrue(wait_for(lambda: sizes.add(os.path.getsize(temp)) or
                                             len(sizes) >= 3, timeout=60, step=0.02))
                    proc.send_signal(sig)
                    self.assertEqual(proc.wait(60), -sig)
                finally:
                    if proc.poll() is None:
                        proc.kill()
                        proc.wait()
                    proc.stderr.close()
                self.assertEqual(self.leftovers(), [])
                with open(out) as f:
                    self.assertEqual(f.read(), "old")

    def test_the_largest_screen_is_recorded(self):
        # A 32-bit bitmap of it is the largest surface the platform makes, rows spread or not.
        for name, size in (("skiff", "8192x8192"), ("glimmer", "16384x4096")):
            with self.subTest(program=name, size=size):
                w, h = map(int, size.split("x"))
                out = self.path(f"{name}-largest.png")
                r = run(name, f"--record={out}", f"--size={size}", "--fps=10", "--seconds=0.1")
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(f"wrote 1 frames to {out}", r.stderr)
                with open(out, "rb") as f:
                    kind, body = chunks(f.read())[0]
                self.assertEqual(kind, "IHDR")
                self.assertEqual("x".join(map(str, struct.unpack(">II", body[:8]))), size)
                # Not black: the program drew it (ImageMagick reads sides to 16000).
                if w <= 16000:
                    small = subprocess.run(["convert", out, "-resize", "64x64!", "-depth", "8",
                                            "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
                    self.assertGreater(sum(small) / len(small), 4)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
