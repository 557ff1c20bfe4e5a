// The platform's start-up code on a web page: the page says how the program is to be shown
// (host/web.h), the program runs on the page's canvas, and the page hears when it has ended.
// A film runs it instead on the virtual clock with a fixed seed, as the desktop's recorder does,
// and shows the frames the page asks for on the canvas one at a time.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/virtual_clock.h"
#include "host/web.h"
#include "shown_screen.h"
#include "startup/program.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

int film(const host::web::Film& f, raster::ScaleMode scale, int (*run)()) {
    // The same virtual display as the recorder's for a film of this rate.
    host::VirtualClockConfig config{f.width, f.height, std::max(60, f.fps), 0};
    auto owned = std::make_unique<host::VirtualClockHost>(config);
    host::VirtualClockHost& h = *owned;
    // The film's run on the virtual clock.
    win32::Platform platform(std::move(owned));
    const int last = f.frames.empty() ? 0 : f.frames.back();
    // The program ends a frame after the last one asked for, as a recording that long would.
    h.at((std::uint64_t(last) + 2) * 1000 / std::uint64_t(f.fps), host::script::quit());

    raster::Surface screen =
        raster::Surface::create(f.width, f.height, raster::PixelFormat::Xrgb8888);
    raster::FrameScaler scaler;
    host::web::FilmCanvas canvas(f.width, f.height);
    std::size_t next = 0;
    h.on_clock = [&](std::uint64_t, std::uint64_t to) {
        while (next < f.frames.size() && startup::frame_due(f.frames[next], to, f.fps)) {
            canvas.show(startup::shown_screen(h, screen, scaler, scale), f.frames[next]);
            ++next;
        }
    };
    win32::fix_random_seed(f.seed);
    const int status = run();
    h.on_clock = nullptr;
    win32::fix_random_seed(std::nullopt);
    return status;
}

} // namespace

int main() {
    const host::web::PageSettings page = host::web::page_settings();
    static char empty[] = "";
    auto run = [] { return WinMain(win32::instance(), nullptr, empty, SW_SHOWNORMAL); };
    int status = 0;
    if (page.film && page.film_settings.width > 0 && page.film_settings.height > 0) {
        status = film(page.film_settings, page.scale, run);
    } else {
        // The program's run on the page: ended after the program, the context before the host.
        win32::Platform platform(host::make_web_host(page.scale));
        status = run();
    }
    host::web::program_ended(status);
    return status;
}
