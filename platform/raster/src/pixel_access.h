#pragma once
// One-pixel reads and writes in every format, and the colour helpers under the public
// conversion functions. The generic blit path is built on these alone.

#include <cstdint>
#include <span>

#include "raster/surface.h"

namespace raster::detail {

// Bits a stored value may carry; the top byte of an XRGB8888 pixel is always written as 0.
constexpr std::uint32_t value_mask(PixelFormat format) {
    switch (format) {
    case PixelFormat::Index1:
        return 0x1;
    case PixelFormat::Index4:
        return 0xf;
    case PixelFormat::Index8:
        return 0xff;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
        return 0xffff;
    case PixelFormat::Rgb24:
    case PixelFormat::Xrgb8888:
        return 0xffffff;
    }
    return 0;
}

inline std::uint32_t read_pixel(PixelFormat format, const std::uint8_t* row, int x) {
    switch (format) {
    case PixelFormat::Index1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case PixelFormat::Index4:
        return (x & 1) ? (row[x >> 1] & 0xfu) : (row[x >> 1] >> 4);
    case PixelFormat::Index8:
        return row[x];
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
        const std::uint8_t* p = row + 2 * std::size_t(x);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
    }
    case PixelFormat::Rgb24: {
        const std::uint8_t* p = row + 3 * std::size_t(x);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    case PixelFormat::Xrgb8888: {
        const std::uint8_t* p = row + 4 * std::size_t(x);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    }
    return 0;
}

// Writes value, which must already fit value_mask(format).
inline void write_pixel(PixelFormat format, std::uint8_t* row, int x, std::uint32_t value) {
    switch (format) {
    case PixelFormat::Index1: {
        const std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
        row[x >> 3] = std::uint8_t(value ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
        return;
    }
    case PixelFormat::Index4: {
        std::uint8_t& b = row[x >> 1];
        b = (x & 1) ? std::uint8_t((b & 0xf0) | value) : std::uint8_t((b & 0x0f) | (value << 4));
        return;
    }
    case PixelFormat::Index8:
        row[x] = std::uint8_t(value);
        return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
        std::uint8_t* p = row + 2 * std::size_t(x);
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        return;
    }
    case PixelFormat::Rgb24: {
        std::uint8_t* p = row + 3 * std::size_t(x);
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value >> 16);
        return;
    }
    case PixelFormat::Xrgb8888: {
        std::uint8_t* p = row + 4 * std::size_t(x);
        p[0] = std::uint8_t(value);
        p[1] = std::uint8_t(value >> 8);
        p[2] = std::uint8_t(value >> 16);
        p[3] = std::uint8_t(value >> 24);
        return;
    }
    }
}

// Nearest of the entries a pixel of this depth can address (squared distance, lowest index
// on ties); 0 for an empty table.
std::uint32_t nearest_index(std::span<const Rgb> palette, PixelFormat format, Rgb c);
// Direct formats only.
std::uint32_t pack_rgb(PixelFormat format, Rgb c);
Rgb unpack_rgb(PixelFormat format, std::uint32_t pixel);

} // namespace raster::detail
