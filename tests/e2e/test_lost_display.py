"""The programs on a display that goes away or is not usable: each ends at once with one line on
standard error and a non-zero status, never hanging or spinning.

Usage: test_lost_display.py glimmer=PATH skiff=PATH reel=PATH

Every run has its own Xvfb (or listener), and the runs go concurrently.
"""

import concurrent.futures
import os
import random
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

PROGRAMS = dict(arg.split("=", 1) for arg in sys.argv[1:])
RUNS = 20  # per program and signal
WORKERS = max(2, min(12, (os.cpu_count() or 2)))
END_WITHIN = 1.0  # seconds from the server's death to the program's end


_taken = set()
_taken_lock = threading.Lock()


def start_xvfb(depth=24):
    """A private Xvfb; (process, ":N"). The number is chosen here, far above the ones that
    Xvfb's own search (-displayfd alone) hands out from 0 up: Xvfbs started at once that search
    the same numbers can take each other's sockets away. Xvfb writes the number when ready."""
    rng = random.Random()
    for _ in range(50):
        with _taken_lock:
            number = rng.randrange(400, 1000)
            if number in _taken:
                continue
            _taken.add(number)
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", str(write_fd), "-screen", "0", f"800x600x{depth}",
             "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            ready = pipe.readline().strip() == str(number).encode()
        if ready:
            return proc, f":{number}"
        stop(proc)  # the number is in use elsewhere: try another
        with _taken_lock:
            _taken.discard(number)
    raise RuntimeError("Xvfb did not start")


def stop(proc):
    if proc.poll() is None:
        proc.kill()
    proc.wait()
    if proc.stderr:
        proc.stderr.close()


def stop_xvfb(proc, display):
    """Ends an Xvfb, and removes the socket file one that was killed leaves behind (with
    -displayfd it keeps no lock file), unless another server has the number now."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass
    stop(proc)
    number = int(display[1:])
    if os.path.exists(f"/tmp/.X11-unix/X{number}") and free_abstract(number):
        try:
            os.unlink(f"/tmp/.X11-unix/X{number}")
        except OSError:
            pass


def environment(**values):
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    env.update({k: v for k, v in values.items() if v is not None})
    return env


def visible_windows(display):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                         env=environment(DISPLAY=display), stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout
    return len(out.split())


def run_to_end(argv, env, timeout):
    """(status or None when it had to be killed, standard error lines, seconds taken)."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        _, err = proc.communicate(timeout=timeout)
        status = proc.returncode
    except subprocess.TimeoutExpired:
        proc.kill()
        _, err = proc.communicate()
        status = None
    return status, err.decode(errors="replace").splitlines(), time.monotonic() - start


