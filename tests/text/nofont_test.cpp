// With no font installed at all, a font still has its cell and draws no glyphs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "text_test_util.h"

namespace {

// This process sees an empty font folder.
const text_test::OwnFontConfig kConfig("text-nofont");

TEST(NoFont, KeepsTheCellAndDrawsOnlyStrokes) {
    text::FontDesc d = text_test::effects_font();
    const auto font = text_test::fonts().get(d);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->file().empty());
    EXPECT_EQ(font->cell_height(), 12);
    EXPECT_EQ(font->average_width(), 6);
    EXPECT_EQ(font->text_width("abc"), 18);

    raster::Surface dst = raster::Surface::create(40, 20, raster::PixelFormat::Xrgb8888);
    font->draw(dst, 2, 2, "abc", 0xFFFFFF, dst.bounds());
    EXPECT_TRUE(text_test::ink_of(dst).empty());

    d.underline = true;
    text_test::fonts().get(d)->draw(dst, 2, 2, "abc", 0xFFFFFF, dst.bounds());
    const auto ink = text_test::ink_of(dst);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.right, 2 + 18 - 1);
    EXPECT_GE(ink.top, 2 + font->ascent());
    EXPECT_LT(ink.bottom, 2 + font->cell_height());
}

// The missing text is said once on standard error, however many fonts and draws follow. The check
// runs in a process of its own, so the line is its first font's.
TEST(NoFontDeathTest, SaysOnceThatTextIsNotDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            raster::Surface dst = raster::Surface::create(80, 40, raster::PixelFormat::Xrgb8888);
            for (int i = 0; i < 40; ++i) {
                const auto font = text_test::fonts().get(
                    i % 2 ? text_test::desc("Arial", 10 + i, 0, 400, false, 0x22)
                          : text_test::desc("Courier New", 10 + i, 0, 700, false, 0x31));
                for (int n = 0; n < 25; ++n)
                    font->draw(dst, 2, 2, "Teletype", 0xFFFFFF, dst.bounds());
            }
            std::exit(text_test::ink_of(dst).empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        testing::StrEq("text: no font is installed; text is not drawn\n"));
}

} // namespace
