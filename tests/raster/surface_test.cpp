/*
 * Checks how pixel memory is made, shared, copied and addressed. A Surface either owns its pixels
 * or is a view of memory that belongs to the caller, and the tests follow that difference through
 * copies, moves and writes. Shapes that cannot be held give an empty surface, and pixel access
 * outside the bounds returns false, so callers test results and catch nothing. Raw row bytes are
 * compared where bit order or padding matters.
 */
#include "raster/surface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <vector>

#include "raster/blit.h"
#include "raster_test_util.h"

namespace raster {
namespace {

using test::pixel_at;

// made says whether create is expected to return pixels; a refused surface reports 0 x 0 and not
// the size asked for.
struct CreateCase {
    int w, h;
    PixelFormat format;
    bool made;
};

class SurfaceCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(SurfaceCreate, HonoursSizeLimits) {
    const CreateCase& c = GetParam();
    const Surface s = Surface::create(c.w, c.h, c.format);
    EXPECT_EQ(!s.empty(), c.made);
    if (c.made) {
        EXPECT_TRUE(s.owns_pixels());
        EXPECT_EQ(s.width(), c.w);
        EXPECT_EQ(s.height(), c.h);
        EXPECT_EQ(s.stride(), dib_stride(c.w, c.format));
    } else {
        EXPECT_EQ(s.width(), 0);
        EXPECT_EQ(s.height(), 0);
    }
}

// Sides and bytes are limited separately: a single row or column one pixel over kMaxSide is
// refused even at one bit per pixel, while 2049 rows of kMaxSide pixels fail on bytes with both
// sides allowed.
INSTANTIATE_TEST_SUITE_P(
    Limits, SurfaceCreate,
    ::testing::Values(CreateCase{0, 5, PixelFormat::Xrgb8888, false},
                      CreateCase{5, 0, PixelFormat::Xrgb8888, false},
                      CreateCase{-1, 5, PixelFormat::Index8, false},
                      CreateCase{5, -7, PixelFormat::Index8, false},
                      CreateCase{1, 1, PixelFormat::Index1, true},
                      CreateCase{kMaxSide, 1, PixelFormat::Xrgb8888, true},
                      CreateCase{kMaxSide + 1, 1, PixelFormat::Index1, false},
                      CreateCase{1, kMaxSide + 1, PixelFormat::Index1, false},
                      // 16384 * 16384 bytes is exactly the limit; one more row exceeds it.
                      CreateCase{16384, 16384, PixelFormat::Index8, true},
                      CreateCase{16384, 16385, PixelFormat::Index8, false},
                      CreateCase{kMaxSide, 2049, PixelFormat::Xrgb8888, false},
                      CreateCase{kMaxSide, 8, PixelFormat::Index1, true}));

// Pages of address space this process has mapped.
long mapped_pages() {
    // The first number in statm is the total size of the process in pages.
    std::ifstream statm("/proc/self/statm");
    long pages = -1;
    statm >> pages;
    return pages;
}

// Screens and frames drawn into one another must not all begin at one place in their first page
// (every row of one would meet the other's in the same cache sets), and the memory each takes
// from the kernel goes back whole.
TEST(PixelBlock, ScreenSizedBlocksBeginApartInTheirPagesAndGoBackWhole) {
    std::set<std::uintptr_t> places;
    {
        // The vector keeps all four blocks alive, so a later one cannot reuse the address of an
        // earlier one and repeat its place.
        std::vector<detail::PixelBlock> blocks;
        for (int i = 0; i < 4; ++i) {
            blocks.emplace_back(std::size_t(640) * 480 * 2);
            places.insert(reinterpret_cast<std::uintptr_t>(blocks.back().data()) % 4096);
            // Reading the last byte shows that the block is usable to its full length and starts
            // out zero.
            ASSERT_EQ(blocks.back().data()[blocks.back().size() - 1], 0);
        }
    }
    EXPECT_EQ(places.size(), 4u);

    // A block whose mapping is not given back whole would leave a page behind each time.
    const long before = mapped_pages();
    // The first size is exactly 2025 pages of 4096 bytes, and the next ones go past a page
    // boundary by steps of 100 bytes. With two blocks in each of 64 turns, one lost page per block
    // would add 128, far above the 16 allowed for other growth.
    for (int i = 0; i < 64; ++i) {
        detail::PixelBlock block(std::size_t(1920) * 1080 * 4 + std::size_t(i) * 100);
        detail::PixelBlock copy(block);
        block.data()[0] = copy.data()[copy.size() - 1];
    }
    EXPECT_LT(mapped_pages() - before, 16);
}

// 13 pixels take 39 bytes and the stride is 40, so the loop covers a padding byte in each row as
// well.
TEST(Surface, CreatedPixelsAreZero) {
    const Surface s = Surface::create(13, 3, PixelFormat::Rgb24);
    for (int y = 0; y < s.height(); ++y) {
        for (std::size_t i = 0; i < s.stride(); ++i) {
            ASSERT_EQ(s.row(y)[i], 0);
        }
    }
}

TEST(Surface, DibStrideRoundsRowsToFourBytes) {
    struct Case {
        int w;
        PixelFormat f;
        std::size_t stride;
    };
    const Case cases[] = {
        {1, PixelFormat::Index1, 4},    {32, PixelFormat::Index1, 4}, {33, PixelFormat::Index1, 8},
        {7, PixelFormat::Index4, 4},    {9, PixelFormat::Index4, 8},  {5, PixelFormat::Index8, 8},
        {3, PixelFormat::Rgb565, 8},    {1, PixelFormat::Rgb24, 4},   {5, PixelFormat::Rgb24, 16},
        {3, PixelFormat::Xrgb8888, 12}, {0, PixelFormat::Rgb24, 0},
    };
    // For example, 33 pixels of one bit need 33 bits, hence two groups of 32 bits or 8 bytes, and
    // 5 pixels of 24 bits need 15 bytes, rounded up to 16.
    for (const Case& c : cases) {
        EXPECT_EQ(dib_stride(c.w, c.f), c.stride) << c.w << " pixels, " << int(c.f);
    }
}

// Rows a multiple of 4 KiB long are spread by a cache line; others keep the DIB's length.
TEST(Surface, SpreadStridePadsOnlyRowsOfWholePages) {
    // 1024 * 4 = 4096 is a whole page and gains 64 bytes, while 1920 * 4 = 7680 and 1023 * 4 =
    // 4092 are not multiples and stay.
    EXPECT_EQ(spread_stride(1024, PixelFormat::Xrgb8888), 4096u + 64);
    EXPECT_EQ(spread_stride(2048, PixelFormat::Xrgb8888), 8192u + 64);
    EXPECT_EQ(spread_stride(2048, PixelFormat::Rgb565), 4096u + 64);
    EXPECT_EQ(spread_stride(1920, PixelFormat::Xrgb8888), 7680u);
    EXPECT_EQ(spread_stride(1023, PixelFormat::Xrgb8888), 4092u);
    EXPECT_EQ(spread_stride(0, PixelFormat::Xrgb8888), 0u);
}

TEST(Surface, CreateWithAStrideKeepsItAndRefusesShortRows) {
    Surface s = Surface::create(5, 3, PixelFormat::Xrgb8888, 64);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.stride(), 64u);
    EXPECT_EQ(s.row(2) - s.row(0), 128);
    // Five pixels of 4 bytes need 20, so 19 is one short.
    EXPECT_TRUE(Surface::create(5, 3, PixelFormat::Xrgb8888, 19).empty());
    EXPECT_FALSE(Surface::create(5, 3, PixelFormat::Xrgb8888, 20).empty());
    EXPECT_TRUE(Surface::create(5, 3, PixelFormat::Xrgb8888, kMaxBytes / 2).empty());
    // The limit is on the pixels: 8192 x 8192 at 32 bits is exactly kMaxBytes, spread or not.
    const std::size_t spread = spread_stride(8192, PixelFormat::Xrgb8888);
    EXPECT_GT(spread, dib_stride(8192, PixelFormat::Xrgb8888));
    EXPECT_FALSE(Surface::create(8192, 8192, PixelFormat::Xrgb8888, spread).empty());
    EXPECT_TRUE(Surface::create(8192, 8193, PixelFormat::Xrgb8888, spread).empty());
    // The 64 bytes per row that spread_stride adds bring the total 512 KiB over kMaxBytes and are
    // still accepted; a single byte more per row is not.
    EXPECT_TRUE(Surface::create(8192, 8192, PixelFormat::Xrgb8888, spread + 1).empty());
}

TEST(Surface, ViewWritesThroughToForeignMemory) {
    // 5 x 3 RGB565 pixels in rows of 16 bytes: 6 bytes of each row are not the view's.
    std::vector<std::uint8_t> memory(16 * 3 + 8, 0xAA);
    // Starting 4 bytes in leaves 4 guard bytes before the view and 4 after its last row, where a
    // stray write would replace 0xAA.
    Surface v = Surface::view(memory.data() + 4, 5, 3, 16, PixelFormat::Rgb565);
    ASSERT_FALSE(v.empty());
    EXPECT_FALSE(v.owns_pixels());
    EXPECT_EQ(v.data(), memory.data() + 4);

    ASSERT_TRUE(set_pixel(v, 1, 2, 0x1234));
    // Pixel 1, 2 lies at 4 + 2 * 16 + 1 * 2 = 38, low byte first.
    EXPECT_EQ(memory[4 + 2 * 16 + 2], 0x34);
    EXPECT_EQ(memory[4 + 2 * 16 + 3], 0x12);

    fill(v, {-10, -10, 100, 100}, 0xF800);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        // Only the first 10 bytes of each 16 byte row are pixels. The oversized rectangle must be
        // clipped to them, leaving the 6 bytes between rows alone.
        const bool inside = i >= 4 && (i - 4) % 16 < 10 && (i - 4) / 16 < 3;
        EXPECT_EQ(memory[i], inside ? ((i - 4) % 2 == 0 ? 0x00 : 0xF8) : 0xAA) << "byte " << i;
    }

