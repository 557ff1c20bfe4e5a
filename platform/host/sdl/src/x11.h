#pragma once
// What the SDL host does on X11 itself, where Xlib is at hand (STARFALL_HOST_X11).

#include <SDL.h>

#include <cstdint>
#include <memory>

struct _XDisplay;

namespace host::sdl {

// An idle wait that sleeps in one poll() on the X connection SDL draws through. SDL's own wait
// and each of its pumps read the connection several times over, which at a hundred wake-ups a
// second costs more than the program's drawing; with this, SDL pumps only when the connection
// has something, and every kPumpEveryMs for its own timers (focus, screen saver).
class X11Wait {
  public:
    // The wait on window's connection, or null when the window is not on X11.
    static std::unique_ptr<X11Wait> attach(SDL_Window* window);

    // Waits until SDL should pump: true when the connection has something or SDL's timers are
    // due, false when deadline (SDL's milliseconds; with timeout_ms < 0 there is none) passed
    // first. Call pumped() after each SDL_PumpEvents.
    bool until_pump(int timeout_ms, std::uint64_t deadline);
    void pumped();

  private:
    X11Wait(_XDisplay* display, int fd) : display_(display), fd_(fd) {}

    static constexpr std::uint64_t kPumpEveryMs = 100;
    _XDisplay* display_;
    int fd_;
    std::uint64_t next_pump_ = 0;
};

} // namespace host::sdl
