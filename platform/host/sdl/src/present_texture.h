#pragma once
// The presenters that draw through an SDL renderer: the streaming texture one, and the GPU one
// built on it (present_gpu.cpp).

#include <SDL.h>

#include "present.h"
#include "raster/scale.h"

namespace host::sdl {

class TexturePresenter : public Presenter {
  public:
    ~TexturePresenter() override;
    // The renderer and the framebuffer's texture for a window of w x h; false when either
    // cannot be had (the reason on standard error).
    bool attach(SDL_Window* window, int w, int h);

    raster::Surface& framebuffer() override { return framebuffer_; }
    Resize resize(int w, int h, int fb_w, int fb_h) override;
    void show(std::span<const raster::Rect> rects) override;
    void exposed() override { window_afresh_ = true; }
    void to_framebuffer(int& x, int& y) const override;
    void show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh) override;
    void end_frames() override;
    const raster::Surface& last_frame() const override { return scaler_.last_frame(); }

  protected:
    // Exclusive frames wait for the display's vertical blank, while the mode lasts.
    void frames_begin();
    // A streaming texture of w x h for frames, nearest neighbour, kept while its size stays.
    SDL_Texture* frame_texture(int w, int h);
    void destroy_frame_textures();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_texture_ = nullptr; // exclusive frames
    SDL_Texture* frame_target_ = nullptr;  // a frame enlarged by a whole factor (GPU)
    int frame_w_ = 0, frame_h_ = 0;        // frame_texture_'s size

  private:
    bool make_texture();
    // Where the framebuffer goes in the renderer's output: all of it, or where the window's size
    // is another, scaled sharply with the aspect kept.
    raster::Rect window_fit() const;
    void show_scaled(const raster::Rect& fit, std::span<const raster::Rect> rects);

    raster::Surface framebuffer_;
    SDL_Texture* texture_ = nullptr; // the framebuffer's copy
    bool vsync_ = false;
    raster::FrameScaler scaler_;
    // The framebuffer scaled for a window of another size, and its texture.
    raster::FrameScaler window_scaler_;
    raster::Surface scaled_;
    SDL_Texture* scaled_texture_ = nullptr;
    bool window_afresh_ = true;
    int out_w_ = 0, out_h_ = 0; // the output size last shown on
};

} // namespace host::sdl
