/*
 * Turns a program's command line into an Options value, or into one message that says why it
 * cannot, and writes the help and version texts. One table drives both halves: parse_options finds
 * a row by name and lets its apply function check and store the value, and help_text prints the
 * same rows. Rules that join several options, such as where the screen is, wait until the last
 * argument has been read, so they hold in whatever order the options came.
 */
#include "startup/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "files/files.h"
#include "raster/surface.h"

namespace startup {
namespace {

// How parse_options finds a value: None refuses an '=', Required takes the text after '=' or else
// the next argument, and Optional looks only behind an '='.
enum class Value { None, Required, Optional };

struct OptionRow {
    std::string_view name; // without the leading "--"
    Value value;
    std::string_view value_name; // shown in the help: "--window[=WxH]"
    std::string_view help;
    // Stores the checked value in Options. On false it must have set error, which parse_options
    // returns with "--name: " in front.
    std::function<bool(Options&, std::string_view value, std::string& error)> apply;
    // parse_options collects the names of such rows and refuses them when no --record came, unless
    // help or version was asked for.
    bool recorder = false;  // only with --record
    bool exclusive = false; // only for a program that takes the display in a mode of its own
};

// The first factor is widened to std::size_t so that the product, four bytes a pixel, is not
// worked out in int.
static_assert(std::size_t(ScreenLimits::kMaxArea.width) * ScreenLimits::kMaxArea.height * 4 <=
                  raster::kMaxBytes,
              "a bitmap of the largest screen at 32 bits fits the largest surface");
static_assert(ScreenLimits::kMaxSide <= raster::kMaxSide);

// Outside text in a message, quoted.
std::string quoted(std::string_view text) {
    return "'" + files::shown(text, 80) + "'";
}

// Accepts the text only when the whole of it is a number in [lo, hi], and leaves out untouched
// otherwise. "12x", "", " 5" and "+5" all fail, since from_chars skips no blanks and takes no plus
// sign.
template <typename T> bool parse_number(std::string_view text, T& out, T lo, T hi) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// What the recorder writes is PNG: a name that says another format, or standard output (where
// the frame count cannot be written last), is refused.
bool recordable(std::string_view file, std::string& error) {
    // This test comes first because back() below needs a character to read. The returns here are
    // comma expressions: they set error, then give false.
    if (file.empty())
        return error = "needs a file name", false;
    if (file == "-")
        return error = "writes a file, not standard output: name one (FILE.png)", false;
    // A trailing slash asks for a folder of numbered files; record() makes the same test to choose
    // its output.
    if (file.back() == '/')
        return true;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    const std::string_view name = file.substr(file.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // A name with no dot, or with its only dot in front as in ".png", counts as having no
    // extension and is accepted.
    if (dot == std::string_view::npos || dot == 0)
        return true;
    // "clip.PNG" gives "png" and passes; "clip." gives an empty extension and is refused. The cast
    // to unsigned char below is needed because tolower is undefined for negative values other than
    // EOF.
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png" || extension == "apng")
        return true;
    return error = quoted(file) + " is named for another format: the recording is an animated "
                                  "PNG (FILE.png), or PNG files in a folder (FOLDER/)",
           false;
}

// The table is built on the first call and lives until the process ends, so references to its rows
// and views of their names stay valid. A new row is at once parsed and listed in the help, at its
// place in this order.
const std::vector<OptionRow>& option_table() {
    static const std::vector<OptionRow> table = {
        {"help", Value::None, "", "show this help and exit",
         [](Options& o, std::string_view, std::string&) { return o.help = true; }},
        {"version", Value::None, "", "show the version and exit",
         [](Options& o, std::string_view, std::string&) { return o.version = true; }},
        {"window", Value::Optional, "WxH",
         "show the program in a window of its own, WxH (default 1024x768), which it takes for "
         "the screen",
         [](Options& o, std::string_view v, std::string& error) {
             // An empty value here means a bare --window, because parse_options has already
             // refused "--window=". parse_size writes the error itself.
             o.window = v.empty() ? std::optional<Size>(Size{1024, 768}) : parse_size(v, error);
             return o.window.has_value();
         }},
        {"root", Value::None, "",
         "draw into the root window, or the window XSCREENSAVER_WINDOW names, as XScreenSaver "
         "starts its display programs (with --window-id, into that window)",
         [](Options& o, std::string_view, std::string&) { return o.root = true; }},
        {"window-id", Value::Required, "ID",
         "draw into the existing X window ID (decimal or 0x hex), as a screen saver's preview",
         [](Options& o, std::string_view v, std::string& error) {
             o.window_id = parse_window_id(v);
             if (!o.window_id)
                 return error = "not a window id (decimal or 0x hex)", false;
             return true;
         }},
        {"monitor", Value::Required, "N",
         "full screen, cover monitor N, as xrandr --listmonitors numbers them (the default: "
         "the primary one), its size the program's screen",
         [](Options& o, std::string_view v, std::string& error) {
             if (!parse_number(v, o.monitor, 0, 255))
                 return error = "not a monitor's number from 0 to 255", false;
             return true;
         }},
        {"pixel-scale", Value::Required, "N",
         "show each of the program's pixels as N x N of the display's (1 to 4), its screen the "
         "display's size divided by N; auto (the default): the desktop's scale, a Wayland "
         "output's, GDK_SCALE or Xft.dpi",
         [](Options& o, std::string_view v, std::string& error) {
             // 0 is how Options says auto; the range from 1 below keeps a typed 0 from being taken
             // for it.
             if (v == "auto")
                 return o.pixel_scale = 0, true;
             if (!parse_number(v, o.pixel_scale, 1, 4))
                 return error = "not auto or a whole number from 1 to 4", false;
             return true;
         }},
        {"scale", Value::Required, "MODE",
         "how the display mode is scaled onto the screen: sharp (the default: as large as "
         "fits, every pixel the same size, blended only along its edges), whole (the largest "
         "whole factor) or nearest (nearest neighbour, pixels of uneven sizes)",
         [](Options& o, std::string_view v, std::string& error) {
             if (v == "sharp")
                 o.scale = raster::ScaleMode::Sharp;
             else if (v == "whole")
                 o.scale = raster::ScaleMode::Whole;
             else if (v == "nearest")
                 o.scale = raster::ScaleMode::Nearest;
             else
                 return error = "not one of sharp, whole or nearest", false;
             return true;
         },
         false, true},
        {"record", Value::Required, "FILE",
         "run unseen on a virtual clock and write what the screen shows to FILE, an animated "
         "PNG (a folder of numbered PNG files when FILE ends in '/')",
         [](Options& o, std::string_view v, std::string& error) {
             // The name is checked while parsing, so record() can rely on it not being empty.
             if (!recordable(v, error))
                 return false;
             o.record = std::string(v);
             return true;
         }},
        {"seconds", Value::Required, "S", "how long to record (default 10)",
         [](Options& o, std::string_view v, std::string& error) {
             double s = 0;
             const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
             // from_chars also reads "nan" and "inf". A NaN would slip through both comparisons,
             // so isfinite has to catch it.
             if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(s) || s <= 0 ||
                 s > 3600)
                 return error = "not a number of seconds above 0 and at most 3600", false;
             o.seconds = s;
             return true;
         },
         true},
        {"size", Value::Required, "WxH", "the recorded screen's size (default 1920x1080)",
         [](Options& o, std::string_view v, std::string& error) {
             const auto size = parse_size(v, error);
             if (size)
                 o.size = *size;
             return size.has_value();
         },
         true},
        {"seed", Value::Required, "N",
         "the seed of the recorded program's random numbers, in place of the one it picks "
         "(default 1)",
         [](Options& o, std::string_view v, std::string& error) {
             // The type is spelled out because 0 and UINT32_MAX differ in type and T could not be
             // deduced.
             if (!parse_number<std::uint32_t>(v, o.seed, 0, UINT32_MAX))
                 return error = "not a whole number from 0 to 4294967295", false;
             return true;
         },
         true},
        {"fps", Value::Required, "F", "frames recorded per second (default 30)",
         [](Options& o, std::string_view v, std::string& error) {
             if (!parse_number(v, o.fps, 1, 100))
                 return error = "not a whole number from 1 to 100", false;
             return true;
         },
         true},
        {"input", Value::Required, "FILE",
         "input for the recording: a line per event, its time in ms and what it is",
         [](Options& o, std::string_view v, std::string& error) {
             if (v.empty())
                 return error = "needs a file name", false;
             o.input = std::string(v);
             return true;
         },
         true},
    };
    return table;
}

// The option as the help and the error messages write it: "--help", "--seconds=S" or
// "--window[=WxH]".
std::string spelled(const OptionRow& row) {
    std::string s = "--" + std::string(row.name);
    if (row.value == Value::Required)
        s += "=" + std::string(row.value_name);
    else if (row.value == Value::Optional)
        s += "[=" + std::string(row.value_name) + "]";
    return s;
}

// Breaks a help text into lines of at most `width` characters.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    // Starting with one empty line means the result is never empty, so help_text may call front()
    // on it.
    std::vector<std::string> lines(1);
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // The 1 is the space before the word: at width 10, "abcde" takes a word of four letters (5
        // + 1 + 4 = 10) but not one of five. The test for an empty line lets a word longer than
        // the width stand alone instead of leaving a blank line before it.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
            lines.emplace_back();
        if (!lines.back().empty())
            lines.back() += ' ';
        lines.back() += word;
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    }
    return lines;
}

