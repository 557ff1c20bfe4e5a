// Frames shown on screens of other sizes: where they go and how they are scaled.

#include "raster/scale.h"

#include "raster/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>

namespace {

using raster::FrameScaler;
using raster::Rect;
using raster::scale_frame;
using raster::ScaleMode;
using raster::Surface;

// A screen of XRGB8888 pixels, each `fill`.
Surface screen(int w, int h, std::uint32_t fill = 0) {
    Surface s = Surface::create(w, h, raster::PixelFormat::Xrgb8888);
    raster::fill(s, s.bounds(), fill);
    return s;
}

// A read outside the surface fails the test and gives 0.
std::uint32_t word(const Surface& s, int x, int y) {
    std::uint32_t v = 0;
    EXPECT_TRUE(raster::get_pixel(s, x, y, v));
    return v;
}

// Compares shape, format and pixel bytes but not the padding after them, so the strides may
// differ. The byte count is exact for the 16 and 32 bit formats compared here, and the X byte of
// XRGB8888 counts too.
bool same(const Surface& a, const Surface& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format())
        return false;
    const std::size_t bytes =
        std::size_t(a.width()) * std::size_t(raster::bits_per_pixel(a.format())) / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), bytes) != 0)
            return false;
    return true;
}

// A w x h frame on an sw x sh screen; expected is where the frame lands, in screen pixels.
struct FitCase {
    int w, h, sw, sh;
    ScaleMode mode;
    Rect expected;
};

class FitFrame : public testing::TestWithParam<FitCase> {};

TEST_P(FitFrame, KeepsAspectAndCentres) {
    const FitCase& c = GetParam();
    EXPECT_EQ(raster::fit(c.w, c.h, c.sw, c.sh, c.mode), c.expected);
}

constexpr ScaleMode kSharp = ScaleMode::Sharp, kWhole = ScaleMode::Whole,
                    kNearest = ScaleMode::Nearest;

// The smaller of the two side ratios bounds the factor: 320 x 200 on 1024 x 768 allows 3.2 across
// and 3.84 down. Sharp keeps 1.25, 1.6, 2.5 and 4.5 but drops 2.25 and 3.2 to the whole factor
// below. Nearest keeps 1.6 but takes 2 where Sharp keeps 2.5. The leftover is halved, so 1366 -
// 1024 = 342 puts 171 on the left. A frame without width gives an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitFrame,
    testing::Values(FitCase{640, 480, 640, 480, kSharp, {0, 0, 640, 480}},
                    FitCase{640, 480, 1024, 768, kSharp, {0, 0, 1024, 768}},      // 1.6x
                    FitCase{640, 480, 1920, 1200, kSharp, {160, 0, 1600, 1200}},  // 2.5x
                    FitCase{640, 480, 3840, 2160, kSharp, {480, 0, 2880, 2160}},  // 4.5x
                    FitCase{640, 480, 1920, 1080, kSharp, {320, 60, 1280, 960}},  // 2x, not 2.25x
                    FitCase{640, 480, 1366, 768, kSharp, {171, 0, 1024, 768}},    // by the height
                    FitCase{640, 480, 1000, 600, kSharp, {100, 0, 800, 600}},     // pillar-boxed
                    FitCase{640, 480, 800, 1000, kSharp, {0, 200, 800, 600}},     // letter-boxed
                    FitCase{640, 480, 320, 240, kSharp, {0, 0, 320, 240}},        // smaller screen
                    FitCase{320, 200, 1024, 768, kSharp, {32, 84, 960, 600}},     // 3x, not 3.2x
                    FitCase{640, 480, 1024, 768, kWhole, {192, 144, 640, 480}},   // 1x
                    FitCase{640, 480, 1920, 1200, kWhole, {320, 120, 1280, 960}}, // 2x
                    FitCase{640, 480, 3840, 2160, kWhole, {640, 120, 2560, 1920}},
                    FitCase{640, 480, 400, 300, kWhole, {0, 0, 400, 300}}, // below 1x: Sharp's
                    FitCase{640, 480, 1024, 768, kNearest, {0, 0, 1024, 768}},
                    FitCase{640, 480, 1920, 1200, kNearest, {320, 120, 1280, 960}},
                    FitCase{0, 480, 1024, 768, kSharp, {}}));

