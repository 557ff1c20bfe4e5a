/*
 * Checks which installed font file answers a requested face, and when the font cache hands out an
 * object it already has. Each row of the table passes its description to the cache, and the file
 * and family of the font that comes back are compared with the row. The cache tests ask the same
 * cache but compare object addresses, so they hold on to the font they compare against. The
 * expected names need both the Liberation and the DejaVu fonts to be installed.
 */
#include <gtest/gtest.h>

#include "text_test_util.h"

namespace {

using text_test::desc;
using text_test::file_name;

// The file is needed besides the family because only it shows the style: the regular, bold and
// italic rows of Times New Roman all expect the family Liberation Serif.
struct MatchCase {
    const char* name;
    text::FontDesc desc;
    const char* file;
    const char* family;
};

std::ostream& operator<<(std::ostream& os, const MatchCase& c) {
    return os << c.name;
}

class Matching : public testing::TestWithParam<MatchCase> {};

TEST_P(Matching, PicksTheInstalledFace) {
    const auto font = text_test::fonts().get(GetParam().desc);
    ASSERT_NE(font, nullptr);
    // The comparison is on the bare file name; a failure adds what the font reports as its file,
    // to show where the wrong face came from.
    EXPECT_EQ(file_name(font), GetParam().file) << font->file();
    EXPECT_EQ(font->family(), GetParam().family);
}

// The low bits carry the pitch and the high digit the family: 0x51 and 0x52 are both decorative,
// 0x50, with fixed pitch 1 or variable pitch 2.
constexpr std::uint8_t kDecorativeVariable = 0x52, kRoman = 0x12, kSwiss = 0x22, kModern = 0x30,
                       kDecorativeFixed = 0x51, kDontCare = 0x00, kScript = 0x42;

INSTANTIATE_TEST_SUITE_P(
    Faces, Matching,
    testing::Values(
        // Windows faces by their metric-compatible stand-ins, in every style.
        MatchCase{"TimesNewRoman", desc("Times New Roman", 12, 6), "LiberationSerif-Regular.ttf",
                  "Liberation Serif"},
        MatchCase{"TimesNewRomanAnyCase", desc("times NEW roman", 12),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"TimesBold", desc("Times New Roman", 12, 0, 700), "LiberationSerif-Bold.ttf",
                  "Liberation Serif"},
        MatchCase{"TimesItalic", desc("Times New Roman", 12, 0, 400, true),
                  "LiberationSerif-Italic.ttf", "Liberation Serif"},
        MatchCase{"TimesBoldItalic", desc("Times New Roman", 12, 0, 800, true),
                  "LiberationSerif-BoldItalic.ttf", "Liberation Serif"},
        MatchCase{"SemiboldIsBold", desc("Times New Roman", 12, 0, 600), "LiberationSerif-Bold.ttf",
                  "Liberation Serif"},
        MatchCase{"BelowSemiboldIsRegular", desc("Times New Roman", 12, 0, 550),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"DontCareWeightIsRegular", desc("Times New Roman", 12, 0, 0),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"Arial", desc("Arial", 12, 0, 400, false, kSwiss), "LiberationSans-Regular.ttf",
                  "Liberation Sans"},
        MatchCase{"ArialBold", desc("Arial", 12, 0, 700, false, kSwiss), "LiberationSans-Bold.ttf",
                  "Liberation Sans"},
        MatchCase{"CourierNew", desc("Courier New", 12, 0, 400, false, kModern),
                  "LiberationMono-Regular.ttf", "Liberation Mono"},
        // The alias follows the name, whatever the family bits say.
        MatchCase{"CourierNewDecorative", desc("Courier New", 12), "LiberationMono-Regular.ttf",
                  "Liberation Mono"},
        // Installed families by their own names.
        MatchCase{"DejaVuSans", desc("DejaVu Sans", 12), "DejaVuSans.ttf", "DejaVu Sans"},
        MatchCase{"DejaVuSerifBold", desc("DejaVu Serif", 12, 0, 700), "DejaVuSerif-Bold.ttf",
                  "DejaVu Serif"},
        // A face that is not installed, by its family and pitch.
        MatchCase{"StopDecorative", desc("Stop", 13, 8, 400, false, kDecorativeVariable),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"StopDecorativeItalic", desc("Stop", 13, 8, 400, true, kDecorativeVariable),
                  "LiberationSerif-Italic.ttf", "Liberation Serif"},
        MatchCase{"StopRoman", desc("Stop", 13, 0, 400, false, kRoman),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"StopScript", desc("Stop", 13, 0, 400, false, kScript),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"},
        MatchCase{"StopSwiss", desc("Stop", 13, 0, 400, false, kSwiss),
                  "LiberationSans-Regular.ttf", "Liberation Sans"},
        MatchCase{"StopSwissBold", desc("Stop", 13, 0, 700, false, kSwiss),
                  "LiberationSans-Bold.ttf", "Liberation Sans"},
        MatchCase{"StopModern", desc("Stop", 13, 0, 400, false, kModern),
                  "LiberationMono-Regular.ttf", "Liberation Mono"},
        MatchCase{"StopFixedPitchWins", desc("Stop", 13, 0, 400, false, kDecorativeFixed),
                  "LiberationMono-Regular.ttf", "Liberation Mono"},
        MatchCase{"StopDontCare", desc("Stop", 13, 0, 400, false, kDontCare),
                  "LiberationSans-Regular.ttf", "Liberation Sans"},
        MatchCase{"NoFaceRoman", desc("", 13, 0, 400, false, kRoman), "LiberationSerif-Regular.ttf",
                  "Liberation Serif"},
        // fontconfig offers its default sans for any name; that must not count as a match.
        MatchCase{"UnknownWithEmbeddedTerminator", desc(std::string("Stop\0Arial", 10), 13),
                  "LiberationSerif-Regular.ttf", "Liberation Serif"}),
    [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

// Both pointers stay held until the comparison, so equal addresses mean one shared object and not
// memory used again after a release.
TEST(FontCache, ReturnsTheSameObjectForAnEqualDescription) {
    const auto a = text_test::fonts().get(text_test::banner_font());
    const auto b = text_test::fonts().get(text_test::banner_font());
    EXPECT_EQ(a.get(), b.get());
}

TEST(FontCache, KeepsDifferentDescriptionsApart) {
    const text::FontDesc base = text_test::banner_font();
    // Held for the whole test: if this font were released, a later one could be built at its
    // address and look the same.
    const auto font = text_test::fonts().get(base);
    // Each call starts from a fresh copy of the base, so exactly one field is changed at a time.
    // The raw pointer returned may outlive its font; it is only compared, never dereferenced.
    auto changed = [&](auto change) {
        text::FontDesc d = base;
        change(d);
        return text_test::fonts().get(d).get();
    };
    // The values set here and below must differ from those of the banner font, or the description
    // would equal the base and rightly give the same object.
    EXPECT_NE(changed([](auto& d) { d.height = 14; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.width = 7; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.weight = 700; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.italic = true; }), font.get());
    // Underline and strikeout need fonts of their own even where the face and size agree, because
    // draw takes no such argument: the strokes belong to the font.
    EXPECT_NE(changed([](auto& d) { d.underline = true; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.strikeout = true; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.pitch_and_family = 0x22; }), font.get());
    EXPECT_NE(changed([](auto& d) { d.face = "Arial"; }), font.get());
}

// The test's own pointer keeps the font alive, so what is checked is that the cache still finds it
// and does not build a second one.
TEST(FontCache, KeepsAFontInUseWhileManyOthersComeAndGo) {
    const auto held = text_test::fonts().get(text_test::desc("Arial", 17, 0, 400, false, 0x22));
    // Asks for 100 other fonts, heights 30 to 129, and drops each at once. Height 17 lies outside
    // that range, so the loop never asks for the held font and cannot refresh its place in the
    // cache.
    for (int h = 30; h < 130; ++h)
        text_test::fonts().get(text_test::desc("Arial", h, 0, 400, false, 0x22));
    // The held object still occupies its address, so a font built anew could not compare equal
    // here.
    EXPECT_EQ(text_test::fonts().get(text_test::desc("Arial", 17, 0, 400, false, 0x22)).get(),
              held.get());
}

} // namespace
