// Showing glimmer's frames under a private 1920 x 1080 Xvfb: a flip loop through the DirectDraw
// layer on the SDL host, its time and CPU per frame, and its parts measured in the same run
// (the 565 frame converted and scaled into XRGB8888, and the upload and present of that area
// through SDL's window surface, as the host's default path does). Each part runs in its own
// child process so SDL starts fresh and its CPU time is its own.
//
//   ddraw_show_bench [frames per part, default 300]

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ddraw.h>

#include "common/report.h"
#include "ddutil.h"
#include "host/sdl.h"
#include "raster/scale.h"
#include "support/ddraw_setup.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "win32/platform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;

struct Result {
    double wall_ms = 0, cpu_ms = 0; // per frame
    int frames = 0;
};

template <class Step> Result timed(int frames, Step step) {
    const double c0 = support::cpu_seconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        step(i);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    return {wall * 1e3 / frames, (support::cpu_seconds() - c0) * 1e3 / frames, frames};
}

// The whole path: BltFast of a frame, Flip, the host's exclusive present paced by the display.
Result flip_loop(int frames) {
    std::string why;
    auto sdl = host::make_sdl_host({}, why);
    if (!sdl) {
        std::fprintf(stderr, "host: %s\n", why.c_str());
        return {};
    }
    win32::Platform run(std::move(sdl));
    HWND wnd = ddraw_setup::plain_window("ShowBench", "b", kW, kH);
    IDirectDraw* dd = nullptr;
    ddraw_setup::open_exclusive(&dd, wnd, 640, 480, 16);
    IDirectDrawSurface *primary = nullptr, *back = nullptr;
    ddraw_setup::flip_chain(dd, &primary, &back);
    IDirectDrawSurface* atlas = DDLoadBitmap(dd, STARFALL_SOURCE_DIR "/glimmer/art/all.bmp", 0, 0);
    if (!atlas) {
        return {};
    }
    const auto frame = [&](int) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
        }
        RECT bg{0, 0, 640, 480};
        back->BltFast(0, 0, atlas, &bg, 0);
        primary->Flip(nullptr, 0);
    };
    for (int i = 0; i < 30; ++i) { // settle: the window is mapped and sized
        frame(i);
    }
    Result r = timed(frames, frame);
    atlas->Release();
    primary->Release();
    dd->Release();
    return r;
}

raster::Surface test_frame() {
    raster::Surface f = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            raster::set_pixel(f, x, y, std::uint32_t((x * 7 + y * 13) & 0xFFFF));
        }
    }
    return f;
}

// Converting: the frame converted and scaled into the centre of a 1920 x 1080 XRGB8888 area,
// in memory.
Result scale_part(int frames) {
    const raster::Surface frame = test_frame();
    raster::Surface screen = raster::Surface::create(kW, kH, raster::PixelFormat::Xrgb8888);
    const raster::Rect fit = raster::fit(640, 480, kW, kH);
    return timed(frames, [&](int) { raster::scale_frame(screen, fit, frame); });
}

// Presenting: the frame's area uploaded and presented through SDL's window surface (no pacing).
Result upload_part(int frames) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the host's window-surface path
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return {};
    }
    SDL_Window* w = SDL_CreateWindow("b", 0, 0, kW, kH, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (!s) {
        return {};
    }
    const raster::Rect fit = raster::fit(640, 480, kW, kH);
    const SDL_Rect r{fit.x, fit.y, fit.w, fit.h};
    SDL_UpdateWindowSurface(w);
    return timed(frames, [&](int i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_FillRect(s, &r, SDL_MapRGB(s->format, Uint8(i), 0, 0));
        SDL_UpdateWindowSurfaceRects(w, &r, 1);
    });
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    xtest::Xvfb x(kW, kH);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    support::use_x_display();
    struct Part {
        const char* name;
        std::function<Result()> fn;
        Result r;
        double server_ms = 0;
    };
    std::vector<Part> parts = {
        {"convert+scale 565 -> XRGB8888 x2", [&] { return scale_part(frames); }, {}, 0},
        {"upload+present 1280x960 (SDL window surface)",
         [&] { return upload_part(frames); },
         {},
         0},
        {"whole flip loop (BltFast, Flip, paced)", [&] { return flip_loop(frames); }, {}, 0},
    };
    for (Part& p : parts) {
        const double s0 = support::process_cpu_seconds(x.pid());
        p.r = support::in_child(p.fn);
        p.server_ms =
            p.r.frames ? (support::process_cpu_seconds(x.pid()) - s0) * 1e3 / p.r.frames : 0;
    }
    std::printf("showing a 640x480 RGB565 frame on a %dx%d Xvfb, %d frames per part\n", kW, kH,
                frames);
    std::printf("%-46s %10s %10s %12s\n", "part", "wall ms", "cpu ms", "Xvfb cpu ms");
    for (const Part& p : parts) {
        std::printf("%-46s %10.3f %10.3f %12.3f\n", p.name, p.r.wall_ms, p.r.cpu_ms, p.server_ms);
    }
    const Result& loop = parts[2].r;
    if (loop.wall_ms > 0) {
        std::printf("flip loop: %.1f frames/s, %.1f%% of a core in the program, %.1f%% in Xvfb\n",
                    1e3 / loop.wall_ms, 100 * loop.cpu_ms / loop.wall_ms,
                    100 * parts[2].server_ms / loop.wall_ms);
        // Xvfb gives no refresh rate, so the host's frame clock runs at 60 Hz: one frame a
        // refresh, never two.
        const double fps = 1e3 / loop.wall_ms;
        bench::figure("ddraw_show_bench", "glimmer flip loop on Xvfb's 60 Hz", {fps, fps, fps, 1},
                      " frames/s", 60.2, 1);
    }
    return 0;
}
