#pragma once
// Drawing into an X window that someone else made (the root window, a screen saver's window, a
// settings dialog's preview); x11::open_foreign (x11_parts.h) is what the host calls.

#include <SDL.h>

#include <cstdint>
#include <string>

namespace host::sdl {

struct ForeignWindow {
    std::uint64_t id = 0;
    int width = 0, height = 0;
};

// The window to draw into on the X display SDL opened: the root window of its default screen when
// root is set, else window id, which must exist. False with one line in why_not otherwise. Asks
// through a connection of its own, so a window that does not exist costs SDL's connection nothing.
bool find_foreign_window(bool root, std::uint64_t id, ForeignWindow& out, std::string& why_not);

// For the window SDL_CreateWindowFrom made of it: selects through SDL's connection what the host
// hears of it (size changes, exposure, keys, and clicks unless another client holds them, as a
// window manager or XScreenSaver may), and from now on X errors about that window no longer end
// the process. An error saying the window is gone is kept for window_gone().
void watch_foreign_window(SDL_Window* window, std::uint64_t id);

} // namespace host::sdl
