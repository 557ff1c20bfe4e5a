#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its own close path: the handler only writes
// a byte to a pipe, and the host's wait turns each byte into an EndRequested event. Where that
// path cannot run (the program waits in a write, a message box or a display that does not
// answer), the process ends of the signal itself 0.7 s after the first one. A signal ignored
// when the process started stays ignored (nohup, `trap ''`), and a child the process forks
// starts with the signals as they were at the start. SIGPIPE is ignored.

namespace startup {

// Makes the pipe, before the host that reads it; returns its read end (non-blocking), or -1
// when none could be made (the signals then keep their default).
int open_end_signal_pipe();

// Installs the handlers for the rest of the process, once the host is there: until then an end
// signal ends the process at once, as nothing of the program's needs closing. The programs run
// on one thread, so a signal also cuts short the poll that thread waits in.
void install_end_signals();

// The program has ended through its close path and let the display go: an end signal taken
// before no longer ends the process of itself, so the rest of the exit (a sanitizer's leak check
// included) runs to its end.
void end_signals_closed();

} // namespace startup
