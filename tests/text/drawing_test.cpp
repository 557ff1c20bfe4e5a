#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "text_test_util.h"

namespace {

using raster::PixelFormat;
using raster::Rect;
using raster::Surface;
using text_test::desc;
using text_test::ink_of;
using text_test::pixel_at;

const std::string kBanner = "Under MOONRISE - By: NIGHT OWL LABS";

TEST(Monochrome, WritesOnlyThePixelValue) {
    for (const auto& d : {text_test::effects_font(), text_test::banner_font(),
                          desc("Arial", 30, 0, 700, true, 0x22)}) {
        const auto font = text_test::fonts().get(d);
        Surface dst = Surface::create(font->text_width(kBanner) + 20, 40, PixelFormat::Xrgb8888);
        font->draw(dst, 3, 2, kBanner, 0x00123456, dst.bounds());
        std::set<std::uint32_t> values;
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                values.insert(pixel_at(dst, x, y));
        EXPECT_EQ(values, (std::set<std::uint32_t>{0, 0x00123456})) << d.face;
    }
}

TEST(Overdraw, InBlackOnBlackLeavesNothing) {
    const auto font = text_test::fonts().get(text_test::banner_font());
    Surface dst = Surface::create(400, 30, PixelFormat::Xrgb8888);
    font->draw(dst, 7, 5, kBanner, 0x00FF0000, dst.bounds());
    ASSERT_FALSE(ink_of(dst).empty());
    font->draw(dst, 7, 5, kBanner, 0, dst.bounds());
    EXPECT_TRUE(ink_of(dst).empty());
}

// The banner's crawl: overdraw in black where it was, draw one pixel to the right. What stays is
// exactly the text at its new place.
TEST(Overdraw, ScrollLeavesOnlyTheTextAtItsNewPlace) {
    for (PixelFormat format : {PixelFormat::Xrgb8888, PixelFormat::Rgb565}) {
        const auto font = text_test::fonts().get(text_test::banner_font());
        Surface crawl = Surface::create(300, 30, format);
        for (int x = -210; x < 20; ++x) {
            font->draw(crawl, x, 4, kBanner, 0, crawl.bounds());
            font->draw(crawl, x + 1, 4, kBanner, 0xF800, crawl.bounds());
        }
        Surface fresh = Surface::create(300, 30, format);
        font->draw(fresh, 20, 4, kBanner, 0xF800, fresh.bounds());
        EXPECT_TRUE(text_test::same_pixels(crawl, fresh));
    }
}

// On any background, two colours at one place change exactly the same pixels.
TEST(Overdraw, OnAPatternTouchesTheSamePixelsInAnyColour) {
    for (const auto& d : {text_test::effects_font(), text_test::banner_font(),
                          desc("Times New Roman", 22, 0, 700, true)}) {
        const auto font = text_test::fonts().get(d);
        Surface pattern = Surface::create(420, 40, PixelFormat::Xrgb8888);
        text_test::fill_random(pattern, 7, 0x00FFFFFF); // never the colours below
        const std::uint32_t a = 0xFF00FF00, b = 0xFE0000FF;

        Surface once = pattern;
        font->draw(once, 11, 6, kBanner, a, once.bounds());
        Surface twice = once;
        font->draw(twice, 11, 6, kBanner, b, twice.bounds());

        int changed = 0;
        for (int y = 0; y < pattern.height(); ++y)
            for (int x = 0; x < pattern.width(); ++x) {
                const std::uint32_t p = pixel_at(pattern, x, y), o = pixel_at(once, x, y),
                                    t = pixel_at(twice, x, y);
                ASSERT_TRUE(o == p || o == a) << x << "," << y;
                ASSERT_EQ(t, o == a ? b : p) << x << "," << y;
                changed += o == a;
            }
        EXPECT_GT(changed, 100) << d.face;
    }
}

// The effects draw over a background and later overdraw in black: the draw changes only glyph
// pixels, never the gaps between them.
TEST(Overdraw, LeavesThePixelsBetweenGlyphs) {
    const auto font = text_test::fonts().get(text_test::effects_font());
    Surface dst = Surface::create(40, 20, PixelFormat::Xrgb8888);
    text_test::fill_random(dst, 3, 0x00FFFFFF);
    const Surface before = dst;
    font->draw(dst, 2, 2, "i i", 0xFF000000, dst.bounds());
    int changed = 0;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x)
            changed += pixel_at(dst, x, y) != pixel_at(before, x, y);
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 2 * font->cell_height());
}

