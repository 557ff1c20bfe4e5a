#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "raster/surface.h"
#include "text/text.h"

namespace text_test {

inline text::FontDesc desc(std::string face, int height, int width = 0, int weight = 400,
                           bool italic = false, std::uint8_t pitch_and_family = 0x52) {
    text::FontDesc d;
    d.face = std::move(face);
    d.height = height;
    d.width = width;
    d.weight = weight;
    d.italic = italic;
    d.pitch_and_family = pitch_and_family;
    return d;
}

// The default font of the text effects and the banner font.
inline text::FontDesc effects_font() {
    return desc("Times New Roman", 12, 6);
}
inline text::FontDesc banner_font() {
    return desc("Stop", 13, 8);
}

// The test binary's fonts, as the platform context keeps a program's.
inline text::FontCache& fonts() {
    static text::FontCache cache;
    return cache;
}

inline std::string file_name(const std::shared_ptr<const text::Font>& font) {
    return std::filesystem::path(font->file()).filename().string();
}

inline std::uint32_t pixel_at(const raster::Surface& s, int x, int y) {
    std::uint32_t p = 0;
    raster::get_pixel(s, x, y, p);
    return p;
}

inline void fill_random(raster::Surface& s, unsigned seed, std::uint32_t mask) {
    std::mt19937 rng(seed);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            raster::set_pixel(s, x, y, rng() & mask);
}

// Rows and columns holding a pixel different from background; empty when there are none.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1; // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
};

inline Ink ink_of(const raster::Surface& s, std::uint32_t background = 0) {
    Ink ink;
    ink.left = s.width();
    ink.top = s.height();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (pixel_at(s, x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

inline bool same_pixels(const raster::Surface& a, const raster::Surface& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (pixel_at(a, x, y) != pixel_at(b, x, y))
                return false;
    return true;
}

// A fontconfig configuration of the process's own, with one font folder: the one given, or a new
// one holding copies of the given font files (none: an empty folder). Made before the first
// font (fontconfig reads its configuration once) and removed at exit, after the font cache that
// was made later.
class OwnFontConfig {
  public:
    OwnFontConfig(const std::string& tag, std::filesystem::path fonts = {},
                  const std::vector<std::filesystem::path>& copies = {}) {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / (tag + "-" + std::to_string(getpid()));
        if (fonts.empty())
            fonts = dir_ / "fonts";
        fs::create_directories(dir_);
        fs::create_directories(fonts);
        for (const fs::path& file : copies)
            fs::copy_file(file, fonts / file.filename(), fs::copy_options::overwrite_existing);
        fonts_ = fonts;
        std::ofstream(dir_ / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>" << fonts.string()
            << "</dir>\n  <cachedir>" << (dir_ / "cache").string()
            << "</cachedir>\n</fontconfig>\n";
        setenv("FONTCONFIG_FILE", (dir_ / "fonts.conf").c_str(), 1);
    }
    ~OwnFontConfig() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    OwnFontConfig(const OwnFontConfig&) = delete;
    OwnFontConfig& operator=(const OwnFontConfig&) = delete;

    const std::filesystem::path& fonts() const { return fonts_; }

  private:
    std::filesystem::path dir_, fonts_;
};

} // namespace text_test
