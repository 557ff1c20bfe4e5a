"""CPU of the whole glimmer process and of the X server under a private Xvfb, at 1024x768,
1920x1080 and 3840x2160, measured from /proc (the threads' run times) over a few seconds of its
animation. The bare SDL2 program standing for it (bare_sdl --flip: a changing 640x480 frame scaled
with SDL_BlitScaled onto the rectangle glimmer shows it in, 60 frames a second) runs in the same
rounds, glimmer and bare in turn (their order swapping every round), so that the machine's load
changes hit both alike. The figures are medians over the rounds: glimmer's CPU plus the server's
in percent of one core (targets: at most 3% at 1920x1080, 5% at 3840x2160), the same against the
bare program's CPU plus the server's (at most 0.2x at every size), and glimmer's peak memory
(VmHWM) at 3840x2160 (at most 50 MB).

Usage: glimmer_cpu.py GLIMMER BARE_SDL [--quick]   (or STARFALL_BENCH_QUICK=1: fewer rounds)
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from xsession import XSession  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
NAME = "ddraw_glimmer_cpu"
SETTLE = 2.0  # start-up: loading the atlas, mapping the window


def cpu(pid):
    """CPU seconds of the process so far: its threads' run times in nanoseconds from schedstat
    (the clock ticks of /proc/PID/stat are too coarse for a few seconds at a few percent), else
    utime + stime."""
    total, any_thread = 0, False
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            try:
                with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                    total += int(f.read().split()[0])
                    any_thread = True
            except (OSError, ValueError, IndexError):
                pass
    except OSError:
        pass
    if any_thread:
        return total * 1e-9
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def figure(what, values, unit, most, decimals=2):
    """The line every benchmark prints for a figure, also appended to STARFALL_BENCH_RESULTS."""
    if values:
        med, lo, hi = statistics.median_high(values), min(values), max(values)
        line = (f"{what}: {med:.{decimals}f}{unit} (min {lo:.{decimals}f}, max {hi:.{decimals}f}) "
                f"target <= {most:.{decimals}f}{unit} {'met' if med <= most else 'missed'}")
    else:
        line = f"{what}: no figure target <= {most:.{decimals}f}{unit} missed"
    print(line, flush=True)
    results = os.environ.get("STARFALL_BENCH_RESULTS")
    if results:
        with open(os.path.join(results, NAME + ".txt"), "a") as f:
            f.write(line + "\n")


def peak_mb(pid):
    """The process's peak resident memory so far (VmHWM) in MB, or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except (OSError, ValueError, IndexError):
        pass
    return None


def measure(x, argv, seconds):
    """Percent of a core of the process and of the server over `seconds` after the settling
    time, and the process's peak memory in MB at the end; None when the process ended before."""
    proc = subprocess.Popen(argv, env=x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE)
        if proc.poll() is not None:
            return None
        c0, s0, t0 = cpu(proc.pid), cpu(x.proc.pid), time.monotonic()
        time.sleep(seconds)
        c1, s1, t1 = cpu(proc.pid), cpu(x.proc.pid), time.monotonic()
        peak = peak_mb(proc.pid)
        if proc.poll() is not None:
            return None
        wall = t1 - t0
        return 100 * (c1 - c0) / wall, 100 * (s1 - s0) / wall, peak
    finally:
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()


def main():
    glimmer, bare = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv[3:] or os.environ.get("STARFALL_BENCH_QUICK", "0") not in ("", "0")
    rounds, seconds = (3, 2.0) if quick else (5, 3.0)
    ok = True
    for width, height, most in ((1024, 768, None), (1920, 1080, 3.0), (3840, 2160, 5.0)):
        totals, ratios, ratios_xrgb, peaks = [], [], [], []
        argvs = {"glimmer": [glimmer], "bare": [bare, "--flip"], "bare-xrgb": [bare, "--flip-xrgb"]}
        order = list(argvs)
        with XSession(width, height) as x:
            print(f"{width}x{height}: {rounds} rounds of glimmer, bare SDL2 and bare SDL2 in "
                  f"XRGB8888 in turn, CPU over {seconds:.1f} s from {SETTLE:.1f} s after start")
            for r in range(rounds):
                runs = {}
                for which in order[r % 3:] + order[:r % 3]:
                    runs[which] = measure(x, argvs[which], seconds)
                g, b, bx = runs["glimmer"], runs["bare"], runs["bare-xrgb"]
                shown = lambda m: f"{m[0]:.1f}% + Xvfb {m[1]:.1f}%" if m else "ended early"
                print(f"  round {r + 1}: glimmer {shown(g)}, bare {shown(b)}, bare XRGB8888 {shown(bx)}")
                if g:
                    totals.append(g[0] + g[1])
                    if g[2] is not None:
                        peaks.append(g[2])
                    if b and b[0] + b[1] > 0:
                        ratios.append((g[0] + g[1]) / (b[0] + b[1]))
                    if bx and bx[0] + bx[1] > 0:
                        ratios_xrgb.append((g[0] + g[1]) / (bx[0] + bx[1]))
                ok = ok and g is not None
        if most is not None:
            figure(f"glimmer process + X server {width}x{height}", totals, "% of a core", most, 1)
        figure(f"glimmer + X server / bare SDL2 + X server {width}x{height}", ratios, "x", 0.2)
        if ratios_xrgb:
            print(f"glimmer + X server / bare SDL2 in XRGB8888 + X server {width}x{height}: "
                  f"{statistics.median_high(ratios_xrgb):.2f}x (min {min(ratios_xrgb):.2f}, "
                  f"max {max(ratios_xrgb):.2f})", flush=True)
        if width == 3840:
            figure(f"glimmer peak memory (VmHWM) {width}x{height}", peaks, " MB", 50.0, 1)
        print()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
