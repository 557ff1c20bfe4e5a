#pragma once
// What SDL's Wayland driver cannot do without, found out before SDL looks: SDL 2.26 crashes in
// its initialisation on a compositor that offers no seat.

#include <string>
#include <string_view>

namespace host::sdl {

// Connects to the compositor of a WAYLAND_DISPLAY name (a socket name in XDG_RUNTIME_DIR, or a
// path), waits at most timeout_ms for its list of globals and checks for a compositor, a shell
// (xdg_wm_base) and a seat. Empty when SDL can use it (or, in a build without libwayland-client,
// no_wayland.cpp, when it was not looked at), else one phrase saying why not.
std::string probe_wayland(std::string_view display, std::string_view runtime_dir, int timeout_ms);

} // namespace host::sdl
