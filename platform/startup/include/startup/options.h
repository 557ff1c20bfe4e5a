#pragma once
// The command line of the platform's start-up code. The programs themselves take none: every
// option changes what the program sees the way a different machine would.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raster/scale.h"
#include "startup/program.h"

namespace startup {

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest screen a program can be given (--window, --size): sides of 16 to 16384 pixels and
// no more pixels than 8192 x 8192, so that a bitmap of the screen at 32 bits fits the largest
// surface the raster makes.
struct ScreenLimits {
    static constexpr int kMinSide = 16;
    static constexpr int kMaxSide = 16384;
    static constexpr Size kMaxArea{8192, 8192};
};

struct Options {
    bool help = false;
    bool version = false;

    // Where the program's screen is; none of them: the whole screen.
    std::optional<Size> window; // --window[=WxH]: a window of its own
    // --root and --window-id, as XScreenSaver starts its display programs: the window id wins,
    // then the window XSCREENSAVER_WINDOW names, then the root window.
    bool root = false;
    std::optional<std::uint64_t> window_id; // --window-id: an existing X window

    // --monitor: the monitor a full-screen program covers; -1 for the primary one.
    int monitor = -1;

    // --pixel-scale: display pixels to each of the program's screen's, each way, 1 to 4; 0 for
    // the desktop's own scale (auto).
    int pixel_scale = 0;

    // --scale: how an exclusive mode's frames are scaled onto the screen, shown or recorded.
    raster::ScaleMode scale = raster::ScaleMode::Sharp;

    // The recorder: the program runs on a virtual clock, unseen, and its screen is written as an
    // animated PNG (or a numbered PNG series when record ends in '/').
    std::optional<std::string> record;
    double seconds = 10;
    Size size{1920, 1080};
    std::uint32_t seed = 1; // its random numbers' seed, whatever the program gives srand
    int fps = 30;
    std::optional<std::string> input; // a script of input events at virtual times
};

struct ParseResult {
    std::optional<Options> options; // empty on an error
    std::string error;              // one line, without the program's name
};

// Options that do not apply to the program are refused like unknown ones.
ParseResult parse_options(const std::vector<std::string_view>& args, const ProgramInfo& program);

// "WxH" within ScreenLimits; nullopt, with why in one line, otherwise.
std::optional<Size> parse_size(std::string_view text, std::string& why);

// An X window id, decimal or 0x hex, as --window-id and XSCREENSAVER_WINDOW give it; nullopt
// for anything else, 0 included.
std::optional<std::uint64_t> parse_window_id(std::string_view text);

// The text --help prints, ending in a newline.
std::string help_text(const ProgramInfo& program);
// The text --version prints, ending in a newline.
std::string version_text(const ProgramInfo& program);

} // namespace startup
