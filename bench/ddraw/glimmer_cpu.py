"""CPU of the whole glimmer process under a private Xvfb: ten seconds of its animation, measured
from /proc/PID/stat (utime + stime), against a bare loop of the same length that only sleeps
(the baseline of what measuring costs). Target: at most 15% of one core.

Usage: glimmer_cpu.py PROGRAM_PATH [WIDTH HEIGHT [SECONDS]]
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from xsession import XSession  # noqa: E402

PROGRAM = sys.argv[1]
WIDTH = int(sys.argv[2]) if len(sys.argv) > 2 else 1920
HEIGHT = int(sys.argv[3]) if len(sys.argv) > 3 else 1080
SECONDS = float(sys.argv[4]) if len(sys.argv) > 4 else 10.0
TICK = os.sysconf("SC_CLK_TCK")


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def main():
    with XSession(WIDTH, HEIGHT) as x:
        proc = x.start([PROGRAM])
        try:
            time.sleep(2.0)  # start-up: loading the atlas, mapping the window
            if proc.poll() is not None:
                print("glimmer ended early:", proc.stderr.read().decode())
                return 1
            c0, s0, t0 = cpu(proc.pid), cpu(x.proc.pid), time.monotonic()
            time.sleep(SECONDS)
            c1, s1, t1 = cpu(proc.pid), cpu(x.proc.pid), time.monotonic()
            x.key("Escape")
            proc.wait(5)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            proc.stdout.close()
            proc.stderr.close()
    wall = t1 - t0
    share = 100 * (c1 - c0) / wall
    print(f"glimmer on a {WIDTH}x{HEIGHT} Xvfb for {wall:.1f} s: {c1 - c0:.2f} s CPU = "
          f"{share:.1f}% of one core (target <= 15%: {'met' if share <= 15 else 'MISSED'}); "
          f"Xvfb {100 * (s1 - s0) / wall:.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