TEST(ScaleFrame, Expands565ByRepeatingHighBitsInSharpBlocks) {
    raster::Surface frame = raster::Surface::create(2, 2, raster::PixelFormat::Rgb565);
    raster::set_pixel(frame, 0, 0, 0xF800);
    raster::set_pixel(frame, 1, 0, 0x07E0);
    raster::set_pixel(frame, 0, 1, 0x001F);
    raster::set_pixel(frame, 1, 1, 0x8410);
    // The 4 x 4 target leaves a border one pixel wide on this 6 x 6 screen, where a stray write
    // would replace 0xAAAAAA.
    Surface out = screen(6, 6, 0xAAAAAA);
    scale_frame(out, {1, 1, 4, 4}, frame);
    // 0x8410 holds red 10000, green 100000 and blue 10000. Repeating the high bits below gives
    // 10000100, 10000010 and 10000100, which is 0x848284.
    const std::uint32_t expected[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x848284}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(word(out, 1 + x, 1 + y), expected[y / 2][x / 2]) << x << "," << y;
    EXPECT_EQ(word(out, 0, 0), 0xAAAAAAu) << "outside the rectangle stays";
    EXPECT_EQ(word(out, 5, 5), 0xAAAAAAu);
}

TEST(ScaleFrame, IndexedFramesGoThroughTheirColourTable) {
    raster::Surface frame = raster::Surface::create(2, 1, raster::PixelFormat::Index8);
    const raster::Rgb table[] = {{1, 2, 3}, {200, 100, 50}};
    frame.set_palette(table);
    // The indices run 1, 0, against the pixel positions 0, 1, so a scaler that ignored the stored
    // values would give the colours in the wrong order.
    raster::set_pixel(frame, 0, 0, 1);
    raster::set_pixel(frame, 1, 0, 0);
    Surface out = screen(2, 1);
    scale_frame(out, out.bounds(), frame);
    EXPECT_EQ(word(out, 0, 0), 0xC86432u);
    EXPECT_EQ(word(out, 1, 0), 0x010203u);
}

// The result ends up in test names, where GoogleTest accepts only letters, digits and underscores.
std::string mode_name(ScaleMode m) {
    return m == ScaleMode::Sharp ? "Sharp" : m == ScaleMode::Whole ? "Whole" : "Nearest";
}

// A 640 x 480 frame of white lines one pixel wide, every eighth column (or row) from `phase`.
raster::Surface lines(bool columns, int phase) {
    raster::Surface f = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            raster::set_pixel(f, x, y, (columns ? x : y) % 8 == phase ? 0xFFFF : 0);
    return f;
}

// How much of the screen each source column (or row) covers, in screen pixels, read from the
// pixels: its line's brightness summed along the middle screen row (or column). The lines are
// far enough apart that each lights a run of screen pixels of its own.
std::vector<double> coverage(const Rect& fit, ScaleMode mode, bool columns) {
    // -1 marks a line that was not measured. One left over becomes the minimum and fails both the
    // even and the uneven check in Coverage.
    std::vector<double> weight(columns ? 640 : 480, -1);
    Surface out = screen(fit.w, fit.h);
    FrameScaler scaler;
    // Lines lie eight apart, so the eight phases together light each source column or row exactly
    // once.
    for (int phase = 0; phase < 8; ++phase) {
        scaler.scale(out, out.bounds(), lines(columns, phase), mode);
        const int n = columns ? fit.w : fit.h;
        int line = phase;
        double sum = 0;
        // The extra step at i == n reads as dark, which closes a run that reaches the last screen
        // pixel.
        for (int i = 0; i <= n; ++i) {
            const int x = columns ? i : fit.w / 2, y = columns ? fit.h / 2 : i;
            const std::uint32_t green = i < n ? (word(out, x, y) >> 8) & 0xFF : 0;
            // Lit pixels add up until a dark one ends the run. At 1.6x, column 0 fills screen
            // pixel 0 and 0.6 of pixel 1, so its sum is about 1 + 0.6 = 1.6.
            if (green) {
                sum += green / 255.0;
            } else if (sum > 0) {
                // Surplus runs must not write past the vector; they still advance line, so the
                // check after the loop reports them.
                if (line < int(weight.size()))
                    weight[std::size_t(line)] = sum;
                line += 8;
                sum = 0;
            }
        }
        EXPECT_EQ(line, int(weight.size()) + phase) << "every line lights a run of its own";
    }
    return weight;
}