    // A copy of a view is the same view.
    Surface copy = v;
    EXPECT_FALSE(copy.owns_pixels());
    set_pixel(copy, 0, 0, 0x0001);
    EXPECT_EQ(memory[4], 0x01);
    EXPECT_EQ(pixel_at(v, 0, 0), 0x0001u);

    // The display mark goes with the view, not with a copy of the pixels.
    v.set_display_memory(true);
    EXPECT_TRUE(Surface(v).display_memory());
    Surface owned = Surface::create(2, 2, PixelFormat::Rgb565);
    owned.set_display_memory(true);
    EXPECT_FALSE(Surface(owned).display_memory());
}

TEST(Surface, ViewRefusesImpossibleShapes) {
    std::uint8_t memory[64] = {};
    EXPECT_TRUE(Surface::view(nullptr, 4, 4, 16, PixelFormat::Xrgb8888).empty());
    EXPECT_TRUE(Surface::view(memory, 0, 4, 16, PixelFormat::Xrgb8888).empty());
    EXPECT_TRUE(Surface::view(memory, 4, -1, 16, PixelFormat::Xrgb8888).empty());
    EXPECT_TRUE(Surface::view(memory, 4, 4, 15, PixelFormat::Xrgb8888).empty()); // rows overlap
    EXPECT_FALSE(Surface::view(memory, 4, 4, 16, PixelFormat::Xrgb8888).empty());
    // Nine pixels of one bit fit in 2 bytes: a view needs rows that hold its pixels, not the
    // rounding to 4 bytes that dib_stride applies.
    EXPECT_FALSE(Surface::view(memory, 9, 4, 2, PixelFormat::Index1).empty());
}

