// The faces of a folder of font files, as a build without fontconfig matches them: the same
// choices as fontconfig makes among the same files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "folder_faces.h"
#include "match.h"
#include "text_test_util.h"

namespace {

namespace fs = std::filesystem;

// The first entry is the one SetUp puts into the subfolder, so any test that expects
// DejaVuSans.ttf also shows that subfolders are searched. The set has gaps on purpose of the cases
// below: DejaVu Sans has no slanted face here.
const std::vector<std::string> kFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
};

// unique_ptr calls this for a non-null pointer only, so a SetUp that throws before the
// configuration exists is still cleaned up properly.
struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// The files copied into a folder of their own (one in a subfolder, one not a font at all), and
// a fontconfig configuration that knows just the same files.
class FolderFaces : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. Within one process the tests run in turn, and TearDown empties the place for the
        // next.
        folder_ = fs::temp_directory_path() / ("folder-faces-" + std::to_string(getpid()));
        fs::create_directories(folder_ / "sub");
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            const fs::path name = fs::path(kFiles[i]).filename();
            // Without copy options this throws if the source is missing or the target already
            // exists, so a test never runs on a partly filled folder.
            fs::copy_file(kFiles[i], i == 0 ? folder_ / "sub" / name : folder_ / name);
        }
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the folder is handed over below.
        std::ofstream(folder_ / "README") << "not a font\n";
        faces_ = text::folder_faces(folder_.string());
        // A newly created configuration holds no fonts of the system; it knows just the files
        // added next. They are added by their installed paths, not as the copies, which is why the
        // tests compare file names without folders.
        config_.reset(FcConfigCreate());
        for (const std::string& file : kFiles)
            FcConfigAppFontAddFile(config_.get(), reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
    std::unique_ptr<text::Faces> faces_;
    std::unique_ptr<FcConfig, ConfigDeleter> config_;
};

// No match becomes a text that is no font's file name, so a missing face can stand in a table and
// be compared like any other result.
std::string name_of(const std::optional<text::MatchedFace>& face) {
    return face ? fs::path(face->file).filename().string() : "(none)";
}

TEST_F(FolderFaces, NamedFamiliesComeBackAsFontconfigChoosesThem) {
    struct Case {
        const char* family;
        int weight;
        bool italic;
        const char* file;
    };
    const Case cases[] = {
        {"Liberation Serif", 400, false, "LiberationSerif-Regular.ttf"},
        {"liberation serif", 400, false, "LiberationSerif-Regular.ttf"},
        {"Liberation Serif", 0, false, "LiberationSerif-Regular.ttf"},
        {"Liberation Serif", 550, false, "LiberationSerif-Regular.ttf"},
        {"Liberation Serif", 600, false, "LiberationSerif-Bold.ttf"},
        {"Liberation Serif", 900, false, "LiberationSerif-Bold.ttf"},
        {"Liberation Serif", 400, true, "LiberationSerif-Italic.ttf"},
        {"DejaVu Sans", 700, false, "DejaVuSans-Bold.ttf"},
        {"DejaVu Sans", 300, true, "DejaVuSans.ttf"},
        {"Times New Roman", 400, false, "(none)"},
        {"Liberation", 400, false, "(none)"},
    };
    for (const Case& c : cases) {
        // The flag tells a family's own name from a generic one; the test of generic families
        // below passes true.
        const text::FamilyChoice choice{c.family, false};
        SCOPED_TRACE(testing::Message() << c.family << " " << c.weight << (c.italic ? " i" : ""));
        // Both matchers are held to the same written answer, so a change that shifted the two of
        // them alike would still fail.
        EXPECT_EQ(name_of(faces_->match_family(choice, c.weight, c.italic)), c.file);
        EXPECT_EQ(name_of(text::match_family(config_.get(), choice, c.weight, c.italic)), c.file);
    }
}

// Only the folder's matcher is asked here. Two serif families are present and DejaVu Serif is the
// one expected, while cursive, which no file in the set serves, gives no face instead of some
// default.
TEST_F(FolderFaces, GenericFamiliesTakeTheClosestFaceOfTheirKind) {
    EXPECT_EQ(name_of(faces_->match_family({"serif", true}, 400, false)), "DejaVuSerif.ttf");
    EXPECT_EQ(name_of(faces_->match_family({"sans-serif", true}, 700, false)),
              "DejaVuSans-Bold.ttf");
    EXPECT_EQ(name_of(faces_->match_family({"monospace", true}, 400, false)), "DejaVuSansMono.ttf");
    EXPECT_EQ(name_of(faces_->match_family({"cursive", true}, 400, false)), "(none)");
}

TEST_F(FolderFaces, ListsInFontconfigsOrder) {
    using text_test::desc;
    // The descriptions vary name, weight, slant and family bits, as each may reorder the list; the
    // last has neither a name nor family bits.
    for (const text::FontDesc& d :
         {text_test::effects_font(), text_test::banner_font(),
          desc("Courier New", 12, 0, 400, false, 0x31), desc("Arial", 12, 0, 700, false, 0x22),
          desc("Times New Roman", 12, 0, 400, true, 0x12), desc("", 12, 0, 400, false, 0)}) {
        SCOPED_TRACE(d.face + " " + std::to_string(d.pitch_and_family));
        std::vector<std::string> folder, fontconfig;
        for (const auto& f : faces_->list_faces(d))
            folder.push_back(name_of(f));
        for (const auto& f : text::list_faces(config_.get(), d))
            fontconfig.push_back(name_of(f));
        // Two lists that were equally short would pass the comparison below. The count demands an
        // entry for each of the seven fonts, and none for the README.
        EXPECT_EQ(folder.size(), kFiles.size());
        EXPECT_EQ(folder, fontconfig);
    }
}

TEST(FolderFacesEmpty, AFolderWithoutFontsOrNoFolderListsNothing) {
    const fs::path empty = fs::temp_directory_path() / ("no-faces-" + std::to_string(getpid()));
    fs::create_directories(empty);
    // The second path lies inside a folder that was just created empty, so it does not exist.
    for (const fs::path& folder : {empty, empty / "missing"}) {
        const auto faces = text::folder_faces(folder.string());
        EXPECT_TRUE(faces->list_faces(text_test::effects_font()).empty());
        EXPECT_FALSE(faces->match_family({"serif", true}, 400, false));
        // Finding no fonts is not reported as being unavailable: the lists are merely empty.
        EXPECT_EQ(faces->unavailable(), nullptr);
    }
    fs::remove_all(empty);
}

} // namespace
