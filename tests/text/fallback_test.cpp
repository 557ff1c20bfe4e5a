// Without the Liberation fonts, the stand-ins come from DejaVu.
#include <gtest/gtest.h>

#include "text_test_util.h"

namespace {

// This process sees the DejaVu fonts only.
const text_test::OwnFontConfig kConfig("text-fallback", "/usr/share/fonts/truetype/dejavu");

struct FallbackCase {
    // Also becomes the end of the test's name through the lambda below, where gtest accepts only
    // letters, digits and underscores, and no duplicates.
    const char* name;
    text::FontDesc desc;
    const char* file;
};
// gtest prints a parameter with this operator; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const FallbackCase& c) {
    return os << c.name;
}

class Fallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, TakesTheFaceOfTheSameKind) {
    const auto font = text_test::fonts().get(GetParam().desc);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text_test::file_name(font), GetParam().file) << font->file();
    EXPECT_EQ(font->cell_height(), GetParam().desc.height);
}

using text_test::desc;
// The two Stop cases ask for the same name, height and width: with 0x00 as pitch and family the
// sans face is expected, with desc's default the serif one.
INSTANTIATE_TEST_SUITE_P(
    DejaVuOnly, Fallback,
    testing::Values(
        FallbackCase{"TimesNewRoman", desc("Times New Roman", 12, 6), "DejaVuSerif.ttf"},
        FallbackCase{"TimesNewRomanBold", desc("Times New Roman", 12, 6, 700),
                     "DejaVuSerif-Bold.ttf"},
        FallbackCase{"Arial", desc("Arial", 12, 0, 400, false, 0x22), "DejaVuSans.ttf"},
        FallbackCase{"CourierNew", desc("Courier New", 12, 0, 400, false, 0x31),
                     "DejaVuSansMono.ttf"},
        FallbackCase{"StopDecorative", desc("Stop", 13, 8), "DejaVuSerif.ttf"},
        FallbackCase{"StopDontCare", desc("Stop", 13, 8, 400, false, 0x00), "DejaVuSans.ttf"}),
    [](const testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

} // namespace