def lose_display(name, sig, seed):
    """Runs a program, kills its X server with sig once its window shows; a fault or None."""
    xvfb, display = start_xvfb()
    proc = None
    try:
        root_only = visible_windows(display)
        proc = subprocess.Popen([PROGRAMS[name]], env=environment(DISPLAY=display),
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while visible_windows(display) <= root_only:
            if proc.poll() is not None:
                return f"ended before its window showed: {proc.stderr.read().decode()!r}"
            if time.monotonic() > deadline:
                return "no window within 30 s"
            time.sleep(0.05)
        # Somewhere in the program's loop: drawing, flipping or waiting.
        time.sleep(random.Random(seed).uniform(0, 0.3))
        xvfb.send_signal(sig)
        killed = time.monotonic()
        try:
            proc.wait(END_WITHIN)
        except subprocess.TimeoutExpired:
            return f"still running {END_WITHIN} s after the server's death"
        took = time.monotonic() - killed
        lines = proc.stderr.read().decode(errors="replace").splitlines()
        if proc.returncode <= 0:
            return f"status {proc.returncode}, stderr {lines!r}"
        if len(lines) != 1 or "display connection lost" not in lines[0]:
            return f"stderr {lines!r} (status {proc.returncode}, {took:.2f} s)"
        return None
    finally:
        if proc:
            stop(proc)
        stop_xvfb(xvfb, display)
        with _taken_lock:
            _taken.discard(int(display[1:]))


class Listener:
    """A socket that accepts connections and never answers, as a hung X server does."""

    def __init__(self, family, address):
        self.sock = socket.socket(family, socket.SOCK_STREAM)
        self.sock.bind(address)
        self.sock.listen(16)
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.held.append(conn)

    def close(self):
        for conn in self.held:
            conn.close()
        self.sock.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread, which holds it open
        self.sock.close()


def silent_tcp_server():
    """(listener, DISPLAY) for a TCP listener on 127.0.0.1:6000+N."""
    for number in range(90, 190):
        try:
            return Listener(socket.AF_INET, ("127.0.0.1", 6000 + number)), f"127.0.0.1:{number}"
        except OSError:
            continue
    raise RuntimeError("no free X port")


def free_abstract(number):
    """Whether nothing listens on the abstract socket of display number."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.bind(f"\0/tmp/.X11-unix/X{number}")
        return True
    except OSError:
        return False
    finally:
        probe.close()


def free_local_number(first):
    """A display number from first up with neither a socket file nor an abstract socket."""
    for number in range(first, first + 100):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and free_abstract(number):
            return number
    raise RuntimeError("no free local display number")


def silent_local_server():
    """(listener, DISPLAY) for the abstract socket Xlib tries first for :N."""
    number = free_local_number(190)
    return Listener(socket.AF_UNIX, f"\0/tmp/.X11-unix/X{number}"), f":{number}"


def in_parallel(fn, cases):
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        return list(pool.map(lambda case: (case, fn(*case)), cases))


class LostDisplayTest(unittest.TestCase):
    def test_every_program_ends_at_once_when_its_server_dies(self):
        cases = [(name, sig, f"{name}-{sig}-{i}") for name in sorted(PROGRAMS)
                 for sig in (signal.SIGKILL, signal.SIGTERM) for i in range(RUNS)]
        faults = [(case[:2], fault) for case, fault in in_parallel(lose_display, cases) if fault]
        self.assertEqual(faults, [], f"{len(faults)} of {len(cases)} runs")

    def test_no_usable_display_is_one_line(self):
        unused = f":{free_local_number(290)}"
        environments = [
            {},
            {"SDL_VIDEODRIVER": ""},
            {"DISPLAY": unused},
            {"DISPLAY": unused, "SDL_VIDEODRIVER": ""},
            {"WAYLAND_DISPLAY": "starfall-no-such-display"},
        ]
        cases = [(name, i) for name in sorted(PROGRAMS) for i in range(len(environments))]

        def run(name, i):
            return run_to_end([PROGRAMS[name]], environment(**environments[i]), 15)

        for (name, i), (status, lines, _) in in_parallel(run, cases):
            with self.subTest(program=name, env=environments[i]):
                self.assertIsNotNone(status, "did not end")
                self.assertGreater(status, 0, lines)
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("no usable display", lines[0])
                self.assertTrue(lines[0].startswith(name + ": "), lines[0])
                if "DISPLAY" in environments[i]:
                    self.assertIn(environments[i]["DISPLAY"], lines[0])

    def test_a_server_that_never_answers_is_given_up(self):
        servers = [silent_tcp_server(), silent_local_server()]
        try:
            cases = [(name, display) for name in sorted(PROGRAMS) for _, display in servers]

            def run(name, display):
                return run_to_end([PROGRAMS[name]], environment(DISPLAY=display), 15)

            for (name, display), (status, lines, _) in in_parallel(run, cases):
                with self.subTest(program=name, display=display):
                    self.assertIsNotNone(status, "still waiting after 15 s")
                    self.assertGreater(status, 0, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("no usable display", lines[0])
                    self.assertIn("does not answer", lines[0])
        finally:
            for listener, _ in servers:
                listener.close()

    def test_a_screen_of_depth_8_is_refused(self):
        xvfb, display = start_xvfb(depth=8)
        try:
            def run(name):
                return run_to_end([PROGRAMS[name]], environment(DISPLAY=display), 15)

            for (name,), (status, lines, _) in in_parallel(run, [(n,) for n in sorted(PROGRAMS)]):
                with self.subTest(program=name):
                    self.assertIsNotNone(status, "did not end")
                    self.assertGreater(status, 0, lines)
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn("depth of 8 bits is not supported", lines[0])
        finally:
            stop_xvfb(xvfb, display)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
