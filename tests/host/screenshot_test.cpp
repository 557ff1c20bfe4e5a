/*
 * Checks where screenshots go and what is written there. The fixture points HOME at a temporary
 * folder, so the lookup of the pictures folder reads only the user-dirs.dirs files that the tests
 * put there. Saving is then tested with a fixed time, and the first file is read back through
 * libpng to compare its pixels. The last test gives folders that cannot be used and expects a
 * result with a message, not an exception.
 */
#include "host/screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "raster/blit.h"

namespace {

namespace fs = std::filesystem;

// A home of its own for each test, with HOME and XDG_CONFIG_HOME pointing into it.
class Screenshot : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart; a leftover folder with the same
        // name is removed first.
        home_ = fs::temp_directory_path() /
                ("shot_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
        // Without this, a value from the caller's environment would lead the lookup away from the
        // .config folder that user_dirs fills.
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override { fs::remove_all(home_); }
    // Opening the stream truncates an earlier file, and the temporary is closed at the end of the
    // statement, so the text is on disk before the lookup reads it.
    void user_dirs(const std::string& text) {
        fs::create_directories(home_ / ".config");
        std::ofstream(home_ / ".config/user-dirs.dirs") << text;
    }
    fs::path home_;
};

TEST_F(Screenshot, PicturesFolderAsTheDesktopNamesIt) {
    const std::string h = home_.string();
    struct Case {
        const char* user_dirs; // null: no file
        std::string folder;
    };
    // A trailing slash is dropped, an unusable value falls back to Pictures in the home, and of
    // two assignments the later one counts.
    const Case cases[] = {
        {nullptr, h + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/Bilder"},
        {"# comment\nXDG_PICTURES_DIR=\"/srv/shots/\"\n", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", h + "/Pictures"},           // the home itself: below it
        {"XDG_PICTURES_DIR=\"relative/dir\"\n", h + "/Pictures"},    // not a form the file allows
        {"XDG_PICTURES_DIR=\"$HOME/$(reboot)\"\n", h + "/Pictures"}, // nothing is expanded
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", h + "/B"},
    };
    for (const Case& c : cases) {
        // Each case starts without the file of the case before.
        fs::remove(home_ / ".config/user-dirs.dirs");
        if (c.user_dirs)
            user_dirs(c.user_dirs);
        EXPECT_EQ(host::pictures_folder(), c.folder) << (c.user_dirs ? c.user_dirs : "none");
    }
    // The last case's file in .config still names $HOME/B, so getting Elsewhere proves that
    // XDG_CONFIG_HOME takes precedence.
    fs::create_directories(home_ / "cfg");
    std::ofstream(home_ / "cfg/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n";
    setenv("XDG_CONFIG_HOME", (home_ / "cfg").c_str(), 1);
    EXPECT_EQ(host::pictures_folder(), h + "/Elsewhere");
}

TEST_F(Screenshot, NamedByProgramAndTimeNeverReplacingAnother) {
    raster::Surface picture = raster::Surface::create(64, 48, raster::PixelFormat::Rgb565);
    raster::fill(picture, {10, 10, 5, 5}, 0xF800); // a red square
    const std::string folder = (home_ / "Pictures").string();
    std::tm t{};
    // Months count from 0, so 11 is December. The -1 lets mktime work out daylight saving, so the
    // local time in the file name is 21:05:09 whatever the time zone.
    t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 18, t.tm_hour = 21, t.tm_min = 5,
    t.tm_sec = 9, t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    std::vector<std::string> paths;
    // The same time on each pass makes the names collide, which forces the suffixes -2 and -3.
    for (int i = 0; i < 3; ++i) {
        const auto r = host::save_screenshot(picture, "glimmer", folder, when);
        ASSERT_TRUE(r.saved) << r.message;
        EXPECT_EQ(r.message, "glimmer: screenshot saved to " + r.path);
        paths.push_back(r.path);
    }
    EXPECT_EQ(paths[0], folder + "/glimmer-20261218-210509.png") << "the folder was created";
    EXPECT_EQ(paths[1], folder + "/glimmer-20261218-210509-2.png");
    EXPECT_EQ(paths[2], folder + "/glimmer-20261218-210509-3.png");

    // The file is the program's pixels at its own size.
    png_image image{};
    // The version must be set before the read begins, and the format before PNG_IMAGE_SIZE, which
    // computes the buffer size from it.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, paths[0].c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 48u);
    // Rows are 64 pixels of three bytes with no padding, as the row stride of 0 above asks for.
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &rgb[(std::size_t(y) * 64 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The square covers 10 to 14 both ways, so 12,12 is inside it; full five-bit red becomes 255.
    EXPECT_EQ(at(12, 12), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{0, 0, 0}));
}

// A folder that cannot be made or written, for root too, or whose parent is not there: the
// program goes on, told in one line.
TEST_F(Screenshot, AFolderThatCannotBeWrittenIsReportedInOneLine) {
    raster::Surface picture = raster::Surface::create(8, 8, raster::PixelFormat::Xrgb8888);
    std::ofstream(home_ / "file") << "x";
    // In order: a place where even root cannot make a folder, a parent that is a plain file, a
    // plain file itself, and a parent that does not exist.
    for (const std::string& folder :
         {std::string("/proc/starfall-shots"), (home_ / "file/sub").string(),
          (home_ / "file").string(), (home_ / "gone/Pictures").string()}) {
        const auto r = host::save_screenshot(picture, "skiff", folder, std::time(nullptr));
        EXPECT_FALSE(r.saved) << folder;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the system's reason open.
        EXPECT_EQ(r.message.rfind("skiff: cannot save a screenshot in " + folder + ": ", 0), 0u)
            << r.message;
        EXPECT_EQ(r.message.find('\n'), std::string::npos);
    }
    // A home that is not there stays not there.
    EXPECT_FALSE(fs::exists(home_ / "gone"));
}

} // namespace
