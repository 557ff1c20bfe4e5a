#include "x11_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/extensions/XShm.h> // after Xlib, whose types it uses

#include <algorithm>

#include "raster/surface.h"
#include "x11.h"

namespace host::sdl {

struct X11Image::Parts {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool attached = false;

    ~Parts() {
        if (attached) {
            // Queued after every put of the image, so the server has read them all by then.
            XShmDetach(display, &shm);
            XFlush(display);
        }
        if (image) {
            image->data = nullptr; // the segment's, not Xlib's to free
            XDestroyImage(image);
        }
        if (shm.shmaddr)
            shmdt(shm.shmaddr);
        if (gc)
            XFreeGC(display, gc);
    }
};

X11Image::X11Image(std::unique_ptr<Parts> parts, int width, int height, X11Waiter* waiter)
    : parts_(std::move(parts)), pixels_(reinterpret_cast<std::uint8_t*>(parts_->shm.shmaddr)),
      pitch_(std::size_t(parts_->image->bytes_per_line)), width_(width), height_(height),
      waiter_(waiter) {
    surface_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_, width, height, 32, int(pitch_),
                                                  SDL_PIXELFORMAT_RGB888);
}

X11Image::~X11Image() {
    if (surface_)
        SDL_FreeSurface(surface_);
}

std::unique_ptr<X11Image> X11Image::create(SDL_Window* window, int width, int height,
                                           X11Waiter* waiter) {
    if (width <= 0 || height <= 0 || width > raster::kMaxSide || height > raster::kMaxSide)
        return nullptr;
    Display* d = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, d, xid) || !XShmQueryExtension(d))
        return nullptr;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, xid, &a) || !a.visual)
        return nullptr;
    // The pixels are 0x00RRGGBB words in this machine's order, as the raster core writes them.
    // SDL takes a DirectColor visual where there is one (for gamma ramps), with the same layout.
    const Visual* v = a.visual;
    if (a.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) ||
        v->red_mask != 0xFF0000 || v->green_mask != 0x00FF00 || v->blue_mask != 0x0000FF)
        return nullptr;

    // Spread rows are those of a wider image, of which no rectangle sent reaches the extra
    // columns: the server knows an image's rows only by its width.
    const std::size_t pitch = raster::spread_stride(width, raster::PixelFormat::Xrgb8888);
    const std::size_t bytes = pitch * std::size_t(height);
    if (bytes > raster::kMaxBytes)
        return nullptr;
    auto parts = std::make_unique<Parts>();
    parts->display = d;
    parts->window = xid;
    parts->image = XShmCreateImage(d, a.visual, 24, ZPixmap, nullptr, &parts->shm,
                                   unsigned(pitch / 4), unsigned(height));
    if (!parts->image || parts->image->bits_per_pixel != 32 ||
        parts->image->byte_order != LSBFirst || std::size_t(parts->image->bytes_per_line) != pitch)
        return nullptr;

    parts->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (parts->shm.shmid < 0)
        return nullptr;
    void* at = shmat(parts->shm.shmid, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        shmctl(parts->shm.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    parts->shm.shmaddr = static_cast<char*>(at);
    parts->image->data = parts->shm.shmaddr;
    parts->shm.readOnly = False;
    // The server maps the segment itself; one on another machine cannot, and refuses.
    bool sent = false;
    parts->attached = server_accepts(d, [&] { sent = XShmAttach(d, &parts->shm) != 0; }) && sent;
    // Gone once both sides have let go of it, also when this process dies.
    shmctl(parts->shm.shmid, IPC_RMID, nullptr);
    if (!parts->attached)
        return nullptr;
    parts->gc = XCreateGC(d, parts->window, 0, nullptr);
    if (!parts->gc)
        return nullptr;
    std::unique_ptr<X11Image> image(new X11Image(std::move(parts), width, height, waiter));
    return image->surface_ ? std::move(image) : nullptr;
}

void X11Image::send(const SDL_Rect* rects, int count) {
    Parts& p = *parts_;
    const unsigned long since = waiter_ ? waiter_->next_request() : 0;
    for (int i = 0; i < count; ++i) {
        const int x0 = std::max(rects[i].x, 0), y0 = std::max(rects[i].y, 0);
        const int x1 = int(std::min<long long>((long long)rects[i].x + rects[i].w, width_));
        const int y1 = int(std::min<long long>((long long)rects[i].y + rects[i].h, height_));
        if (x1 <= x0 || y1 <= y0)
            continue;
        XShmPutImage(p.display, p.window, p.gc, p.image, x0, y0, x0, y0, unsigned(x1 - x0),
                     unsigned(y1 - y0), False);
    }
    XFlush(p.display);
    if (waiter_)
        waiter_->sent_without_reply(since);
}

namespace x11 {

std::unique_ptr<DisplayPixels> make_image(SDL_Window* window, int w, int h, Waiter* waiter) {
    // The wait is the host's own on this connection, or SDL's, which no put disturbs.
    return X11Image::create(window, w, h, dynamic_cast<X11Waiter*>(waiter));
}

} // namespace x11

} // namespace host::sdl
