#include "streams.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace startup {
namespace {

// What a reader that never reads may cost: past it the program waits for the reader again, as
// it would on the pipe itself (glimmer fills it in days).
constexpr std::size_t kMaxPending = std::size_t(16) << 20;
constexpr auto kExitGrace = std::chrono::milliseconds(200);

struct Relay {
    int from = -1;        // the read end of the pipe the program writes into
    int to = -1;          // the stream as the program was given it
    std::vector<int> fds; // the program's descriptors that are the pipe
    std::mutex mutex;
    std::condition_variable changed;
    std::string pending; // read, not yet passed on
    bool ended = false;  // every write end closed
    bool passed = false; // ended, and everything passed on (or dropped)
    bool broken = false; // the reader went away: what comes is dropped
};

// Never freed: the threads may still run while the process exits.
Relay* g_relay = nullptr;

void read_side(Relay& r) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(r.from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        std::unique_lock lock(r.mutex);
        if (n <= 0) {
            r.ended = true;
            r.changed.notify_all();
            return;
        }
        r.changed.wait(lock, [&] { return r.broken || r.pending.size() < kMaxPending; });
        if (!r.broken)
            r.pending.append(buffer, std::size_t(n));
        r.changed.notify_all();
    }
}

void write_side(Relay& r) {
    std::unique_lock lock(r.mutex);
    for (;;) {
        r.changed.wait(lock, [&] { return !r.pending.empty() || r.ended; });
        if (r.pending.empty()) {
            r.passed = true;
            r.changed.notify_all();
            return;
        }
        const std::string chunk = std::move(r.pending);
        r.pending.clear();
        r.changed.notify_all();
        lock.unlock();
        bool ok = true;
        for (std::size_t done = 0; ok && done < chunk.size();) {
            const ssize_t n = write(r.to, chunk.data() + done, chunk.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            done += ok ? std::size_t(n) : 0;
        }
        lock.lock();
        if (!ok) {
            r.broken = true;
            r.pending.clear();
            r.changed.notify_all();
        }
    }
}

// At exit: the program's descriptors become its streams again, so that nothing written later
// waits on us, and what the relay holds is passed on while the reader takes it.
void finish_relay() {
    Relay* r = g_relay;
    if (!r)
        return;
    std::fflush(nullptr);
    for (int fd : r->fds)
        dup2(r->to, fd);
    std::unique_lock lock(r->mutex);
    r->changed.wait_for(lock, kExitGrace, [&] { return r->passed; });
}

bool is_stream_of_its_own(const struct stat& st) {
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

} // namespace

void open_missing_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is the one just found closed.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void relay_standard_output() {
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) != 0 || !is_stream_of_its_own(out))
        return;
    auto* r = new Relay;
    r->fds.push_back(STDOUT_FILENO);
    // A sanitizer's report must reach standard error before the process dies of it.
#if !defined(STARFALL_SANITIZED)
    struct stat err {};
    if (fstat(STDERR_FILENO, &err) == 0 && err.st_dev == out.st_dev && err.st_ino == out.st_ino)
        r->fds.push_back(STDERR_FILENO);
#endif
    int ends[2];
    r->to = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (r->to < 0 || pipe2(ends, O_CLOEXEC) != 0) {
        if (r->to >= 0)
            close(r->to);
        delete r;
        return;
    }
    r->from = ends[0];
    std::fflush(nullptr);
    for (int fd : r->fds)
        dup2(ends[1], fd);
    close(ends[1]);
    // The relay's threads take no signal: the end signals must cut the program's own waits
    // short, and SIGPIPE from a reader gone away is only a failed write here.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(read_side, std::ref(*r)).detach();
    std::thread(write_side, std::ref(*r)).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    g_relay = r;
    std::atexit(finish_relay);
}

} // namespace startup
