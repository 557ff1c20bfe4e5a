#pragma once
// The SDL host: windows, presentation, input and the clock on a real display (X11 or Wayland).

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/host.h"
#include "raster/scale.h"

namespace host {

// Where the program's windows go. Whatever the place, the program sees it as its screen:
// screen_width() and screen_height() are its size, and a change of that size reaches the
// program's window as a Resized event.
enum class Placement {
    Screen,         // borderless windows over the whole screen
    Window,         // each top-level window a decorated, resizable window of window_w x window_h
    RootWindow,     // the X root window (X11 only), which the program draws into
    ExistingWindow, // the X window existing_window, made by someone else (X11 only)
};

// How a window's pixels reach the display, chosen once when the host is made.
enum class PresentPath {
    Auto,             // Gpu for a program of exclusive frames full screen where the renderer
                      // is a real GPU; StreamingTexture on a Wayland output whose scale is not
                      // the program's pixel scale; else WindowSurface (the start-up code takes
                      // a forced choice from STARFALL_PRESENT)
    WindowSurface,    // changed rectangles sent from memory the display reads (the host's X11
                      // image, or SDL's window surface); a texture where there is none
    StreamingTexture, // changed rectangles uploaded to a streaming texture, rendered and presented
    Gpu,              // as StreamingTexture, but exclusive frames are uploaded at their own size
                      // and the renderer scales them
};

struct SdlConfig {
    Placement placement = Placement::Screen;
    int window_w = 1024, window_h = 768; // Placement::Window
    std::uint64_t existing_window = 0;   // Placement::ExistingWindow
    std::string title;                   // Placement::Window: the windows' title
    raster::ScaleMode scale =
        raster::ScaleMode::Sharp; // how exclusive frames are scaled onto the screen
    // The program shows its screen through the exclusive mode: only then is a GPU looked for
    // (opening one costs a window program start-up time and buys it nothing).
    bool exclusive_frames = false;
    // Readable when the process has been asked to end (the start-up code's signal pipe): each
    // byte read from it is an EndRequested event, and every wait wakes for it. -1 for none.
    int end_fd = -1;
    PresentPath present = PresentPath::Auto;
    // Display pixels to each of the program's screen: its screen is the display's size (or the
    // window's) divided by it, each of its pixels shown sharp as that many. 0: the desktop's.
    int pixel_scale = 0;
    // Placement::Screen: the monitor the program covers, its screen being that monitor: X11's
    // RandR monitors as `xrandr --listmonitors` numbers them, SDL's displays elsewhere. -1: the
    // primary one.
    int monitor = -1;
    // Who the windows are to the desktop: their class (WM_CLASS on X11, the app id on Wayland),
    // which its desktop entry names (StartupWMClass), and their icon, a PNG. Empty: SDL's.
    std::string app_id;
    std::span<const unsigned char> icon_png;
};

// Why the placements in someone else's window (RootWindow, ExistingWindow) cannot be had on
// the display the environment names, or empty when they can: such windows are X11's, so DISPLAY
// must be set and SDL_VIDEODRIVER unset or x11. The phrase follows what asked for them ("--root
// needs an X11 display, and DISPLAY is not set").
std::string foreign_placement_refused();

// The SDL host, or null when no display is usable, why_not then being one line that names the
// display tried. In the X11 placements the window's owner keeps it: the host never maps, raises,
// moves, resizes or destroys it, nor hides the pointer over it or grabs input.
std::unique_ptr<Host> make_sdl_host(const SdlConfig& config, std::string& why_not);
// The same, saying also why there is none: the display is not to be had, or it is but has no
// monitor `config.monitor` (a command line that asks for what is not there).
enum class SdlRefusal { NoDisplay, NoSuchMonitor };
std::unique_ptr<Host> make_sdl_host(const SdlConfig& config, std::string& why_not,
                                    SdlRefusal& refusal);

} // namespace host