// Whether the program takes the option at all.
bool offered(const OptionRow& row, const ProgramInfo& program) {
    // An option that is not offered is left out of the help, and parse_options reports it as
    // unknown.
    return !row.exclusive || program.kind == ProgramKind::Exclusive;
}

} // namespace

// Tests the form first, then the sides, then the area, so that why names the first rule broken.
// why is written only on failure.
std::optional<Size> parse_size(std::string_view text, std::string& why) {
    using L = ScreenLimits;
    const std::size_t x = text.find('x');
    Size size;
    // The bound is generous on purpose: "99999999x600" still parses as a size and is then refused
    // with the message about sides, which tells the user more. "800x600x2" fails here, since
    // "600x2" is not a number.
    constexpr int kAny = 1 << 30;
    if (x == std::string_view::npos || !parse_number(text.substr(0, x), size.width, 0, kAny) ||
        !parse_number(text.substr(x + 1), size.height, 0, kAny)) {
        why = quoted(text) + " is not a size WxH";
        return std::nullopt;
    }
    if (std::min(size.width, size.height) < L::kMinSide ||
        std::max(size.width, size.height) > L::kMaxSide) {
        why = quoted(text) + " is not a screen: its sides are from " + std::to_string(L::kMinSide) +
              " to " + std::to_string(L::kMaxSide);
        return std::nullopt;
    }
    // Two sides may each be within the limit while their product is too large. The product is
    // taken in 64 bits so that it cannot overflow int.
    if (std::int64_t(size.width) * size.height >
        std::int64_t(L::kMaxArea.width) * L::kMaxArea.height) {
        why = quoted(text) + " is larger than the largest screen, " +
              std::to_string(L::kMaxArea.width) + "x" + std::to_string(L::kMaxArea.height) +
              " pixels in all";
        return std::nullopt;
    }
    return size;
}

