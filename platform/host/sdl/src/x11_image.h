#pragma once
// A window's pixels in an image the host makes itself, on X11: in memory of its own at first,
// sent through the connection, and from soon after the first frame in shared memory that the
// server reads (MIT-SHM), at the same address.
//
// SDL's window surface on X11 is such an image too, but with rows exactly width x 4 bytes apart:
// for a window 1024 or 2048 pixels wide that is a multiple of 4 KiB, so that every row of a
// rectangle falls in the same cache sets, and a copy into it costs a tenth more. This one spreads
// such rows by a cache line (raster::spread_stride). It also sends changes without waiting for the
// server to have read them (SDL waits on a round trip after each update): every pixel written
// after a send is marked changed and sent again, so what the server shows ends up as drawn.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "present.h"

namespace host::sdl {

class X11Waiter;

class X11Image final : public DisplayPixels {
  public:
    // An image of width x height for the window, or null where it cannot be made: not on X11, a
    // window whose visual is none of 24-bit XRGB, 16-bit 565 and 15-bit 555, or no MIT-SHM on
    // the server (a remote display). The caller then uses SDL's window surface. `waiter`, when
    // not null, is the host's wait on the same connection.
    static std::unique_ptr<X11Image> create(SDL_Window* window, int width, int height,
                                            X11Waiter* waiter);
    ~X11Image() override;
    X11Image(const X11Image&) = delete;
    X11Image& operator=(const X11Image&) = delete;

    // The visual's pixels (XRGB8888, RGB565 or RGB555), rows pitch() bytes apart, zero when
    // made; they keep their address when they move into shared memory.
    std::uint8_t* pixels() const { return pixels_; }
    std::size_t pitch() const { return pitch_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The pixels as SDL sees them.
    SDL_Surface* surface() override { return surface_; }
    // Sends the rectangles (clipped to the image) to the window and flushes the connection.
    void send(const SDL_Rect* rects, int count) override;
    bool zeroed() const override { return true; } // fresh memory

  private:
    struct Parts;
    X11Image(std::unique_ptr<Parts> parts, int width, int height, int bits, Uint32 format,
             X11Waiter* waiter);

    std::unique_ptr<Parts> parts_;
    std::uint8_t* pixels_ = nullptr;
    std::size_t pitch_ = 0;
    int width_ = 0, height_ = 0;
    SDL_Surface* surface_ = nullptr;
    X11Waiter* waiter_;
    bool sent_first_ = false, tried_shared_ = false;

    void move_to_shared_memory();
};

} // namespace host::sdl
