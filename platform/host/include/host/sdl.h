#pragma once
// Choice of the SDL host's presentation path, for the benchmark and for trying a display where
// the default does badly. make_sdl_host() uses Auto.

#include <memory>

#include "host/host.h"

namespace host {

enum class PresentPath {
    Auto,             // STARFALL_PRESENT=surface|texture when set, else WindowSurface
    WindowSurface,    // dirty rectangles copied into SDL's window surface, updated by rectangle
    StreamingTexture, // dirty rectangles uploaded to a streaming texture, rendered and presented
};

std::unique_ptr<Host> make_sdl_host(PresentPath path);

} // namespace host
