// Presenting the changed rectangles of a 1920 x 1080 window under a private Xvfb: process CPU
// time of our host against bare SDL2 programs doing the same through SDL's two paths. Each
// variant runs in its own child process so SDL starts fresh and its CPU time is its own.
//
//   present_bench [seconds per variant, default 3] [only the variants whose name has this]
//
// Variants run in turn, three rounds; each figure is the median of its rounds.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/stats.h"
#include "host/host.h"
#include "host/sdl.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;
constexpr int kTicksPerSecond = 100;

// The work of one tick: twelve 71 x 71 squares and one 400 x 16 line of "text".
struct Scene {
    // The seed is fixed and each variant makes its own Scene, so all of them draw the same squares
    // in the same colours, tick for tick.
    std::uint32_t seed = 12345;
    // A linear congruential step, modulo 2^32 by unsigned wrap-around. The low bits of such a
    // generator repeat soonest, so the lowest eight are dropped; the 24 left always fit an int.
    std::uint32_t next() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }
    // Draws straight into the caller's kW x kH pixels, four bytes each, with pitch in bytes, and
    // returns the 13 rectangles touched. Squares may overlap, and old ones stay until drawn over.
    std::vector<SDL_Rect> tick(std::uint8_t* pixels, std::size_t pitch, int t) {
        std::vector<SDL_Rect> rects;
        for (int i = 0; i < 12; ++i) {
            // x is at most 1848, so the square's last column is 1848 + 70 = 1918, inside the
            // window. Braces evaluate left to right, which fixes which number becomes x and which
            // y.
            const SDL_Rect r{int(next() % (kW - 71)), int(next() % (kH - 71)), 71, 71};
            const std::uint32_t colour = next() & 0xFFFFFF;
            fill(pixels, pitch, r, colour);
            rects.push_back(r);
        }
        const SDL_Rect line{200, 1000, 400, 16};
        // Fifty cells, each 8 pixels wide; cell k is black when (k + t) % 3 is 0. Cells 0, 3, 6
        // are black at t = 0 and cells 2, 5, 8 at t = 1, so the line changes on every tick.
        for (int x = 0; x < line.w; x += 8)
            fill(pixels, pitch, {line.x + x, line.y, 8, line.h},
                 ((x / 8 + t) % 3) ? 0xFFFFFF : 0x000000);
        rects.push_back(line);
        return rects;
    }
    // Does no clipping: the rectangle must lie within the pixels.
    static void fill(std::uint8_t* pixels, std::size_t pitch, const SDL_Rect& r, std::uint32_t c) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* row = pixels + std::size_t(y) * pitch + std::size_t(r.x) * 4;
            for (int x = 0; x < r.w; ++x)
                std::memcpy(row + std::size_t(x) * 4, &c, 4);
        }
    }
};

// An all-zero Result also stands for a variant that could not start, which is why the ratios in
// main test their divisors.
struct Result {
    double cpu = 0;
    int presents = 0;
};

// Counts CPU time only from here on, so what a caller sets up beforehand is left out. Three
// seconds make 300 ticks.
template <class Tick, class Idle> Result run_ticks(double seconds, Tick tick, Idle idle) {
    const int ticks = int(seconds * kTicksPerSecond);
    const auto period = std::chrono::microseconds(1000000 / kTicksPerSecond);
    const double c0 = support::cpu_seconds();
    auto deadline = Clock::now();
    for (int t = 0; t < ticks; ++t) {
        tick(t);
        // Steps from the previous deadline, not from the present time: a late tick shortens the
        // next wait and the delay does not add up.
        deadline += period;
        idle(deadline);
    }
    return {support::cpu_seconds() - c0, ticks};
}

// The bare programs' idle: take SDL's events, then sleep to the next tick.
void drain_and_sleep(Clock::time_point until) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    std::this_thread::sleep_until(until);
}

