#include "startup/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace startup {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_write_end = -1;

void on_end_signal(int) {
    const int saved = errno;
    const char byte = 'e';
    // A full pipe already holds an end request.
    if (write(g_write_end, &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

int install_end_signals() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    g_write_end = fds[1];
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls elsewhere are left alone; a poll is cut short all the same.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
    // A display server that went away mid-write is reported by the host as a lost connection
    // (one line, status 1); SIGPIPE's default would end the process with no word first.
    signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

} // namespace startup
