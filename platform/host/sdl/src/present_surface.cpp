// The window's pixels in memory the display reads: SDL's window surface, or the host's X11 image.

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "present.h"
#include "raster/blit.h"
#include "raster/scale.h"

namespace host::sdl {
namespace {

using raster::Rect;

SDL_Rect sdl_rect(const Rect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

// The raster core's name for a display's format, where it has one: SDL converts the others.
std::optional<raster::PixelFormat> raster_format(Uint32 format) {
    switch (format) {
    case SDL_PIXELFORMAT_RGB888:
        return raster::PixelFormat::Xrgb8888;
    case SDL_PIXELFORMAT_RGB565:
        return raster::PixelFormat::Rgb565;
    case SDL_PIXELFORMAT_RGB555:
        return raster::PixelFormat::Rgb555;
    default:
        return std::nullopt;
    }
}

class SdlWindowSurface final : public DisplayPixels {
  public:
    SdlWindowSurface(SDL_Window* window, SDL_Surface* surface)
        : window_(window), surface_(surface) {}
    SDL_Surface* surface() override { return surface_; }
    void send(const SDL_Rect* rects, int count) override {
        SDL_UpdateWindowSurfaceRects(window_, rects, count);
    }

  private:
    SDL_Window* window_;
    SDL_Surface* surface_; // SDL's: freed by SDL when the window changes size or goes
};

class SurfacePresenter final : public Presenter {
  public:
    SurfacePresenter(PixelsSource source, int w, int h)
        : source_(std::move(source)), fb_w_(w), fb_h_(h) {}

    // The display's pixels for the window, and the framebuffer: a view of them where they are
    // XRGB8888 of the program's size, else pixels of its own shown converted or scaled.
    bool attach() {
        if (!take_pixels())
            return false;
        view_ = viewable();
        framebuffer_ =
            view_ ? display_ : raster::Surface::create(fb_w_, fb_h_, raster::PixelFormat::Xrgb8888);
        return !framebuffer_.empty();
    }

    raster::Surface& framebuffer() override { return framebuffer_; }

    // SDL has invalidated the window surface, whatever the size: the pixels are taken again, and
    // the framebuffer keeps its size and what it holds, a view of them only where they fit it.
    Resize resize(int w, int h, int fb_w, int fb_h) override {
        if (w <= 0 || h <= 0 || fb_w <= 0 || fb_h <= 0)
            return Resize::Unchanged;
        fb_w_ = fb_w;
        fb_h_ = fb_h;
        raster::Surface kept = raster::resized(framebuffer_, fb_w_, fb_h_);
        if (kept.empty())
            return Resize::Unchanged;
        if (!take_pixels()) {
            pixels_.reset();
            view_ = false;
            framebuffer_ = std::move(kept);
            return Resize::Failed;
        }
        view_ = viewable();
        if (view_) {
            framebuffer_ = display_;
            raster::blit(framebuffer_, 0, 0, kept, kept.bounds(), raster::Rop::SrcCopy);
        } else {
            framebuffer_ = std::move(kept);
        }
        frame_w_ = frame_h_ = 0;
        exposed();
        return Resize::Done;
    }

    void exposed() override { window_afresh_ = true; }

    void to_framebuffer(int& x, int& y) const override {
        if (pixels_ && scaled())
            map_into(window_fit(), fb_w_, fb_h_, x, y);
    }

    void show(std::span<const Rect> rects) override {
        if (!pixels_)
            return;
        if (scaled()) {
            show_scaled(rects);
            return;
        }
        SDL_Surface* s = pixels_->surface();
        rects_.clear();
        for (const Rect& pr : rects) {
            const Rect r = raster::intersect(pr, {0, 0, s->w, s->h});
            if (r.empty())
                continue;
            if (!view_ && !display_.empty()) {
                raster::blit(display_, r.x, r.y, framebuffer_, r, raster::Rop::SrcCopy);
            } else if (!view_) {
                auto* dst = static_cast<std::uint8_t*>(s->pixels) +
                            std::size_t(r.y) * std::size_t(s->pitch) +
                            std::size_t(r.x) * s->format->BytesPerPixel;
                const std::uint8_t* src = framebuffer_.row(r.y) + std::size_t(r.x) * 4;
                const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
                SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src, int(framebuffer_.stride()),
                                  s->format->format, dst, s->pitch);
                if (locked)
                    SDL_UnlockSurface(s);
            }
            rects_.push_back(sdl_rect(r));
        }
        if (!rects_.empty())
            pixels_->send(rects_.data(), int(rects_.size()));
    }

    void show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh) override {
        if (!pixels_)
            return;
        SDL_Surface* s = pixels_->surface();
        const Rect fit = raster::fit(frame.width(), frame.height(), s->w, s->h, mode);
        afresh = afresh || fit.w != frame_w_ || fit.h != frame_h_;
        scale_into(scaler_, frame, fit, mode, afresh, {});
        if (afresh) {
            frame_w_ = fit.w;
            frame_h_ = fit.h;
        }
    }

    // Frames overwrote a view's pixels. Rather than keep a copy of the screen all through the
    // mode, the window starts black, as a display repaints its windows after a mode change.
    void end_frames() override {
        if (view_)
            raster::fill(framebuffer_, framebuffer_.bounds(), 0);
        frame_w_ = frame_h_ = 0;
        exposed();
    }

    const raster::Surface& last_frame() const override { return scaler_.last_frame(); }

