// The raster kernels against baselines measured in the same run: memcpy of the same bytes and
// SDL2's own blitter doing the same work. Each benchmark runs its kernel and its baseline in
// alternating batches, so that both see the same machine load; the ratios of the median batch
// times are counters and are printed again after the table.

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "common/ratio.h"
#include "raster/blit.h"
#include "raster/surface.h"

namespace {

using raster::PixelFormat;
using raster::Rect;
using raster::Rop;
using raster::Surface;

Surface random_surface(int w, int h, PixelFormat f, unsigned seed) {
    Surface s = Surface::create(w, h, f);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        for (std::size_t i = 0; i < s.stride(); ++i) {
            s.row(y)[i] = std::uint8_t(rng());
        }
    }
    if (f == PixelFormat::Xrgb8888) {
        raster::blit(s, 0, 0, s, s.bounds(), Rop::SrcCopy); // clears the X bytes
    }
    return s;
}

// An SDL surface over a raster surface's own pixels, so both blitters read the same data.
SDL_Surface* sdl_view(Surface& s, Uint32 format) {
    return SDL_CreateRGBSurfaceWithFormatFrom(s.data(), s.width(), s.height(),
                                              raster::bits_per_pixel(s.format()), int(s.stride()),
                                              format);
}

// ---- 640 x 480 RGB565 copy against memcpy of the same bytes

void Copy565_640x480_vs_memcpy(benchmark::State& state) {
    Surface src = random_surface(640, 480, PixelFormat::Rgb565, 1);
    Surface dst = Surface::create(640, 480, PixelFormat::Rgb565);
    std::vector<std::uint8_t> msrc(src.data(), src.data() + 640 * 480 * 2), mdst(msrc.size());
    bench::compare(
        state, 20, [&] { raster::blit(dst, 0, 0, src, src.bounds(), Rop::SrcCopy); },
        [&] {
            std::memcpy(mdst.data(), msrc.data(), msrc.size());
            benchmark::DoNotOptimize(mdst.data());
        });
}

// ---- 64 x 64 RGB565 colour-keyed copy, half of the pixels keyed (a round sprite)

constexpr std::uint32_t kKey565 = 0xF81F;

Surface keyed_sprite() {
    Surface s = random_surface(64, 64, PixelFormat::Rgb565, 2);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int cx = x - 32, cy = y - 32;
            std::uint32_t v = 0;
            raster::get_pixel(s, x, y, v);
            if (cx * cx + cy * cy > 650) { // outside a disc of half the area
                raster::set_pixel(s, x, y, kKey565);
            } else if (v == kKey565) {
                raster::set_pixel(s, x, y, 0);
            }
        }
    }
    return s;
}

