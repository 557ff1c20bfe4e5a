#include "display.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace host::sdl {
namespace {

bool start_video() {
    // The programs read keys, never composed text, so the X input method need not parse the
    // locale's compose table, a sixth of every start. A compose file the user chose is kept.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    // Without an explicit choice, only a real display will do: SDL would otherwise fall
    // back to its offscreen driver and the program would run unseen.
    if (std::getenv("SDL_VIDEODRIVER")) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        std::fprintf(stderr, "host: no display: %s\n", SDL_GetError());
        return false;
    }
    std::string reasons;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev")
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            return true;
        reasons += (reasons.empty() ? "" : "; ") + name + ": " + SDL_GetError();
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    std::fprintf(stderr, "host: no display (%s)\n",
                 reasons.empty() ? "no video driver" : reasons.c_str());
    return false;
}

} // namespace

bool open_display(DisplayInfo& info) {
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (!start_video())
        return false;
    // X11 has a native window framebuffer (shared memory, updated by rectangle). SDL would
    // rather emulate it with a full-window texture upload per update, which under a software GL
    // costs some sixty times the CPU for a few changed rectangles.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11")
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        std::fprintf(stderr, "host: no display mode: %s\n", SDL_GetError());
        close_display();
        return false;
    }
    info.width = mode.w;
    info.height = mode.h;
    info.refresh_hz = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    return true;
}

void close_display() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace host::sdl
