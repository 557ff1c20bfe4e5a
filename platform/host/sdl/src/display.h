#pragma once
// Opening SDL's video on a display that shows something.

#include <string>

namespace host::sdl {

struct DisplayInfo {
    int width = 0, height = 0; // the primary screen
    int refresh_hz = 60;       // 60 when unknown
};

// Starts SDL's video subsystem on a usable display; false when there is none.
bool open_display(DisplayInfo& info);
void close_display();

} // namespace host::sdl
