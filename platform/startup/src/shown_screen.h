#pragma once
// What a program's screen shows on the virtual clock, as a recording films it: the desktop's
// recorder and the web page's film take their frames from here.

#include <cstdint>

#include "host/virtual_clock.h"
#include "raster/scale.h"
#include "raster/surface.h"

namespace startup {

// The newest window's shown pixels at its place, or an exclusive frame scaled onto the screen as
// a display shows it (in `mode`, through `scaler`); black elsewhere. A window that covers the
// screen is its own picture; anything else is composed into `screen`.
const raster::Surface& shown_screen(const host::VirtualClockHost& h, raster::Surface& screen,
                                    raster::FrameScaler& scaler, raster::ScaleMode mode);

// Frame k of a film at fps frames a second shows the screen at k / fps seconds: it is taken when
// the clock leaves the interval that holds that moment, that is moves on to `to` past it.
inline bool frame_due(int k, std::uint64_t to, int fps) {
    return std::uint64_t(k) * 1000 < to * std::uint64_t(fps);
}

} // namespace startup