// The hint has to be set before the window surface is first asked for, since SDL consults it then.
// It holds for the whole process, so the native and default variants need separate children.
Result bare_surface(double seconds, bool native) {
    if (native)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* w =
        SDL_CreateWindow("bare", 0, 0, kW, kH, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    // The window owns this surface, so it is not freed here. A failed window also ends up as a
    // null surface, so one test covers both.
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s)
        return {};
    // One whole-window update before the clock starts; the ticks then pay for changed rectangles
    // only.
    SDL_UpdateWindowSurface(w);
    Scene scene;
    return run_ticks(
        seconds,
        [&](int t) {
            const auto rects =
                scene.tick(static_cast<std::uint8_t*>(s->pixels), std::size_t(s->pitch), t);
            SDL_UpdateWindowSurfaceRects(w, rects.data(), int(rects.size()));
        },
        drain_and_sleep);
}

Result bare_texture(double seconds) {
    SDL_Window* w =
        SDL_CreateWindow("bare", 0, 0, kW, kH, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
    SDL_Texture* tex =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (!tex)
        return {};
    std::vector<std::uint8_t> buffer(std::size_t(kW) * kH * 4);
    Scene scene;
    return run_ticks(
        seconds,
        [&](int t) {
            const auto rects = scene.tick(buffer.data(), std::size_t(kW) * 4, t);
            // The source pointer is the rectangle's first pixel and the pitch a full buffer row:
            // the text line at (200, 1000) starts at byte 1000 * 7680 + 800 = 7680800.
            for (const SDL_Rect& rc : rects)
                SDL_UpdateTexture(tex, &rc, buffer.data() + std::size_t(rc.y) * kW * 4 + rc.x * 4,
                                  kW * 4);
            // Only the uploads are partial. SDL does not promise the back buffer's contents after
            // a present, so the whole texture is copied each tick.
            SDL_RenderCopy(r, tex, nullptr, nullptr);
            SDL_RenderPresent(r);
        },
        drain_and_sleep);
}

// Prints the reason and returns null on failure; callers must test for it.
std::unique_ptr<host::Host> sdl_host(host::PresentPath path) {
    host::SdlConfig config;
    config.present = path;
    std::string why;
    auto h = host::make_sdl_host(config, why);
    if (!h)
        std::fprintf(stderr, "host: %s\n", why.c_str());
    return h;
}

// Our host driven the way the platform's message loop drives it: the handler's drawing marked,
// presented after it, then a wait for input until the next tick.
Result ours(double seconds, host::PresentPath path) {
    auto h = sdl_host(path);
    if (!h)
        return {};
    const host::WindowId w = h->create_window(0, 0, kW, kH, "ours");
    h->show_window(w, true);
    Scene scene;
    Result r = run_ticks(
        seconds,
        [&](int t) {
            raster::Surface& fb = *h->framebuffer(w);
            // tick() has drawn all 13 rectangles before the first is marked, and one present
            // follows the last mark.
            for (const SDL_Rect& rc : scene.tick(fb.data(), fb.stride(), t))
                h->mark_changed(w, {rc.x, rc.y, rc.w, rc.h});
            h->present();
        },
        [&](Clock::time_point until) {
            // Deadlines in the host's milliseconds, as the platform's timers keep them.
            const std::uint64_t end =
                h->now_ms() +
                std::uint64_t(std::max<std::int64_t>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                           .count()));
            // An event can end a wait early, so the remaining time is worked out again until the
            // deadline has come.
            for (std::uint64_t now = h->now_ms(); now < end; now = h->now_ms()) {
                host::Event e;
                h->wait_event(e, int(end - now));
            }
        });
    return r;
}

// A busy flip loop of 640 x 480 RGB565 frames in exclusive mode: frames shown and CPU used.
Result flip_loop(double seconds, host::PresentPath path) {
    auto h = sdl_host(path);
    if (!h)
        return {};
    const host::WindowId w = h->create_window(0, 0, kW, kH, "flip");
    h->show_window(w, true);
    h->enter_exclusive(w, 640, 480);
    raster::Surface frame = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    const double c0 = support::cpu_seconds();
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    int frames = 0;
    while (Clock::now() < end) {
        // Changes one row a frame: frame 500 fills row 20 with byte 244. A row's next turn, 480
        // frames on, brings a different byte.
        std::memset(frame.row(frames % 480), frames & 0xFF, frame.stride());
        h->present_exclusive(w, frame);
        host::Event e;
        // A zero timeout takes what is queued without sleeping, so the loop stays busy.
        while (h->wait_event(e, 0)) {
        }
        ++frames;
    }
    return {support::cpu_seconds() - c0, frames};
}

