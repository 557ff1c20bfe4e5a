// The window's pixels uploaded to a streaming texture and rendered whole at each showing.

#include "present_texture.h"

#include <cstdio>

#include "raster/blit.h"

namespace host::sdl {

using raster::Rect;

TexturePresenter::~TexturePresenter() {
    destroy_frame_textures();
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
}

bool TexturePresenter::attach(SDL_Window* window, int w, int h) {
    framebuffer_ = raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
    if (framebuffer_.empty())
        return false;
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) {
        std::fprintf(stderr, "host: cannot create a renderer: %s\n", SDL_GetError());
        return false;
    }
    return make_texture();
}

bool TexturePresenter::make_texture() {
    if (texture_)
        SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 framebuffer_.width(), framebuffer_.height());
    if (!texture_) {
        std::fprintf(stderr, "host: cannot create a texture: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

Presenter::Resize TexturePresenter::resize(int w, int h) {
    if (w <= 0 || h <= 0 || (w == framebuffer_.width() && h == framebuffer_.height()))
        return Resize::Unchanged;
    raster::Surface kept = raster::resized(framebuffer_, w, h);
    if (kept.empty())
        return Resize::Unchanged;
    framebuffer_ = std::move(kept);
    make_texture();
    return Resize::Done;
}

void TexturePresenter::show(std::span<const Rect> rects) {
    for (const Rect& r : rects) {
        const SDL_Rect sr{r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(texture_, &sr, framebuffer_.row(r.y) + std::size_t(r.x) * 4,
                          int(framebuffer_.stride()));
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void TexturePresenter::frames_begin() {
    if (!vsync_)
        SDL_RenderSetVSync(renderer_, 1);
    vsync_ = true;
}

SDL_Texture* TexturePresenter::frame_texture(int w, int h) {
    if (frame_texture_ && frame_w_ == w && frame_h_ == h)
        return frame_texture_;
    if (frame_texture_)
        SDL_DestroyTexture(frame_texture_);
    frame_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!frame_texture_)
        return nullptr;
    SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
    frame_w_ = w;
    frame_h_ = h;
    return frame_texture_;
}

void TexturePresenter::destroy_frame_textures() {
    for (SDL_Texture** t : {&frame_texture_, &frame_target_}) {
        if (*t)
            SDL_DestroyTexture(*t);
        *t = nullptr;
    }
}

void TexturePresenter::show_frame(const raster::Surface& frame, raster::ScaleMode mode,
                                  bool afresh) {
    if (afresh)
        frames_begin();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const Rect fit = raster::fit(frame.width(), frame.height(), ow, oh, mode);
    // The renderer copies whole factors and nearest neighbour itself; other factors are scaled
    // here, into a texture of the screen's size.
    const bool here = mode != raster::ScaleMode::Nearest &&
                      (fit.w % frame.width() != 0 || fit.h % frame.height() != 0);
    const int tw = here ? fit.w : frame.width(), th = here ? fit.h : frame.height();
    SDL_Texture* texture = frame_texture(tw, th);
    if (!texture)
        return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    raster::Surface out = raster::Surface::view(static_cast<std::uint8_t*>(pixels), tw, th,
                                                std::size_t(pitch), raster::PixelFormat::Xrgb8888);
    scaler_.scale(out, out.bounds(), frame, mode);
    SDL_UnlockTexture(texture);
    const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void TexturePresenter::end_frames() {
    if (vsync_)
        SDL_RenderSetVSync(renderer_, 0);
    vsync_ = false;
    destroy_frame_textures();
}

std::unique_ptr<Presenter> make_texture_presenter(SDL_Window* window, int w, int h) {
    auto p = std::make_unique<TexturePresenter>();
    if (!p->attach(window, w, h))
        return nullptr;
    return p;
}

} // namespace host::sdl
