#pragma once
// What each pixel format is, stated once: its width, whether it indexes a colour table, the bits a
// stored value keeps and where the channels of a direct format lie. Pixel reads and writes and the
// conversions to and from 0x00RRGGBB are derived from these entries, for the kernels (at compile
// time, one format at a time) and for the generic per-pixel path and the surfaces (at run time).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "raster/surface.h"

namespace raster::detail {

// A channel of a direct format: `bits` wide, from bit `shift` of the value up.
struct Channel {
    int shift = 0, bits = 0;
};

struct FormatTraits {
    PixelFormat format;
    int bits;                 // per pixel; below 8, the leftmost pixel is in the high bits
    bool indexed;             // the value is an index into the colour table
    std::uint32_t value_mask; // bits a stored value keeps; XRGB8888's X byte is written as 0
    Channel r, g, b;          // direct formats only
};

// Multi-byte pixels are little-endian words; 0x00RRGGBB stores as bytes blue, green, red.
// clang-format off
constexpr FormatTraits kFormats[] = {
    // format               bits  indexed  value mask  red       green     blue
    {PixelFormat::Index1,      1, true,    0x1,        {},       {},       {}},
    {PixelFormat::Index4,      4, true,    0xf,        {},       {},       {}},
    {PixelFormat::Index8,      8, true,    0xff,       {},       {},       {}},
    {PixelFormat::Rgb555,     16, false,   0xffff,     {10, 5},  {5, 5},   {0, 5}},
    {PixelFormat::Rgb565,     16, false,   0xffff,     {11, 5},  {5, 6},   {0, 5}},
    {PixelFormat::Rgb24,      24, false,   0xffffff,   {16, 8},  {8, 8},   {0, 8}},
    {PixelFormat::Xrgb8888,   32, false,   0xffffff,   {16, 8},  {8, 8},   {0, 8}},
};
// clang-format on

constexpr std::size_t kFormatCount = std::size(kFormats);

constexpr const FormatTraits& traits(PixelFormat format) {
    return kFormats[std::size_t(format)];
}

constexpr bool table_is_sound() {
    for (std::size_t i = 0; i < kFormatCount; ++i) {
        const FormatTraits& t = kFormats[i];
        if (std::size_t(t.format) != i || (t.bits < 8 && 8 % t.bits != 0) ||
            (t.bits >= 8 && t.bits % 8 != 0) ||
            t.value_mask > (t.bits < 32 ? (1u << t.bits) - 1u : ~0u)) {
            return false;
        }
        for (const Channel& c : {t.r, t.g, t.b}) {
            // Widening by repeating the high bits needs at least half a byte.
            if (!t.indexed && (c.bits < 4 || c.bits > 8 || c.shift + c.bits > t.bits)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(table_is_sound(), "each entry at its format's place, with channels that fit it");

// One format's pixels, worked out at compile time.
template <PixelFormat F> struct Pixel {
    static constexpr FormatTraits t = traits(F);

    static std::uint32_t load(const std::uint8_t* row, int x) {
        const auto ux = std::size_t(x);
        if constexpr (t.bits < 8) {
            constexpr std::size_t per_byte = 8 / t.bits;
            const int shift = int(per_byte - 1 - ux % per_byte) * t.bits;
            return (std::uint32_t(row[ux / per_byte]) >> shift) & t.value_mask;
        } else if constexpr (t.bits == 8) {
            return row[ux];
        } else if constexpr (t.bits == 16) {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * ux, 2);
            return v;
        } else if constexpr (t.bits == 24) {
            const std::uint8_t* p = row + 3 * ux;
            return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
        } else {
            std::uint32_t v;
            std::memcpy(&v, row + 4 * ux, 4);
            return v;
        }
    }

    // v must fit value_mask.
    static void store(std::uint8_t* row, int x, std::uint32_t v) {
        const auto ux = std::size_t(x);
        if constexpr (t.bits < 8) {
            constexpr std::size_t per_byte = 8 / t.bits;
            const int shift = int(per_byte - 1 - ux % per_byte) * t.bits;
            std::uint8_t& b = row[ux / per_byte];
            b = std::uint8_t((b & ~(t.value_mask << shift)) | (v << shift));
        } else if constexpr (t.bits == 8) {
            row[ux] = std::uint8_t(v);
        } else if constexpr (t.bits == 16) {
            const std::uint16_t p = std::uint16_t(v);
            std::memcpy(row + 2 * ux, &p, 2);
        } else if constexpr (t.bits == 24) {
            std::uint8_t* p = row + 3 * ux;
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
        } else {
            std::memcpy(row + 4 * ux, &v, 4);
        }
    }

    // A direct value as 0x00RRGGBB: each channel widened to 8 bits by repeating its high bits,
    // so that full scale stays full scale (31 -> 255).
    static constexpr std::uint32_t to_rgb(std::uint32_t v) {
        return (widen(v, t.r) << 16) | (widen(v, t.g) << 8) | widen(v, t.b);
    }
    // 0x00RRGGBB as a direct value: each channel truncated to its width.
    static constexpr std::uint32_t from_rgb(std::uint32_t c) {
        return narrow(c >> 16, t.r) | narrow(c >> 8, t.g) | narrow(c, t.b);
    }

  private:
    static constexpr std::uint32_t widen(std::uint32_t v, Channel c) {
        const std::uint32_t x = (v >> c.shift) & ((1u << c.bits) - 1u);
        return c.bits == 8 ? x : (x << (8 - c.bits)) | (x >> (2 * c.bits - 8));
    }
    static constexpr std::uint32_t narrow(std::uint32_t byte, Channel c) {
        return ((byte & 0xffu) >> (8 - c.bits)) << c.shift;
    }
};

// A table of make.template operator()<F>() for every format, indexed by format.
template <class Make> constexpr auto per_format(Make make) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array{make.template operator()<PixelFormat(I)>()...};
    }
    (std::make_index_sequence<kFormatCount>{});
}

inline std::uint32_t read_pixel(PixelFormat format, const std::uint8_t* row, int x) {
    static constexpr auto kRead = per_format([]<PixelFormat F>() { return &Pixel<F>::load; });
    return kRead[std::size_t(format)](row, x);
}

// Writes value, which must already fit the format's value_mask.
inline void write_pixel(PixelFormat format, std::uint8_t* row, int x, std::uint32_t value) {
    static constexpr auto kWrite = per_format([]<PixelFormat F>() { return &Pixel<F>::store; });
    kWrite[std::size_t(format)](row, x, value);
}

constexpr std::uint32_t value_mask(PixelFormat format) {
    return traits(format).value_mask;
}

// Nearest of the entries a pixel of this depth can address (squared distance, lowest index
// on ties); 0 for an empty table.
std::uint32_t nearest_index(std::span<const Rgb> palette, PixelFormat format, Rgb c);
// Direct formats only.
std::uint32_t pack_rgb(PixelFormat format, Rgb c);
Rgb unpack_rgb(PixelFormat format, std::uint32_t pixel);

} // namespace raster::detail
