// The encoder: every stored form read back through the decoder gives the same pixels and
// colour table, and the RLE streams keep to the format's rules (no code crosses a row).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/bmp.h"
#include "raster/surface.h"

namespace {

using raster::BmpForm;
using raster::PixelFormat;
using raster::Rgb;
using raster::Surface;

// Assembles a little-endian value byte by byte, so the result does not depend on the host's byte
// order or on alignment. There is no bounds check: b must hold at least at + 4 bytes, which is why
// the round-trip test asserts a non-empty file before reading fields.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// How many pixels of a's area hold another value in b (raw pixel values, or colours).
int differing_pixels(const Surface& a, const Surface& b, bool by_colour = false) {
    // The loops cover a's area only, so a size mismatch is not reported here; the round-trip test
    // compares width and height before it relies on this count.
    int wrong = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            std::uint32_t va = 0, vb = 0;
            raster::get_pixel(a, x, y, va);
            raster::get_pixel(b, x, y, vb);
            // By colour, each value is resolved through its own surface, so two surfaces with
            // different pixel layouts can still compare equal. Raw comparison suits indexed
            // surfaces, where the index itself must survive. Either way the bool adds 0 or 1.
            wrong += by_colour ? raster::rgb_from_pixel(a, va) != raster::rgb_from_pixel(b, vb)
                               : va != vb;
        }
    }
    return wrong;
}

// Pixel patterns that exercise the encoder's choices: long runs, alternating pairs, noise.
enum class Pattern { Flat, LongRuns, Alternating, Noise, Mixed };

// One parameter set. palette_size is both the number of colour table entries and the exclusive
// upper limit for pixel values, so no generated index points past the table.
struct Case {
    BmpForm form;
    int width, height;
    Pattern pattern;
    int palette_size;
};

// Gives a pixel as a pure function of position, so a failing case repeats exactly. Results must
// stay below limit; Mixed can return a plain 2, so it needs a limit of at least 3.
std::uint32_t value_at(Pattern p, int x, int y, int limit) {
    // Mixes the coordinates with unsigned arithmetic, where overflow wraps by definition; signed
    // ints here would be undefined behaviour.
    std::uint32_t h = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    switch (p) {
    case Pattern::Flat:
        return 3u % std::uint32_t(limit);
    case Pattern::LongRuns:
        // The value changes every 300 pixels, more than the 255 a one-byte run count can hold, so
        // runs have to be split. A 700-pixel row 0 is 300 zeros, 300 ones and 100 twos.
        return std::uint32_t((x / 300 + y) % limit);
    case Pattern::Alternating:
        return std::uint32_t(((x & 1) ? 5 : 9) % limit);
    case Pattern::Noise:
        return h % std::uint32_t(limit);
    case Pattern::Mixed:
        // Stretches of noise, runs and pairs side by side within a row.
        if ((x / 7) % 3 == 0) {
            // Stretches are 7 pixels wide: x 0-6 is noise, 7-13 one repeated value, 14-20 the pair
            // 2, 1, and then noise again from 21.
            return h % std::uint32_t(limit);
        }
        if ((x / 7) % 3 == 1) {
            return std::uint32_t(y % limit);
        }
        return std::uint32_t((x & 1) ? 1 : 2);
    }
    return 0;
}

Surface make(const Case& c) {
    const bool four = c.form == BmpForm::Index4 || c.form == BmpForm::Index4Rle4;
    Surface s =
        Surface::create(c.width, c.height, four ? PixelFormat::Index4 : PixelFormat::Index8);
    const int limit = c.palette_size;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            EXPECT_TRUE(raster::set_pixel(s, x, y, value_at(c.pattern, x, y, limit)));
        }
    }
    std::vector<Rgb> palette;
    for (int i = 0; i < c.palette_size; ++i) {
        // Red and blue wrap modulo 256 (entry 7 has red 259 - 256 = 3), but green, 255 - i,
        // differs for each i up to 255. No two entries are equal, so a swapped or shifted table
        // shows up.
        palette.push_back(Rgb{std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11)});
    }
    s.set_palette(palette);
    return s;
}

