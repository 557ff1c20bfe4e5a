// The platform's start-up code, which a Windows program never sees: it reads the command line,
// opens the display, and only then calls the program's WinMain (the framework's WinMain calls
// OwlMain in turn).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "host/sdl.h"
#include "record.h"
#include "startup/options.h"
#include "startup/program.h"
#include "win32.h"
#include "win32/platform.h"

int main(int argc, char** argv) {
    using startup::kProgram;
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

    // The programs take no command line of their own.
    static char empty[] = "";
    auto run = [] { return WinMain(win32::instance(), nullptr, empty, SW_SHOWNORMAL); };
    if (options.record)
        return startup::record(options, kProgram, run);

    std::string why;
    auto sdl = host::make_sdl_host(why);
    if (!sdl) {
        std::fprintf(stderr, "%.*s: %s\n", int(kProgram.name.size()), kProgram.name.data(),
                     why.c_str());
        return 1;
    }
    host::set_current(std::move(sdl));

    const int result = run();
    win32::reset_for_tests();
    host::release_current();
    return result;
}