TEST(Surface, CopyOfOwnerCopiesPixelsAndMoveKeepsThem) {
    Surface a = Surface::create(4, 4, PixelFormat::Index8);
    const std::vector<Rgb> pal = {{1, 2, 3}, {4, 5, 6}};
    a.set_palette(pal);
    set_pixel(a, 3, 3, 7);

    Surface b = a;
    ASSERT_TRUE(b.owns_pixels());
    // Separate memory is what lets the write to b below leave a unchanged.
    EXPECT_NE(b.data(), a.data());
    EXPECT_EQ(pixel_at(b, 3, 3), 7u);
    EXPECT_EQ(b.palette().size(), 2u);
    set_pixel(b, 3, 3, 9);
    EXPECT_EQ(pixel_at(a, 3, 3), 7u);

    const std::uint8_t* pixels = b.data();
    Surface c = std::move(b);
    // A move hands over the pixel block itself, so the address stays the same and b is left empty.
    EXPECT_EQ(c.data(), pixels);
    EXPECT_EQ(pixel_at(c, 3, 3), 9u);
    EXPECT_TRUE(b.empty());

    a = c;
    EXPECT_EQ(pixel_at(a, 3, 3), 9u);
    EXPECT_NE(a.data(), c.data());
}

TEST(Surface, PaletteKeepsAtMost256Entries) {
    Surface s = Surface::create(1, 1, PixelFormat::Index8);
    const std::vector<Rgb> big(300, Rgb{9, 9, 9});
    s.set_palette(big);
    // 256 entries are as many as an 8 bit index can address.
    EXPECT_EQ(s.palette().size(), 256u);
}

