// Scaling glimmer's 640 x 480 565 frame sharp onto the screen, against the whole-factor path
// writing the same number of screen pixels in the same run: a 512 x 384 frame doubled onto
// 1024 x 768, and a 720 x 540 frame times four onto the 2880 x 2160 that 4.5x fills of a
// 3840 x 2160 screen. Nearest neighbour at the sharp sizes is reported alongside. And a kept
// screen against writing it whole, over frames where only glimmer's three 64 x 64 sprites move.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/ratio.h"
#include "raster/blit.h"
#include "raster/scale.h"
#include "raster/surface.h"

namespace {

using raster::FrameScaler;
using raster::ScaleMode;

raster::Surface screen(int w, int h) {
    return raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
}

raster::Surface frame(int w, int h) {
    std::mt19937 rng(7);
    raster::Surface f = raster::Surface::create(w, h, raster::PixelFormat::Rgb565);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raster::set_pixel(f, x, y, rng() & 0xFFFF);
    return f;
}

// Ours: 640 x 480 onto w x h in `mode`; the baseline: w/k x h/k onto w x h by the whole factor k.
void compare(benchmark::State& state, int w, int h, int k, ScaleMode mode) {
    const raster::Surface ours_frame = frame(640, 480), base_frame = frame(w / k, h / k);
    raster::Surface a = screen(w, h), b = screen(w, h);
    FrameScaler ours, base;
    bench::compare(
        state, 5, [&] { ours.scale(a, a.bounds(), ours_frame, mode); },
        [&] { base.scale(b, b.bounds(), base_frame, ScaleMode::Whole); });
}

void Sharp_1024x768_vs_Whole(benchmark::State& state) {
    compare(state, 1024, 768, 2, ScaleMode::Sharp);
}
void Sharp_2880x2160_vs_Whole(benchmark::State& state) {
    compare(state, 2880, 2160, 4, ScaleMode::Sharp);
}
void Nearest_1024x768_vs_Whole(benchmark::State& state) {
    compare(state, 1024, 768, 2, ScaleMode::Nearest);
}
void Nearest_2880x2160_vs_Whole(benchmark::State& state) {
    compare(state, 2880, 2160, 4, ScaleMode::Nearest);
}

// Three sprites at step t on a starry frame, each on its own path: where they were at t - 1 is
// given back its sky, as glimmer's own drawing does.
raster::Rect sprite_at(int i, int t) {
    const int paths[3][4] = {{40, 60, 3, 2}, {500, 100, -2, 3}, {300, 380, 4, -1}};
    const auto& p = paths[i];
    return {((p[0] + p[2] * t) % 576 + 576) % 576, ((p[1] + p[3] * t) % 416 + 416) % 416, 64, 64};
}

void sprites_at(raster::Surface& f, const raster::Surface& sky, int t) {
    for (int i = 0; i < 3; ++i)
        raster::blit(f, sprite_at(i, t - 1).x, sprite_at(i, t - 1).y, sky, sprite_at(i, t - 1),
                     raster::Rop::SrcCopy);
    for (int i = 0; i < 3; ++i)
        raster::fill(f, sprite_at(i, t), std::uint32_t(0x07E0 + 0x1111 * i));
}

// Ours: each frame onto a screen that keeps the last; the baseline: each frame written whole.
void changed_only(benchmark::State& state, int w, int h) {
    const raster::Surface sky = frame(640, 480);
    raster::Surface f = raster::convert(sky, raster::PixelFormat::Rgb565);
    const raster::Rect fit = raster::fit(640, 480, w, h);
    raster::Surface a = screen(w, h), b = screen(w, h);
    FrameScaler ours, base;
    int t = 0;
    bench::compare(
        state, 5,
        [&] {
            sprites_at(f, sky, ++t);
            ours.scale(a, fit, f, ScaleMode::Sharp, true);
        },
        [&] {
            sprites_at(f, sky, ++t);
            base.scale(b, fit, f, ScaleMode::Sharp, false);
        });
}

void Sprites_1024x768_Kept_vs_Whole(benchmark::State& state) {
    changed_only(state, 1024, 768);
}
void Sprites_1920x1080_Kept_vs_Whole(benchmark::State& state) {
    changed_only(state, 1920, 1080);
}
void Sprites_3840x2160_Kept_vs_Whole(benchmark::State& state) {
    changed_only(state, 3840, 2160);
}

BENCHMARK(Sharp_1024x768_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Sharp_2880x2160_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Nearest_1024x768_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Nearest_2880x2160_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Sprites_1024x768_Kept_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Sprites_1920x1080_Kept_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Sprites_3840x2160_Kept_vs_Whole)->UseManualTime()->Unit(benchmark::kMicrosecond);

constexpr bench::RatioTarget kTargets[] = {
    {"Sharp_1024x768_vs_Whole", "sharp 640x480 -> 1024x768 (1.6x) / whole 2x to the same size",
     1.3},
    {"Sharp_2880x2160_vs_Whole", "sharp 640x480 -> 2880x2160 (4.5x) / whole 4x to the same size",
     1.3},
    {"Nearest_1024x768_vs_Whole", "nearest 640x480 -> 1024x768 / whole 2x to the same size", 0},
    {"Nearest_2880x2160_vs_Whole", "nearest 640x480 -> 2880x2160 / whole 4x to the same size", 0},
    {"Sprites_1024x768_Kept_vs_Whole", "three sprites moving, kept 1024x768 / written whole", 0.25},
    {"Sprites_1920x1080_Kept_vs_Whole", "three sprites moving, kept 1920x1080 / written whole",
     0.25},
    {"Sprites_3840x2160_Kept_vs_Whole", "three sprites moving, kept 3840x2160 / written whole",
     0.25},
};

} // namespace

int main(int argc, char** argv) {
    return bench::ratio_main(argc, argv, kTargets);
}
