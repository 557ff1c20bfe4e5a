#pragma once
// What the X11 files share: the connection and window SDL made, one error trap, and the wait.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "wait.h"
#include "x11_parts.h"

struct _XDisplay;

namespace host::sdl {

// The X connection and window SDL has made (or wrapped) for window; false when it is not on X11.
bool x11_window_of(SDL_Window* window, _XDisplay*& display, unsigned long& xid);

// Sends what request sends and waits for the server's answer: false when it refused it. Errors of
// requests sent before go to the handler in place, as they would have.
bool server_accepts(_XDisplay* display, const std::function<void()>& request);

// The host's own wait on X11 (wait_x11.cpp): one poll() on the connection SDL draws through.
// SDL's own wait and each of its pumps read the connection several times over, which at a
// hundred wake-ups a second costs more than the program's drawing; with this, SDL pumps only
// when the connection has something, and every kPumpEveryMs for its own timers (focus, screen
// saver).
class X11Waiter final : public Waiter {
  public:
    X11Waiter(_XDisplay* display, int fd) : display_(display), fd_(fd) {}

    bool next(SDL_Event& e, std::uint64_t until_ms, EndPipe& end) override;

    // Requests without a reply sent and flushed since next_request() gave since (the window
    // image's puts) keep a connection found empty so: anything that came in meanwhile is in
    // Xlib's queue, which a wait looks at first, and no reply can follow.
    unsigned long next_request() const;
    void sent_without_reply(unsigned long since);

  private:
    // Waits until SDL should pump: true when the connection has something or SDL's timers are
    // due; false when until_ms came first, or the end pipe was seen readable or a signal cut
    // the wait short.
    bool until_pump(std::uint64_t until_ms, EndPipe& end);

    static constexpr std::uint64_t kPumpEveryMs = 100;
    _XDisplay* display_;
    int fd_;
    std::uint64_t next_pump_ = 0;
    // The connection was found empty, and no request was sent after quiet_request_.
    bool quiet_ = false;
    unsigned long quiet_request_ = 0;
};

} // namespace host::sdl