// A 640 x 480 frame is fitted to a screen of sw x sh and measured there.
struct CoverageCase {
    int sw, sh;
    ScaleMode mode;
    bool even; // every source pixel covers the same screen area
};

class Coverage : public testing::TestWithParam<CoverageCase> {};

TEST_P(Coverage, EverySourceColumnAndRowWeighsTheSame) {
    const CoverageCase& c = GetParam();
    const Rect fit = raster::fit(640, 480, c.sw, c.sh, c.mode);
    for (const bool columns : {true, false}) {
        const std::vector<double> w = coverage(fit, c.mode, columns);
        const auto [lo, hi] = std::minmax_element(w.begin(), w.end());
        // Screen pixels per source pixel: 1024 / 640 = 1.6 for columns, and 768 / 480 = 1.6 for
        // rows. An even scaler then has to keep each weight between 1.584 and 1.616.
        const double factor = double(columns ? fit.w : fit.h) / double(w.size());
        SCOPED_TRACE(columns ? "columns" : "rows");
        if (c.even) {
            EXPECT_GT(*lo, 0.99 * factor);
            EXPECT_LT(*hi, 1.01 * factor);
            EXPECT_LE(*hi / *lo, 1.01);
        } else {
            // At 1.6x nearest neighbour gives a source pixel either one or two whole screen
            // pixels, so the extremes differ by a factor of 2.
            EXPECT_GE(*hi / *lo, 1.5) << "nearest neighbour's uneven pixels";
        }
    }
}

// 1024 x 768 occurs with two modes, so the mode has to be part of the name: GoogleTest needs the
// names within a suite to be unique.
INSTANTIATE_TEST_SUITE_P(Screens, Coverage,
                         testing::Values(CoverageCase{1024, 768, kSharp, true},
                                         CoverageCase{1920, 1200, kSharp, true},
                                         CoverageCase{3840, 2160, kSharp, true},
                                         CoverageCase{400, 300, kSharp, true}, // 0.625x
                                         CoverageCase{320, 240, kSharp, true}, // 0.5x
                                         CoverageCase{1024, 768, kNearest, false}),
                         [](const auto& info) {
                             return std::to_string(info.param.sw) + "x" +
                                    std::to_string(info.param.sh) + mode_name(info.param.mode);
                         });

struct ScreenCase {
    int sw, sh;
    ScaleMode mode;
};

class Screen : public testing::TestWithParam<ScreenCase> {};

