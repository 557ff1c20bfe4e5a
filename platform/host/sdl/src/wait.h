#pragma once
// How the host sleeps until SDL has an event for it, chosen once with the first window: SDL's own
// wait (wait_sdl.cpp), or on X11 one poll() on the connection SDL draws through (wait_x11.cpp).

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "end_pipe.h"

namespace host::sdl {

class Waiter {
  public:
    virtual ~Waiter() = default;
    // SDL's next event into e, waiting at most until until_ms (SDL's milliseconds; UINT64_MAX
    // for no limit). False when until_ms came first, or when the end pipe may hold something (a
    // wait saw it readable, or a signal cut the wait short): the caller then reads it.
    virtual bool next(SDL_Event& e, std::uint64_t until_ms, EndPipe& end) = 0;
};

std::unique_ptr<Waiter> make_sdl_waiter();

} // namespace host::sdl
