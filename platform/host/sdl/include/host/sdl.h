#pragma once
// The SDL host: windows, presentation, input and the clock on a real display (X11 or Wayland).

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

// For the start-up code: the SDL host, or null when no display is usable, why_not then being
// one line that names the display tried.
std::unique_ptr<Host> make_sdl_host(std::string& why_not);

// The presentation path, for the benchmark and for trying a display where the default does
// badly. The makers without why_not write it to standard error.
enum class PresentPath {
    Auto,             // STARFALL_PRESENT=surface|texture when set, else WindowSurface
    WindowSurface,    // dirty rectangles copied into SDL's window surface, updated by rectangle
    StreamingTexture, // dirty rectangles uploaded to a streaming texture, rendered and presented
};

std::unique_ptr<Host> make_sdl_host(PresentPath path, std::string& why_not);
std::unique_ptr<Host> make_sdl_host(PresentPath path);
std::unique_ptr<Host> make_sdl_host(); // PresentPath::Auto

} // namespace host
