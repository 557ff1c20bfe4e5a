#pragma once
// Where a full-screen program's exclusive frames are scaled by the GPU: the rules, apart from SDL
// so that they can be tried on renderers this machine does not have.

#include <string_view>

#include "raster/scale.h"
#include "raster/surface.h"

namespace host::sdl {

// What a renderer tells of itself.
struct RendererFacts {
    std::string_view name;        // SDL's name of the renderer: "opengl", "software", ...
    bool accelerated = false;     // SDL_RENDERER_ACCELERATED
    std::string_view gl_renderer; // GL_RENDERER of an OpenGL one, else empty
};

// Whether frames are better scaled by the renderer than on the processor: an accelerated one
// that is not a software rasteriser (SDL's "software" renderer, or GL on llvmpipe, softpipe or
// swrast), which would only do on the processor what the scaler does better.
bool scales_on_gpu(const RendererFacts& renderer);

// The whole factor a w x h frame is first enlarged by, nearest neighbour, before it is scaled
// linearly onto fit, which keeps the sharp look at a factor that is not whole; 0 when fit is a
// whole factor or the mode is Nearest, drawn nearest neighbour straight away.
int gpu_prescale(int w, int h, const raster::Rect& fit, raster::ScaleMode mode);

} // namespace host::sdl
