#pragma once
// The standard streams as the program finds them: always open, and never able to stop it.

namespace startup {

// Opens /dev/null on each of fds 0, 1 and 2 that is closed, as daemons do, so that nothing opened
// later (the end signals' pipe, the display's socket) is taken for a standard stream. First
// thing in main.
void open_missing_standard_streams();

// Standard output that is a pipe or a socket is relayed by two threads of ours, which read all
// the program writes at once and pass it on as the reader takes it: a reader that stops reading
// (`glimmer | less` left alone) never blocks the program, whose bytes reach it unchanged and in
// order. Standard error goes through the same relay when it is the same pipe, so that neither
// overtakes the other. At exit what is left is passed on for at most 200 ms more, then dropped.
void relay_standard_output();

} // namespace startup