TEST(Surface, PixelAccessOutsideIsRefused) {
    Surface s = Surface::create(3, 2, PixelFormat::Xrgb8888);
    // A refused read must leave v alone, so 77 has to survive the whole loop.
    std::uint32_t v = 77;
    // At 4 bytes a pixel, x = 1 << 30 gives an offset of 2^32, which would wrap to 0 in 32 bits;
    // the range check has to come before that product.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {1 << 30, 1}}) {
        EXPECT_FALSE(get_pixel(s, x, y, v));
        EXPECT_FALSE(set_pixel(s, x, y, 1));
    }
    EXPECT_EQ(v, 77u);
    Surface empty;
    EXPECT_FALSE(get_pixel(empty, 0, 0, v));
}

TEST(Surface, PackedPixelsKeepTheirNeighbours) {
    Surface s1 = Surface::create(16, 1, PixelFormat::Index1);
    set_pixel(s1, 0, 0, 1);
    set_pixel(s1, 9, 0, 1);
    // The leftmost pixel is the highest bit, so pixel 9 is the second bit of byte 1, 0x40.
    EXPECT_EQ(s1.row(0)[0], 0x80);
    EXPECT_EQ(s1.row(0)[1], 0x40);
    set_pixel(s1, 9, 0, 0);
    EXPECT_EQ(s1.row(0)[1], 0x00);

    Surface s4 = Surface::create(4, 1, PixelFormat::Index4);
    set_pixel(s4, 0, 0, 0xA);
    set_pixel(s4, 1, 0, 0x5);
    set_pixel(s4, 3, 0, 0xF);
    // The left pixel of a pair takes the high half of the byte, so pixel 3 is the low half of byte
    // 1.
    EXPECT_EQ(s4.row(0)[0], 0xA5);
    EXPECT_EQ(s4.row(0)[1], 0x0F);
    EXPECT_EQ(pixel_at(s4, 1, 0), 0x5u);
}

TEST(Surface, SetPixelKeepsOnlyTheFormatsBits) {
    Surface s = Surface::create(1, 1, PixelFormat::Xrgb8888);
    set_pixel(s, 0, 0, 0xFF123456);
    EXPECT_EQ(pixel_at(s, 0, 0), 0x00123456u);
    Surface i4 = Surface::create(2, 1, PixelFormat::Index4);
    // 0x1F has five bits; the fifth must be dropped and not spill into the pixel beside it.
    set_pixel(i4, 0, 0, 0x1F);
    EXPECT_EQ(pixel_at(i4, 0, 0), 0xFu);
    EXPECT_EQ(pixel_at(i4, 1, 0), 0u);
}

TEST(Rect, IntersectAndUnite) {
    EXPECT_EQ(intersect({0, 0, 10, 10}, {5, -5, 10, 10}), (Rect{5, 0, 5, 5}));
    EXPECT_TRUE(intersect({0, 0, 10, 10}, {10, 0, 5, 5}).empty());
    EXPECT_TRUE(intersect({0, 0, 10, 10}, {2, 2, 0, 5}).empty());
    // The first right edge, 0x7fff0000 + 0x7fffffff, does not fit in 32 signed bits, so edges have
    // to be computed in a wider type.
    EXPECT_EQ(intersect({0x7fff0000, 0, 0x7fffffff, 1}, {0x7fff0000, 0, 16, 1}),
              (Rect{0x7fff0000, 0, 16, 1}));
    EXPECT_EQ(unite({0, 0, 2, 2}, {5, 5, 1, 1}), (Rect{0, 0, 6, 6}));
    EXPECT_EQ(unite({}, {5, 5, 1, 1}), (Rect{5, 5, 1, 1}));
    // A negative height counts as empty, and two empty rectangles unite to the zero one, not to
    // the corner at 1, 1.
    EXPECT_EQ(unite({1, 1, 3, -1}, {}), (Rect{}));
}

} // namespace
} // namespace raster
