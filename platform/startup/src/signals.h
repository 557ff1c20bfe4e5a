#pragma once
// SIGTERM, SIGINT and SIGHUP end the program through its own close path: the handler only writes
// a byte to a pipe, and the host's wait turns each byte into an EndRequested event.

namespace startup {

// Installs the handlers for the rest of the process and returns the pipe's read end
// (non-blocking), or -1 when no pipe could be made (the signals then keep their default).
// Other threads started later (SDL's) must not take the signals from the main thread, whose
// wait they cut short, so they are blocked there while the caller keeps them.
int install_end_signals();

} // namespace startup
