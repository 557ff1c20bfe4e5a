// Fonts removed while the program runs: fontconfig still lists them, FreeType can no longer open
// them, and the text moves to a face that is still there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "text_test_util.h"

namespace {

// This process sees copies of two DejaVu faces, which its tests remove.
const text_test::OwnFontConfig kConfig("text-removed", {},
                                       {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"});

const text::FontDesc kArial = text_test::desc("Arial", 14, 0, 400, false, 0x22);
const text::FontDesc kCourier = text_test::desc("Courier New", 14, 0, 400, false, 0x31);

void remove_font(const char* name) {
    std::filesystem::remove(kConfig.fonts() / name);
}

TEST(RemovedFont, TextMovesToAFaceStillInstalled) {
    // The first font reads the configuration while both files are there.
    ASSERT_EQ(text_test::file_name(text_test::fonts().get(kCourier)), "DejaVuSansMono.ttf");
    remove_font("DejaVuSans.ttf");

    const auto font = text_test::fonts().get(kArial);
    EXPECT_EQ(font->file(), (kConfig.fonts() / "DejaVuSansMono.ttf").string());
    raster::Surface dst = raster::Surface::create(160, 40, raster::PixelFormat::Xrgb8888);
    font->draw(dst, 4, 4, "Teletype", 0xFFFFFF, dst.bounds());
    EXPECT_FALSE(text_test::ink_of(dst).empty());
}

// Every listed file gone: no glyphs, and one line that says why. A process of its own, with its
// own copies.
TEST(RemovedFontDeathTest, AllGoneSaysOnceThatTextIsNotDrawn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto before = text_test::fonts().get(kCourier);
            remove_font("DejaVuSans.ttf");
            remove_font("DejaVuSansMono.ttf");
            raster::Surface dst = raster::Surface::create(160, 40, raster::PixelFormat::Xrgb8888);
            for (int h = 10; h < 30; ++h)
                text_test::fonts()
                    .get(text_test::desc("Arial", h, 0, 400, false, 0x22))
                    ->draw(dst, 4, 4, "Teletype", 0xFFFFFF, dst.bounds());
            const bool none = text_test::ink_of(dst).empty();
            // A font opened before the files went keeps drawing.
            before->draw(dst, 4, 4, "Teletype", 0xFFFFFF, dst.bounds());
            std::exit(none && !text_test::ink_of(dst).empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        testing::StrEq("text: no installed font can be opened; text is not drawn\n"));
}

} // namespace
