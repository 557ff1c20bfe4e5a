"""Starting a program starts no other process: each program runs for a while on a private Xvfb
with no session bus (no DBUS_SESSION_BUS_ADDRESS, an empty XDG_RUNTIME_DIR) and a dbus-launch
first on PATH that leaves a mark when it runs, while its children are watched in /proc.

Usage: test_no_other_process.py NAME=PROGRAM...
"""

import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402


def children(pid):
    """The pids of the process's children now."""
    found = []
    try:
        for tid in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{tid}/children") as f:
                found += f.read().split()
    except OSError:
        pass
    return found


def run(name, program, x, folder):
    mark = os.path.join(folder, f"{name}-dbus-launch-ran")
    bin_dir = os.path.join(folder, "bin")
    runtime = os.path.join(folder, "runtime")
    os.makedirs(bin_dir, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    launcher = os.path.join(bin_dir, "dbus-launch")
    with open(launcher, "w") as f:
        f.write(f"#!/bin/sh\ntouch '{mark}'\nexit 1\n")
    os.chmod(launcher, 0o755)
    env = x.env()
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env["XDG_RUNTIME_DIR"] = runtime
    env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    seen = []
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline and proc.poll() is None:
        seen += children(proc.pid)
        time.sleep(0.005)
    running = proc.poll() is None
    proc.send_signal(signal.SIGTERM)
    proc.wait(10)
    failures = []
    if not running:
        failures.append(f"{name} ended by itself (status {proc.returncode})")
    if os.path.exists(mark):
        failures.append(f"{name} ran dbus-launch")
    if seen:
        failures.append(f"{name} started processes {sorted(set(seen))}")
    return failures


def main():
    programs = [a.split("=", 1) for a in sys.argv[1:]]
    failures = []
    with tempfile.TemporaryDirectory() as folder, XSession(1024, 768) as x:
        for name, program in programs:
            failures += run(name, program, x, folder)
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
