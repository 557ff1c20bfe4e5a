/*
 * Picks or composes the picture of the program's screen for one recorded frame. It reads the
 * host's newest window and returns either that window's own surface or the caller's screen, so the
 * reference is good only while both live.
 */
#include "shown_screen.h"

#include "raster/blit.h"

namespace startup {

const raster::Surface& shown_screen(const host::VirtualClockHost& h, raster::Surface& screen,
                                    raster::FrameScaler& scaler, raster::ScaleMode mode) {
    const host::WindowId id = h.newest_window();
    const auto* state = id ? h.window(id) : nullptr;
    const raster::Surface* shown =
        state && state->shown && !state->exclusive ? h.screen(id) : nullptr;
    // Nothing is copied here, and screen keeps its old content.
    if (shown && state->x == 0 && state->y == 0 && shown->width() == screen.width() &&
        shown->height() == screen.height())
        return *shown;
    // Cleared first because screen is reused between frames; old pixels would otherwise show
    // around a smaller window or a scaled frame.
    raster::fill(screen, screen.bounds(), 0);
    if (shown)
        raster::blit(screen, state->x, state->y, *shown, shown->bounds(), raster::Rop::SrcCopy);
    if (state && state->shown && state->exclusive && !h.last_exclusive_frame().empty()) {
        const raster::Surface& frame = h.last_exclusive_frame();
        const raster::Rect fit =
            raster::fit(frame.width(), frame.height(), screen.width(), screen.height(), mode);
        scaler.scale(screen, fit, frame, mode);
    }
    return screen;
}

} // namespace startup
