// BMP writer: the stored forms the programs' pictures need, plus 24-bit files for screenshots.

#include <cstdint>
#include <vector>

#include "raster/bmp.h"

namespace raster {
namespace {

// Encodes a surface as a complete BMP file in a byte vector, in indexed form (plain or run-length
// coded) or as 24-bit colour. Both encoders check the image, write headers with zero sizes, append
// the colour table if there is one, then the rows from bottom to top, and fill in the sizes last.
// Helpers append to or patch one shared output vector, so the order of calls is the order of bytes
// in the file. Input that cannot be stored in the requested form gives an empty vector.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMetre = 2835; // 72 dots per inch

// Writes the low 16 bits, low byte first as BMP requires, whatever the host's byte order; higher
// bits are dropped.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

// Overwrites four bytes in place, so they must already have been written; the vector does not
// grow.
void patch_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
}

// File header and information header; the sizes that depend on the pixel data are patched later.
void put_headers(std::vector<std::uint8_t>& out, int width, int height, int bits,
                 std::uint32_t compression, std::uint32_t colours, std::uint32_t clr_used) {
    out.push_back('B');
    out.push_back('M');
    put_u32(out, 0); // file size, patched
    put_u32(out, 0); // reserved
    // Offset of the pixels from the start of the file, with four bytes per table entry: 16 colours
    // give 14 + 40 + 64 = 118, and 24-bit files, with none, give 54.
    put_u32(out, std::uint32_t(kFileHeaderSize + kInfoHeaderSize + 4 * colours));
    put_u32(out, kInfoHeaderSize);
    put_u32(out, std::uint32_t(width));
    put_u32(out, std::uint32_t(height)); // positive: bottom-up rows
    put_u16(out, 1);
    put_u16(out, std::uint32_t(bits));
    put_u32(out, compression);
    put_u32(out, 0); // image size, patched
    put_u32(out, kPixelsPerMetre);
    put_u32(out, kPixelsPerMetre);
    put_u32(out, clr_used);
    put_u32(out, 0); // all colours important
}

// Call after the last pixel byte, since both sizes come from the vector's final length. Offset 2
// follows the "BM" mark; the image size lies 20 bytes into the information header, at offset 34.
void finish_sizes(std::vector<std::uint8_t>& out, std::size_t pixel_offset) {
    patch_u32(out, 2, std::uint32_t(out.size()));
    patch_u32(out, kFileHeaderSize + 20, std::uint32_t(out.size() - pixel_offset));
}

// One row of pixel values, whatever the surface's indexed format.
std::vector<std::uint8_t> row_values(const Surface& image, int y) {
    std::vector<std::uint8_t> values(std::size_t(image.width()));
    const std::uint8_t* row = image.row(y);
    for (int x = 0; x < image.width(); ++x) {
        // The left pixel of a 4-bit pair is in the high half: byte 0x3A gives 3 for even x, then
        // 10 for odd x.
        values[std::size_t(x)] = image.format() == PixelFormat::Index4
                                     ? std::uint8_t((row[x / 2] >> ((x & 1) ? 0 : 4)) & 0x0F)
                                     : row[x];
    }
    return values;
}

// Tells whether each pixel can be stored in the given depth. An 8-bit surface may go into a 4-bit
// file if its values stay below 16; with 8 bits the limit is 256, which no byte reaches.
bool values_fit(const Surface& image, int bits) {
    if (image.format() == PixelFormat::Index4) {
        return true;
    }
    const int limit = 1 << bits;
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] >= limit) {
                return false;
            }
        }
    }
    return true;
}

// Length of the run starting at i whose pixels alternate a, b, a, b (a plain run when a == b).
std::size_t alternating_run(const std::vector<std::uint8_t>& v, std::size_t i, bool nibbles) {
    const std::size_t n = v.size();
    // The last pixel is a run of one; returning here keeps the read of v[i + 1] inside the row.
    if (i + 1 >= n) {
        return n - i;
    }
    const std::uint8_t a = v[i];
    const std::uint8_t b = nibbles ? v[i + 1] : a;
    std::size_t j = i + 1;
    // Even offsets must equal a and odd ones b. For nibbles 1, 2, 1, 2, 2 the fifth pixel should
    // be 1, so the run is 4. The count is stored in one byte, hence the stop at 255.
    while (j < n && j - i < 255 && v[j] == (((j - i) & 1) ? b : a)) {
        ++j;
    }
    return j - i;
}