// Runs fn in a child process with SDL's video started there.
template <class Fn> Result in_child(Fn fn) {
    return support::in_child(
        [&] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? fn() : Result{}; });
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    xtest::Xvfb x(kW, kH);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    // Comes before any child is started, as each child opens its SDL video on this display.
    support::use_x_display();
    const pid_t server = x.pid();

    struct Variant {
        const char* name;
        std::function<Result()> fn;
        Result r;
        double server = 0;
        std::vector<double> cpus, servers;
    };
    // The order matters: the ratios below use entries 0 to 3 by index.
    std::vector<Variant> v = {
        {"bare SDL window surface (X11)",
         [&] { return bare_surface(seconds, true); },
         {},
         0,
         {},
         {}},
        {"bare SDL streaming texture", [&] { return bare_texture(seconds); }, {}, 0, {}, {}},
        {"host, window surface path",
         [&] { return ours(seconds, host::PresentPath::WindowSurface); },
         {},
         0,
         {},
         {}},
        {"host, streaming texture path",
         [&] { return ours(seconds, host::PresentPath::StreamingTexture); },
         {},
         0,
         {},
         {}},
        {"bare SDL window surface (default)",
         [&] { return bare_surface(seconds, false); },
         {},
         0,
         {},
         {}},
    };
    // Matched as a case-sensitive substring, and the seconds must come first: "3 texture" runs the
    // two texture variants.
    const char* only = argc > 2 ? argv[2] : nullptr; // run only variants whose name has this
    constexpr int kRounds = 3;
    // Rounds are the outer loop, so a spell of machine load is spread over the variants instead of
    // falling on all runs of one.
    for (int round = 0; round < kRounds; ++round) {
        for (Variant& var : v) {
            if (only && !std::strstr(var.name, only))
                continue;
            // Read around the child's whole life, so the server's figure includes opening and
            // closing the window, unlike the program's own.
            const double s0 = support::process_cpu_seconds(server);
            var.cpus.push_back(in_child(var.fn).cpu);
            var.servers.push_back(support::process_cpu_seconds(server) - s0);
        }
    }
    for (Variant& var : v) {
        var.r.cpu = bench::median(var.cpus);
        var.server = bench::median(var.servers);
    }
    std::printf("%d x %d, 12 rects 71x71 + one 400x16 line per tick, %d ticks/s, %.1f s each, "
                "median of 3\n",
                kW, kH, kTicksPerSecond, seconds);
    std::printf("%-34s %8s %8s %14s\n", "variant", "cpu s", "Xvfb s", "cpu/bare-fast");
    // The cheaper of the first two bare variants; the default-surface one is not considered. With
    // 0.30 s and 0.45 s, a host at 0.36 s shows 1.20.
    const double fastest = std::min(v[0].r.cpu, v[1].r.cpu);
    for (const Variant& var : v)
        std::printf("%-34s %8.3f %8.3f %14.2f\n", var.name, var.r.cpu, var.server,
                    fastest > 0 ? var.r.cpu / fastest : 0.0);
    std::printf(
        "ratio host(default path) / bare surface: %.2f   host(texture) / bare texture: %.2f\n",
        v[0].r.cpu > 0 ? v[2].r.cpu / v[0].r.cpu : 0.0,
        v[1].r.cpu > 0 ? v[3].r.cpu / v[1].r.cpu : 0.0);

    for (auto [name, path] : {std::pair{"window surface", host::PresentPath::WindowSurface},
                              {"streaming texture", host::PresentPath::StreamingTexture}}) {
        // Here the filter is sought in this fixed text: "flip" runs both paths, "host" neither.
        if (only && !std::strstr("exclusive flip loop", only))
            continue;
        // The init-capture makes a plain copy, because C++17 does not let a lambda capture a
        // structured binding directly.
        const Result r = in_child([&, path = path] { return flip_loop(seconds, path); });
        std::printf("exclusive flip loop (%s): %.1f frames/s, %.0f%% of one core\n", name,
                    double(r.presents) / seconds, 100.0 * r.cpu / seconds);
    }
    return 0;
}
