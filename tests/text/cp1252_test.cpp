/*
 * Checks Windows-1252 text twice over: the byte-to-Unicode mapping on its own, then the glyphs
 * drawn for high bytes, judged by comparing pixels and ink extents rather than stored images.
 */
#include <gtest/gtest.h>

#include "cp1252.h"
#include "text_test_util.h"

namespace {

using raster::PixelFormat;
using raster::Surface;

TEST(Cp1252, MapsTheHighControlRangeThroughTheTable) {
    // 0x7F and 0xA0 sit just outside the remapped range and must come through unchanged, as ASCII
    // and Latin-1 do.
    const std::pair<std::uint8_t, char32_t> cases[] = {
        {0x00, 0x0000},
        {0x41, 0x0041},
        {0x7F, 0x007F},
        {0x80, 0x20AC},
        {0x85, 0x2026},
        {0x8A, 0x0160},
        {0x92, 0x2019},
        {0x99, 0x2122},
        {0x9F, 0x0178},
        {0xA0, 0x00A0},
        {0xE9, 0x00E9},
        {0xFF, 0x00FF},
        // the five unassigned bytes keep their own value
        {0x81, 0x0081},
        {0x8D, 0x008D},
        {0x8F, 0x008F},
        {0x90, 0x0090},
        {0x9D, 0x009D}};
    // The cast prints the failing byte as a number, not as a character.
    for (auto [byte, code] : cases)
        EXPECT_EQ(text::cp1252_to_unicode(byte), code) << int(byte);
}

// Size, position and font are fixed, so two results differ only by their text and can be compared
// whole.
Surface drawn(const std::string& s) {
    const auto font = text_test::fonts().get(text_test::desc("Times New Roman", 20));
    Surface dst = Surface::create(40, 24, PixelFormat::Xrgb8888);
    font->draw(dst, 2, 2, s, 0xFFFFFF, dst.bounds());
    return dst;
}

TEST(Cp1252, DrawsTheEuroSign) {
    const Surface euro = drawn("\x80");
    EXPECT_GT(text_test::ink_of(euro).count, 10);
    EXPECT_FALSE(text_test::same_pixels(euro, drawn("\x81"))); // the missing-glyph shape
    EXPECT_FALSE(text_test::same_pixels(euro, drawn("C")));
    EXPECT_FALSE(text_test::same_pixels(euro, drawn("E")));
}

TEST(Cp1252, DrawsLatin1AccentedLetters) {
    // e acute and Y diaeresis (0x9F, from the table) carry marks above their base letters.
    for (auto [accented, base] : {std::pair{"\xE9", "e"}, std::pair{"\x9F", "Y"}}) {
        const auto with = text_test::ink_of(drawn(accented));
        const auto without = text_test::ink_of(drawn(base));
        EXPECT_LT(with.top, without.top) << base;
        // Equal bottoms show that the accent was added above a letter still on the same baseline,
        // not that the whole glyph moved up.
        EXPECT_EQ(with.bottom, without.bottom) << base;
    }
}

} // namespace