void put_run(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& v, std::size_t i,
             std::size_t count, bool nibbles) {
    // A run is a count byte and a value byte. In 4-bit form the value holds two alternating
    // pixels, so 1, 2, 1, 2 becomes 04 12.
    out.push_back(std::uint8_t(count));
    if (nibbles) {
        // A run of one may be the row's last pixel, so its own value fills the second half instead
        // of reading beyond it.
        const std::uint8_t b = count > 1 ? v[i + 1] : v[i];
        out.push_back(std::uint8_t((v[i] << 4) | b));
    } else {
        out.push_back(v[i]);
    }
}

// Pixels i .. i + count - 1 without compression; absolute mode needs at least three.
void put_literal(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& v, std::size_t i,
                 std::size_t count, bool nibbles) {
    // After a zero byte, counts 0, 1 and 2 are escape codes (end of line, end of bitmap, delta),
    // so short stretches are written as runs. Two nibbles always fit one alternating run; two
    // bytes may differ and take a run each.
    if (count < 3) {
        if (nibbles) {
            put_run(out, v, i, count, true);
        } else {
            for (std::size_t k = 0; k < count; ++k) {
                put_run(out, v, i + k, 1, false);
            }
        }
        return;
    }
    out.push_back(0);
    out.push_back(std::uint8_t(count));
    std::size_t bytes = 0;
    if (nibbles) {
        for (std::size_t k = 0; k < count; k += 2) {
            // An odd count leaves the last low half unused, and it is filled with zero.
            const std::uint8_t lo = k + 1 < count ? v[i + k + 1] : 0;
            out.push_back(std::uint8_t((v[i + k] << 4) | lo));
            ++bytes;
        }
    } else {
        for (std::size_t k = 0; k < count; ++k) {
            out.push_back(v[i + k]);
        }
        bytes = count;
    }
    // Five nibbles 1 to 5 become 00 05 12 34 50 and then one 00, as three data bytes are odd.
    if (bytes & 1) {
        out.push_back(0); // absolute runs end on a 16-bit boundary
    }
}

// One row of RLE8 or RLE4 codes, never reaching past the row's end.
void encode_rle_row(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& v,
                    bool nibbles) {
    // A run shorter than this is cheaper to leave inside a literal stretch.
    const std::size_t min_run = nibbles ? 4 : 3;
    // Pixels from literal_start up to i are pending: scanned, but not yet written. They must be
    // flushed before a run is emitted, or the pixels would come out in the wrong order.
    std::size_t i = 0;
    std::size_t literal_start = 0;
    const std::size_t n = v.size();
    while (i < n) {
        const std::size_t run = alternating_run(v, i, nibbles);
        if (run >= min_run) {
            if (literal_start < i) {
                put_literal(out, v, literal_start, i - literal_start, nibbles);
            }
            put_run(out, v, i, run, nibbles);
            i += run;
            literal_start = i;
            continue;
        }
        ++i;
        // Flushing at 255 keeps the count within its byte, and means the stretch pending before a
        // run is always shorter than that.
        if (i - literal_start == 255) {
            put_literal(out, v, literal_start, 255, nibbles);
            literal_start = i;
        }
    }
    if (literal_start < n) {
        put_literal(out, v, literal_start, n - literal_start, nibbles);
    }
}

} // namespace

