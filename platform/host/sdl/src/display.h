#pragma once
// Opening SDL's video on a display that shows something, or one line saying why there is none.

#include <cstdint>
#include <string>

struct SDL_Window;

namespace host::sdl {

struct DisplayInfo {
    int width = 0, height = 0; // the primary screen
    int refresh_hz = 60;       // 60 when unknown
};

// Starts SDL's video subsystem on the display the environment names: the driver SDL_VIDEODRIVER
// names (any, dummy included), else X11 where DISPLAY is set, else Wayland where
// WAYLAND_DISPLAY is. False when it is not usable, why_not then being one line
// "no usable display (...)" naming the display tried; SDL's own messages are kept silent.
// Without decorations (every window borderless), SDL's Wayland driver does without libdecor.
// With screen_window (a window the size of the screen comes next), the memory of its image is
// made meanwhile where the host makes the image itself (on X11).
bool open_display(DisplayInfo& info, std::string& why_not, bool decorations = false,
                  bool screen_window = false);
void close_display();

// A Wayland client cannot place its windows: one at (0, 0) of the screen's size is put where the
// shell has room, below its panel. There a window covers the screen in the full-screen state;
// elsewhere its place and size do, and these add nothing.
// The flags to create a window with at x, y of w x h, on a screen of screen_w x screen_h.
std::uint32_t covering_flags(int x, int y, int w, int h, int screen_w, int screen_h);
// For a window just placed at (0, 0) at the screen's size.
void cover_screen(SDL_Window* window);

} // namespace host::sdl
