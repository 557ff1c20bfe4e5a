// The plain SDL2 programs the display programs are measured against, each told how many pixels
// to change per update and how many updates a second (those the X server counted for the
// program it stands beside), in a borderless window the size of the screen through SDL's window
// surface, until a signal or a left click ends it:
//
//   bare_sdl --rate=HZ --area=PX              a sprite program's pixel work: squares of 64 x 64
//                                             at random places, PX pixels an update, each
//                                             restored from a background picture and a keyed
//                                             sprite drawn over it with SDL_BlitSurface
//   bare_sdl --frame=565|xrgb --rate=HZ --area=PX
//                                             a 640 x 480 frame composed afresh each update (a
//                                             background and three bouncing keyed sprites) in
//                                             RGB565 or XRGB8888; only the rectangles the
//                                             sprites moved through are scaled with
//                                             SDL_BlitScaled onto the screen and sent, grown
//                                             about their centres to PX screen pixels an update

#include <SDL.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

volatile sig_atomic_t g_stop = 0;

// A picture of the screen's size and format with a smooth pattern, or a 64 x 64 disc keyed on
// black: the background and the sprite of the sprite programs' work.
SDL_Surface* picture(const SDL_PixelFormat* format, int w, int h, bool disc) {
    SDL_Surface* p = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format->format);
    if (!p)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(p->pixels) +
                                                     std::size_t(y) * std::size_t(p->pitch));
        for (int x = 0; x < w; ++x) {
            const int d = (x - 32) * (x - 32) + (y - 32) * (y - 32);
            row[x] = disc ? (d < 30 * 30 ? SDL_MapRGB(format, 255, 224, Uint8(4 * y)) : 0)
                          : SDL_MapRGB(format, Uint8(y / 8), Uint8((x + y) / 16), Uint8(x / 16));
        }
    }
    if (disc)
        SDL_SetColorKey(p, SDL_TRUE, 0);
    return p;
}

// glimmer's frame: a sky of bands and a diamond sprite on a keyed-out black square, composed
// and scaled onto `fit` of the screen.
class Frame {
  public:
    Frame(bool xrgb, SDL_Rect fit) : fit_(fit) {
        const Uint32 format = xrgb ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565;
        frame_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, xrgb ? 32 : 16, format);
        SDL_Surface* sky = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
        SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 16, SDL_PIXELFORMAT_RGB565);
        if (!frame_ || !sky || !sprite)
            return;
        for (int y = 0; y < 480; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(sky->pixels) +
                                                         std::size_t(y) * sky->pitch);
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
        sky_ = SDL_ConvertSurfaceFormat(sky, format, 0);
        sprite_ = SDL_ConvertSurfaceFormat(sprite, format, 0);
        SDL_FreeSurface(sky);
        SDL_FreeSurface(sprite);
    }
    ~Frame() {
        SDL_FreeSurface(sprite_);
        SDL_FreeSurface(sky_);
        SDL_FreeSurface(frame_);
    }
    bool ok() const { return frame_ && sky_ && sprite_; }

    // Composes the next frame and scales what changed onto the screen; rects gets what was sent.
    void update(SDL_Surface* screen, double area, std::vector<SDL_Rect>& rects) {
        SDL_BlitSurface(sky_, nullptr, frame_, nullptr);
        SDL_Rect moved[3];
        double natural = 0;
        for (int i = 0; i < 3; ++i) {
            Bouncer& b = bouncers_[i];
            const int x0 = b.x, y0 = b.y;
            if (b.x + b.dx < 0 || b.x + b.dx > 640 - 64)
                b.dx = -b.dx;
            if (b.y + b.dy < 0 || b.y + b.dy > 480 - 64)
                b.dy = -b.dy;
            b.x += b.dx;
            b.y += b.dy;
            SDL_Rect at{b.x, b.y, 64, 64};
            SDL_BlitSurface(sprite_, nullptr, frame_, &at);
            moved[i] = {std::min(x0, b.x), std::min(y0, b.y), 64 + std::abs(b.x - x0),
                        64 + std::abs(b.y - y0)};
            natural += double(moved[i].w) * moved[i].h;
        }
        // The frame's rectangles grown so that their scaled areas add up to `area`.
        const double k = std::sqrt(area / (natural * fit_.w * fit_.h / (640.0 * 480.0)));
        for (SDL_Rect& m : moved) {
            const int w = std::clamp(int(std::lround(m.w * k)), 1, 640);
            const int h = std::clamp(int(std::lround(m.h * k)), 1, 480);
            SDL_Rect src{std::clamp(m.x + m.w / 2 - w / 2, 0, 640 - w),
                         std::clamp(m.y + m.h / 2 - h / 2, 0, 480 - h), w, h};
            SDL_Rect dst{fit_.x + src.x * fit_.w / 640, fit_.y + src.y * fit_.h / 480, 0, 0};
            dst.w = fit_.x + (src.x + src.w) * fit_.w / 640 - dst.x;
            dst.h = fit_.y + (src.y + src.h) * fit_.h / 480 - dst.y;
            SDL_BlitScaled(frame_, &src, screen, &dst);
            rects.push_back(dst);
        }
    }

  private:
    struct Bouncer {
        int x, y, dx, dy;
    };
    SDL_Rect fit_;
    SDL_Surface* frame_ = nullptr;
    SDL_Surface* sky_ = nullptr;
    SDL_Surface* sprite_ = nullptr;
    Bouncer bouncers_[3] = {{40, 60, 3, 2}, {300, 200, -2, 3}, {500, 380, 2, -3}};
};

