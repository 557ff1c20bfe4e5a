#include <gtest/gtest.h>

#include <cmath>

#include "text_test_util.h"

namespace {

using raster::PixelFormat;
using raster::Surface;
using text::Font;
using text_test::desc;
using text_test::ink_of;

constexpr std::uint32_t kWhite = 0xFFFFFF;
// Every printable character of the code page: the tallest and deepest the cell has to hold.
std::string printable() {
    std::string s;
    for (int c = 0x21; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
            s.push_back(char(c));
    return s;
}
const std::string kAscii = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                           "abcdefghijklmnopqrstuvwxyz{|}~";

struct CellCase {
    const char* name;
    text::FontDesc desc;
};
std::ostream& operator<<(std::ostream& os, const CellCase& c) {
    return os << c.name;
}

class Cell : public testing::TestWithParam<CellCase> {};

// Drawn at (x, y), every glyph pixel lies in rows y .. y + cell height - 1, and the printable
// ASCII glyphs use most of that cell, so the size comes from the cell and not merely fits it.
TEST_P(Cell, HoldsEveryGlyphPixel) {
    const auto font = text_test::fonts().get(GetParam().desc);
    const int x = 5, y = 7;
    for (const std::string& s : {kAscii, printable()}) {
        Surface dst = Surface::create(font->text_width(s) + 40, font->cell_height() + 2 * y,
                                      PixelFormat::Xrgb8888);
        font->draw(dst, x, y, s, kWhite, dst.bounds());
        const auto ink = ink_of(dst);
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.top, y);
        EXPECT_LT(ink.bottom, y + font->cell_height());
        if (s == kAscii) {
            EXPECT_GE(ink.bottom - ink.top + 1, font->cell_height() * 3 / 4);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, Cell,
    testing::Values(CellCase{"Effects", text_test::effects_font()},
                    CellCase{"Banner", text_test::banner_font()},
                    CellCase{"Default", desc("Times New Roman", 0)},
                    CellCase{"Small", desc("Arial", 8, 0, 400, false, 0x22)},
                    CellCase{"Mono", desc("Courier New", 15, 0, 400, false, 0x31)},
                    CellCase{"LargeBoldItalic", desc("Times New Roman", 41, 0, 700, true)},
                    CellCase{"CharacterHeight", desc("Arial", -19, 0, 400, false, 0x22)},
                    CellCase{"Wide", desc("Times New Roman", 14, 20)},
                    CellCase{"Narrow", desc("Times New Roman", 20, 3)}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(CellHeight, IsThePositiveHeightAsked) {
    for (const char* face : {"Times New Roman", "Arial", "Courier New", "Stop"})
        for (int h : {6, 9, 12, 13, 16, 21, 32, 57}) {
            const auto font = text_test::fonts().get(desc(face, h));
            EXPECT_EQ(font->cell_height(), h) << face << " " << h;
            EXPECT_GT(font->ascent(), font->descent()) << face << " " << h;
        }
}

TEST(CellHeight, ZeroMeansSixteen) {
    EXPECT_EQ(text_test::fonts().get(desc("Times New Roman", 0))->cell_height(), 16);
    EXPECT_EQ(text_test::fonts().get(desc("Arial", 0, 0, 400, false, 0x22))->cell_height(), 16);
}

int cap_height(const std::shared_ptr<const Font>& font) {
    Surface dst = Surface::create(60, font->cell_height() + 4, PixelFormat::Xrgb8888);
    font->draw(dst, 2, 2, "H", kWhite, dst.bounds());
    const auto ink = ink_of(dst);
    return ink.bottom - ink.top + 1;
}

// Hinting moves a capital's top by up to a pixel and a half at small sizes.
constexpr double kHinting = 1.5;

// A negative height is the em: the cell then holds the face's whole ascent and descent, which
// for Liberation Serif (winAscent 1825 + winDescent 443 per 2048 units) is 1.107 em, and a
// capital is 1341 units high, 0.655 em.
TEST(CharacterHeight, IsTheEm) {
    for (int em : {10, 11, 16, 20, 36, 72}) {
        const auto font = text_test::fonts().get(desc("Times New Roman", -em));
        EXPECT_NEAR(font->cell_height(), em * 2268.0 / 2048.0, 1.0) << em;
        EXPECT_NEAR(cap_height(font), em * 1341.0 / 2048.0, kHinting) << em;
    }
}

// A positive height is the cell, so the em is smaller by the same ratio.
TEST(CellHeight, SetsTheEmFromWinAscentAndDescent) {
    for (int cell : {12, 13, 20, 36, 72}) {
        const double em = cell * 2048.0 / 2268.0;
        EXPECT_NEAR(cap_height(text_test::fonts().get(desc("Times New Roman", cell))),
                    em * 1341.0 / 2048.0, kHinting)
            << cell;
    }
}

// Hinting can take a descender a row deeper than winDescent says; the cell still holds all of it.
// The same em asked for as a character height has room to spare and shows the whole glyphs.
TEST(CellHeight, KeepsDescendersWhole) {
    for (int cell : {12, 13, 16, 20, 24, 31}) {
        const int em = int(std::lround(cell * 2048.0 / 2268.0));
        const auto by_cell = text_test::fonts().get(desc("Times New Roman", cell));
        const auto by_em = text_test::fonts().get(desc("Times New Roman", -em));
        auto glyphs = [](const std::shared_ptr<const Font>& font) {
            Surface dst = Surface::create(120, font->cell_height() + 8, PixelFormat::Xrgb8888);
            font->draw(dst, 2, 4, "gjpqyQ", kWhite, dst.bounds());
            auto ink = ink_of(dst);
            ink.top -= 4 + font->ascent(); // relative to the baseline
            ink.bottom -= 4 + font->ascent();
            return ink;
        };
        const auto a = glyphs(by_cell), b = glyphs(by_em);
        EXPECT_EQ(a.count, b.count) << cell;
        EXPECT_EQ(a.top, b.top) << cell;
        EXPECT_EQ(a.bottom, b.bottom) << cell;
    }
}

// DejaVu Sans at a 6-pixel cell: hinted at the em its winAscent and winDescent give, its letters
// overflow the cell, so it is taken at a smaller em where they fit whole. Whole means: the same
// pixels as some em asked for directly, which never cuts letters.
TEST(CellHeight, ShrinksAFaceWhoseLettersOverflow) {
    const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    auto on_baseline = [&](const std::shared_ptr<const Font>& font) {
        Surface dst = Surface::create(font->text_width(letters) + 8, 40, PixelFormat::Xrgb8888);
        font->draw(dst, 2, 20 - font->ascent(), letters, kWhite, dst.bounds());
        return dst;
    };
    const auto cell = text_test::fonts().get(desc("DejaVu Sans", 6));
    ASSERT_EQ(cell->family(), "DejaVu Sans");
    ASSERT_EQ(cell->cell_height(), 6);
    const Surface shown = on_baseline(cell);
    bool whole = false;
    for (int em = 1; em <= 8 && !whole; ++em)
        whole = text_test::same_pixels(
            shown, on_baseline(text_test::fonts().get(desc("DejaVu Sans", -em))));
    EXPECT_TRUE(whole);
}

// The baseline is ascent rows below the top of the cell: a flat-bottomed capital ends on the
// row just above it.
TEST(Baseline, LiesAscentBelowTheTop) {
    for (const auto& d : {text_test::effects_font(), text_test::banner_font(),
                          desc("Arial", 25, 0, 400, false, 0x22), desc("Courier New", -14)}) {
        const auto font = text_test::fonts().get(d);
        const int y = 3;
        Surface dst = Surface::create(80, font->cell_height() + 6, PixelFormat::Xrgb8888);
        font->draw(dst, 4, y, "HHH", kWhite, dst.bounds());
        EXPECT_EQ(ink_of(dst).bottom, y + font->ascent() - 1) << d.face << " " << d.height;
    }
}

TEST(AverageWidth, IsTheWidthAsked) {
    for (const char* face : {"Times New Roman", "Arial", "Courier New", "Stop"})
        for (int w : {3, 4, 6, 8, 12, 25})
            EXPECT_EQ(text_test::fonts().get(desc(face, 13, w))->average_width(), w)
                << face << " " << w;
}

TEST(AverageWidth, ScalesTheGlyphsHorizontallyOnly) {
    const std::string s = "Under MOONRISE - By: NIGHT OWL LABS";
    const auto natural = text_test::fonts().get(desc("Times New Roman", 24));
    const auto narrow =
        text_test::fonts().get(desc("Times New Roman", 24, natural->average_width() / 2));
    const auto wide =
        text_test::fonts().get(desc("Times New Roman", 24, natural->average_width() * 2));
    EXPECT_EQ(narrow->cell_height(), 24);
    EXPECT_EQ(wide->cell_height(), 24);
    EXPECT_NEAR(double(wide->text_width(s)) / natural->text_width(s), 2.0, 0.15);
    EXPECT_NEAR(double(narrow->text_width(s)) / natural->text_width(s), 0.5, 0.1);
    EXPECT_EQ(cap_height(wide), cap_height(natural));
    EXPECT_EQ(cap_height(narrow), cap_height(natural));
}

// The effects' layout counts 6 pixels a character at width 6.
TEST(AverageWidth, KeepsTheBannerLayout) {
    const std::string banner = "Under MOONRISE - By: NIGHT OWL LABS";
    EXPECT_NEAR(text_test::fonts().get(text_test::effects_font())->text_width(banner), 6 * 35,
                6 * 35 / 10);
}

TEST(TextWidth, IsTheSumOfTheAdvances) {
    const auto font = text_test::fonts().get(text_test::banner_font());
    EXPECT_EQ(font->text_width(""), 0);
    int sum = 0;
    for (char c : std::string("AVAWAY.,\x80 x"))
        sum += font->text_width(std::string(1, c));
    EXPECT_EQ(font->text_width("AVAWAY.,\x80 x"), sum);
    EXPECT_GT(font->text_width(" "), 0);
}

// Each glyph is placed at the pen position that the advances of the text before it give.
TEST(TextWidth, IsWhereTheNextGlyphGoes) {
    const auto font = text_test::fonts().get(text_test::effects_font());
    const std::string head = "Testing AI", tail = "INTERFACE";
    Surface whole = Surface::create(200, 20, PixelFormat::Xrgb8888);
    font->draw(whole, 1, 1, head + tail, kWhite, whole.bounds());
    Surface parts = Surface::create(200, 20, PixelFormat::Xrgb8888);
    font->draw(parts, 1, 1, head, kWhite, parts.bounds());
    font->draw(parts, 1 + font->text_width(head), 1, tail, kWhite, parts.bounds());
    EXPECT_TRUE(text_test::same_pixels(whole, parts));
}

} // namespace
