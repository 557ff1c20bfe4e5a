// The faces fontconfig lists, in the order the matcher tries them when no family choice opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "match.h"
#include "text_test_util.h"

namespace {

// Ties the configuration to FcConfigDestroy, so it goes when its Config leaves scope, also after a
// failed ASSERT. unique_ptr does not call the deleter for a null pointer.
struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using Config = std::unique_ptr<FcConfig, ConfigDeleter>;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";

// A configuration of its own that knows just these files: no aliases, no system folders.
Config config_of(std::initializer_list<std::string> files) {
    Config config(FcConfigCreate());
    for (const std::string& file : files)
        FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(file.c_str()));
    return config;
}

// The mix has one fixed-pitch face, two bold ones and a single italic, the Liberation Serif one,
// so an italic roman request has to leave the DejaVu families to find its style.
Config mixed_config() {
    const std::string d = kDejaVu, l = kLiberation;
    return config_of({d + "DejaVuSans.ttf", d + "DejaVuSans-Bold.ttf", d + "DejaVuSansMono.ttf",
                      d + "DejaVuSerif.ttf", d + "DejaVuSerif-Bold.ttf",
                      l + "LiberationSerif-Italic.ttf"});
}

std::string name_of(const text::MatchedFace& face) {
    return std::filesystem::path(face.file).filename().string();
}

struct ListCase {
    const char* name;
    text::FontDesc desc;
    const char* first;
};
std::ostream& operator<<(std::ostream& os, const ListCase& c) {
    return os << c.name;
}

class Listing : public testing::TestWithParam<ListCase> {};

TEST_P(Listing, PutsTheFaceOfTheSamePitchAndKindFirst) {
    const Config config = mixed_config();
    const auto faces = text::list_faces(config.get(), GetParam().desc);
    // mixed_config() adds six files, so a file that fontconfig did not take fails here; the ASSERT
    // also keeps front() off an empty list.
    ASSERT_EQ(faces.size(), 6u);
    EXPECT_EQ(name_of(faces.front()), GetParam().first);
}

using text_test::desc;
// ModernVariable asks for 0x32 and still expects the mono face, the same as CourierNewFixed with
// 0x31. RomanBold and RomanItalic each change one style field of Roman, so a failure points at the
// field that should have moved the first place.
INSTANTIATE_TEST_SUITE_P(
    MixedFolder, Listing,
    testing::Values(
        ListCase{"CourierNewFixed", desc("Courier New", 12, 0, 400, false, 0x31),
                 "DejaVuSansMono.ttf"},
        ListCase{"ModernVariable", desc("Stop", 12, 0, 400, false, 0x32), "DejaVuSansMono.ttf"},
        ListCase{"Roman", desc("Times New Roman", 12, 0, 400, false, 0x12), "DejaVuSerif.ttf"},
        ListCase{"RomanBold", desc("Times New Roman", 12, 0, 700, false, 0x12),
                 "DejaVuSerif-Bold.ttf"},
        ListCase{"RomanItalic", desc("Times New Roman", 12, 0, 400, true, 0x12),
                 "LiberationSerif-Italic.ttf"},
        ListCase{"Decorative", desc("Stop", 13, 8, 400, false, 0x52), "DejaVuSerif.ttf"},
        ListCase{"SwissBold", desc("Arial", 12, 0, 700, false, 0x22), "DejaVuSans-Bold.ttf"},
        ListCase{"DontCare", desc("", 12, 0, 400, false, 0x00), "DejaVuSans.ttf"}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(Listing, NamesEveryFaceOnce) {
    const Config config = mixed_config();
    auto faces = text::list_faces(config.get(), text_test::effects_font());
    std::vector<std::string> names;
    for (const auto& face : faces) {
        EXPECT_EQ(face.index, 0);
        EXPECT_FALSE(face.family.empty()) << face.file;
        names.push_back(name_of(face));
    }
    // The order is tested above; sorting here makes the comparison about which faces are listed. A
    // face listed twice still fails, since duplicates stay in the vector.
    std::sort(names.begin(), names.end());
    // std::string compares by character code, so '-' (0x2D) puts DejaVuSans-Bold.ttf before
    // DejaVuSans.ttf, whose next character is '.' (0x2E).
    EXPECT_EQ(names, (std::vector<std::string>{"DejaVuSans-Bold.ttf", "DejaVuSans.ttf",
                                               "DejaVuSansMono.ttf", "DejaVuSerif-Bold.ttf",
                                               "DejaVuSerif.ttf", "LiberationSerif-Italic.ttf"}));
}

TEST(Listing, IsEmptyWithoutFontsOrWithoutAConfiguration) {
    const Config empty = config_of({});
    EXPECT_TRUE(text::list_faces(empty.get(), text_test::effects_font()).empty());
    // fontconfig that failed to start: nothing, rather than its default configuration loaded
    // behind the matcher's back.
    EXPECT_TRUE(text::list_faces(nullptr, text_test::effects_font()).empty());
    // The lookup of a single family keeps the same rule: a null configuration yields no match,
    // even for the generic sans-serif.
    EXPECT_FALSE(text::match_family(nullptr, {"sans-serif", true}, 400, false));
}

} // namespace
