// The host's own wait on the X connection.

#include <poll.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "x11.h"

namespace host::sdl {

bool X11Waiter::next(SDL_Event& e, std::uint64_t until_ms, EndPipe& end) {
    for (;;) {
        if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            return true;
        if (!until_pump(until_ms, end))
            return false;
        SDL_PumpEvents();
        quiet_ = false;
        next_pump_ = SDL_GetTicks64() + kPumpEveryMs;
    }
}

bool X11Waiter::until_pump(std::uint64_t until_ms, EndPipe& end) {
    if (XQLength(display_) > 0)
        return true;
    // Flushes what SDL left unsent and takes in what the connection holds, also what a reply
    // wait has already read. That reads the socket, twice over; it is asked again only when
    // something could have come in without the poll below seeing it: a request sent since (its
    // reply wait reads what came with it), or a pump.
    if (!quiet_ || NextRequest(display_) != quiet_request_) {
        if (XPending(display_) > 0)
            return true;
        quiet_ = true;
        quiet_request_ = NextRequest(display_);
    }
    const std::uint64_t now = SDL_GetTicks64();
    const std::uint64_t until = std::min(next_pump_, until_ms);
    if (until > now) {
        // The end pipe is polled too: a signal that lands just before the poll still ends it.
        const int wake_fd = end.fd();
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const int wait = int(std::min<std::uint64_t>(until - now, INT_MAX));
        const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, wait);
        if (wake_fd >= 0) {
            const bool woken = ready < 0 || (fds[1].revents & POLLIN) != 0;
            end.looked(woken);
            if (woken)
                return false;
        }
        if (ready != 0)
            return true; // data, or a signal
    }
    return SDL_GetTicks64() >= next_pump_;
}

unsigned long X11Waiter::next_request() const {
    return NextRequest(display_);
}

void X11Waiter::sent_without_reply(unsigned long since) {
    if (quiet_ && quiet_request_ == since)
        quiet_request_ = NextRequest(display_);
}

namespace x11 {

std::unique_ptr<Waiter> make_waiter(SDL_Window* window) {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11")
        return nullptr;
    Display* display = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, display, xid))
        return nullptr;
    return std::make_unique<X11Waiter>(display, XConnectionNumber(display));
}

} // namespace x11
} // namespace host::sdl
