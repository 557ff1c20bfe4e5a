/*
 * Supplies both ends of a BMP test: the bytes to be read and a digest of the surface that comes
 * out. A DibLayout is serialised by build_dib through put16 and put32, and build_file wraps the
 * result in a 14-byte file header whose pixel offset it works out from the sizes. In the other
 * direction rgb_bytes flattens a surface to plain bytes, and sha256_hex turns bytes into a string
 * that can be compared. The builders write fields without checking them, so a test can describe a
 * malformed header as easily as a good one.
 */
#pragma once
// Helpers of the BMP tests: a SHA-256 of pixels as 8-bit RGB, and a builder of small DIBs and
// BMP files from their fields.

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "raster/bmp.h"
#include "raster/surface.h"

namespace bmp_test {

// Hashes the whole input in one go: a padded copy is cut into 64-byte chunks, and each chunk
// updates the eight words of h. Empty input works too, since the padding alone fills one chunk.
inline std::string sha256_hex(const std::vector<std::uint8_t>& data) {
    static constexpr std::array<std::uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<std::uint8_t> m = data;
    // Taken before padding, because the digest covers the length of the message alone; 64 bits
    // wide as the format demands.
    const std::uint64_t bit_length = std::uint64_t(data.size()) * 8;
    m.push_back(0x80);
    // Leaves exactly 8 bytes of the last chunk for the length. A 3-byte input grows to 4, then 56,
    // then 64; a 56-byte input is already at 57 and runs on to 120, giving two chunks.
    while (m.size() % 64 != 56) {
        m.push_back(0);
    }
    // Highest byte first, the opposite of the order put32 uses.
    for (int i = 7; i >= 0; --i) {
        m.push_back(std::uint8_t(bit_length >> (8 * i)));
    }
    // n must stay within 1 to 31, since a shift by 32 is undefined; the calls below use 2 to 25.
    auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    for (std::size_t chunk = 0; chunk < m.size(); chunk += 64) {
        std::array<std::uint32_t, 64> w{};
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t* p = &m[chunk + 4 * std::size_t(i)];
            w[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                   (std::uint32_t(p[2]) << 8) | p[3];
        }
        // Each further word mixes the words 16, 15, 7 and 2 places back. The sums rely on unsigned
        // arithmetic wrapping at 32 bits.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The rounds work on a copy, as the old h is still needed for the addition after them.
        auto v = h;
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            const std::uint32_t t2 = s0 + maj;
            // The braces build a complete new array from the old values before the assignment, so
            // shifting the eight words along needs no temporaries.
            v = {t1 + t2, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (int i = 0; i < 8; ++i) {
            h[i] += v[i];
        }
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint32_t word : h) {
        // Starts at the top four bits and gives eight digits for each word, so leading zeros are
        // kept and the result has 64 characters.
        for (int shift = 28; shift >= 0; shift -= 4) {
            out += digits[(word >> shift) & 0xF];
        }
    }
    return out;
}

// round(v * 255 / (2^bits - 1)): the exact widening the reference images use.
inline std::uint8_t widen(std::uint32_t v, int bits) {
    const std::uint32_t max = (1u << bits) - 1;
    // Adding half the divisor rounds to nearest, and doubling both sides keeps that half a whole
    // number. For v = 3 of 5 bits: (1530 + 31) / 62 = 25, where repeating the high bits would give
    // 24.
    return std::uint8_t((v * 255 * 2 + max) / (2 * max));
}

// The picture as R, G, B bytes, top row first. Indices past the colour table are black; 16-bit
// pixels are widened exactly from their raw values rather than through the raster core.
inline std::vector<std::uint8_t> rgb_bytes(const raster::Surface& s) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(s.width()) * std::size_t(s.height()) * 3);
    const auto palette = s.palette();
    for (int y = 0; y < s.height(); ++y) {
        const std::uint8_t* row = s.row(y);
        for (int x = 0; x < s.width(); ++x) {
            // Black is the starting value, so an index without a palette entry needs no branch of
            // its own.
            std::uint8_t r = 0, g = 0, b = 0;
            std::uint32_t index = 0;
            bool indexed = true;
            switch (s.format()) {
            case raster::PixelFormat::Index1:
                // The leftmost pixel is the highest bit: x = 9 reads bit 6 of byte 1.
                index = (row[x / 8] >> (7 - x % 8)) & 1;
                break;
            case raster::PixelFormat::Index4:
                index = (x % 2) ? (row[x / 2] & 0xF) : (row[x / 2] >> 4);
                break;
            case raster::PixelFormat::Index8:
                index = row[x];
                break;
            case raster::PixelFormat::Rgb555:
            case raster::PixelFormat::Rgb565: {
                indexed = false;
                // The low byte is stored first; putting the value together from bytes works on
                // hosts of either byte order.
                const std::uint32_t v = row[2 * x] | (row[2 * x + 1] << 8);
                if (s.format() == raster::PixelFormat::Rgb555) {
                    r = widen((v >> 10) & 31, 5);
                    g = widen((v >> 5) & 31, 5);
                } else {
                    // No mask is needed here, as v has only 16 bits; the 5-5-5 branch masks red to
                    // drop the spare top bit.
                    r = widen(v >> 11, 5);
                    g = widen((v >> 5) & 63, 6);
                }
                b = widen(v & 31, 5);
                break;
            }
            case raster::PixelFormat::Rgb24:
            case raster::PixelFormat::Xrgb8888: {
                indexed = false;
                // Both formats store blue, green, red; the fourth byte of Xrgb8888 is stepped over
                // and never reaches the digest.
                const std::size_t step = s.format() == raster::PixelFormat::Rgb24 ? 3 : 4;
                const std::uint8_t* p = row + step * std::size_t(x);
                b = p[0];
                g = p[1];
                r = p[2];
                break;
            }
            }
            if (indexed && index < palette.size()) {
                r = palette[index].r;
                g = palette[index].g;
                b = palette[index].b;
            }
            out.insert(out.end(), {r, g, b});
        }
    }
    return out;
}