// Walks an RLE stream and checks its structure: each row ends with an end-of-line code, the
// last with end-of-bitmap, absolute runs are at least 3 long and word-aligned, no row is
// overrun, and every row is filled completely.
void check_rle_structure(const std::vector<std::uint8_t>& file, int width, int height, bool four) {
    // Offset 10 of the file header holds the position of the pixel data, just after the colour
    // table.
    std::size_t at = u32(file, 10);
    int x = 0, y = 0;
    for (;;) {
        ASSERT_LT(at + 1, file.size());
        const std::uint8_t count = file[at], second = file[at + 1];
        at += 2;
        if (count > 0) {
            // The count is in pixels for both depths, so the row position advances the same way
            // for RLE8 and RLE4.
            x += count;
            ASSERT_LE(x, width) << "run crosses the end of row " << y;
            continue;
        }
        if (second == 0 || second == 1) {
            ASSERT_EQ(x, width) << "row " << y << " ends early";
            x = 0;
            // Counted before the break, so the final row is included: with height 2, the
            // end-of-line makes y 1 and the end-of-bitmap makes it 2, matching the check after the
            // loop.
            ++y;
            if (second == 1) {
                break;
            }
            // Another row must follow an end-of-line code. A last row closed by end-of-line and
            // then end-of-bitmap would fail here.
            ASSERT_LT(y, height);
            continue;
        }
        ASSERT_NE(second, 2) << "the encoder writes no deltas";
        ASSERT_GE(second, 3);
        // Two 4-bit pixels share a byte, rounded up, and the data is then padded to an even
        // length. Five pixels take 3 + 1 = 4 bytes in RLE4 and 5 + 1 = 6 in RLE8.
        const std::size_t bytes = four ? (second + 1u) / 2u : second;
        at += bytes + (bytes & 1u);
        x += second;
        ASSERT_LE(x, width) << "absolute run crosses the end of row " << y;
    }
    EXPECT_EQ(y, height);
    EXPECT_EQ(at, file.size()) << "bytes after the end of the bitmap";
}

class EncodeRoundTrip : public testing::TestWithParam<Case> {};

TEST_P(EncodeRoundTrip, DecodesToTheSamePicture) {
    const Case& c = GetParam();
    const Surface s = make(c);
    const std::vector<std::uint8_t> file = raster::encode_bmp(s, c.form);
    ASSERT_FALSE(file.empty());
    const bool four = c.form == BmpForm::Index4 || c.form == BmpForm::Index4Rle4;
    const bool rle = c.form == BmpForm::Index8Rle8 || c.form == BmpForm::Index4Rle4;

    // The stored fields, read straight from the bytes.
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32(file, 2), file.size());
    EXPECT_EQ(u32(file, 14), 40u);
    EXPECT_EQ(std::int32_t(u32(file, 18)), c.width);
    EXPECT_EQ(std::int32_t(u32(file, 22)), c.height) << "rows bottom-up";
    EXPECT_EQ(u16(file, 26), 1);
    EXPECT_EQ(u16(file, 28), four ? 4 : 8);
    // The compression field: 0 is uncompressed, 1 is RLE8 and 2 is RLE4.
    EXPECT_EQ(u32(file, 30), rle ? (four ? 2u : 1u) : 0u);
    EXPECT_EQ(u32(file, 34), file.size() - u32(file, 10));
    const std::size_t full = four ? 16 : 256;
    // A full table is stored as 0 colours used, which the format reads as the maximum for the bit
    // depth; a smaller table stores its real count.
    EXPECT_EQ(u32(file, 46),
              std::size_t(c.palette_size) == full ? 0u : std::uint32_t(c.palette_size));
    // File header, info header, then 4 bytes per palette entry: 5 entries put the pixels at 14 +
    // 40 + 20 = 74.
    EXPECT_EQ(u32(file, 10), 14u + 40u + 4u * std::uint32_t(c.palette_size));
    if (rle) {
        check_rle_structure(file, c.width, c.height, four);
    }

    const raster::DibResult decoded = raster::decode_bmp_file(file);
    ASSERT_TRUE(decoded) << decoded.error;
    const Surface& back = decoded.dib->image;
    ASSERT_EQ(back.width(), c.width);
    ASSERT_EQ(back.height(), c.height);
    // Has to be fatal, since the loop below indexes the decoded palette up to palette_size.
    ASSERT_EQ(back.palette().size(), std::size_t(c.palette_size));
    for (int i = 0; i < c.palette_size; ++i) {
        EXPECT_EQ(back.palette()[std::size_t(i)], s.palette()[std::size_t(i)]);
    }
    EXPECT_EQ(differing_pixels(s, back), 0);
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
    // Indexed by the enum's numeric value, so the order must follow BmpForm's enumerators, and
    // patterns must follow Pattern's. The names use only letters, digits and underscores, as gtest
    // requires, and must be unique within the suite.
    static const char* forms[] = {"Index8", "Rle8", "Rle4", "Index4"};
    static const char* patterns[] = {"Flat", "LongRuns", "Alternating", "Noise", "Mixed"};
    const Case& c = info.param;
    return std::string(forms[int(c.form)]) + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_" + patterns[int(c.pattern)] + "_" +
           std::to_string(c.palette_size);
}

