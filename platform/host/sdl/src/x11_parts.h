#pragma once
// What the host does on X11 itself, beyond what SDL does there, as the files shared by every
// display see it. The X11 files (x11*.cpp, wait_x11.cpp, foreign.cpp) build it where Xlib is at
// hand; elsewhere no_x11.cpp gives each its answer for a build without X11.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display.h"
#include "present.h"
#include "wait.h"

namespace host::sdl::x11 {

// From now on a lost connection to an X server (the server died, or its socket closed) ends the
// process at once with one line on standard error, "PROGRAM: display connection lost (X11
// display "NAME")", and status 1. Xlib's own handler would call exit(), and a window destroyed
// from there waits for the dead server for ever. The handler is Xlib's, one for the process.
void end_on_lost_connection(std::string_view display);

// What the host reads of the X server itself (x11_desktop.cpp), over a connection of its own.
struct Desktop {
    int depth = 0;                 // of the default screen; 0 where it did not answer
    std::vector<Monitor> monitors; // RandR's (1.5), as the server lists them; or none
    double xft_dpi = 0;            // the Xft.dpi resource (RESOURCE_MANAGER, as xrdb sets it), or 0
};
// Starts reading it on a thread of its own while SDL starts (xcb, which is safe beside SDL's Xlib
// connection). Only once the environment is as SDL will see it: the thread reads it (the
// display's name and its authority).
void read_desktop_ahead(const std::string& display);
// What it read, once it has; an empty Desktop where it was not started.
Desktop desktop_read();
// Read now, on this thread.
Desktop read_desktop(const std::string& display);

// Lets the X server's screen saver run again after SDL_EnableScreenSaver, which on X11 leaves it
// suspended where SDL could not reach a session bus to inhibit the saver through (it then
// suspended the server's with MIT-SCREEN-SAVER, and undoes only the bus's inhibition).
void resume_screen_saver(SDL_Window* window);

// Puts a window covering a monitor in the desktop's full-screen state (_NET_WM_STATE_FULLSCREEN):
// before it is mapped in its state, after as a request to the window manager.
void enter_fullscreen_state(SDL_Window* window);

// From now on the host hears when the X screen window is on changes size (xrandr -s): the root
// window's ConfigureNotify, through SDL's window-manager events. screen_resized() says whether an
// event is that, and the new size.
void watch_screen_size(SDL_Window* window);
bool screen_resized(const SDL_Event& e, int& w, int& h);

// The host's own wait on the X connection window is drawn through; null when it is not on X11.
std::unique_ptr<Waiter> make_waiter(SDL_Window* window);

// The window's pixels in an image of the host's own (x11_image.cpp), or null where it cannot be
// made. Its changes go out without a round trip, and leave the wait's connection quiet
// when `waiter` is the one make_waiter gave.
std::unique_ptr<DisplayPixels> make_image(SDL_Window* window, int w, int h, Waiter* waiter);

// Someone else's X window (foreign.cpp): the root window of the display's default screen when
// root is set, else window id, wrapped for drawing, its size in w and h. Null with one line in
// why_not when there is no such window (the display is X11's: foreign_placement_refused()).
SDL_Window* open_foreign(bool root, std::uint64_t id, int& w, int& h, std::string& why_not);
// The foreign window has been destroyed by its owner.
bool foreign_gone();
// Takes in the errors the requests sent to the foreign window will give, before SDL puts
// Xlib's own handler back (which ends the process on any error) as it closes the display.
void settle_foreign_errors();

} // namespace host::sdl::x11
