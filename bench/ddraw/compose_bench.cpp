// Composing one glimmer frame through the DirectDraw layer (the background and three keyed
// sprites from the atlas into the back buffer) against baselines measured in the same run: a
// memcpy of the frame's bytes, and SDL2's SDL_BlitSurface doing the same four blits. Ours and the
// baseline run in alternating batches; the ratios of the median batch times are counters and are
// printed again after the table. Also the parts of showing a frame that need no display: the
// 565 frame converted and scaled into the display's XRGB8888 (against a memcpy of the result).

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <ddraw.h>

#include "common/ratio.h"
#include "ddutil.h"
#include "host/virtual_clock.h"
#include "raster/scale.h"
#include "support/ddraw_setup.h"
#include "win32/platform.h"

namespace {

// The program's objects as its set-up makes them, on the virtual-clock host.
struct Scene {
    win32::Platform run{std::make_unique<host::VirtualClockHost>()};
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* atlas = nullptr;
    std::vector<std::uint8_t> atlas565; // the atlas's pixels, for the baselines
    long atlas_pitch = 0;

    Scene() {
        HWND wnd = ddraw_setup::plain_window("ComposeBench", "b", 640, 480);
        ddraw_setup::open_exclusive(&dd, wnd, 640, 480, 16);
        ddraw_setup::flip_chain(dd, &primary, &back);
        atlas = DDLoadBitmap(dd, STARFALL_SOURCE_DIR "/glimmer/art/all.bmp", 0, 0);
        if (!atlas) {
            std::fprintf(stderr, "no atlas\n");
            std::exit(1);
        }
        DDSetColorKey(atlas, RGB(0, 0, 1));
        DDSURFACEDESC d = ddraw_setup::blank_desc();
        atlas->Lock(nullptr, &d, 0, nullptr);
        atlas_pitch = d.lPitch;
        const auto* p = static_cast<const std::uint8_t*>(d.lpSurface);
        atlas565.assign(p, p + std::size_t(d.lPitch) * d.dwHeight);
        atlas->Unlock(nullptr);
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// Where the program's sprites start, and three cells of the animation.
constexpr int kSpriteX[3] = {288, 190, 416}, kSpriteY[3] = {128, 300, 256};
constexpr int kCell[3] = {1, 17, 38};

RECT cell(int k) {
    const LONG l = k % 10 * 64, t = 480 + k / 10 * 64;
    return {l, t, l + 64, t + 64};
}

void compose_ours() {
    Scene& s = scene();
    RECT bg{0, 0, 640, 480};
    s.back->BltFast(0, 0, s.atlas, &bg, DDBLTFAST_NOCOLORKEY);
    for (int i = 0; i < 3; ++i) {
        RECT r = cell(kCell[i]);
        s.back->BltFast(DWORD(kSpriteX[i]), DWORD(kSpriteY[i]), s.atlas, &r, DDBLTFAST_SRCCOLORKEY);
    }
}

constexpr std::size_t kFrameBytes = 640 * 480 * 2 + 3 * 64 * 64 * 2;

void ComposeFrame_vs_memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> from(kFrameBytes, 0x5A), to(kFrameBytes);
    bench::compare(state, 50, compose_ours,
                   [&] { std::memcpy(to.data(), from.data(), kFrameBytes); });
}

void ComposeFrame_vs_SDL_BlitSurface(benchmark::State& state) {
    Scene& s = scene();
    // Two SDL views of the same atlas pixels: one plain for the background, one keyed.
    SDL_Surface* plain = SDL_CreateRGBSurfaceWithFormatFrom(
        s.atlas565.data(), 640, 864, 16, int(s.atlas_pitch), SDL_PIXELFORMAT_RGB565);
    SDL_Surface* keyed = SDL_CreateRGBSurfaceWithFormatFrom(
        s.atlas565.data(), 640, 864, 16, int(s.atlas_pitch), SDL_PIXELFORMAT_RGB565);
    SDL_SetColorKey(keyed, SDL_TRUE, 0);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
    bench::compare(state, 50, compose_ours, [&] {
        SDL_Rect bg{0, 0, 640, 480}, at{0, 0, 640, 480};
        SDL_BlitSurface(plain, &bg, target, &at);
        for (int i = 0; i < 3; ++i) {
            const RECT r = cell(kCell[i]);
            SDL_Rect src{r.left, r.top, 64, 64}, dst{kSpriteX[i], kSpriteY[i], 64, 64};
            SDL_BlitSurface(keyed, &src, target, &dst);
        }
    });
    SDL_FreeSurface(plain);
    SDL_FreeSurface(keyed);
    SDL_FreeSurface(target);
}

// Showing a frame, the part done in memory: the 565 frame scaled x2 into a 1920 x 1080
// XRGB8888 screen's centre (what the host writes into the window surface before uploading).
void ShowFrame_Scale565_to_1280x960_vs_memcpy(benchmark::State& state) {
    Scene& s = scene();
    compose_ours();
    DDSURFACEDESC d = ddraw_setup::blank_desc();
    s.back->Lock(nullptr, &d, 0, nullptr);
    raster::Surface frame =
        raster::Surface::view(static_cast<std::uint8_t*>(d.lpSurface), 640, 480,
                              std::size_t(d.lPitch), raster::PixelFormat::Rgb565);
    raster::Surface screen = raster::Surface::create(1920, 1080, raster::PixelFormat::Xrgb8888);
    std::vector<std::uint8_t> copy(screen.stride() * 1080);
    const raster::Rect fit = raster::fit(640, 480, 1920, 1080);
    const std::size_t bytes = std::size_t(fit.w) * fit.h * 4;
    bench::compare(
        state, 10, [&] { raster::scale_frame(screen, fit, frame); },
        [&] { std::memcpy(copy.data(), screen.data(), bytes); });
    s.back->Unlock(nullptr);
}

BENCHMARK(ComposeFrame_vs_memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ComposeFrame_vs_SDL_BlitSurface)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ShowFrame_Scale565_to_1280x960_vs_memcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr bench::RatioTarget kTargets[] = {
    {"ComposeFrame_vs_memcpy", "compose a frame (bg + 3 keyed sprites) / memcpy of its bytes", 1.2},
    {"ComposeFrame_vs_SDL_BlitSurface", "compose a frame / SDL_BlitSurface of the same", 0.6},
    {"ShowFrame_Scale565_to_1280x960_vs_memcpy",
     "show: 565 frame scaled x2 to XRGB8888 / memcpy of the result", 0},
};

} // namespace

int main(int argc, char** argv) {
    return bench::ratio_main(argc, argv, kTargets);
}
