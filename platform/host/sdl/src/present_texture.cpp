// The window's pixels uploaded to a streaming texture and rendered whole at each showing.

#include "present_texture.h"

#include <cstdint>
#include <cstdio>
#include <utility>

#include "raster/blit.h"

namespace host::sdl {

using raster::Rect;

// Textures go before the renderer: destroying an SDL renderer frees its textures too, so the
// pointers held here would dangle if it went first. Each check lets a presenter whose attach
// stopped halfway be destroyed as well.
TexturePresenter::~TexturePresenter() {
    destroy_frame_textures();
    if (scaled_texture_)
        SDL_DestroyTexture(scaled_texture_);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
}

// The framebuffer comes first because make_texture takes its size from it, and the renderer second
// because the texture belongs to it. On failure, what was already made stays in the members for
// the destructor to free.
bool TexturePresenter::attach(SDL_Window* window, int w, int h) {
    framebuffer_ = raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
    if (framebuffer_.empty())
        return false;
    // -1 takes the first driver that fits, and no flags means presenting does not wait for
    // vertical blank, which matches vsync_ starting false.
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) {
        std::fprintf(stderr, "host: cannot create a renderer: %s\n", SDL_GetError());
        return false;
    }
    return make_texture();
}

// A new texture's pixels are undefined, so the next show must upload all of it: window_afresh_
// starts true for attach, and resize sets it through exposed().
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

// The renderer's output follows the window by itself; the picture is drawn again.
Presenter::Resize TexturePresenter::resize(int w, int h, int fb_w, int fb_h) {
    if (w <= 0 || h <= 0 || fb_w <= 0 || fb_h <= 0)
        return Resize::Unchanged;
    if (fb_w != framebuffer_.width() || fb_h != framebuffer_.height()) {
        // The resized copy is made aside, so running out of memory leaves the old framebuffer and
        // its texture in use.
        raster::Surface kept = raster::resized(framebuffer_, fb_w, fb_h);
        if (kept.empty())
            return Resize::Unchanged;
        // The framebuffer is replaced before make_texture, which reads the new size from it.
        framebuffer_ = std::move(kept);
        make_texture();
    } else {
        // SDL's size is in the window's units, the output in pixels (more of them on a Wayland
        // output of a scale above 1).
        int pw = w, ph = h;
        SDL_GetWindowSizeInPixels(SDL_RenderGetWindow(renderer_), &pw, &ph);
        // out_w_ and out_h_ are what show last drew on; with both sizes the same there is nothing
        // to redraw.
        if (pw == out_w_ && ph == out_h_)
            return Resize::Unchanged;
    }
    exposed();
    return Resize::Done;
}

Rect TexturePresenter::window_fit() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // Returning exactly the framebuffer's bounds is how callers tell that no scaling is needed:
    // they compare the result with those bounds.
    if (ow == framebuffer_.width() && oh == framebuffer_.height())
        return framebuffer_.bounds();
    return raster::fit(framebuffer_.width(), framebuffer_.height(), ow, oh,
                       raster::ScaleMode::Sharp);
}

void TexturePresenter::to_framebuffer(int& x, int& y) const {
    // The mouse is in the window's units, the output in pixels.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(SDL_RenderGetWindow(renderer_), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // In a window of 800 units on an output of 1600 pixels, x = 100 becomes 200. If the fit is
    // 1600 wide from 0 and the framebuffer 640, map_into then gives 200 * 640 / 1600 = 80.
    if (ww > 0 && wh > 0 && (ww != ow || wh != oh)) {
        x = int(std::int64_t(x) * ow / ww);
        y = int(std::int64_t(y) * oh / wh);
    }
    const Rect fit = window_fit();
    if (fit != framebuffer_.bounds())
        map_into(fit, framebuffer_.width(), framebuffer_.height(), x, y);
}

void TexturePresenter::show(std::span<const Rect> rects) {
    SDL_GetRendererOutputSize(renderer_, &out_w_, &out_h_);
    const Rect fit = window_fit();
    if (fit != framebuffer_.bounds()) {
        show_scaled(fit, rects);
        return;
    }
    // Back at its own size after it was shown scaled: its texture takes all of it again.
    const Rect all = framebuffer_.bounds();
    // The flag is read and cleared in one step. The span points at `all`, which is why that is
    // declared outside the condition.
    if (std::exchange(window_afresh_, false))
        rects = {&all, 1};
    // The rectangles are used unclipped, so they must lie within the framebuffer. The source is
    // offset by 4 bytes a pixel, and the pitch is the whole row's stride, not the rectangle's
    // width.
    for (const Rect& r : rects) {
        const SDL_Rect sr{r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(texture_, &sr, framebuffer_.row(r.y) + std::size_t(r.x) * 4,
                          int(framebuffer_.stride()));
    }
    // The back buffer is not sure to survive a present, so the whole texture is drawn even when
    // one small rectangle changed.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// A window grown past the program's screen (or shrunk below it) shows that screen scaled sharply
// into it, as glimmer's frames are: scaled here into a texture of the picture's size.
void TexturePresenter::show_scaled(const Rect& fit, std::span<const Rect> rects) {
    // A new size needs a new surface and texture, both without a picture yet, so everything is
    // scaled again rather than just rects.
    const bool afresh = window_afresh_ || scaled_.width() != fit.w || scaled_.height() != fit.h;
    if (afresh) {
        scaled_ = raster::Surface::create(fit.w, fit.h, raster::PixelFormat::Xrgb8888);
        if (scaled_texture_)
            SDL_DestroyTexture(scaled_texture_);
        scaled_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                            SDL_TEXTUREACCESS_STREAMING, fit.w, fit.h);
        if (!scaled_texture_ || scaled_.empty())
            return;
        SDL_SetTextureScaleMode(scaled_texture_, SDL_ScaleModeNearest);
    }
    const auto& written =
        afresh ? window_scaler_.scale(scaled_, scaled_.bounds(), framebuffer_)
               : window_scaler_.scale_changed(scaled_, scaled_.bounds(), framebuffer_,
                                              raster::ScaleMode::Sharp, rects);
    // These rectangles are in the scaled picture's coordinates, not the framebuffer's.
    for (const Rect& r : written) {
        const SDL_Rect sr{r.x, r.y, r.w, r.h};
        SDL_UpdateTexture(scaled_texture_, &sr, scaled_.row(r.y) + std::size_t(r.x) * 4,
                          int(scaled_.stride()));
    }
    // Cleared only after the upload: if the texture could not be made, a flag that was set stays
    // set and the next show starts afresh again.
    window_afresh_ = false;
    const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, scaled_texture_, nullptr, &dst);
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
    // The member is null now, so the old frame_w_ and frame_h_ cannot match and the next call
    // tries again.
    if (!frame_texture_)
        return nullptr;
    SDL_SetTextureScaleMode(frame_texture_, SDL_ScaleModeNearest);
    frame_w_ = w;
    frame_h_ = h;
    return frame_texture_;
}

void TexturePresenter::destroy_frame_textures() {
    // Going through the members' addresses lets the loop null them, so end_frames and later the
    // destructor can both call this.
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
    // Locked memory is for writing only and need not hold the previous frame, so the whole texture
    // has to be filled before it is unlocked.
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

// Frames had textures of their own, so framebuffer_ and texture_ still hold the window's picture
// and the next show can draw it without a full upload.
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