void Keyed565_64x64_vs_SDL_BlitSurface(benchmark::State& state) {
    Surface sprite = keyed_sprite();
    Surface dst = random_surface(640, 480, PixelFormat::Rgb565, 3);
    Surface sdl_dst = dst;
    SDL_Surface* s = sdl_view(sprite, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* d = sdl_view(sdl_dst, SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(s, SDL_TRUE, kKey565);
    bench::compare(
        state, 200, [&] { raster::blit_keyed(dst, 100, 100, sprite, sprite.bounds(), kKey565); },
        [&] {
            SDL_Rect at{100, 100, 64, 64};
            SDL_BlitSurface(s, nullptr, d, &at);
        });
    if (std::memcmp(dst.data(), sdl_dst.data(), dst.stride() * 480) != 0) {
        state.SkipWithError("SDL and raster results differ");
    }
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
}

// ---- 640 x 480 XRGB8888 stretched to 1920 x 1080

void Stretch8888_640x480_to_1920x1080_vs_SDL_BlitScaled(benchmark::State& state) {
    Surface src = random_surface(640, 480, PixelFormat::Xrgb8888, 4);
    Surface dst = Surface::create(1920, 1080, PixelFormat::Xrgb8888);
    Surface sdl_dst = dst;
    SDL_Surface* s = sdl_view(src, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* d = sdl_view(sdl_dst, SDL_PIXELFORMAT_RGB888);
    bench::compare(
        state, 4, [&] { raster::stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcCopy); },
        [&] {
            SDL_Rect to{0, 0, 1920, 1080};
            SDL_BlitScaled(s, nullptr, d, &to);
        });
    SDL_FreeSurface(s);
    SDL_FreeSurface(d);
}

// ---- a 60 x 60 XRGB8888 sprite: mask SRCAND, then image SRCPAINT, against memcpy of the
// same rows twice

void Sprite8888_60x60_AndPaint_vs_memcpy(benchmark::State& state) {
    Surface mask = random_surface(60, 60, PixelFormat::Xrgb8888, 5);
    Surface image = random_surface(60, 60, PixelFormat::Xrgb8888, 6);
    Surface dst = random_surface(640, 480, PixelFormat::Xrgb8888, 7);
    Surface mdst = dst;
    bench::compare(
        state, 200,
        [&] {
            raster::blit(dst, 200, 100, mask, mask.bounds(), Rop::SrcAnd);
            raster::blit(dst, 200, 100, image, image.bounds(), Rop::SrcPaint);
        },
        [&] {
            for (const Surface* s : {&mask, &image}) {
                for (int y = 0; y < 60; ++y) {
                    std::memcpy(mdst.row(100 + y) + 200 * 4, s->row(y), 60 * 4);
                }
            }
            benchmark::DoNotOptimize(mdst.data());
        });
}

// ---- 640 x 864 Index8 atlas to RGB565, against memcpy of the 565 bytes (reported only)

void ConvertIndex8_to_565_640x864_vs_memcpy(benchmark::State& state) {
    Surface src = random_surface(640, 864, PixelFormat::Index8, 8);
    std::vector<raster::Rgb> pal(256);
    for (int i = 0; i < 256; ++i) {
        pal[std::size_t(i)] = {std::uint8_t(i * 7), std::uint8_t(i * 13), std::uint8_t(i)};
    }
    src.set_palette(pal);
    Surface dst = Surface::create(640, 864, PixelFormat::Rgb565);
    std::vector<std::uint8_t> msrc(640 * 864 * 2, 1), mdst(msrc.size());
    bench::compare(
        state, 2, [&] { raster::blit(dst, 0, 0, src, src.bounds(), Rop::SrcCopy); },
        [&] {
            std::memcpy(mdst.data(), msrc.data(), msrc.size());
            benchmark::DoNotOptimize(mdst.data());
        });
}

BENCHMARK(Copy565_640x480_vs_memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Keyed565_64x64_vs_SDL_BlitSurface)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Stretch8888_640x480_to_1920x1080_vs_SDL_BlitScaled)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Sprite8888_60x60_AndPaint_vs_memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertIndex8_to_565_640x864_vs_memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr bench::RatioTarget kTargets[] = {
    {"Copy565_640x480_vs_memcpy", "640x480 RGB565 copy / memcpy", 1.1},
    {"Keyed565_64x64_vs_SDL_BlitSurface", "64x64 RGB565 keyed copy / SDL_BlitSurface", 0.5},
    {"Stretch8888_640x480_to_1920x1080_vs_SDL_BlitScaled",
     "640x480->1920x1080 XRGB8888 stretch / SDL_BlitScaled", 0.5},
    {"Sprite8888_60x60_AndPaint_vs_memcpy", "60x60 XRGB8888 SRCAND+SRCPAINT / memcpy", 0},
    {"ConvertIndex8_to_565_640x864_vs_memcpy", "640x864 Index8->RGB565 / memcpy of 565 bytes", 0},
};

} // namespace

int main(int argc, char** argv) {
    return bench::ratio_main(argc, argv, kTargets);
}