// Sizes are picked for edges: 1x1, odd widths that leave half a byte or need row padding, and rows
// over 255 pixels that no single code can cover (640 flat pixels need at least 255 + 255 + 130).
// Palettes of 16 and 256 reach the stored count of 0, smaller ones the explicit count.
INSTANTIATE_TEST_SUITE_P(Forms, EncodeRoundTrip,
                         testing::Values(Case{BmpForm::Index8, 1, 1, Pattern::Flat, 256},
                                         Case{BmpForm::Index8, 13, 7, Pattern::Noise, 256},
                                         Case{BmpForm::Index8, 6, 3, Pattern::Noise, 5},
                                         Case{BmpForm::Index8Rle8, 1, 1, Pattern::Flat, 256},
                                         Case{BmpForm::Index8Rle8, 2, 2, Pattern::Noise, 256},
                                         Case{BmpForm::Index8Rle8, 700, 3, Pattern::LongRuns, 256},
                                         Case{BmpForm::Index8Rle8, 640, 4, Pattern::Flat, 2},
                                         Case{BmpForm::Index8Rle8, 601, 5, Pattern::Noise, 256},
                                         Case{BmpForm::Index8Rle8, 97, 9, Pattern::Mixed, 256},
                                         Case{BmpForm::Index8Rle8, 5, 2, Pattern::Alternating, 12},
                                         Case{BmpForm::Index4Rle4, 1, 1, Pattern::Flat, 16},
                                         Case{BmpForm::Index4Rle4, 3, 2, Pattern::Noise, 16},
                                         Case{BmpForm::Index4Rle4, 60, 60, Pattern::Mixed, 16},
                                         Case{BmpForm::Index4Rle4, 701, 3, Pattern::LongRuns, 16},
                                         Case{BmpForm::Index4Rle4, 600, 3, Pattern::Alternating,
                                              16},
                                         Case{BmpForm::Index4Rle4, 555, 4, Pattern::Noise, 11},
                                         Case{BmpForm::Index4, 1, 1, Pattern::Flat, 16},
                                         Case{BmpForm::Index4, 7, 5, Pattern::Noise, 16},
                                         Case{BmpForm::Index4, 9, 2, Pattern::Mixed, 3}),
                         case_name);

TEST(Encode, RefusesSurfacesThatDoNotFitTheForm) {
    Surface direct = Surface::create(4, 4, PixelFormat::Rgb565);
    // Direct-colour pixels are not palette indices, so an indexed form is refused; refusal is
    // reported as an empty vector.
    EXPECT_TRUE(raster::encode_bmp(direct, BmpForm::Index8).empty());
    EXPECT_TRUE(raster::encode_bmp(Surface{}, BmpForm::Index8Rle8).empty());

    Surface wide = Surface::create(4, 1, PixelFormat::Index8);
    wide.row(0)[2] = 16; // no 4-bit index holds it
    std::vector<Rgb> palette(17);
    wide.set_palette(palette);
    EXPECT_TRUE(raster::encode_bmp(wide, BmpForm::Index4Rle4).empty());
    // The same surface is accepted at 8 bits, so the refusal above comes from the 4-bit form and
    // not from the surface itself.
    EXPECT_FALSE(raster::encode_bmp(wide, BmpForm::Index8Rle8).empty());

    Surface many = Surface::create(4, 1, PixelFormat::Index8);
    many.set_palette(palette); // 17 entries cannot be a 4-bit table
    EXPECT_TRUE(raster::encode_bmp(many, BmpForm::Index4).empty());
}

