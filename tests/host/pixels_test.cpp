// The host's own pixel helpers: where exclusive frames go, how they are scaled, how pending
// rectangles are merged.

#include "pixels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using host::detail::add_dirty;
using host::detail::fit_frame;
using host::detail::scale_frame;
using raster::Rect;

// The frame is w by h, the screen sw by sh.
struct FitCase {
    int w, h, sw, sh;
    Rect expected;
};

class FitFrame : public testing::TestWithParam<FitCase> {};

TEST_P(FitFrame, KeepsAspectCentresAndPrefersWholeScales) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fit_frame(c.w, c.h, c.sw, c.sh), c.expected);
}

// For 320x200 on 1024x768 the width allows 3.2 and the height 3.84, so 3.2 is the limit and the
// whole scale 3 is taken: 960x600, centred by half of what remains, 32 and 84. In the cases whose
// limit is below 2 the fraction is kept, and a frame without width gives an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitFrame,
    testing::Values(FitCase{640, 480, 640, 480, {0, 0, 640, 480}},
                    FitCase{640, 480, 1024, 768, {0, 0, 1024, 768}},     // 1.6: largest fit
                    FitCase{640, 480, 1920, 1080, {320, 60, 1280, 960}}, // whole 2x, not 2.25
                    FitCase{320, 200, 1024, 768, {32, 84, 960, 600}},
                    FitCase{640, 480, 1000, 600, {100, 0, 800, 600}}, // pillar-boxed
                    FitCase{640, 480, 800, 1000, {0, 200, 800, 600}}, // letter-boxed
                    FitCase{640, 480, 320, 240, {0, 0, 320, 240}},    // smaller screen
                    FitCase{0, 480, 1024, 768, {}}));

// The pitch counts bytes, not pixels; memcpy reads the word without asking the byte buffer for
// alignment.
std::uint32_t word(const std::vector<std::uint8_t>& px, std::size_t pitch, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, px.data() + std::size_t(y) * pitch + std::size_t(x) * 4, 4);
    return v;
}

TEST(ScaleFrame, Expands565ByRepeatingHighBitsInSharpBlocks) {
    raster::Surface frame = raster::Surface::create(2, 2, raster::PixelFormat::Rgb565);
    raster::set_pixel(frame, 0, 0, 0xF800);
    raster::set_pixel(frame, 1, 0, 0x07E0);
    raster::set_pixel(frame, 0, 1, 0x001F);
    // The fields hold 16, 32 and 16; repeating their high bits turns 10000 into 0x84 and 100000
    // into 0x82, hence 0x848284.
    raster::set_pixel(frame, 1, 1, 0x8410);
    const std::size_t pitch = 6 * 4;
    std::vector<std::uint8_t> out(pitch * 6, 0xAA);
    // The target starts one pixel inside the 6x6 buffer, so the 0xAA border reveals a write beyond
    // it.
    scale_frame(out.data(), pitch, {1, 1, 4, 4}, frame);
    const std::uint32_t expected[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0x848284}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(word(out, pitch, 1 + x, 1 + y), expected[y / 2][x / 2]) << x << "," << y;
    EXPECT_EQ(word(out, pitch, 0, 0), 0xAAAAAAAAu) << "outside the rectangle stays";
    EXPECT_EQ(word(out, pitch, 5, 5), 0xAAAAAAAAu);
}

TEST(ScaleFrame, IndexedFramesGoThroughTheirColourTable) {
    raster::Surface frame = raster::Surface::create(2, 1, raster::PixelFormat::Index8);
    const raster::Rgb table[] = {{1, 2, 3}, {200, 100, 50}};
    frame.set_palette(table);
    raster::set_pixel(frame, 0, 0, 1);
    raster::set_pixel(frame, 1, 0, 0);
    std::vector<std::uint8_t> out(2 * 4);
    scale_frame(out.data(), 8, {0, 0, 2, 1}, frame);
    EXPECT_EQ(word(out, 8, 0, 0), 0xC86432u);
    EXPECT_EQ(word(out, 8, 1, 0), 0x010203u);
}

TEST(AddDirty, MergesOverlapsDropsCoveredAndKeepsDisjoint) {
    std::vector<Rect> set;
    add_dirty(set, {0, 0, 10, 10});
    add_dirty(set, {20, 0, 5, 5});
    add_dirty(set, {2, 2, 3, 3}); // inside the first
    add_dirty(set, {});           // empty
    EXPECT_EQ(set, (std::vector<Rect>{{0, 0, 10, 10}, {20, 0, 5, 5}}));
    // Overlaps the first; the union then overlaps the second too.
    add_dirty(set, {5, 2, 16, 2});
    // The new rectangle ends at x 21, so its union with the first reaches the one starting at 20,
    // and merging has to go on with the grown rectangle.
    EXPECT_EQ(set, (std::vector<Rect>{{0, 0, 25, 10}}));
}

TEST(AddDirty, ABurstOfScatteredRectanglesCollapsesIntoTheirBounds) {
    std::vector<Rect> set;
    // Steps of 10 and 3 keep the 2x2 rectangles apart, so none merge by overlap and only their
    // number forces the collapse. The last sits at 640,192.
    for (int i = 0; i < 65; ++i)
        add_dirty(set, {i * 10, i * 3, 2, 2});
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0], (Rect{0, 0, 642, 194}));
}

} // namespace