// A flat colour stays flat wherever edges are blended, fills exactly a centred rectangle of the
// frame's aspect, and nothing around it is touched.
TEST_P(Screen, AFlatFrameFillsACentredRectangleOfItsAspect) {
    const ScreenCase& c = GetParam();
    const Rect fit = raster::fit(640, 480, c.sw, c.sh, c.mode);
    // The left and right margins may differ by one pixel, since an odd leftover cannot be halved;
    // the same goes for top and bottom.
    EXPECT_LE(std::abs(fit.x - (c.sw - fit.x - fit.w)), 1);
    EXPECT_LE(std::abs(fit.y - (c.sh - fit.y - fit.h)), 1);
    // The ratio w / h = 640 / 480 is cross-multiplied to stay in integers. One screen row too many
    // or too few changes the difference by 640, one column by 480.
    EXPECT_LE(std::abs(fit.w * 480 - fit.h * 640), 640) << "within a screen pixel of 4:3";
    raster::Surface frame = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    raster::fill(frame, frame.bounds(), 0x5AEB);
    // Red and blue are 01011, which widens to 01011010 or 0x5A; green is 010111, which widens to
    // 01011101 or 0x5D.
    const std::uint32_t colour = 0x5A5D5A; // 0x5AEB expanded
    Surface out = screen(c.sw, c.sh, 0xAAAAAA);
    scale_frame(out, fit, frame, c.mode);
    // Mismatches are counted and checked once after the loops, so a broken scaler yields two
    // failures and not one for each of up to 3840 x 2160 pixels.
    std::size_t wrong_inside = 0, touched_outside = 0;
    for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw; ++x) {
            const bool inside = x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h;
            const std::uint32_t v = word(out, x, y);
            wrong_inside += inside && v != colour;
            touched_outside += !inside && v != 0xAAAAAA;
        }
    EXPECT_EQ(wrong_inside, 0u);
    EXPECT_EQ(touched_outside, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, Screen,
    testing::Values(ScreenCase{1024, 768, kSharp}, ScreenCase{1920, 1200, kSharp},
                    ScreenCase{3840, 2160, kSharp}, ScreenCase{1366, 768, kSharp},
                    ScreenCase{800, 1000, kSharp}, ScreenCase{320, 240, kSharp},
                    ScreenCase{1024, 768, kWhole}, ScreenCase{3840, 2160, kWhole},
                    ScreenCase{400, 300, kWhole}, ScreenCase{1920, 1200, kNearest}),
    [](const auto& info) {
        return std::to_string(info.param.sw) + "x" + std::to_string(info.param.sh) +
               mode_name(info.param.mode);
    });

// The sequence of mt19937 is fixed by the standard, so a seed names the same frame on each run and
// platform.
raster::Surface random_frame(std::uint32_t seed) {
    std::mt19937 rng(seed);
    raster::Surface f = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            raster::set_pixel(f, x, y, rng() & 0xFFFF);
    return f;
}

// The expected screen pixel for a source pixel, packed as 0xRRGGBB. It comes from rgb_from_pixel
// and not from the scaler under test.
std::uint32_t expanded(const raster::Surface& f, int x, int y) {
    std::uint32_t p = 0;
    raster::get_pixel(f, x, y, p);
    const raster::Rgb c = raster::rgb_from_pixel(f, p);
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// These screens lead to factors of 1 or 2, where each source pixel becomes a block of k x k equal
// screen pixels.
struct WholeCase {
    int sw, sh;
    ScaleMode mode;
    Rect expected;
};

class WholeFactor : public testing::TestWithParam<WholeCase> {};

TEST_P(WholeFactor, GivesExactBlocksInEveryMode) {
    const WholeCase& c = GetParam();
    const Rect fit = raster::fit(640, 480, c.sw, c.sh, c.mode);
    // This has to stop the test on a mismatch: k is derived from the width, and a fit narrower
    // than 640 would make it 0 and the divisions below invalid.
    ASSERT_EQ(fit, c.expected);
    const raster::Surface frame = random_frame(5);
    // The screen is only as large as the fitted rectangle, so screen pixel x, y maps to source
    // pixel x / k, y / k with no margin to subtract. With k = 2, columns 0 and 1 both show source
    // column 0.
    Surface out = screen(fit.w, fit.h);
    scale_frame(out, out.bounds(), frame, c.mode);
    const int k = fit.w / 640;
    std::size_t wrong = 0;
    for (int y = 0; y < fit.h; ++y)
        for (int x = 0; x < fit.w; ++x)
            wrong += word(out, x, y) != expanded(frame, x / k, y / k);
    EXPECT_EQ(wrong, 0u);
}

// 1920 x 1080 would allow 2.25x, yet all three modes have to settle on 2x and leave margins of 320
// and 60.
INSTANTIATE_TEST_SUITE_P(Screens, WholeFactor,
                         testing::Values(WholeCase{1280, 960, kSharp, {0, 0, 1280, 960}},
                                         WholeCase{1280, 960, kWhole, {0, 0, 1280, 960}},
                                         WholeCase{1280, 960, kNearest, {0, 0, 1280, 960}},
                                         WholeCase{1920, 1080, kSharp, {320, 60, 1280, 960}},
                                         WholeCase{1920, 1080, kWhole, {320, 60, 1280, 960}},
                                         WholeCase{1920, 1080, kNearest, {320, 60, 1280, 960}},
                                         WholeCase{640, 480, kSharp, {0, 0, 640, 480}}),
                         [](const auto& info) {
                             return std::to_string(info.param.sw) + "x" +
                                    std::to_string(info.param.sh) + mode_name(info.param.mode);
                         });

// Each channel of a within one of b's.
bool near(std::uint32_t a, std::uint32_t b) {
    // Both channels become int before the subtraction, since an unsigned 0 - 1 would wrap to a
    // huge value.
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1)
            return false;
    // The top byte carries no colour and gets no tolerance.
    return a >> 24 == b >> 24;
}

