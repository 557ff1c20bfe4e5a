// Exclusive frames uploaded at their own size and scaled by the GPU; windows as the texture
// presenter shows them. And the probe that says whether this machine has a GPU worth it.

#include <unistd.h>

#include <algorithm>
#include <string>

#include "gpu.h"
#include "present_texture.h"
#include "raster/blit.h"

namespace host::sdl {
namespace {

using raster::Rect;

class GpuPresenter final : public TexturePresenter {
  public:
    // The frame goes up at its own size and the renderer scales it: nearest neighbour at a whole
    // factor, else nearest to the whole factor above and linearly down to the fit, so that the
    // pixels stay sharp blocks with only their edges blended.
    void show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh) override {
        if (afresh)
            frames_begin();
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        const Rect fit = raster::fit(frame.width(), frame.height(), ow, oh, mode);
        // Widened here as the scaler widens it (a GPU's 565 texture rounds some channels one
        // lower), and a colour table looked up, by the raster core. The screenshot key saves it.
        if (rgb_.width() != frame.width() || rgb_.height() != frame.height())
            rgb_ = raster::Surface::create(frame.width(), frame.height(),
                                           raster::PixelFormat::Xrgb8888);
        if (rgb_.empty())
            return;
        raster::blit(rgb_, 0, 0, frame, frame.bounds(), raster::Rop::SrcCopy);
        SDL_Texture* texture = frame_texture(frame.width(), frame.height());
        if (!texture)
            return;
        SDL_UpdateTexture(texture, nullptr, rgb_.row(0), int(rgb_.stride()));
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
        const int k = gpu_prescale(frame.width(), frame.height(), fit, mode);
        SDL_Texture* shown = texture;
        if (k > 0) {
            const int tw = frame.width() * k, th = frame.height() * k;
            int have_w = 0, have_h = 0;
            if (frame_target_)
                SDL_QueryTexture(frame_target_, nullptr, nullptr, &have_w, &have_h);
            if (!frame_target_ || have_w != tw || have_h != th) {
                if (frame_target_)
                    SDL_DestroyTexture(frame_target_);
                frame_target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                                  SDL_TEXTUREACCESS_TARGET, tw, th);
                if (frame_target_)
                    SDL_SetTextureScaleMode(frame_target_, SDL_ScaleModeLinear);
            }
            // Without render targets the frame is scaled linearly at once: softer, still whole.
            if (frame_target_ && SDL_SetRenderTarget(renderer_, frame_target_) == 0) {
                SDL_RenderCopy(renderer_, texture, nullptr, nullptr);
                SDL_SetRenderTarget(renderer_, nullptr);
                shown = frame_target_;
            } else {
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            }
        }
        SDL_RenderCopy(renderer_, shown, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    const raster::Surface& last_frame() const override { return rgb_; }

  private:
    raster::Surface rgb_; // the last frame in XRGB8888
};

} // namespace

bool scales_on_gpu(const RendererFacts& r) {
    if (!r.accelerated || r.name.empty() || r.name == "software")
        return false;
    // GL that would not say what it runs on may well be a rasteriser.
    if (r.name.substr(0, 6) == "opengl" && r.gl_renderer.empty())
        return false;
    const auto has = [&](std::string_view word) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return std::search(r.gl_renderer.begin(), r.gl_renderer.end(), word.begin(), word.end(),
                           [&](char a, char b) { return lower(a) == b; }) != r.gl_renderer.end();
    };
    return !has("llvmpipe") && !has("softpipe") && !has("swrast") && !has("software");
}

int gpu_prescale(int w, int h, const Rect& fit, raster::ScaleMode mode) {
    if (w <= 0 || h <= 0 || fit.empty() || mode == raster::ScaleMode::Nearest ||
        (fit.w % w == 0 && fit.h % h == 0))
        return 0;
    return std::max({1, (fit.w + w - 1) / w, (fit.h + h - 1) / h});
}

// Asked of a hidden window only where the system has a GPU device at all: a software GL would
// cost more to load than to ask about.
bool has_gpu_renderer() {
    bool device = false;
    for (const char* path : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidiactl"})
        device = device || access(path, R_OK | W_OK) == 0;
    if (!device)
        return false;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!probe)
        return false;
    bool gpu = false;
    if (SDL_Renderer* r = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(r, &info);
        std::string gl;
        const std::string_view name = info.name ? info.name : "";
        if (name.substr(0, 6) == "opengl") {
            using GetString = const unsigned char* (*)(unsigned);
            constexpr unsigned kGlRenderer = 0x1F01;
            if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                if (const unsigned char* s = get(kGlRenderer))
                    gl = reinterpret_cast<const char*>(s);
        }
        gpu = scales_on_gpu({name, (info.flags & SDL_RENDERER_ACCELERATED) != 0, gl});
        SDL_DestroyRenderer(r);
    }
    SDL_DestroyWindow(probe);
    return gpu;
}

std::unique_ptr<Presenter> make_gpu_presenter(SDL_Window* window, int w, int h) {
    auto p = std::make_unique<GpuPresenter>();
    if (!p->attach(window, w, h))
        return nullptr;
    return p;
}

} // namespace host::sdl
