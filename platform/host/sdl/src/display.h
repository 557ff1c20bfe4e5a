#pragma once
// Opening SDL's video on a display that shows something, or one line saying why there is none.

#include <string>

namespace host::sdl {

struct DisplayInfo {
    int width = 0, height = 0; // the primary screen
    int refresh_hz = 60;       // 60 when unknown
};

// Starts SDL's video subsystem on the display the environment names: the driver SDL_VIDEODRIVER
// names (any, dummy included), else X11 where DISPLAY is set, else Wayland where
// WAYLAND_DISPLAY is. False when it is not usable, why_not then being one line
// "no usable display (...)" naming the display tried; SDL's own messages are kept silent.
bool open_display(DisplayInfo& info, std::string& why_not);
void close_display();

} // namespace host::sdl
