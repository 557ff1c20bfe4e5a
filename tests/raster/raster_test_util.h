#pragma once
// Helpers shared by the raster tests: surfaces filled from a seeded generator and pixel dumps.

#include <cstdint>
#include <random>
#include <vector>

#include "raster/surface.h"

namespace raster::test {

constexpr PixelFormat kAllFormats[] = {
    PixelFormat::Index1, PixelFormat::Index4, PixelFormat::Index8,   PixelFormat::Rgb555,
    PixelFormat::Rgb565, PixelFormat::Rgb24,  PixelFormat::Xrgb8888,
};

inline std::vector<Rgb> random_palette(std::mt19937& rng, std::size_t n) {
    std::vector<Rgb> p(n);
    for (Rgb& c : p) {
        c = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())};
    }
    return p;
}

// Every byte random, padding and the X byte of XRGB8888 included.
inline void scramble(Surface& s, std::mt19937& rng) {
    for (int y = 0; y < s.height(); ++y) {
        for (std::size_t i = 0; i < s.stride(); ++i) {
            s.row(y)[i] = std::uint8_t(rng());
        }
    }
}

inline Surface random_surface(std::mt19937& rng, int w, int h, PixelFormat f) {
    Surface s = Surface::create(w, h, f);
    scramble(s, rng);
    return s;
}

// All bytes of a surface, row by row, padding included.
inline std::vector<std::uint8_t> bytes_of(const Surface& s) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < s.height(); ++y) {
        out.insert(out.end(), s.row(y), s.row(y) + s.stride());
    }
    return out;
}

inline std::uint32_t pixel_at(const Surface& s, int x, int y) {
    std::uint32_t v = 0xdeadbeef;
    get_pixel(s, x, y, v);
    return v;
}

} // namespace raster::test
