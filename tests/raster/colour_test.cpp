/*
 * Pins down how colours become pixel values and how pixel values become colours again. The first
 * tests run tables of cases through the single-colour functions, on 1x1 surfaces that supply a
 * format and, where indexed, a palette; the pixel value itself is passed separately. The later
 * tests then hold whole-surface work to the same results: blit is compared with the single-colour
 * functions for each pair of formats, and convert with literal values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "raster/blit.h"
#include "raster/surface.h"
#include "raster_test_util.h"

namespace raster {
namespace {

// Carries no palette, which the direct formats do not need.
Surface direct(PixelFormat f) {
    return Surface::create(1, 1, f);
}

Surface indexed(PixelFormat f, std::vector<Rgb> palette) {
    Surface s = Surface::create(1, 1, f);
    s.set_palette(palette);
    return s;
}

// Used in both directions: the first table is read from colour to pixel, the second from pixel to
// colour. Rows cannot simply be moved between them, as truncation loses bits: blue 7 gives pixel
// 0, but pixel 0 gives blue 0.
struct ToPixel {
    PixelFormat format;
    Rgb colour;
    std::uint32_t pixel;
};

// The low bits are cut off, not rounded. In Rgb565 green keeps six bits, so 3 >> 2 is 0 and 4 >> 2
// is 1, which sits at bit 5 as 0x0020. In Rgb555 green keeps five, so the step comes at 8 instead.
TEST(Colour, DirectFormatsTruncateEachChannel) {
    const ToPixel cases[] = {
        {PixelFormat::Rgb565, {0, 0, 0}, 0x0000},
        {PixelFormat::Rgb565, {0, 0, 1}, 0x0000}, // the same pixel as black
        {PixelFormat::Rgb565, {0, 0, 7}, 0x0000},
        {PixelFormat::Rgb565, {0, 0, 8}, 0x0001},
        {PixelFormat::Rgb565, {0, 3, 0}, 0x0000},
        {PixelFormat::Rgb565, {0, 4, 0}, 0x0020},
        {PixelFormat::Rgb565, {7, 0, 0}, 0x0000},
        {PixelFormat::Rgb565, {8, 0, 0}, 0x0800},
        {PixelFormat::Rgb565, {255, 255, 255}, 0xFFFF},
        {PixelFormat::Rgb565, {255, 0, 0}, 0xF800},
        {PixelFormat::Rgb565, {0, 255, 0}, 0x07E0},
        {PixelFormat::Rgb555, {0, 0, 1}, 0x0000},
        {PixelFormat::Rgb555, {0, 0, 8}, 0x0001},
        {PixelFormat::Rgb555, {0, 7, 0}, 0x0000},
        {PixelFormat::Rgb555, {0, 8, 0}, 0x0020},
        {PixelFormat::Rgb555, {255, 255, 255}, 0x7FFF},
        {PixelFormat::Rgb555, {255, 0, 0}, 0x7C00},
        {PixelFormat::Rgb24, {1, 2, 3}, 0x010203},
        {PixelFormat::Xrgb8888, {0xAB, 0xCD, 0xEF}, 0x00ABCDEF},
    };
    for (const ToPixel& c : cases) {
        // The casts to int make the channels print as numbers; a uint8_t would print as a
        // character.
        EXPECT_EQ(pixel_from_rgb(direct(c.format), c.colour), c.pixel)
            << int(c.format) << " " << int(c.colour.r) << "," << int(c.colour.g) << ","
            << int(c.colour.b);
    }
}

// The expected values follow v << 3 | v >> 2 for five bits and v << 2 | v >> 4 for six, so the
// largest value reaches 255: 31 gives 248 + 7. The last case also shows that the top byte of
// Xrgb8888 is not part of the colour.
TEST(Colour, SixteenBitsExpandByRepeatingHighBits) {
    const ToPixel cases[] = {
        {PixelFormat::Rgb565, {255, 0, 0}, 0xF800}, // 31 -> 255
        {PixelFormat::Rgb565, {0, 255, 0}, 0x07E0}, // 63 -> 255
        {PixelFormat::Rgb565, {0, 0, 255}, 0x001F},
        {PixelFormat::Rgb565, {0, 0, 8}, 0x0001},   // 1 -> 8
        {PixelFormat::Rgb565, {0, 0, 132}, 0x0010}, // 16 -> 128 + 4
        {PixelFormat::Rgb565, {0, 4, 0}, 0x0020},   // 1 -> 4
        {PixelFormat::Rgb565, {0, 130, 0}, 0x0400}, // 32 -> 128 + 2
        {PixelFormat::Rgb555, {255, 255, 255}, 0x7FFF},
        {PixelFormat::Rgb555, {0, 8, 0}, 0x0020},
        {PixelFormat::Rgb555, {0, 0, 0}, 0x8000}, // the spare bit is not colour
        {PixelFormat::Rgb24, {0x12, 0x34, 0x56}, 0x123456},
        {PixelFormat::Xrgb8888, {0x12, 0x34, 0x56}, 0xFF123456},
    };
    for (const ToPixel& c : cases) {
        EXPECT_EQ(rgb_from_pixel(direct(c.format), c.pixel), c.colour)
            << int(c.format) << " " << std::hex << c.pixel;
    }
}

TEST(Colour, ColorRefRoundTrip) {
    const Surface s565 = direct(PixelFormat::Rgb565);
    // Blue 1 is lost in truncation, so this colour and black share a pixel value.
    EXPECT_EQ(pixel_from_colorref(s565, make_colorref(0, 0, 1)), pixel_from_colorref(s565, 0));
    EXPECT_EQ(pixel_from_colorref(s565, 0x00FF0000), 0x001Fu); // blue is the high byte
    EXPECT_EQ(pixel_from_colorref(s565, 0x000000FF), 0xF800u);
    EXPECT_EQ(colorref_from_pixel(s565, 0x001F), 0x00FF0000u);
    EXPECT_EQ(colorref_from_pixel(s565, 0xF800), 0x000000FFu);

    const Surface s32 = direct(PixelFormat::Xrgb8888);
    // A colorref holds red in its low byte and an Xrgb8888 pixel holds it in bits 16 to 23, so red
    // and blue change places both ways.
    EXPECT_EQ(pixel_from_colorref(s32, 0x00332211), 0x00112233u);
    EXPECT_EQ(colorref_from_pixel(s32, 0x00112233), 0x00332211u);

    const Surface i8 = indexed(PixelFormat::Index8, {{0, 0, 0}, {10, 20, 30}});
    // With a palette the pixel is the index of the matching entry, not a packed colour.
    EXPECT_EQ(pixel_from_colorref(i8, make_colorref(10, 20, 30)), 1u);
    EXPECT_EQ(colorref_from_pixel(i8, 1), make_colorref(10, 20, 30));
}

// The distances behind the cases are sums of squared channel differences: red 252 is 3 from 255
// and 2 from 250, so 9 against 4. Red 15 lies 25 from both entry 4 and entry 5, and the lower one
// wins.
TEST(Colour, IndexedTakesNearestEntry) {
    const std::vector<Rgb> pal = {{0, 0, 0},       {255, 0, 0}, {250, 0, 0},
                                  {255, 255, 255}, {10, 0, 0},  {20, 0, 0}};
    struct Case {
        PixelFormat format;
        Rgb colour;
        std::uint32_t index;
    };
    const Case cases[] = {
        {PixelFormat::Index8, {252, 0, 0}, 2}, // 4 nearer than 9
        {PixelFormat::Index8, {254, 0, 0}, 1},
        {PixelFormat::Index8, {200, 200, 200}, 3},
        {PixelFormat::Index8, {15, 0, 0}, 4}, // a tie takes the lower index
        {PixelFormat::Index8, {255, 255, 255}, 3},
        {PixelFormat::Index1, {255, 255, 255}, 1}, // only entries 0 and 1 are reachable
        {PixelFormat::Index1, {5, 0, 0}, 0},
        {PixelFormat::Index4, {15, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pixel_from_rgb(indexed(c.format, pal), c.colour), c.index)
            << int(c.format) << " " << int(c.colour.r) << "," << int(c.colour.g) << ","
            << int(c.colour.b);
    }
    // With no entries to choose from, the answer is index 0.
    EXPECT_EQ(pixel_from_rgb(indexed(PixelFormat::Index8, {}), {9, 9, 9}), 0u);
}

TEST(Colour, IndexPastTheTableReadsBlack) {
    const Surface s = indexed(PixelFormat::Index8, {{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(rgb_from_pixel(s, 1), (Rgb{4, 5, 6}));
    EXPECT_EQ(rgb_from_pixel(s, 2), (Rgb{}));
    // The largest index a byte can hold, far beyond the two entries.
    EXPECT_EQ(rgb_from_pixel(s, 255), (Rgb{}));
}

// Each conversion through a blit gives what the single-colour functions give.
TEST(Colour, BlitConvertsLikeThePixelFunctions) {
    std::mt19937 rng(7);
    for (PixelFormat sf : test::kAllFormats) {
        for (PixelFormat df : test::kAllFormats) {
            Surface src = test::random_surface(rng, 16, 4, sf);
            // Only 200 entries, so random 8-bit pixels from 200 to 255 also take the path past the
            // table.
            src.set_palette(test::random_palette(rng, 200));
            Surface dst = Surface::create(16, 4, df);
            dst.set_palette(test::random_palette(rng, 256));
            blit(dst, 0, 0, src, src.bounds(), Rop::SrcCopy);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const std::uint32_t v = test::pixel_at(src, x, y);
                    std::uint32_t want = pixel_from_rgb(dst, rgb_from_pixel(src, v));
                    // Equal direct formats are expected to keep the value itself, where a trip
                    // through Rgb would clear the spare bit of Rgb555. Equal indexed formats stay
                    // with the colour rule, because the two surfaces have different palettes.
                    if (sf == df && !is_indexed(sf)) {
                        want = sf == PixelFormat::Xrgb8888 ? v & 0xFFFFFF : v;
                    }
                    ASSERT_EQ(test::pixel_at(dst, x, y), want)
                        << int(sf) << "->" << int(df) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Colour, ConvertGivesTableOrColourCube) {
    Surface src = Surface::create(3, 1, PixelFormat::Xrgb8888);
    set_pixel(src, 0, 0, 0xFF0000);
    set_pixel(src, 1, 0, 0x00FF00);
    set_pixel(src, 2, 0, 0xFFFFFF);
    // The source has no table to pass on, so the result gets a cube with three bits of red, three
    // of green and two of blue. Entry 0x25 is 001 001 01: 255 / 7 gives 36 for red and green, 255
    // / 3 gives 85 for blue.
    const Surface cube = convert(src, PixelFormat::Index8);
    ASSERT_EQ(cube.palette().size(), 256u);
    EXPECT_EQ(cube.palette()[0xE0], (Rgb{255, 0, 0}));
    EXPECT_EQ(cube.palette()[0x1C], (Rgb{0, 255, 0}));
    EXPECT_EQ(cube.palette()[0x03], (Rgb{0, 0, 255}));
    EXPECT_EQ(cube.palette()[0x25], (Rgb{36, 36, 85}));
    EXPECT_EQ(test::pixel_at(cube, 0, 0), 0xE0u);
    EXPECT_EQ(test::pixel_at(cube, 1, 0), 0x1Cu);
    EXPECT_EQ(test::pixel_at(cube, 2, 0), 0xFFu);

    Surface i8 = Surface::create(2, 1, PixelFormat::Index8);
    i8.set_palette(std::vector<Rgb>{{0, 0, 0}, {1, 2, 3}, {200, 100, 50}});
    set_pixel(i8, 0, 0, 2);
    set_pixel(i8, 1, 0, 1);
    const Surface as32 = convert(i8, PixelFormat::Xrgb8888);
    EXPECT_EQ(as32.format(), PixelFormat::Xrgb8888);
    // Entry 2 is 200, 100, 50, which is C8, 64, 32 in hex.
    EXPECT_EQ(test::pixel_at(as32, 0, 0), 0xC86432u);
    EXPECT_EQ(test::pixel_at(as32, 1, 0), 0x010203u);
    // From one indexed format to another the table goes along, so index 2 still names the same
    // colour.
    const Surface as4 = convert(i8, PixelFormat::Index4);
    EXPECT_TRUE(std::equal(as4.palette().begin(), as4.palette().end(), i8.palette().begin(),
                           i8.palette().end()));
    EXPECT_EQ(test::pixel_at(as4, 0, 0), 2u);

    EXPECT_TRUE(convert(Surface{}, PixelFormat::Rgb565).empty());
}

} // namespace
} // namespace raster
