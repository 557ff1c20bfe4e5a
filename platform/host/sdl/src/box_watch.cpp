#include "box_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>

namespace host::sdl {

struct BoxWatch::State {
    int end_fd = -1;
    int stop[2] = {-1, -1};
    long box_thread = 0; // the thread that shows the box, whose children are its helpers
    std::atomic<bool> ended{false};
    std::thread watch;
};

namespace {

// Ends the children of a thread of this process: the box's helpers are its only ones.
void end_children_of(long thread) {
    std::ifstream children("/proc/self/task/" + std::to_string(thread) + "/children");
    for (long pid = 0; children >> pid;)
        if (pid > 0)
            kill(pid_t(pid), SIGKILL);
}

} // namespace

BoxWatch::BoxWatch(int end_fd) {
    if (end_fd < 0)
        return;
    auto* s = new State;
    s->end_fd = end_fd;
    s->box_thread = long(syscall(SYS_gettid));
    if (pipe2(s->stop, O_CLOEXEC) != 0) {
        delete s;
        return;
    }
    // The watch takes no signal: they are for the thread that waits in the box.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    s->watch = std::thread([s] {
        pollfd fds[2] = {{s->end_fd, POLLIN, 0}, {s->stop[0], POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno == EINTR)
                continue;
            if (fds[1].revents)
                return;
            if (fds[0].revents) {
                // Until the box returns: a helper may be just about to start.
                s->ended = true;
                do
                    end_children_of(s->box_thread);
                while (poll(&fds[1], 1, 10) != 1);
                return;
            }
        }
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    state_ = s;
}

BoxWatch::~BoxWatch() {
    if (!state_)
        return;
    const char byte = 0;
    if (write(state_->stop[1], &byte, 1) < 0) {
    }
    state_->watch.join();
    close(state_->stop[0]);
    close(state_->stop[1]);
    delete state_;
}

bool BoxWatch::ended() const {
    return state_ && state_->ended;
}

} // namespace host::sdl
