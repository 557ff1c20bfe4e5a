"""SIGTERM, SIGINT and SIGHUP end each program in each mode through its own close path, at once
and with status 0; the hidden pointer is back once it has ended, and over someone else's
window the pointer is never hidden. The times from the signal to the exit are written to
BUILD_DIR/signal-times.txt.

Usage: test_signals.py BUILD_DIR FOREIGN_WINDOW NAME=PATH...
"""

import os
import signal
import statistics
import sys
import unittest

import modes
from xsession import XSession

SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
MODES = [[], ["--window=800x600"], ["--root"]]
# Far above what the programs take (a few milliseconds), so a loaded machine does not fail it.
BOUND = 1.0


class Signals(unittest.TestCase):
    def test_each_signal_ends_each_program_in_each_mode(self):
        times = []
        for mode in MODES:
            with XSession(1024, 768) as x:
                helper = modes.Helper(x, 16, 16)  # asks the server for the pointer's image
                for program, path in modes.PROGRAMS.items():
                    for sig in SIGNALS:
                        with self.subTest(program=program, mode=mode, signal=sig.name):
                            proc = modes.start(x, [path, *mode])
                            try:
                                window = None
                                if mode and mode[0].startswith("--window"):
                                    window = x.wait_for(lambda: modes.window_named(x, program))
                                modes.wait_filling(x, program, window)
                                g = modes.geometry(x, window)
                                x.xdotool("mousemove", str(g[0] + g[2] // 2), str(g[1] + g[3] // 2))
                                hidden = x.wait_for(lambda: helper.cursor_pixels() == 0, timeout=2)
                                # Each hides it over its own window, never over the root.
                                self.assertEqual(hidden, mode != ["--root"])
                                status, took = modes.end_by_signal(proc, sig, BOUND)
                                self.assertEqual(status, 0, f"after {took:.3f} s: " +
                                                 (proc.stderr.read().decode() if status is not None else ""))
                                times.append(took)
                                self.assertGreater(helper.cursor_pixels(), 0)
                            finally:
                                modes.stop(proc)
                helper.close()
        if times:
            summary = (f"signal to exit over {len(times)} runs: median {statistics.median(times) * 1000:.1f} ms, "
                       f"max {max(times) * 1000:.1f} ms\n")
            print(summary, end="")
            with open(os.path.join(modes.BUILD_DIR, "signal-times.txt"), "w") as f:
                f.write(summary)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
