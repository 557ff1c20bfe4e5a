#pragma once
// True-colour canvases the scenes render into, and their reduction to a colour table.

#include <cstdint>
#include <vector>

#include "mathx.h"
#include "raster/surface.h"

namespace artgen {

// Colour in display space, 0..255 per channel (values may stray outside until stored).
using Colour = V3;

struct Canvas {
    int w = 0, h = 0;
    std::vector<Colour> px;
    Canvas() = default;
    Canvas(int width, int height, Colour fill = {})
        : w(width), h(height), px(std::size_t(width) * std::size_t(height), fill) {}
    Colour& at(int x, int y) { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
    const Colour& at(int x, int y) const {
        return px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    }
    void add(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < w && y < h) {
            at(x, y) = at(x, y) + c;
        }
    }
};

// Which pixels belong to a figure (sprites) as opposed to its black ground.
using Coverage = std::vector<std::uint8_t>;

struct Rgb8 {
    int r = 0, g = 0, b = 0;
};
Rgb8 to_rgb8(Colour c);

// Palette of at most `count` colours for the given samples: median cut, then a few rounds of
// k-means. Every colour is an integer triple, so the result does not depend on float rounding.
std::vector<raster::Rgb> make_palette(const std::vector<Rgb8>& samples, int count);

enum class Dither { None, FloydSteinberg, Ordered };

// Maps a canvas onto palette entries [first, first + count) of `palette`.
// Pixels where `include` is given and 0 are left untouched in `out` and neither take nor
// pass on dithering error.
void map_to_palette(const Canvas& canvas, const std::vector<raster::Rgb>& palette, int first,
                    int count, Dither dither, const Coverage* include,
                    std::vector<std::uint8_t>& out);

// Nearest entry of palette[first, first + count).
int nearest(const std::vector<raster::Rgb>& palette, int first, int count, Rgb8 c);

// Samples of the canvas (every `step`-th pixel, those in `include` when given).
std::vector<Rgb8> samples_of(const Canvas& canvas, int step, const Coverage* include);

// An indexed surface of the canvas size with these pixels and colour table.
raster::Surface make_surface(int w, int h, const std::vector<std::uint8_t>& index,
                             const std::vector<raster::Rgb>& palette);

} // namespace artgen
