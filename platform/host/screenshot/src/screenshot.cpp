#include "host/screenshot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "png/png.h"

namespace host {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: a shell assignment of a quoted
// "$HOME/..." or absolute path. Empty when it is not there or not in that form.
std::string pictures_entry(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line, found;
    while (std::getline(in, line)) {
        const std::string key = "XDG_PICTURES_DIR=\"";
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (value.empty() || value[0] != '/')
            continue;
        if (value.find('"') != std::string::npos || value.find('$') != std::string::npos)
            continue;
        found = value; // the last assignment wins, as the shell would have it
    }
    return found;
}

} // namespace

std::string pictures_folder() {
    const std::string home = env("HOME");
    if (home.empty())
        return {};
    std::string config = env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = home + "/.config";
    std::string dir = pictures_entry(config + "/user-dirs.dirs", home);
    // xdg-user-dir answers the home folder itself when nothing is set; pictures go below it.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir.empty() || dir == home)
        return home + "/Pictures";
    return dir;
}

ScreenshotResult save_screenshot(const raster::Surface& picture, std::string_view program,
                                 const std::string& folder, std::time_t when) {
    ScreenshotResult result;
    const std::string name(program);
    auto fail = [&](const std::string& why) {
        result.message = name + ": cannot save a screenshot in " +
                         (folder.empty() ? std::string("(no home folder)") : folder) + ": " + why;
        return result;
    };
    if (folder.empty())
        return fail("no pictures folder");
    // Only the pictures folder itself is made, in a folder that is there: a home that is not
    // there (HOME=/nonexistent, as system users have) is not made by saving a picture.
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (ec)
        return fail(ec.message());
    std::string error;
    const std::vector<std::uint8_t> bytes = png::encode(picture, &error);
    if (bytes.empty())
        return fail(error);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = folder + "/" + name + "-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        if (png::write_new_file(path, bytes, error)) {
            result.saved = true;
            result.path = path;
            result.message = name + ": screenshot saved to " + path;
            return result;
        }
        // Anything at the name is a clash, a link to nowhere included: the next name is tried.
        std::error_code exists_ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, exists_ec)))
            return fail(error); // not a name clash: the folder cannot be written
    }
    return fail("too many screenshots this second");
}

} // namespace host
