// Without the Liberation fonts, the stand-ins come from DejaVu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "text_test_util.h"

namespace {

namespace fs = std::filesystem;

// fontconfig reads its configuration once, at the first font; this one sees DejaVu only.
const bool kConfigured = [] {
    const fs::path dir = fs::temp_directory_path() / ("text-fallback-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n"
                                         "<fontconfig>\n"
                                         "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                         "  <cachedir>"
                                      << (dir / "cache").string()
                                      << "</cachedir>\n"
                                         "</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    return true;
}();

struct FallbackCase {
    const char* name;
    text::FontDesc desc;
    const char* file;
};
std::ostream& operator<<(std::ostream& os, const FallbackCase& c) {
    return os << c.name;
}

class Fallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, TakesTheFaceOfTheSameKind) {
    ASSERT_TRUE(kConfigured);
    const auto font = text::Font::get(GetParam().desc);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text_test::file_name(font), GetParam().file) << font->file();
    EXPECT_EQ(font->cell_height(), GetParam().desc.height);
}

using text_test::desc;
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
