// The program's start-up: install the host, then call WinMain as the platform's start-up code
// would.

#include <string>

#include "host/host.h"
#include "win32.h"
#include "win32/platform.h"

int main(int argc, char** argv) {
    // Without a display the program still runs: its window cannot be created, and it fails the
    // way its own code handles that.
    if (auto sdl = host::make_sdl_host())
        host::set_current(std::move(sdl));
    std::string cmdline;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            cmdline += ' ';
        cmdline += argv[i];
    }
    const int result = WinMain(win32::instance(), nullptr, cmdline.data(), SW_SHOWNORMAL);
    win32::reset_for_tests();
    host::release_current();
    return result;
}