  private:
    // Takes the display's pixels for the window at its size now; the ones held before go first
    // (SDL frees its old surface when asked for the new one).
    bool take_pixels() {
        display_ = raster::Surface{};
        pixels_.reset();
        pixels_ = source_();
        SDL_Surface* s = pixels_ ? pixels_->surface() : nullptr;
        if (!s || s->w <= 0 || s->h <= 0)
            return false;
        // The display's pixels as the raster core writes them, where it knows their format and
        // they need no lock: frames are scaled into them and windows converted into them with
        // its kernels, a 16-bit display's included.
        const auto format = raster_format(s->format->format);
        if (format && !SDL_MUSTLOCK(s)) {
            display_ = raster::Surface::view(static_cast<std::uint8_t*>(s->pixels), s->w, s->h,
                                             std::size_t(s->pitch), *format);
            display_.set_display_memory(true); // the display server reads it, we write it
            if (!pixels_->zeroed())
                raster::fill(display_, display_.bounds(), 0);
        }
        return true;
    }

    bool viewable() const {
        return display_.format() == raster::PixelFormat::Xrgb8888 && !display_.empty() &&
               display_.width() == fb_w_ && display_.height() == fb_h_;
    }

    bool scaled() const {
        const SDL_Surface* s = pixels_->surface();
        return s->w != fb_w_ || s->h != fb_h_;
    }

    Rect window_fit() const {
        const SDL_Surface* s = pixels_->surface();
        return raster::fit(fb_w_, fb_h_, s->w, s->h, raster::ScaleMode::Sharp);
    }

    // A window grown past the program's screen (or shrunk below it) shows that screen scaled
    // sharply into it, the aspect kept, centred on black, as glimmer's frames are.
    void show_scaled(std::span<const Rect> rects) {
        const Rect fit = window_fit();
        const bool afresh = window_afresh_ || fit != last_window_fit_;
        scale_into(window_scaler_, framebuffer_, fit, raster::ScaleMode::Sharp, afresh, rects);
        window_afresh_ = false;
        last_window_fit_ = fit;
    }

    // Scales frame onto fit of the display's pixels and sends what it wrote: everything, black
    // around it, when afresh; else only what changed since the last (`changed` when it is known,
    // else what the scaler finds).
    void scale_into(raster::FrameScaler& scaler, const raster::Surface& frame, const Rect& fit,
                    raster::ScaleMode mode, bool afresh, std::span<const Rect> changed) {
        SDL_Surface* s = pixels_->surface();
        const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
        if (afresh)
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        rects_.assign(1, sdl_rect(fit));
        if (!display_.empty()) {
            // The display keeps what the last frame wrote: only what changed is written again,
            // in the display's own format (a 565 frame goes unchanged onto a 16-bit one).
            const auto& written = afresh || changed.empty()
                                      ? scaler.scale(display_, fit, frame, mode, !afresh)
                                      : scaler.scale_changed(display_, fit, frame, mode, changed);
            rects_.clear();
            for (const Rect& r : written)
                rects_.push_back(sdl_rect(r));
        } else {
            if (staging_.width() != fit.w || staging_.height() != fit.h)
                staging_ = raster::Surface::create(fit.w, fit.h, raster::PixelFormat::Xrgb8888);
            scaler.scale(staging_, staging_.bounds(), frame, mode);
            auto* dst = static_cast<std::uint8_t*>(s->pixels) + std::size_t(fit.y) * s->pitch +
                        std::size_t(fit.x) * s->format->BytesPerPixel;
            if (!staging_.empty())
                SDL_ConvertPixels(fit.w, fit.h, SDL_PIXELFORMAT_RGB888, staging_.data(),
                                  int(staging_.stride()), s->format->format, dst, s->pitch);
        }
        if (locked)
            SDL_UnlockSurface(s);
        if (afresh) {
            const SDL_Rect all{0, 0, s->w, s->h};
            pixels_->send(&all, 1);
        } else if (!rects_.empty()) {
            pixels_->send(rects_.data(), int(rects_.size()));
        }
    }

    PixelsSource source_;
    int fb_w_, fb_h_; // the program's screen in the window: the framebuffer's size
    std::unique_ptr<DisplayPixels> pixels_;
    raster::Surface display_;     // the display's pixels, where the raster core can write them
    raster::Surface framebuffer_; // display_ itself where that is XRGB8888 of its size
    bool view_ = false;
    std::vector<SDL_Rect> rects_;
    raster::Surface staging_;           // a frame scaled, for a surface of another format
    raster::FrameScaler scaler_;        // exclusive frames
    raster::FrameScaler window_scaler_; // the framebuffer, where the window has another size
    bool window_afresh_ = true;
    Rect last_window_fit_{};
    int frame_w_ = 0, frame_h_ = 0; // where the last frame went
};

} // namespace

void map_into(const Rect& fit, int fb_w, int fb_h, int& x, int& y) {
    if (fit.empty() || fb_w <= 0 || fb_h <= 0)
        return;
    x = std::clamp(int(std::int64_t(x - fit.x) * fb_w / fit.w), 0, fb_w - 1);
    y = std::clamp(int(std::int64_t(y - fit.y) * fb_h / fit.h), 0, fb_h - 1);
}

std::unique_ptr<DisplayPixels> sdl_window_surface(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    return s ? std::make_unique<SdlWindowSurface>(window, s) : nullptr;
}

std::unique_ptr<Presenter> make_surface_presenter(PixelsSource pixels, int w, int h) {
    auto p = std::make_unique<SurfacePresenter>(std::move(pixels), w, h);
    if (!p->attach())
        return nullptr;
    return p;
}

} // namespace host::sdl
