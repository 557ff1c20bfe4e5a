#pragma once
// What the SDL host does on X11 itself, where Xlib is at hand (STARFALL_HOST_X11).

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

struct _XDisplay;

namespace host::sdl {

// From now on a lost connection to an X server (the server died, or its socket closed) ends the
// process at once with one line on standard error, "PROGRAM: display connection lost (X11
// display "NAME")", and status 1. Xlib's own handler would call exit(), and a window destroyed
// from there waits for the dead server for ever. The handler is Xlib's, one for the process.
void end_on_lost_connection(std::string_view display);

// The X connection and window SDL has made (or wrapped) for window; false when it is not on X11.
bool x11_window_of(SDL_Window* window, _XDisplay*& display, unsigned long& xid);

// Sends what request sends and waits for the server's answer: false when it refused it. Errors of
// requests sent before go to the handler in place, as they would have.
bool server_accepts(_XDisplay* display, const std::function<void()>& request);

// The depth of the display's default screen, 0 when it cannot be had. For the line that refuses
// a depth SDL reports no format for.
int default_depth(std::string_view display);

// An idle wait that sleeps in one poll() on the X connection SDL draws through. SDL's own wait
// and each of its pumps read the connection several times over, which at a hundred wake-ups a
// second costs more than the program's drawing; with this, SDL pumps only when the connection
// has something, and every kPumpEveryMs for its own timers (focus, screen saver).
class X11Wait {
  public:
    // The wait on window's connection, or null when the window is not on X11.
    static std::unique_ptr<X11Wait> attach(SDL_Window* window);

    // What the last wait's poll saw of wake_fd: whether it looked at it at all, and whether it
    // found it readable or was cut short by a signal.
    struct WakeSeen {
        bool looked = false;
        bool woken = false;
    };

    // Waits until SDL should pump: true when the connection has something or SDL's timers are
    // due, or when wake_fd (if not -1) becomes readable or a signal cuts the wait short; false
    // when until_ms (SDL's milliseconds; UINT64_MAX for no limit) came first. Call pumped()
    // after each SDL_PumpEvents.
    bool until_pump(std::uint64_t until_ms, int wake_fd = -1, WakeSeen* seen = nullptr);
    void pumped();

    // Requests without a reply sent and flushed since next_request() gave since (the window
    // image's puts) keep a connection found empty so: anything that came in meanwhile is in
    // Xlib's queue, which a wait looks at first, and no reply can follow.
    unsigned long next_request() const;
    void sent_without_reply(unsigned long since);

  private:
    X11Wait(_XDisplay* display, int fd) : display_(display), fd_(fd) {}

    static constexpr std::uint64_t kPumpEveryMs = 100;
    _XDisplay* display_;
    int fd_;
    std::uint64_t next_pump_ = 0;
    // The connection was found empty, and no request was sent after quiet_request_.
    bool quiet_ = false;
    unsigned long quiet_request_ = 0;
};

} // namespace host::sdl
