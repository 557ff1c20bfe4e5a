#pragma once
// The screenshot key's pictures: where they go and what they are called. The SDL host calls
// save_screenshot when Print Screen is pressed, with the program's own pixels.

#include <ctime>
#include <string>
#include <string_view>

#include "raster/surface.h"

namespace host {

// The user's pictures folder as xdg-user-dir PICTURES finds it (XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs, "$HOME/..." or absolute), else $HOME/Pictures; empty when
// there is no home.
std::string pictures_folder();

struct ScreenshotResult {
    bool saved = false;
    std::string path;    // the file written, when saved
    std::string message; // one line for standard error, either way
};

// Writes the picture as PNG to PROGRAM-YYYYMMDD-HHMMSS.png (local time of `when`) in folder,
// making the folder when it is missing and the folder above it is there (never the home, nor
// any folder above); a name that exists gets a -2, -3... suffix, and no file
// is ever replaced.
ScreenshotResult save_screenshot(const raster::Surface& picture, std::string_view program,
                                 const std::string& folder, std::time_t when);

} // namespace host
