// The bare SDL2 program the sprite programs are measured against: a borderless window the size
// of the screen, through SDL's window surface (the host's default path), twelve 71 x 71 squares
// and one 400 x 16 line of "text" drawn and presented per tick, 100 ticks a second, until it is
// ended by a signal or a left click. With --flip it stands for glimmer instead: a 640 x 480 frame
// drawn afresh and scaled with SDL_BlitScaled onto the rectangle glimmer shows it in, 60 frames
// a second.
//
//   bare_sdl              run until ended
//   bare_sdl --flip       the same with glimmer's frames
//   bare_sdl --flip-xrgb  glimmer's frames composed in the screen's format (XRGB8888)
//                         instead, which SDL_BlitScaled scales without converting: a cheaper
//                         program than glimmer's 16-bit mode allows, for a second comparison
//   bare_sdl --first-frame  print "first picture MS ms" (after the moment in STARFALL_T0_NS,
//                           CLOCK_MONOTONIC nanoseconds) once the first frame is presented, end

#include <SDL.h>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "common/process.h"

namespace {

volatile sig_atomic_t g_stop = 0;

using bench::ms_since_start;

void fill(SDL_Surface* s, const SDL_Rect& r, std::uint32_t c) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        auto* row = static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch) +
                    std::size_t(r.x) * 4;
        for (int x = 0; x < r.w; ++x)
            std::memcpy(row + std::size_t(x) * 4, &c, 4);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool first_frame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    const bool xrgb = argc > 1 && std::strcmp(argv[1], "--flip-xrgb") == 0;
    const bool flip = xrgb || (argc > 1 && std::strcmp(argv[1], "--flip") == 0);
    signal(SIGTERM, [](int) { g_stop = 1; });
    signal(SIGINT, [](int) { g_stop = 1; });
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 1;
    const int w = mode.w, h = mode.h;
    SDL_Window* win =
        SDL_CreateWindow("bare", 0, 0, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    SDL_Surface* s = win ? SDL_GetWindowSurface(win) : nullptr;
    if (!s)
        return 1;
    SDL_FillRect(s, nullptr, 0);
    SDL_UpdateWindowSurface(win);

    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(flip ? 16667 : 10000);
    auto deadline = Clock::now();
    std::vector<SDL_Rect> rects;
    SDL_Surface* frame = nullptr;
    SDL_Surface* background = nullptr;
    SDL_Surface* sprite = nullptr;
    struct Bouncer {
        int x, y, dx, dy;
    } bouncers[3] = {{40, 60, 3, 2}, {300, 200, -2, 3}, {500, 380, 2, -3}};
    if (flip) {
        frame = xrgb ? SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888)
                     : SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
        background = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
        sprite = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 16, SDL_PIXELFORMAT_RGB565);
        if (!frame || !background || !sprite)
            return 1;
        // A sky of bands and scattered stars; a diamond on a keyed-out black square.
        for (int y = 0; y < 480; ++y) {
            auto* row =
                reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(background->pixels) +
                                                 std::size_t(y) * background->pitch);
            for (int x = 0; x < 640; ++x)
                row[x] = std::uint16_t((y / 16) << 11 | ((x + y) % 64) << 5 | (x / 32));
        }
        for (int y = 0; y < 64; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(
                static_cast<std::uint8_t*>(sprite->pixels) + std::size_t(y) * sprite->pitch);
            for (int x = 0; x < 64; ++x)
                row[x] = std::abs(x - 32) + std::abs(y - 32) < 30 ? std::uint16_t(0xFFE0 - y) : 0;
        }
        SDL_SetColorKey(sprite, SDL_TRUE, 0);
        if (xrgb) {
            for (SDL_Surface** picture : {&background, &sprite}) {
                SDL_Surface* wide = SDL_ConvertSurfaceFormat(*picture, SDL_PIXELFORMAT_RGB888, 0);
                SDL_FreeSurface(*picture);
                *picture = wide;
            }
            if (!background || !sprite)
                return 1;
        }
    }
    // The rectangle glimmer shows its frame in by default: the largest fit with the aspect
    // kept, or the whole factor of 2 or more below it when that is at most a quarter smaller.
    const int k = std::min(w / 640, h / 480);
    const bool by_width = w * 480 <= h * 640;
    int fw = by_width ? w : h * 640 / 480, fh = by_width ? w * 480 / 640 : h;
    if (k >= 2 && (by_width ? 4 * (w - 640 * k) <= 640 : 4 * (h - 480 * k) <= 480))
        fw = 640 * k, fh = 480 * k;
    const SDL_Rect fit{(w - fw) / 2, (h - fh) / 2, fw, fh};
    for (int t = 0; !g_stop; ++t) {
        rects.clear();
        if (frame) {
            SDL_BlitSurface(background, nullptr, frame, nullptr);
            for (Bouncer& b : bouncers) {
                if (b.x + b.dx < 0 || b.x + b.dx > 640 - 64)
                    b.dx = -b.dx;
                if (b.y + b.dy < 0 || b.y + b.dy > 480 - 64)
                    b.dy = -b.dy;
                b.x += b.dx;
                b.y += b.dy;
                SDL_Rect at{b.x, b.y, 64, 64};
                SDL_BlitSurface(sprite, nullptr, frame, &at);
            }
            SDL_Rect to = fit;
            SDL_BlitScaled(frame, nullptr, s, &to);
            SDL_UpdateWindowSurfaceRects(win, &fit, 1);
        } else {
            for (int i = 0; i < 12; ++i) {
                const SDL_Rect r{int(next() % std::uint32_t(w - 71)),
                                 int(next() % std::uint32_t(h - 71)), 71, 71};
                fill(s, r, next() & 0xFFFFFF);
                rects.push_back(r);
            }
            const SDL_Rect line{200, std::min(1000, h - 40), 400, 16};
            for (int x = 0; x < line.w; x += 8)
                fill(s, {line.x + x, line.y, 8, line.h}, ((x / 8 + t) % 3) ? 0xFFFFFF : 0x000000);
            rects.push_back(line);
            SDL_UpdateWindowSurfaceRects(win, rects.data(), int(rects.size()));
        }
        if (first_frame) {
            std::printf("first picture %.1f ms\n", ms_since_start());
            break;
        }
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT)
                g_stop = 1;
        deadline += period;
        std::this_thread::sleep_until(deadline);
    }
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(background);
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
