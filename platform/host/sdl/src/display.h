#pragma once
// Opening SDL's video on a display that shows something, or one line saying why there is none.

#include <cstdint>
#include <string>

struct SDL_Window;

namespace host::sdl {

struct DisplayInfo {
    int width = 0, height = 0; // the primary screen
    int refresh_hz = 60;       // 60 when unknown
    // The desktop's scale, display pixels to a point: on Wayland the output's scale; on X11 as
    // GTK and Qt read it, GDK_SCALE where it is set, else Xft.dpi over 96 (to a quarter); 1 to 4.
    double scale = 1;
    // Display pixels to a unit of SDL's sizes and places (width and height above, windows,
    // the mouse): on Wayland the output's scale, SDL's sizes being the compositor's points
    // there; 1 on X11.
    int unit = 1;
};

// Starts SDL's video subsystem on the display the environment names: the driver SDL_VIDEODRIVER
// names (any, dummy included), else X11 where DISPLAY is set, else Wayland where
// WAYLAND_DISPLAY is. False when it is not usable, why_not then being one line
// "no usable display (...)" naming the display tried; SDL's own messages are kept silent.
// Without decorations (every window borderless), SDL's Wayland driver does without libdecor.
bool open_display(DisplayInfo& info, std::string& why_not, bool decorations = false);
void close_display();

// A Wayland client cannot place its windows: one at (0, 0) of the screen's size is put where the
// shell has room, below its panel. There a window covers the screen in the full-screen state;
// elsewhere its place and size do, and these add nothing.
// The flags to create a window with at x, y of w x h, on a screen of screen_w x screen_h.
std::uint32_t covering_flags(int x, int y, int w, int h, int screen_w, int screen_h);
// For a window just placed at (0, 0) at the screen's size.
void cover_screen(SDL_Window* window);
// The flags every window is created with: on Wayland, a buffer of the output's pixels (SDL's
// high-DPI window), which the host fills itself, rather than one of its points that the
// compositor would scale up blurred.
std::uint32_t density_flags();

} // namespace host::sdl
