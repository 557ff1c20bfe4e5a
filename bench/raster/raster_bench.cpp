// The raster kernels against baselines measured in the same run: memcpy of the same bytes and
// SDL2's own blitter doing the same work. Each benchmark runs its kernel and its baseline in
// alternating batches, so that both see the same machine load; the ratios of the median batch
// times are counters and are printed again after the table.

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Times ours() and base() in alternating batches of `batch` calls each.
template <class Ours, class Base>
void compare(benchmark::State& state, int batch, Ours&& ours, Base&& base) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b;
    bool ours_first = true;
    for (auto _ : state) {
        const auto time = [batch](auto& f) {
            const auto t0 = Clock::now();
            for (int i = 0; i < batch; ++i) {
                f();
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double>(Clock::now() - t0).count() / batch;
        };
        double ta, tb;
        if (ours_first) {
            ta = time(ours);
            tb = time(base);
        } else {
            tb = time(base);
            ta = time(ours);
        }
        ours_first = !ours_first;
        a.push_back(ta);
        b.push_back(tb);
        state.SetIterationTime((ta + tb) * batch);
    }
    const double ma = median(a), mb = median(b);
    state.counters["ours_us"] = ma * 1e6;
    state.counters["base_us"] = mb * 1e6;
    state.counters["ratio"] = mb > 0 ? ma / mb : 0;
}

// ---- 640 x 480 RGB565 copy against memcpy of the same bytes

void Copy565_640x480_vs_memcpy(benchmark::State& state) {
    Surface src = random_surface(640, 480, PixelFormat::Rgb565, 1);
    Surface dst = Surface::create(640, 480, PixelFormat::Rgb565);
    std::vector<std::uint8_t> msrc(src.data(), src.data() + 640 * 480 * 2), mdst(msrc.size());
    compare(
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
    compare(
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
    compare(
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
    compare(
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
    compare(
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

// Keeps each benchmark's counters for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                results[r.run_name.function_name] = r.counters;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, benchmark::UserCounters> results;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    struct Target {
        const char* name;
        const char* what;
        double most; // 0: reported only
    };
    const Target targets[] = {
        {"Copy565_640x480_vs_memcpy", "640x480 RGB565 copy / memcpy", 1.1},
        {"Keyed565_64x64_vs_SDL_BlitSurface", "64x64 RGB565 keyed copy / SDL_BlitSurface", 0.5},
        {"Stretch8888_640x480_to_1920x1080_vs_SDL_BlitScaled",
         "640x480->1920x1080 XRGB8888 stretch / SDL_BlitScaled", 0.5},
        {"Sprite8888_60x60_AndPaint_vs_memcpy", "60x60 XRGB8888 SRCAND+SRCPAINT / memcpy", 0},
        {"ConvertIndex8_to_565_640x864_vs_memcpy", "640x864 Index8->RGB565 / memcpy of 565 bytes",
         0},
    };
    std::printf("\n");
    for (const Target& t : targets) {
        const auto it = reporter.results.find(t.name);
        if (it == reporter.results.end()) {
            continue;
        }
        const double ratio = it->second["ratio"], ours = it->second["ours_us"],
                     base = it->second["base_us"];
        std::printf("ratio %-54s %6.3f  (%9.2f us vs %9.2f us", t.what, ratio, ours, base);
        if (t.most > 0) {
            std::printf(", target <= %.2f: %s", t.most, ratio <= t.most ? "met" : "MISSED");
        }
        std::printf(")\n");
    }
    return 0;
}
