#include "startup/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "files/files.h"

namespace startup {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A sanitized build's close path is several times slower and its leak check runs at exit: its
// grace is longer, so as to cut neither short.
#if defined(STARFALL_SANITIZED)
constexpr std::chrono::milliseconds kGrace{5000};
#else
constexpr std::chrono::milliseconds kGrace{700};
#endif
int g_write_end = -1;
volatile sig_atomic_t g_first = 0;  // the first end signal taken
volatile sig_atomic_t g_closed = 0; // the close path is behind the program
timer_t g_grace{};
bool g_have_grace = false;
struct sigaction g_at_start[std::size(kSignals)];

void on_end_signal(int signal) {
    const int saved = errno;
    const char byte = 'e';
    // A full pipe already holds an end request.
    if (write(g_write_end, &byte, 1) < 0) {
    }
    if (g_first == 0) {
        g_first = signal;
        if (g_have_grace && !g_closed) {
            itimerspec grace{};
            grace.it_value.tv_sec = kGrace.count() / 1000;
            grace.it_value.tv_nsec = long(kGrace.count() % 1000) * 1'000'000;
            timer_settime(g_grace, 0, &grace, nullptr);
        }
    }
    errno = saved;
}

// The grace is over: the process ends of the signal that asked, leaving no new file behind.
void on_grace_over(int) {
    files::remove_new_files();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(g_first, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, g_first);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(g_first);
}

// A child (a message box's helper) takes the signals as the process had them at the start, and
// never outlives the program.
void in_child() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &g_at_start[i], nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

int open_end_signal_pipe() {
    // A display server that went away mid-write is reported by the host as a lost connection
    // (one line, status 1); SIGPIPE's default would end the process with no word first.
    signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    g_write_end = fds[1];
    return fds[0];
}

void install_end_signals() {
    if (g_write_end < 0)
        return;
    sigevent when{};
    when.sigev_notify = SIGEV_SIGNAL;
    when.sigev_signo = SIGALRM;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_grace_over;
    if (sigaction(SIGALRM, &action, nullptr) == 0 &&
        timer_create(CLOCK_MONOTONIC, &when, &g_grace) == 0)
        g_have_grace = true;
    action.sa_handler = on_end_signal;
    // Restarted calls elsewhere are left alone; a poll is cut short all the same.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &g_at_start[i]);
        if (g_at_start[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &action, nullptr);
    }
    pthread_atfork(nullptr, nullptr, in_child);
}

void end_signals_closed() {
    g_closed = 1;
    if (g_have_grace) {
        const itimerspec never{};
        timer_settime(g_grace, 0, &never, nullptr);
    }
}

} // namespace startup
