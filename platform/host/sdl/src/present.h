#pragma once
// How a window's pixels reach the display: one presenter per window, of the kind the host chose
// once at start (SdlConfig::present). Each kind is a file of its own: the window's pixels in
// display memory (present_surface.cpp, SDL's window surface or the host's X11 image), a
// streaming texture (present_texture.cpp), and the GPU (present_gpu.cpp), which scales
// exclusive frames itself.

#include <SDL.h>

#include <functional>
#include <memory>
#include <span>

#include "host/sdl.h"
#include "raster/surface.h"

namespace host::sdl {

class Presenter {
  public:
    virtual ~Presenter() = default;

    // The client pixels: XRGB8888 of the size the window was made with, the program's screen in
    // it, black when made. The same object for the presenter's life; its pixels may move when
    // the window's size changes.
    virtual raster::Surface& framebuffer() = 0;

    enum class Resize { Unchanged, Done, Failed };
    // The window on the display is now w x h (SDL's size event, in its units), its framebuffer
    // to be fb_w x fb_h: the size it has, unless the program asked for another (an exclusive
    // mode covering its screen), when it is made again at that size keeping what fits. Where
    // the window's pixels are not the framebuffer's, the framebuffer is shown scaled sharply
    // into the window, the aspect kept, centred on black. Failed: this presenter cannot go on
    // (the caller takes another, with the framebuffer's pixels).
    virtual Resize resize(int w, int h, int fb_w, int fb_h) = 0;

    // Sends these rectangles of the framebuffer (inside it) to the display.
    virtual void show(std::span<const raster::Rect> rects) = 0;
    // The display lost what the window showed: the next showing draws it all, borders included.
    virtual void exposed() = 0;
    // A point of the window in SDL's units (a mouse event's) as the framebuffer has it, where
    // that is shown scaled: outside the picture, the nearest of its pixels.
    virtual void to_framebuffer(int& x, int& y) const = 0;

    // Exclusive mode: one frame (any raster format) shown over the whole window, scaled with
    // `mode`, the aspect kept, centred on black. `afresh`: what surrounds the frame was lost (the
    // mode just began, or the window was exposed) and is drawn again.
    virtual void show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh) = 0;
    // The mode ends: what the frames needed goes, and a framebuffer the frames overwrote is
    // black again (the program repaints it).
    virtual void end_frames() = 0;
    // The last exclusive frame as it went up, at its own size (empty before the first): what the
    // screenshot key saves of an exclusive window.
    virtual const raster::Surface& last_frame() const = 0;
};

// A window's pixels in memory the display reads, and the sending of changes of them. SDL's window
// surface, or on X11 a shared image of the host's own (x11_image.cpp).
class DisplayPixels {
  public:
    virtual ~DisplayPixels() = default;
    // The pixels, their pitch and the display's format.
    virtual SDL_Surface* surface() = 0;
    // Sends the rectangles (inside the surface) to the display.
    virtual void send(const SDL_Rect* rects, int count) = 0;
    // Whether the pixels are known to be zero as they come, as fresh shared memory is.
    virtual bool zeroed() const { return false; }
};

// The window-surface presenter: the framebuffer is a view of the pixels where their format is
// XRGB8888, so that showing only names the changed rectangles, which the display reads as it
// takes the update in (a pixel drawn meanwhile is in the next one); elsewhere a framebuffer of
// its own, converted as it is shown. `pixels` gives the display's pixels for the window at its
// size then, at start and after each resize; null where it has none.
using PixelsSource = std::function<std::unique_ptr<DisplayPixels>()>;
std::unique_ptr<Presenter> make_surface_presenter(PixelsSource pixels, int w, int h);
// SDL's window surface of the window, or null where SDL gives none.
std::unique_ptr<DisplayPixels> sdl_window_surface(SDL_Window* window);

// A streaming texture of the framebuffer's size, rendered whole at each showing. Exclusive frames
// are scaled here where the factor is not whole, the renderer copying the rest.
std::unique_ptr<Presenter> make_texture_presenter(SDL_Window* window, int w, int h);
// The texture presenter, but exclusive frames go up at their own size and the renderer scales
// them.
std::unique_ptr<Presenter> make_gpu_presenter(SDL_Window* window, int w, int h);

// The framebuffer's point (of fb_w x fb_h, shown onto fit) at window point (x, y).
void map_into(const raster::Rect& fit, int fb_w, int fb_h, int& x, int& y);

// Whether this machine's best renderer is a real GPU (present_gpu.cpp), which then scales a full
// screen program's exclusive frames.
bool has_gpu_renderer();

} // namespace host::sdl