// Unclipped, the bounds returned are those of the written pixels exactly: the caller shows that
// much and no more. Italics reach past their advance; an underline spans the whole advance.
TEST(Bounds, AreThoseOfTheWrittenPixels) {
    text::FontDesc underlined = desc("Arial", 18, 0, 700);
    underlined.underline = true;
    for (const auto& d :
         {text_test::banner_font(), desc("Times New Roman", 24, 0, 400, true), underlined}) {
        const auto font = text_test::fonts().get(d);
        for (const std::string& s : {kBanner, std::string("fjord Wq"), std::string(" ")}) {
            Surface dst = Surface::create(font->text_width(s) + 60, 50, PixelFormat::Xrgb8888);
            const Rect drawn = font->draw(dst, 30, 10, s, 0x00FFFFFF, dst.bounds());
            const text_test::Ink ink = ink_of(dst);
            if (ink.empty()) {
                EXPECT_TRUE(drawn.empty()) << d.face << " '" << s << "'";
                continue;
            }
            EXPECT_EQ(drawn,
                      (Rect{ink.left, ink.top, ink.right + 1 - ink.left, ink.bottom + 1 - ink.top}))
                << d.face << " '" << s << "'";
        }
    }
}

struct ClipCase {
    const char* name;
    int x, y;
    Rect clip;
};
// Lets the test framework print a failing case by name.
std::ostream& operator<<(std::ostream& os, const ClipCase& c) {
    return os << c.name;
}

constexpr int kW = 61, kH = 23;
constexpr int kPad = 300; // reference margin, more than the text's extent

// Drawing at (x, y) clipped must give the unclipped drawing cut to the clip and the surface, and
// never write anything outside the surface: it sits in a larger buffer with a guard around it
// and a row stride wider than its pixels.
class Clipping : public testing::TestWithParam<ClipCase> {};

TEST_P(Clipping, CutsToClipAndSurface) {
    const ClipCase& c = GetParam();
    const auto font = text_test::fonts().get(desc("Times New Roman", 16, 0, 400, true));
    const std::string s = "fjord Wq";
    const std::uint32_t value = 0x00ABCDEF;

    Surface reference = Surface::create(kW + 2 * kPad, kH + 2 * kPad, PixelFormat::Xrgb8888);
    if (c.x > -kPad && c.x < kPad && c.y > -kPad && c.y < kPad)
        font->draw(reference, kPad + c.x, kPad + c.y, s, value, reference.bounds());

    constexpr int kGuard = 8;
    constexpr std::size_t kStride = (kW + 2 * kGuard) * 4 + 12;
    std::vector<std::uint8_t> buffer(kStride * (kH + 2 * kGuard), 0x5A);
    Surface dst = Surface::view(buffer.data() + kGuard * kStride + kGuard * 4, kW, kH, kStride,
                                PixelFormat::Xrgb8888);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            raster::set_pixel(dst, x, y, 0);
    const std::vector<std::uint8_t> guarded = buffer;
    const Rect drawn = font->draw(dst, c.x, c.y, s, value, c.clip);

    const Rect visible = raster::intersect(c.clip, dst.bounds());
    // What it says it wrote lies in the clip and holds every pixel it wrote.
    const text_test::Ink ink = ink_of(dst);
    ASSERT_EQ(drawn.empty(), ink.empty()) << drawn.x << "," << drawn.y << " " << drawn.w;
    if (!ink.empty()) {
        EXPECT_EQ(raster::intersect(drawn, visible), drawn);
        EXPECT_LE(drawn.x, ink.left);
        EXPECT_LE(drawn.y, ink.top);
        EXPECT_GE(drawn.x + drawn.w, ink.right + 1);
        EXPECT_GE(drawn.y + drawn.h, ink.bottom + 1);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = !visible.empty() && x >= visible.x && x < visible.x + visible.w &&
                                y >= visible.y && y < visible.y + visible.h;
            const std::uint32_t expected = inside ? pixel_at(reference, kPad + x, kPad + y) : 0;
            ASSERT_EQ(pixel_at(dst, x, y), expected) << x << "," << y;
        }
    // Outside the surface's pixels (guard rows, guard columns, row padding) nothing changed.
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const std::size_t row = i / kStride, col = i % kStride;
        const bool pixel =
            row >= kGuard && row < kGuard + kH && col >= kGuard * 4 && col < (kGuard + kW) * 4;
        if (!pixel) {
            ASSERT_EQ(buffer[i], guarded[i]) << "byte " << i;
        }
    }
}

const Rect kAll{0, 0, kW, kH};

// The extreme cases catch overflow when positions and sizes are added. HugeClip shows nothing
// despite its size: its right edge is INT_MIN + INT_MAX = -1, left of column 0. ClipOffSurface
// starts at column 61, one past the last.
INSTANTIATE_TEST_SUITE_P(
    Edges, Clipping,
    testing::Values(ClipCase{"Inside", 3, 2, kAll}, ClipCase{"Left", -17, 2, kAll},
                    ClipCase{"Top", 3, -9, kAll}, ClipCase{"Right", kW - 25, 2, kAll},
                    ClipCase{"Bottom", 3, kH - 8, kAll}, ClipCase{"TopLeft", -20, -10, kAll},
                    ClipCase{"BottomRight", kW - 9, kH - 5, kAll},
                    ClipCase{"ClipInside", 1, 1, Rect{7, 5, 30, 9}},
                    ClipCase{"ClipBeyondSurface", -5, 3, Rect{-40, -40, 200, 200}},
                    ClipCase{"ClipHalfOutside", 10, 4, Rect{40, -3, 100, 12}},
                    ClipCase{"EmptyClip", 3, 2, Rect{5, 5, 0, 10}},
                    ClipCase{"NegativeClip", 3, 2, Rect{5, 5, -10, 10}},
                    ClipCase{"ClipOffSurface", 3, 2, Rect{kW, 0, 50, kH}},
                    ClipCase{"FarLeft", -100000, 2, kAll}, ClipCase{"FarRight", 100000, 2, kAll},
                    ClipCase{"MostNegative", INT_MIN, INT_MIN, kAll},
                    ClipCase{"MostPositive", INT_MAX, INT_MAX - 3, kAll},
                    ClipCase{"HugeClip", 3, 2, Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}}),
    [](const testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

// The mask holds the bits a pixel of the format can store. It limits both the random background
// and the expected value.
struct FormatCase {
    const char* name;
    PixelFormat format;
    std::uint32_t value, mask;
};
std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.name;
}