TEST(Encode, EightBitSurfaceWithSmallValuesMakesFourBitFile) {
    Surface s = Surface::create(5, 2, PixelFormat::Index8);
    for (int x = 0; x < 5; ++x) {
        s.row(0)[x] = std::uint8_t(x);
        // Row 0 holds 0 to 4 and row 1 holds 15 down to 11, so both ends of the 4-bit range appear
        // although each pixel is stored in a byte.
        s.row(1)[x] = std::uint8_t(15 - x);
    }
    std::vector<Rgb> palette(16);
    for (int i = 0; i < 16; ++i) {
        palette[std::size_t(i)] = Rgb{std::uint8_t(i * 16), 0, 0};
    }
    s.set_palette(palette);
    const auto file = raster::encode_bmp(s, BmpForm::Index4Rle4);
    const raster::DibResult d = raster::decode_bmp_file(file);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(differing_pixels(s, d.dib->image), 0);
}

TEST(Encode, FourBitSurfaceWidensToEightBitForms) {
    Surface s = Surface::create(7, 3, PixelFormat::Index4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Row 0 runs 0, 5, 10, 15, 4, 9, 14: neighbours always differ, so swapped halves of a
            // byte would be noticed.
            raster::set_pixel(s, x, y, std::uint32_t((x * 5 + y * 3) % 16));
        }
    }
    std::vector<Rgb> palette(16);
    for (int i = 0; i < 16; ++i) {
        palette[std::size_t(i)] = Rgb{0, std::uint8_t(i * 16), 0};
    }
    s.set_palette(palette);
    for (BmpForm form : {BmpForm::Index8, BmpForm::Index8Rle8}) {
        const auto file = raster::encode_bmp(s, form);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(u16(file, 28), 8);
        // Sixteen entries fill a 4-bit table but not an 8-bit one, so the count is written out
        // here instead of 0.
        EXPECT_EQ(u32(file, 46), 16u);
        const raster::DibResult d = raster::decode_bmp_file(file);
        ASSERT_TRUE(d) << d.error;
        EXPECT_EQ(differing_pixels(s, d.dib->image), 0);
    }
}

TEST(Encode, EmptyPaletteBecomesFullBlackTable) {
    Surface s = Surface::create(2, 2, PixelFormat::Index8);
    const auto file = raster::encode_bmp(s, BmpForm::Index8);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(u32(file, 46), 0u);
    // With no palette set, the table still takes 256 entries of 4 bytes, 1024 in all, and the
    // colour count reads 0 for full.
    EXPECT_EQ(u32(file, 10), 14u + 40u + 1024u);
}

TEST(Encode, TrueColourFileKeepsEveryPixel) {
    for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb24}) {
        Surface s = Surface::create(7, 3, format);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                raster::set_pixel(
                    s, x, y,
                    raster::pixel_from_rgb(s, Rgb{std::uint8_t(x * 30), std::uint8_t(y * 80), 7}));
            }
        }
        const auto file = raster::encode_bmp_rgb24(s);
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(u16(file, 28), 24);
        EXPECT_EQ(file.size(), 14u + 40u + 3u * 24u); // rows of 21 bytes padded to 24
        const raster::DibResult d = raster::decode_bmp_file(file);
        ASSERT_TRUE(d) << d.error;
        // Compared by colour, because the decoded surface's raw pixel layout need not match that
        // of both source formats.
        EXPECT_EQ(differing_pixels(s, d.dib->image, true), 0);
    }
    // The reverse refusal: an indexed surface is not expanded to 24 bits.
    EXPECT_TRUE(raster::encode_bmp_rgb24(Surface::create(2, 2, PixelFormat::Index8)).empty());
}

} // namespace