TEST(ScaleFrame, SharpBlendsOnlyWhereASourceEdgeFallsInsideAScreenPixel) {
    // Red, green and blue onto five screen pixels, 5/3 each: the second covers 0.4 of red and
    // 0.2 of green, the fourth 0.2 of green and 0.4 of blue; the rest one colour each.
    raster::Surface frame = raster::Surface::create(3, 1, raster::PixelFormat::Xrgb8888);
    raster::set_pixel(frame, 0, 0, 0xFF0000);
    raster::set_pixel(frame, 1, 0, 0x00FF00);
    raster::set_pixel(frame, 2, 0, 0x0000FF);
    Surface out = screen(5, 1);
    scale_frame(out, out.bounds(), frame);
    // Each screen pixel covers 3 / 5 = 0.6 of a source pixel. The second takes 0.4 / 0.6 of red,
    // 170 or 0xAA, and 0.2 / 0.6 of green, 85 or 0x55; the fourth mirrors it with blue.
    const std::uint32_t expected[5] = {0xFF0000, 0xAA5500, 0x00FF00, 0x0055AA, 0x0000FF};
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(near(word(out, x, 0), expected[x])) << x << ": " << std::hex << word(out, x, 0);
}

TEST(ScaleFrame, BelowOneEachScreenPixelIsTheAverageOfWhatItCovers) {
    // 4 x 2 onto 2 x 1: each screen pixel the mean of a 2 x 2 block.
    raster::Surface frame = raster::Surface::create(4, 2, raster::PixelFormat::Xrgb8888);
    // In the left block three of four pixels are red: 255 * 3 / 4 = 191.25, or 0xBF. In the right
    // block two are green and one is blue: 127.5 and 63.75, so 0x7F and 0x40 within the rounding
    // that near allows.
    const std::uint32_t px[2][4] = {{0x000000, 0xFF0000, 0x00FF00, 0x00FF00},
                                    {0xFF0000, 0xFF0000, 0x0000FF, 0x000000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            raster::set_pixel(frame, x, y, px[y][x]);
    Surface out = screen(2, 1);
    scale_frame(out, out.bounds(), frame);
    EXPECT_TRUE(near(word(out, 0, 0), 0xBF0000)) << std::hex << word(out, 0, 0);
    EXPECT_TRUE(near(word(out, 1, 0), 0x007F40)) << std::hex << word(out, 1, 0);
}

TEST(FrameScaler, KeptWeightsAndRowsFollowTheFrameAndTheSizes) {
    const raster::Surface a = random_frame(1), b = random_frame(2);
    FrameScaler kept;
    // The order matters, as one scaler serves all four steps: first only the frame changes, then
    // frame and size, then both again with a factor below 1. Anything stale from the step before
    // would differ from the result of scale_frame.
    for (const auto& [frame, w, h] : {std::tuple{&a, 1024, 768}, std::tuple{&b, 1024, 768},
                                      std::tuple{&a, 1600, 1200}, std::tuple{&b, 400, 300}}) {
        Surface once = screen(w, h), again = screen(w, h);
        scale_frame(once, once.bounds(), *frame);
        kept.scale(again, again.bounds(), *frame);
        EXPECT_TRUE(same(once, again)) << w << "x" << h;
    }
}

// For Rgb565 this draws the same pixels as the overload without a format. For other formats the
// mask leaves the top byte 0, as XRGB8888 pixels read back.
raster::Surface random_frame(std::uint32_t seed, raster::PixelFormat format) {
    std::mt19937 rng(seed);
    raster::Surface f = raster::Surface::create(640, 480, format);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            raster::set_pixel(f, x, y,
                              rng() & (format == raster::PixelFormat::Rgb565 ? 0xFFFF : 0xFFFFFF));
    return f;
}

TEST(FrameScaler, FastKernelsGiveThePortablePixelsAndStayInTheirRectangle) {
    // The sizes mix 1.6x, 2.5x and 4.5x with widths that are odd or barely above 640, and one
    // reduction, so rows also end where their length is no multiple of a power of two such as 8.
    for (const auto format : {raster::PixelFormat::Rgb565, raster::PixelFormat::Xrgb8888})
        for (const auto& [w, h] : {std::pair{1024, 768},
                                   {1600, 1200},
                                   {2880, 2160},
                                   {1021, 766},
                                   {645, 483},
                                   {400, 300}}) {
            const raster::Surface frame = random_frame(std::uint32_t(w), format);
            // The target starts at x = 1, leaving one spare column on the left, eight on the right
            // and one row below. A kernel that stores a few pixels too many at the end of a row
            // then hits 0xAAAAAA. The copy owns its pixels, so the two runs do not share memory.
            Surface fast = screen(w + 9, h + 1, 0xAAAAAA), portable = fast;
            FrameScaler(FrameScaler::Kernels::Fastest).scale(fast, {1, 0, w, h}, frame);
            FrameScaler(FrameScaler::Kernels::Portable).scale(portable, {1, 0, w, h}, frame);
            EXPECT_TRUE(same(fast, portable)) << w << "x" << h;
            // Equality alone would miss both kernels overrunning alike, so the surroundings are
            // checked on their own.
            std::size_t outside = 0;
            for (int y = 0; y <= h; ++y)
                for (int x = 0; x < w + 9; ++x)
                    outside += (x < 1 || x > w || y == h) && word(fast, x, y) != 0xAAAAAA;
            EXPECT_EQ(outside, 0u) << w << "x" << h;
        }
}

TEST(ScaleFrame, Rgb565IsWidenedAsTheRasterCoreWidensIt) {
    const raster::Surface frame = random_frame(3, raster::PixelFormat::Rgb565);
    const raster::Surface wide = raster::convert(frame, raster::PixelFormat::Xrgb8888);
    Surface a = screen(1024, 768), b = screen(1024, 768);
    // One route widens inside the scaler, the other before it. At 1.6x many pixels are blends, so
    // a difference in widening would carry into them as well.
    scale_frame(a, a.bounds(), frame);
    scale_frame(b, b.bounds(), wide);
    EXPECT_TRUE(same(a, b));
}

struct KeptCase {
    int sw, sh;
    ScaleMode mode;
};

class KeptScreen : public testing::TestWithParam<KeptCase> {};

// A screen that still holds the last frame gets only what changed, and ends as a screen
// scaled afresh would be.
TEST_P(KeptScreen, IsWrittenOnlyWhereTheFrameChanged) {
    const KeptCase& c = GetParam();
    const Rect fit = raster::fit(640, 480, c.sw, c.sh, c.mode);
    Surface shown = screen(c.sw, c.sh), fresh = screen(c.sw, c.sh);
    const raster::Surface a = random_frame(8);
    raster::Surface b = raster::convert(a, raster::PixelFormat::Rgb565);
    // The two changes lie far apart on purpose. A single rectangle around both would span 305 x
    // 271 source pixels, over a quarter of the frame, and break the limit of one fiftieth below.
    raster::fill(b, {300, 200, 10, 6}, 0xF800);
    raster::set_pixel(b, 5, 470, 0x07E0);
    FrameScaler scaler;
    EXPECT_EQ(scaler.scale(shown, fit, a, c.mode, true), std::vector<Rect>{fit})
        << "the first frame is written whole";
    const std::vector<Rect> written = scaler.scale(shown, fit, b, c.mode, true);
    std::int64_t area = 0;
    for (const Rect& r : written) {
        // Each reported rectangle must lie inside the fitted one; clipping it there may not change
        // it.
        EXPECT_EQ(raster::intersect(r, fit), r);
        area += std::int64_t(r.w) * r.h;
    }
    EXPECT_GT(area, 0);
    EXPECT_LT(area, std::int64_t(fit.w) * fit.h / 50);
    scale_frame(fresh, fit, b, c.mode);
    EXPECT_TRUE(same(shown, fresh));
    EXPECT_TRUE(scaler.scale(shown, fit, b, c.mode, true).empty()) << "nothing changed";
    // The frame is the same as in the call before, so only the new screen can cause the full
    // write. A scaler that compared frames alone would leave this one black.
    Surface other = screen(c.sw, c.sh);
    EXPECT_EQ(scaler.scale(other, fit, b, c.mode, true), std::vector<Rect>{fit})
        << "another screen is written whole";
    EXPECT_TRUE(same(other, fresh));
}

INSTANTIATE_TEST_SUITE_P(Screens, KeptScreen,
                         testing::Values(KeptCase{1024, 768, kSharp}, KeptCase{3840, 2160, kSharp},
                                         KeptCase{1920, 1080, kSharp}, // whole 2x
                                         KeptCase{1024, 768, kNearest},
                                         KeptCase{400, 300, kSharp}), // 0.625x
                         [](const auto& info) {
                             return std::to_string(info.param.sw) + "x" +
                                    std::to_string(info.param.sh) + mode_name(info.param.mode);
                         });

// Adds up the areas in 64 bits; where rectangles overlap, the shared part counts once for each.
std::int64_t area(const std::vector<Rect>& rects) {
    std::int64_t a = 0;
    for (const Rect& r : rects)
        a += std::int64_t(r.w) * r.h;
    return a;
}

// A destination of another format takes the pixels as its own: at a whole factor a 565 frame
// goes into a 565 screen unchanged, blended pixels as XRGB8888 would show them, converted; and a
// kept screen is written again only where the frame changed, as in XRGB8888.
TEST(FrameScaler, WritesADestinationOfAnotherFormatInItsOwnPixels) {
    const raster::PixelFormat kRgb565 = raster::PixelFormat::Rgb565;
    // 1920 x 1080 gives the whole factor 2, 1024 x 768 gives 1.6 with blended pixels.
    for (const auto& [sw, sh] : {std::pair{1920, 1080}, {1024, 768}}) {
        SCOPED_TRACE(testing::Message() << sw << "x" << sh);
        const Rect fit = raster::fit(640, 480, sw, sh);
        raster::Surface frame = random_frame(4, kRgb565);
        Surface wide = screen(sw, sh), narrow = Surface::create(sw, sh, kRgb565);
        // One scaler for each screen: sharing one would make every call look like a change of
        // destination and force a full write.
        FrameScaler a, b;
        a.scale(wide, fit, frame);
        EXPECT_EQ(b.scale(narrow, fit, frame), std::vector<Rect>{fit});
        EXPECT_TRUE(same(narrow, raster::convert(wide, kRgb565)));
        if (fit.w == 1280) {
            std::uint32_t shown = 0, own = 0;
            // At 2x, source pixel 123, 45 covers columns 246 and 247 and rows 90 and 91 of the
            // fitted rectangle. The + 1 reads the second column of that block.
            raster::get_pixel(narrow, fit.x + 2 * 123 + 1, fit.y + 2 * 45, shown);
            raster::get_pixel(frame, 123, 45, own);
            EXPECT_EQ(shown, own);
        }
        raster::fill(frame, {100, 100, 8, 8}, 0xF800);
        a.scale(wide, fit, frame, ScaleMode::Sharp, true);
        // The earlier call did not pass true, yet it has to leave a frame to compare with, or this
        // one would write the whole rectangle and exceed the limit.
        const std::vector<Rect> written = b.scale(narrow, fit, frame, ScaleMode::Sharp, true);
        EXPECT_GT(area(written), 0);
        EXPECT_LT(area(written), std::int64_t(fit.w) * fit.h / 100);
        EXPECT_TRUE(same(narrow, raster::convert(wide, kRgb565)));
    }
}

// Told what changed, the scaler writes only the screen pixels those rectangles touch, and the
// screen ends as one scaled afresh; a screen it did not write last is written whole, and so is
// the next one it is left to compare for itself.
TEST(FrameScaler, WritesOnlyWhatTheMarkedRectanglesTouch) {
    for (const auto& [sw, sh] : {std::pair{1024, 768}, {1280, 960}, {400, 300}}) {
        SCOPED_TRACE(testing::Message() << sw << "x" << sh);
        const Rect fit = raster::fit(640, 480, sw, sh);
        raster::Surface frame = raster::convert(random_frame(9), raster::PixelFormat::Xrgb8888);
        Surface shown = screen(sw, sh), fresh = screen(sw, sh);
        FrameScaler scaler;
        scaler.scale(shown, fit, frame);
        // The rectangles are in frame pixels, and the second ends exactly at the frame's corner,
        // 640, 480, so the last screen column and row are written too. Together they cover 3350 of
        // 307200 pixels, about 1.1 percent, against a limit of 5.
        const std::vector<Rect> changed = {{10, 10, 30, 5}, {600, 400, 40, 80}};
        for (const Rect& r : changed)
            raster::fill(frame, r, 0x00FF00);
        const std::vector<Rect> written = scaler.scale_changed(shown, fit, frame, ScaleMode::Sharp,
                                                               std::span<const Rect>(changed));
        EXPECT_GT(area(written), 0);
        EXPECT_LT(area(written), std::int64_t(fit.w) * fit.h / 20);
        scale_frame(fresh, fit, frame);
        EXPECT_TRUE(same(shown, fresh));
        Surface other = screen(sw, sh);
        // No change is named here, but the content of this screen is unknown to the scaler, and
        // that outweighs the list.
        EXPECT_EQ(scaler.scale_changed(other, fit, frame, ScaleMode::Sharp, {}),
                  std::vector<Rect>{fit})
            << "another screen";
        EXPECT_TRUE(same(other, fresh));
        // The screen already shows this frame. The full write comes from scale_changed, which does
        // not bring the copy that scale compares with up to date.
        EXPECT_EQ(scaler.scale(other, fit, frame, ScaleMode::Sharp, true), std::vector<Rect>{fit})
            << "its copy of the frame fell behind";
    }
}

TEST(FrameScaler, WritesNothingOutsideItsDestination) {
    const raster::Surface frame = random_frame(6);
    Surface out = screen(100, 80, 0xAAAAAA);
    FrameScaler scaler;
    // One starts left of the screen, one ends at 110, 90, one has no width and one is a pixel too
    // wide. They are refused and not clipped: the second overlaps the screen by 40 x 40 pixels,
    // which stay untouched.
    for (const Rect& r :
         {Rect{-1, 0, 50, 50}, Rect{60, 40, 50, 50}, Rect{0, 0, 0, 10}, Rect{0, 0, 101, 80}}) {
        EXPECT_TRUE(scaler.scale(out, r, frame).empty()) << r.x << "," << r.y << " " << r.w;
    }
    EXPECT_TRUE(same(out, screen(100, 80, 0xAAAAAA)));
    // Here the rectangle fits, so the empty result is due to the indexed format alone.
    Surface indexed = Surface::create(100, 80, raster::PixelFormat::Index8);
    EXPECT_TRUE(scaler.scale(indexed, indexed.bounds(), frame).empty());
}

} // namespace
