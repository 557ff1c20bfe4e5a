// A build without libwayland-client: the compositor is left to SDL, unprobed.

#include "wayland.h"

namespace host::sdl {

std::string probe_wayland(std::string_view, std::string_view, int) {
    return {};
}

} // namespace host::sdl