// The rectangle glimmer shows its frame in by default: the largest fit with the aspect kept, or
// the whole factor of 2 or more below it when that is at most a quarter smaller.
SDL_Rect glimmer_fit(int w, int h) {
    const int k = std::min(w / 640, h / 480);
    const bool by_width = w * 480 <= h * 640;
    int fw = by_width ? w : h * 640 / 480, fh = by_width ? w * 480 / 640 : h;
    if (k >= 2 && (by_width ? 4 * (w - 640 * k) <= 640 : 4 * (h - 480 * k) <= 480))
        fw = 640 * k, fh = 480 * k;
    return {(w - fw) / 2, (h - fh) / 2, fw, fh};
}

bool option(const char* arg, const char* name, std::string& value) {
    const std::size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0 || arg[n] != '=')
        return false;
    value = arg + n + 1;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    double rate = 0, area = 0;
    std::string frame_format, v;
    for (int i = 1; i < argc; ++i) {
        if (option(argv[i], "--rate", v))
            rate = std::atof(v.c_str());
        else if (option(argv[i], "--area", v))
            area = std::atof(v.c_str());
        else if (option(argv[i], "--frame", v) && (v == "565" || v == "xrgb"))
            frame_format = v;
        else {
            std::fprintf(stderr, "bare_sdl: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (rate <= 0 || rate > 1000 || area <= 0) {
        std::fprintf(stderr, "usage: bare_sdl [--frame=565|xrgb] --rate=HZ --area=PX\n");
        return 2;
    }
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
    std::unique_ptr<Frame> frame;
    SDL_Surface* background = nullptr;
    SDL_Surface* sprite = nullptr;
    if (frame_format.empty()) {
        background = picture(s->format, w, h, false);
        sprite = picture(s->format, 64, 64, true);
        if (!background || !sprite)
            return 1;
    } else {
        frame = std::make_unique<Frame>(frame_format == "xrgb", glimmer_fit(w, h));
        if (!frame->ok())
            return 1;
    }

    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    using Clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto deadline = Clock::now();
    std::vector<SDL_Rect> rects;
    constexpr int kSide = 64;
    while (!g_stop) {
        rects.clear();
        if (frame) {
            frame->update(s, area, rects);
        } else {
            for (double left = area; left >= 1; left -= kSide * kSide) {
                const int rows = int(std::min<double>(kSide, std::ceil(left / kSide)));
                SDL_Rect r{int(next() % std::uint32_t(w - kSide)),
                           int(next() % std::uint32_t(h - kSide)), kSide, rows};
                rects.push_back(r);
                SDL_BlitSurface(background, &r, s, &r);
                const SDL_Rect part{0, 0, kSide, rows};
                SDL_BlitSurface(sprite, &part, s, &r);
            }
        }
        SDL_UpdateWindowSurfaceRects(win, rects.data(), int(rects.size()));
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT)
                g_stop = 1;
        deadline += period;
        std::this_thread::sleep_until(deadline);
    }
    frame.reset();
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(background);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return 0;
}
