// With one font installed, of a family no description names, every text ends at that font.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "text_test_util.h"

namespace {

// This process sees a copy of one DejaVu face only.
const text_test::OwnFontConfig kConfig("text-onefont", {},
                                       {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"});

// One parameter set: the request to resolve, and a name that serves both as the test's suffix and
// in failure messages.
struct OneFontCase {
    const char* name;
    text::FontDesc desc;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OneFontCase; without it a failure would print the parameter as raw bytes.
std::ostream& operator<<(std::ostream& os, const OneFontCase& c) {
    return os << c.name;
}

class OneFont : public testing::TestWithParam<OneFontCase> {};

TEST_P(OneFont, EndsAtTheInstalledFontAndDrawsIt) {
    const text::FontDesc& d = GetParam().desc;
    const auto font = text_test::fonts().get(d);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->file(), (kConfig.fonts() / "DejaVuSerif.ttf").string());
    // The substitute face still keeps the requested height: a request for 14 gives a cell of 14.
    EXPECT_EQ(font->cell_height(), d.height);

    raster::Surface dst = raster::Surface::create(120, 40, raster::PixelFormat::Xrgb8888);
    font->draw(dst, 4, 4, "Teletype", 0xFFFFFF, dst.bounds());
    const auto ink = text_test::ink_of(dst);
    // This check must accompany the next two: with no ink, top stays 40 and bottom -1, which would
    // pass both.
    EXPECT_GT(ink.count, 40);
    EXPECT_GE(ink.top, 4);
    // Ink.bottom is inclusive, hence the strict bound: height 14 drawn at row 4 may ink rows 4 to
    // 17.
    EXPECT_LT(ink.bottom, 4 + font->cell_height());
}

using text_test::desc;
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    MissingFaces, OneFont,
    testing::Values(OneFontCase{"ArialSwiss", desc("Arial", 14, 0, 400, false, 0x22)},
                    OneFontCase{"CourierNewFixed", desc("Courier New", 14, 0, 400, false, 0x31)},
                    OneFontCase{"LucidaConsoleBoldItalic",
                                desc("Lucida Console", 16, 0, 700, true, 0x31)},
                    OneFontCase{"NoFaceDontCare", desc("", 12, 0, 400, false, 0x00)}),
    [](const testing::TestParamInfo<OneFontCase>& info) { return std::string(info.param.name); });

// A process with a font says nothing about text on standard error.
TEST(OneFontDeathTest, SaysNothingOnStandardError) {
    // The threadsafe style runs the binary anew for the child, which therefore builds its own
    // kConfig and font cache, in a folder named after its own process id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            raster::Surface dst = raster::Surface::create(120, 40, raster::PixelFormat::Xrgb8888);
            for (const char* face : {"Arial", "Courier New", "Stop", ""})
                text_test::fonts()
                    .get(desc(face, 14))
                    ->draw(dst, 4, 4, "Teletype", 0xFFFFFF, dst.bounds());
            std::exit(text_test::ink_of(dst).empty() ? 1 : 0);
        },
        testing::ExitedWithCode(0), testing::StrEq(""));
}

} // namespace