std::vector<std::uint8_t> encode_bmp(const Surface& image, BmpForm form) {
    if (image.empty() || image.width() <= 0 || image.height() <= 0) {
        return {};
    }
    const bool four_bits = form == BmpForm::Index4 || form == BmpForm::Index4Rle4;
    const bool rle = form == BmpForm::Index8Rle8 || form == BmpForm::Index4Rle4;
    const int bits = four_bits ? 4 : 8;
    const PixelFormat format = image.format();
    if (format != PixelFormat::Index8 && format != PixelFormat::Index4) {
        return {};
    }
    const std::size_t table_capacity = std::size_t(1) << bits;
    const auto palette = image.palette();
    // A table larger than the depth can index, or a pixel value too large for it, is refused
    // rather than cut down.
    if (palette.size() > table_capacity || !values_fit(image, bits)) {
        return {};
    }
    // An empty palette would read as a full table, so write that full table (all black).
    const std::size_t colours = palette.empty() ? table_capacity : palette.size();
    // Zero in this field means a full table, so 256 entries at 8 bits are written as 0, while 100
    // are written as 100.
    const std::uint32_t clr_used = colours == table_capacity ? 0 : std::uint32_t(colours);
    const std::uint32_t compression = std::uint32_t(
        !rle ? DibCompression::Rgb : (four_bits ? DibCompression::Rle4 : DibCompression::Rle8));

    std::vector<std::uint8_t> out;
    put_headers(out, image.width(), image.height(), bits, compression, std::uint32_t(colours),
                clr_used);
    for (std::size_t i = 0; i < colours; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    // Taken once the table is complete, so that the image size counts pixel bytes alone.
    const std::size_t pixel_offset = out.size();

    for (int y = image.height() - 1; y >= 0; --y) {
        const std::vector<std::uint8_t> values = row_values(image, y);
        // Coded rows end with a two-byte escape and skip the four-byte padding below, which
        // applies to uncompressed rows.
        if (rle) {
            encode_rle_row(out, values, four_bits);
            out.push_back(0);
            out.push_back(y == 0 ? 1 : 0); // end of bitmap after the top row, else end of line
            continue;
        }
        const std::size_t start = out.size();
        if (four_bits) {
            for (std::size_t x = 0; x < values.size(); x += 2) {
                const std::uint8_t lo = x + 1 < values.size() ? values[x + 1] : 0;
                out.push_back(std::uint8_t((values[x] << 4) | lo));
            }
        } else {
            out.insert(out.end(), values.begin(), values.end());
        }
        // Measured from the row's own start, because the headers and table need not end on a
        // multiple of four. Five 4-bit pixels take three bytes and get one of padding.
        while ((out.size() - start) % 4 != 0) {
            out.push_back(0);
        }
    }
    finish_sizes(out, pixel_offset);
    return out;
}

// Takes 32-bit or 24-bit surfaces; indexed and other formats give an empty vector. There is no
// colour table, so the pixels follow the headers directly.
std::vector<std::uint8_t> encode_bmp_rgb24(const Surface& image) {
    if (image.empty() || image.width() <= 0 || image.height() <= 0) {
        return {};
    }
    const PixelFormat format = image.format();
    if (format != PixelFormat::Xrgb8888 && format != PixelFormat::Rgb24) {
        return {};
    }
    std::vector<std::uint8_t> out;
    put_headers(out, image.width(), image.height(), 24, std::uint32_t(DibCompression::Rgb), 0, 0);
    const std::size_t pixel_offset = out.size();
    // Bytes from one source pixel to the next; the fourth byte of a 32-bit pixel is stepped over
    // and not stored.
    const std::size_t step = format == PixelFormat::Xrgb8888 ? 4 : 3;
    // Reserves room to avoid repeated reallocation; the row length in the file is set by the
    // padding loop below.
    out.reserve(out.size() +
                dib_stride(image.width(), PixelFormat::Rgb24) * std::size_t(image.height()));
    for (int y = image.height() - 1; y >= 0; --y) {
        const std::uint8_t* row = image.row(y);
        const std::size_t start = out.size();
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = row + std::size_t(x) * step;
            out.push_back(p[0]); // blue, green, red in both formats
            out.push_back(p[1]);
            out.push_back(p[2]);
        }
        // Three pixels make 9 bytes and are padded to 12; a width of four makes 12 and needs none.
        while ((out.size() - start) % 4 != 0) {
            out.push_back(0);
        }
    }
    finish_sizes(out, pixel_offset);
    return out;
}

} // namespace raster