std::optional<std::uint64_t> parse_window_id(std::string_view text) {
    int base = 10;
    // "0x1a" becomes "1a" in base 16, which is 26. A bare "0x" is too short for this branch, stays
    // decimal, stops at the x and is refused below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // X resource ids have 29 bits; 0 is no window.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || id == 0 ||
        id > 0x1FFFFFFF)
        return std::nullopt;
    return id;
}

// Reads the arguments from left to right and stops at the first bad one. The result holds either
// options or an error text. A value option given twice keeps its last value, and --help does not
// end the loop, so a bad argument after it is still reported.
ParseResult parse_options(const std::vector<std::string_view>& args, const ProgramInfo& program) {
    Options options;
    // Kept in the order given, so that the message below can name the first one. The views point
    // into the static table.
    std::vector<std::string_view> recorder_only;
    bool after_optional = false; // the argument before was an optional value's option, bare
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-h") {
            options.help = true;
            after_optional = false;
            continue;
        }
        // Refuses plain words, single-dash arguments other than -h, the empty argument and a lone
        // "--".
        if (arg.substr(0, 2) != "--" || arg.size() == 2) {
            std::string error = "unexpected argument " + quoted(arg);
            // "--window 800x600": an optional value only ever follows an '='.
            if (i > 0 && after_optional)
                error += " (a value of " +
                         std::string(args[i - 1].substr(0, args[i - 1].find('='))) +
                         " follows '=': " + std::string(args[i - 1]) + "=" + std::string(arg) + ")";
            return {std::nullopt, error};
        }
        after_optional = false;
        const std::string_view body = arg.substr(2);
        // Only the first '=' splits, so "--input=a=b" has the value "a=b". Without one, eq is npos
        // and substr returns the whole body as the name.
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        const auto& table = option_table();
        const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& s) {
            return s.name == name && offered(s, program);
        });
        if (row == table.end())
            return {std::nullopt, "unknown option " + quoted("--" + std::string(name))};
        std::string_view value;
        // Kept apart from value because "--window" and "--window=" both leave value empty, yet the
        // first is accepted and the second refused.
        const bool has_value = eq != std::string_view::npos;
        if (has_value)
            value = body.substr(eq + 1);
        if (row->value == Value::None && has_value)
            return {std::nullopt, "option '--" + std::string(name) + "' takes no value"};
        if (row->value == Value::Optional && has_value && value.empty())
            return {std::nullopt, "option '--" + std::string(name) + "' needs a value after '=' (" +
                                      spelled(*row) + ")"};
        if (row->value == Value::Required && !has_value) {
            if (i + 1 >= args.size())
                return {std::nullopt, "option '--" + std::string(name) + "' needs a value (" +
                                          spelled(*row) + ")"};
            // The next argument is taken as it stands, even if it begins with "--", and the
            // increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        std::string error;
        if (!row->apply(options, value, error))
            return {std::nullopt, "--" + std::string(name) + ": " + error};
        if (row->recorder)
            recorder_only.push_back(row->name);
        // Only a bare option with an optional value sets this, so the hint about '=' appears just
        // when the stray argument directly follows one.
        after_optional = row->value == Value::Optional && !has_value;
    }
    // Where the screen is: one place at most, and not with the recorder's screen. --root with
    // --window-id is one place, that window, as XScreenSaver's settings dialog runs a preview.
    std::vector<std::string_view> places;
    if (options.window)
        places.push_back("--window");
    if (options.window_id)
        places.push_back("--window-id");
    else if (options.root)
        places.push_back("--root");
    // Added last, and only beside another place, so --record alone never counts as a conflict,
    // while "--window --record=a.png" is refused as --window and --record.
    if (options.record && !places.empty())
        places.push_back("--record");
    if (places.size() > 1)
        return {std::nullopt, "options '" + std::string(places[0]) + "' and '" +
                                  std::string(places[1]) + "' cannot be used together"};
    // Help and version are let through, so "--help --fps=25" still shows the help.
    if (!options.record && !recorder_only.empty() && !options.help && !options.version)
        return {std::nullopt, "option '--" + std::string(recorder_only.front()) +
                                  "' is for recording (with --record=FILE)"};
    // At 30 frames a second, 0.01 s is 0.3 of a frame and is refused, while 0.04 s is 1.2 and
    // passes. This keeps the frame total that record() rounds from the same product at 1 or more.
    if (options.record && options.seconds * options.fps < 1)
        return {std::nullopt, "--seconds: shorter than one frame, 1/" +
                                  std::to_string(options.fps) + " s at " +
                                  std::to_string(options.fps) + " frames a second"};
    return {options, {}};
}