// A path that cannot be opened gives an empty vector, just like an empty file. Binary mode keeps
// line-end bytes as they are.
inline std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The layout of a small test DIB, field by field; the defaults make a valid 2x2 8-bit picture.
struct DibLayout {
    // 12 selects the short header with 16-bit sizes. Other values write the 40-byte fields and
    // then fill up to this size.
    std::uint32_t header_size = 40;
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bit_count = 8;
    std::uint32_t compression = 0;
    // Written as given and not derived from table, so the two may disagree.
    std::uint32_t clr_used = 0;
    std::vector<std::uint32_t> masks; // written in the header when it has room, else after it
    std::vector<raster::Rgb> table;   // written as given (3 bytes each for a 12-byte header)
    std::vector<std::uint8_t> pixels; // the stored pixel data (or RLE stream) as given
};

// Low byte first. Higher bits of v are dropped, which is how a 32-bit width fits the 12-byte
// header.
inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Writes header, masks, colour table and pixels in that order. The pixels must stay last, because
// build_file finds their start by counting back from the end.
inline std::vector<std::uint8_t> build_dib(const DibLayout& d) {
    std::vector<std::uint8_t> out;
    put32(out, d.header_size);
    if (d.header_size == 12) {
        put16(out, std::uint32_t(d.width));
        put16(out, std::uint32_t(d.height));
        put16(out, d.planes);
        put16(out, d.bit_count);
    } else {
        put32(out, std::uint32_t(d.width));
        put32(out, std::uint32_t(d.height));
        put16(out, d.planes);
        put16(out, d.bit_count);
        put32(out, d.compression);
        put32(out, std::uint32_t(d.pixels.size()));
        put32(out, 2835);
        put32(out, 2835);
        put32(out, d.clr_used);
        put32(out, 0);
    }
    std::size_t mask = 0;
    // With three masks, a 52-byte header takes them at bytes 40 to 51. A 40-byte header skips this
    // loop and leaves them to the next one; a larger header gets zeros once the masks run out.
    while (out.size() < d.header_size) {
        put32(out, mask < d.masks.size() ? d.masks[mask++] : 0);
    }
    for (; mask < d.masks.size(); ++mask) {
        put32(out, d.masks[mask]);
    }
    for (const raster::Rgb& c : d.table) {
        out.insert(out.end(), {c.b, c.g, c.r});
        // Entries are blue, green, red, with a fourth zero byte unless the header is the 12-byte
        // one.
        if (d.header_size != 12) {
            out.push_back(0);
        }
    }
    out.insert(out.end(), d.pixels.begin(), d.pixels.end());
    return out;
}

// A BMP file around a DIB; off_bits 0 puts the pixels right after the colour table, `gap` bytes
// of filler go between the table and the pixels.
inline std::vector<std::uint8_t> build_file(const DibLayout& d, std::uint32_t off_bits = 0,
                                            std::size_t gap = 0) {
    std::vector<std::uint8_t> dib = build_dib(d);
    // For a 40-byte header, two table entries and no masks this is 48, so with no gap the offset
    // written below is 14 + 48 = 62.
    const std::size_t pixel_at = dib.size() - d.pixels.size();
    dib.insert(dib.begin() + std::ptrdiff_t(pixel_at), gap, 0xEE);
    std::vector<std::uint8_t> out = {'B', 'M'};
    put32(out, std::uint32_t(14 + dib.size()));
    put32(out, 0);
    // A given off_bits changes only this field; the pixels stay where they are.
    put32(out, off_bits != 0 ? off_bits : std::uint32_t(14 + pixel_at + gap));
    out.insert(out.end(), dib.begin(), dib.end());
    return out;
}

} // namespace bmp_test
