#include "x11.h"

#include <poll.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace host::sdl {

std::unique_ptr<X11Wait> X11Wait::attach(SDL_Window* window) {
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11")
        return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return nullptr;
    Display* display = info.info.x11.display;
    return std::unique_ptr<X11Wait>(new X11Wait(display, XConnectionNumber(display)));
}

bool X11Wait::until_pump(int timeout_ms, std::uint64_t deadline) {
    // Flushes what SDL left unsent and takes in what the connection holds, also what a reply
    // wait has already read.
    if (XPending(display_) > 0)
        return true;
    const std::uint64_t now = SDL_GetTicks64();
    std::uint64_t until = next_pump_;
    if (timeout_ms >= 0)
        until = std::min(until, deadline);
    if (until > now) {
        pollfd fd{fd_, POLLIN, 0};
        const int wait = int(std::min<std::uint64_t>(until - now, INT_MAX));
        if (poll(&fd, 1, wait) != 0)
            return true; // data, or a signal SDL may turn into a quit
    }
    return SDL_GetTicks64() >= next_pump_;
}

void X11Wait::pumped() {
    next_pump_ = SDL_GetTicks64() + kPumpEveryMs;
}

} // namespace host::sdl