class Formats : public testing::TestWithParam<FormatCase> {};

// Every depth gets the raw value at the glyph pixels of the 32-bit drawing and keeps every other
// pixel, also the neighbours sharing a byte with a glyph pixel in the sub-byte formats.
TEST_P(Formats, WriteTheRawValueAtTheGlyphPixels) {
    const FormatCase& c = GetParam();
    const auto font = text_test::fonts().get(text_test::banner_font());
    const Rect clip{3, 1, 57, 12}; // odd edges, inside a byte for the sub-byte formats
    Surface reference = Surface::create(70, 16, PixelFormat::Xrgb8888);
    font->draw(reference, -2, 2, "Wq\x80y", 1, clip);

    Surface dst = Surface::create(70, 16, c.format);
    text_test::fill_random(dst, 11, c.mask);
    const Surface before = dst;
    font->draw(dst, -2, 2, "Wq\x80y", c.value, clip);
    int glyph_pixels = 0;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            const bool glyph = pixel_at(reference, x, y) == 1;
            glyph_pixels += glyph;
            ASSERT_EQ(pixel_at(dst, x, y), glyph ? c.value & c.mask : pixel_at(before, x, y))
                << x << "," << y;
        }
    EXPECT_GT(glyph_pixels, 20);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, Formats,
    testing::Values(FormatCase{"Index1Set", PixelFormat::Index1, 1, 0x1},
                    FormatCase{"Index1Clear", PixelFormat::Index1, 0, 0x1},
                    FormatCase{"Index4", PixelFormat::Index4, 0xA, 0xF},
                    FormatCase{"Index4Zero", PixelFormat::Index4, 0x0, 0xF},
                    FormatCase{"Index8", PixelFormat::Index8, 0xA5, 0xFF},
                    FormatCase{"Rgb555", PixelFormat::Rgb555, 0x7C1F, 0x7FFF},
                    FormatCase{"Rgb565", PixelFormat::Rgb565, 0xBEEF, 0xFFFF},
                    FormatCase{"Rgb24", PixelFormat::Rgb24, 0xABCDEF, 0xFFFFFF},
                    FormatCase{"Xrgb8888", PixelFormat::Xrgb8888, 0x00ABCDEF, 0xFFFFFFFF}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(Formats, EmptySurfaceIsLeftAlone) {
    Surface empty;
    text_test::fonts()
        .get(text_test::banner_font())
        ->draw(empty, 0, 0, kBanner, 1, Rect{0, 0, 100, 100});
    EXPECT_TRUE(empty.empty());
}

// Underline and strikeout are a full row across the text's advance, inside the cell: below the
// baseline for the underline, above it for the strikeout.
TEST(Strokes, RunAcrossTheTextInsideTheCell) {
    for (bool underline : {true, false}) {
        text::FontDesc d = text_test::banner_font();
        d.underline = underline;
        d.strikeout = !underline;
        const auto font = text_test::fonts().get(d);
        const int x = 4, y = 3, width = font->text_width("Wave");
        Surface dst = Surface::create(width + 20, font->cell_height() + 10, PixelFormat::Xrgb8888);
        font->draw(dst, x, y, "Wave", 0xFF, dst.bounds());
        int full_row = -1;
        for (int row = 0; row < dst.height(); ++row) {
            bool full = true;
            for (int col = x; col < x + width; ++col)
                full = full && pixel_at(dst, col, row) == 0xFF;
            if (full)
                full_row = row;
        }
        const int baseline = y + font->ascent();
        if (underline) {
            EXPECT_GE(full_row, baseline);
            EXPECT_LT(full_row, y + font->cell_height());
        } else {
            EXPECT_GE(full_row, y);
            EXPECT_LT(full_row, baseline - 1);
        }
        EXPECT_EQ(pixel_at(dst, x - 1, full_row), 0u);
        EXPECT_EQ(pixel_at(dst, x + width, full_row), 0u);
        font->draw(dst, x, y, "Wave", 0, dst.bounds());
        EXPECT_TRUE(ink_of(dst).empty());
    }
}

} // namespace
