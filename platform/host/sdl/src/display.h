#pragma once
// Opening SDL's video on a display that shows something, or one line saying why there is none.

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace host::sdl {

// A monitor of the display: its place on the screen and size, in SDL's units.
struct Monitor {
    int x = 0, y = 0, w = 0, h = 0;
    bool primary = false;
};

// The monitor `wanted` names among monitors: its index, or -1 when there is none such. -1 wants
// the primary (the first where none is).
int pick_monitor(const std::vector<Monitor>& monitors, int wanted);

struct DisplayInfo {
    int width = 0, height = 0; // the primary screen
    // Never empty: RandR's on X11 (1.5, as `xrandr --listmonitors` numbers them), which SDL does
    // not know (it lists outputs, not the monitors xrandr --setmonitor makes); SDL's displays
    // elsewhere; without either, one of the whole screen.
    std::vector<Monitor> monitors;
    int refresh_hz = 60; // 60 when unknown
    // The desktop's scale, display pixels to a point: on Wayland the output's scale; on X11 as
    // GTK and Qt read it, GDK_SCALE where it is set, else Xft.dpi over 96 (to a quarter); 1 to 4.
    double scale = 1;
    // Display pixels to a unit of SDL's sizes and places (width and height above, monitors,
    // windows, the mouse): on Wayland the output's scale, SDL's sizes being the compositor's
    // points there; 1 on X11.
    int unit = 1;
};

// Starts SDL's video subsystem on the display the environment names: the driver SDL_VIDEODRIVER
// names (any, dummy included), else X11 where DISPLAY is set, else Wayland where
// WAYLAND_DISPLAY is. False when it is not usable, why_not then being one line
// "no usable display (...)" naming the display tried; SDL's own messages are kept silent.
// Without decorations (every window borderless), SDL's Wayland driver does without libdecor.
bool open_display(DisplayInfo& info, std::string& why_not, bool decorations = false);
// The monitors as they are now, after the screen changed size to w x h (on X11); never empty.
std::vector<Monitor> monitors_now(int w, int h);
void close_display();

// A window that covers a monitor does so in the desktop's full-screen state, so that panels and
// compositors treat it so. A Wayland client cannot place its windows (one at a monitor's place
// and size is put where the shell has room, below its panel): there the state places it.
// The flags to create a window covering a monitor with.
std::uint32_t covering_flags();
// For a window just created with them or placed over a monitor.
void cover_screen(SDL_Window* window);
// The flags every window is created with: on Wayland, a buffer of the output's pixels (SDL's
// high-DPI window), which the host fills itself, rather than one of its points that the
// compositor would scale up blurred.
std::uint32_t density_flags();

} // namespace host::sdl