// Goes over the table twice: once to find the widest option offered to this program, then to print
// the rows with their help texts aligned behind it.
std::string help_text(const ProgramInfo& program) {
    std::string text = std::string(program.name) + ": " + std::string(program.summary) + ".\n\n";
    text += "Usage: " + std::string(program.name) + " [OPTION]...\n";
    text += "Ends with " + std::string(program.ends) + ", or Alt+F4.\n";
    for (const std::string& line :
         wrapped("Print Screen saves what it shows as " + std::string(program.name) +
                     "-YYYYMMDD-HHMMSS.png in the pictures folder (xdg-user-dir PICTURES).",
                 80))
        text += line + "\n";
    text += "\nOptions:\n";
    std::size_t width = 0;
    for (const OptionRow& row : option_table())
        if (offered(row, program))
            width = std::max(width, spelled(row).size());
    // Two spaces before the option and two after the widest one. That is "--pixel-scale=N" with 15
    // characters, so help texts start after 19 and have 61 left of 80.
    const std::size_t indent = 2 + width + 2;
    for (const OptionRow& row : option_table()) {
        if (!offered(row, program))
            continue;
        const std::string left = spelled(row);
        // The sizes are unsigned, so 80 - indent would wrap to a huge width for an indent above
        // 80. From 60 on, the text gets a fixed 40 characters and may run past column 80.
        const auto lines = wrapped(row.help, indent < 60 ? 80 - indent : 40);
        text += "  " + left + std::string(width - left.size() + 2, ' ') + lines.front() + "\n";
        for (std::size_t i = 1; i < lines.size(); ++i)
            text += std::string(indent, ' ') + lines[i] + "\n";
    }
    return text;
}

std::string version_text(const ProgramInfo& program) {
    // STARFALL_VERSION has to be a string literal, since it is joined to its neighbours when
    // compiled.
    return std::string(program.name) + " (Starfall) " STARFALL_VERSION "\n";
}

} // namespace startup
