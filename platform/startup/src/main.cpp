// The platform's start-up code, which a Windows program never sees: it reads the command line,
// opens the display, and only then calls the program's WinMain (the framework's WinMain calls
// OwlMain in turn).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"
#include "host/sdl.h"
#include "record.h"
#include "startup/options.h"
#include "startup/program.h"
#include "startup/signals.h"
#include "streams.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

// Where the options put the program's screen. False with one line when that place cannot be.
bool placement(const startup::Options& options, host::SdlConfig& config, std::string& why) {
    if (options.window) {
        config.placement = host::Placement::Window;
        config.window_w = options.window->width;
        config.window_h = options.window->height;
        return true;
    }
    if (!options.root && !options.window_id)
        return true;
    if (const std::string refused = host::foreign_placement_refused(); !refused.empty()) {
        why = std::string(options.window_id ? "--window-id " : "--root ") + refused;
        return false;
    }
    // The window id wins, as in XScreenSaver's own display programs: its settings dialog runs
    // a preview as `PROGRAM --root --window-id ID`.
    if (options.window_id) {
        config.placement = host::Placement::ExistingWindow;
        config.existing_window = *options.window_id;
        return true;
    }
    // XScreenSaver names the window its display programs draw into.
    const char* saver = std::getenv("XSCREENSAVER_WINDOW");
    if (!saver || !*saver) {
        config.placement = host::Placement::RootWindow;
        return true;
    }
    const auto id = startup::parse_window_id(saver);
    if (!id) {
        why = "XSCREENSAVER_WINDOW is not a window id: '" + files::shown(saver, 80) + "'";
        return false;
    }
    config.placement = host::Placement::ExistingWindow;
    config.existing_window = *id;
    return true;
}

// STARFALL_PRESENT forces a way of presenting; a name it does not have is refused, as an
// option's would be. False with one line.
bool presentation(host::SdlConfig& config, std::string& why) {
    const char* named = std::getenv("STARFALL_PRESENT");
    const std::string_view name = named ? named : "";
    if (name.empty())
        return true;
    if (name == "surface")
        config.present = host::PresentPath::WindowSurface;
    else if (name == "texture")
        config.present = host::PresentPath::StreamingTexture;
    else if (name == "gpu")
        config.present = host::PresentPath::Gpu;
    else
        return why = "STARFALL_PRESENT is '" + files::shown(name, 80) +
                     "', not one of surface, texture or gpu",
               false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using startup::kProgram;
    startup::open_missing_standard_streams();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const startup::ParseResult parsed = startup::parse_options(args, kProgram);
    if (!parsed.options) {
        std::fprintf(stderr, "%.*s: %s (try '%.*s --help')\n", int(kProgram.name.size()),
                     kProgram.name.data(), parsed.error.c_str(), int(kProgram.name.size()),
                     kProgram.name.data());
        return 2;
    }
    const startup::Options& options = *parsed.options;
    if (options.help || options.version) {
        const std::string text =
            options.help ? startup::help_text(kProgram) : startup::version_text(kProgram);
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    host::SdlConfig config;
    std::string why;
    if (!options.record && !presentation(config, why)) {
        std::fprintf(stderr, "%.*s: %s\n", int(kProgram.name.size()), kProgram.name.data(),
                     why.c_str());
        return 2;
    }
    startup::relay_standard_output();

    // The programs take no command line of their own.
    static char empty[] = "";
    auto run = [] { return WinMain(win32::instance(), nullptr, empty, SW_SHOWNORMAL); };
    if (options.record)
        return startup::record(options, kProgram, run);

    if (!placement(options, config, why)) {
        std::fprintf(stderr, "%.*s: %s\n", int(kProgram.name.size()), kProgram.name.data(),
                     why.c_str());
        return 1;
    }
    config.title = std::string(kProgram.name);
    config.app_id = std::string(kProgram.name);
    config.icon_png = kProgram.icon;
    config.scale = options.scale;
    config.pixel_scale = options.pixel_scale;
    config.monitor = options.monitor;
    config.exclusive_frames = kProgram.kind == startup::ProgramKind::Exclusive;
    config.end_fd = startup::open_end_signal_pipe();
    host::SdlRefusal refusal = host::SdlRefusal::NoDisplay;
    auto sdl = host::make_sdl_host(config, why, refusal);
    if (!sdl) {
        std::fprintf(stderr, "%.*s: %s\n", int(kProgram.name.size()), kProgram.name.data(),
                     why.c_str());
        // A monitor the display lacks is a command line refused, though only the display tells.
        return refusal == host::SdlRefusal::NoSuchMonitor ? 2 : 1;
    }
    int status = 0;
    {
        // The program's run on the display: ended after the program, the context before the
        // host.
        win32::Platform platform(std::move(sdl));
        // Only now: a signal while the display is looked for ends the process as the signal
        // would, rather than cut that look short and be taken for a display that does not
        // answer.
        startup::install_end_signals();
        status = run();
    }
    // Its close path is behind it, the display let go: the rest of the exit needs no grace.
    startup::end_signals_closed();
    return status;
}
