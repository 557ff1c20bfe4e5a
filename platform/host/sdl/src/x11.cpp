#include "x11.h"

#include <poll.h>
#include <SDL_syswm.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

namespace host::sdl {
namespace {

// Written before the connection can be lost: the handler only writes it and ends.
char g_lost_line[512];
int g_lost_length = 0;

int lost_connection(Display*) {
    if (g_lost_length > 0 && write(STDERR_FILENO, g_lost_line, std::size_t(g_lost_length)) < 0) {
    }
    _exit(1);
}

bool g_refused = false;

int note_refusal(Display*, XErrorEvent*) {
    g_refused = true;
    return 0;
}

} // namespace

bool x11_window_of(SDL_Window* window, Display*& display, unsigned long& xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    xid = info.info.x11.window;
    return true;
}

bool server_accepts(Display* display, const std::function<void()>& request) {
    XSync(display, False);
    g_refused = false;
    const XErrorHandler previous = XSetErrorHandler(note_refusal);
    request();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_refused;
}

void end_on_lost_connection(std::string_view display) {
    const int n = std::snprintf(g_lost_line, sizeof g_lost_line,
                                "%s: display connection lost (X11 display \"%.*s\")\n",
                                program_invocation_short_name, int(display.size()), display.data());
    g_lost_length = std::min(n, int(sizeof g_lost_line) - 1);
    XSetIOErrorHandler(lost_connection);
}

int default_depth(std::string_view display) {
    const std::string name(display);
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return 0;
    const int depth = DefaultDepth(d, DefaultScreen(d));
    XCloseDisplay(d);
    return depth;
}

std::unique_ptr<X11Wait> X11Wait::attach(SDL_Window* window) {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11")
        return nullptr;
    Display* display = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, display, xid))
        return nullptr;
    return std::unique_ptr<X11Wait>(new X11Wait(display, XConnectionNumber(display)));
}

bool X11Wait::until_pump(std::uint64_t until_ms, int wake_fd, WakeSeen* seen) {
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
        // The wake pipe is polled too: a signal that lands just before the poll still ends it.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        const int wait = int(std::min<std::uint64_t>(until - now, INT_MAX));
        const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, wait);
        if (seen && wake_fd >= 0)
            *seen = {true, ready < 0 || (fds[1].revents & POLLIN) != 0};
        if (ready != 0)
            return true; // data, the wake pipe, or a signal
    }
    return SDL_GetTicks64() >= next_pump_;
}

unsigned long X11Wait::next_request() const {
    return NextRequest(display_);
}

void X11Wait::sent_without_reply(unsigned long since) {
    if (quiet_ && quiet_request_ == since)
        quiet_request_ = NextRequest(display_);
}

void X11Wait::pumped() {
    quiet_ = false;
    next_pump_ = SDL_GetTicks64() + kPumpEveryMs;
}

} // namespace host::sdl
