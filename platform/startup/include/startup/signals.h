#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its own close path: the handler only writes
// a byte to a pipe, and the host's wait turns each byte into an EndRequested event. SIGPIPE is
// ignored.

namespace startup {

// Installs the handlers for the rest of the process and returns the pipe's read end
// (non-blocking), or -1 when no pipe could be made (the signals then keep their default). The
// programs run on one thread, so a signal also cuts short the poll that thread waits in.
int install_end_signals();

} // namespace startup
