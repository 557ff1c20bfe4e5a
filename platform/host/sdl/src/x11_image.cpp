#include "x11_image.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/extensions/XShm.h> // after Xlib, whose types it uses
#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "raster/surface.h"
#include "x11.h"

namespace host::sdl {

namespace {

// Shared memory attached here and already marked for removal, so that it goes once every process
// that has it attached lets go, also when this one dies before the server has it. Linux lets the
// server attach such a segment.
struct Segment {
    int id = -1;
    void* at = nullptr;
    std::size_t bytes = 0;
};

Segment make_segment(std::size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1))
        return {};
    return {id, at, bytes};
}

// The pages in at once, zero as fresh shared memory is, from a few threads: page by page on first
// write they cost some 2.5 us each, in one call a fifth less, and four threads take a third of
// one's time (3840 x 2160: 20, 16 and 6 ms). A kernel without the call leaves them to fault in.
void populate(const Segment& s) {
#ifdef MADV_POPULATE_WRITE
    constexpr std::size_t kThreads = 4, kPage = 4096;
    const std::size_t part = (s.bytes / kThreads + kPage - 1) / kPage * kPage;
    auto* base = static_cast<char*>(s.at);
    std::vector<std::thread> helpers;
    for (std::size_t from = part; from < s.bytes; from += part)
        helpers.emplace_back(
            [=] { madvise(base + from, std::min(part, s.bytes - from), MADV_POPULATE_WRITE); });
    madvise(base, std::min(part, s.bytes), MADV_POPULATE_WRITE);
    for (std::thread& t : helpers)
        t.join();
#else
    (void)s;
#endif
}

std::size_t image_bytes(int width, int height, raster::PixelFormat format) {
    return raster::spread_stride(width, format) * std::size_t(height);
}

// The memory of a screen-sized image, made on a thread of its own: the screen's size from a
// connection of its own (xcb, which is safe beside SDL's Xlib connection on another thread).
class ScreenImageAhead {
  public:
    void start(const std::string& display) {
        if (worker_.joinable() || segment_.at)
            return;
        worker_ = std::thread([this, display] {
            int w = 0, h = 0, screen = 0, depth = 24;
            xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
            if (!xcb_connection_has_error(c)) {
                xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
                for (; it.rem > 0 && screen > 0; --screen)
                    xcb_screen_next(&it);
                if (it.rem > 0) {
                    w = it.data->width_in_pixels, h = it.data->height_in_pixels;
                    depth = it.data->root_depth;
                }
            }
            xcb_disconnect(c);
            // A screen of 15 or 16 bits has images of half-words (kForms).
            const raster::PixelFormat format =
                depth <= 16 ? raster::PixelFormat::Rgb565 : raster::PixelFormat::Xrgb8888;
            if (w <= 0 || h <= 0 || w > raster::kMaxSide || h > raster::kMaxSide ||
                image_bytes(w, h, format) > raster::kMaxBytes)
                return;
            segment_ = make_segment(image_bytes(w, h, format));
            if (segment_.at)
                populate(segment_);
        });
    }

    // The memory made ahead when it is of `bytes`; it is let go of otherwise.
    Segment take(std::size_t bytes) {
        if (worker_.joinable())
            worker_.join();
        Segment s = std::exchange(segment_, Segment{});
        if (s.at && s.bytes != bytes) {
            shmdt(s.at);
            s = {};
        }
        return s;
    }

    ~ScreenImageAhead() { take(0); }

  private:
    std::thread worker_;
    Segment segment_;
};

ScreenImageAhead& screen_image_ahead() {
    static ScreenImageAhead ahead;
    return ahead;
}

// The visuals whose pixels are laid out as the raster core lays out a format, in this machine's
// order: 0x00RRGGBB words, or 565 or 555 half-words. SDL takes a DirectColor visual where there is
// one (for gamma ramps), with the same layout.
struct ImageForm {
    int depth;
    unsigned long red, green, blue;
    int bits; // per pixel in the image
    raster::PixelFormat format;
    Uint32 sdl;
};
constexpr ImageForm kForms[] = {
    {24, 0xFF0000, 0x00FF00, 0x0000FF, 32, raster::PixelFormat::Xrgb8888, SDL_PIXELFORMAT_RGB888},
    {16, 0xF800, 0x07E0, 0x001F, 16, raster::PixelFormat::Rgb565, SDL_PIXELFORMAT_RGB565},
    {15, 0x7C00, 0x03E0, 0x001F, 16, raster::PixelFormat::Rgb555, SDL_PIXELFORMAT_RGB555},
};

const ImageForm* form_of(const XWindowAttributes& a) {
    const Visual* v = a.visual;
    if (v->c_class != TrueColor && v->c_class != DirectColor)
        return nullptr;
    for (const ImageForm& f : kForms)
        if (a.depth == f.depth && v->red_mask == f.red && v->green_mask == f.green &&
            v->blue_mask == f.blue)
            return &f;
    return nullptr;
}

} // namespace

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

X11Image::X11Image(std::unique_ptr<Parts> parts, int width, int height, int bits, Uint32 format,
                   X11Waiter* waiter)
    : parts_(std::move(parts)), pixels_(reinterpret_cast<std::uint8_t*>(parts_->shm.shmaddr)),
      pitch_(std::size_t(parts_->image->bytes_per_line)), width_(width), height_(height),
      waiter_(waiter) {
    surface_ =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels_, width, height, bits, int(pitch_), format);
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
    const ImageForm* form = form_of(a);
    if (!form)
        return nullptr;

    // Spread rows are those of a wider image, of which no rectangle sent reaches the extra
    // columns: the server knows an image's rows only by its width.
    const std::size_t pitch = raster::spread_stride(width, form->format);
    const std::size_t bytes = pitch * std::size_t(height);
    if (bytes > raster::kMaxBytes)
        return nullptr;
    auto parts = std::make_unique<Parts>();
    parts->display = d;
    parts->window = xid;
    parts->image =
        XShmCreateImage(d, a.visual, unsigned(form->depth), ZPixmap, nullptr, &parts->shm,
                        unsigned(pitch * 8 / std::size_t(form->bits)), unsigned(height));
    if (!parts->image || parts->image->bits_per_pixel != form->bits ||
        parts->image->byte_order != LSBFirst || std::size_t(parts->image->bytes_per_line) != pitch)
        return nullptr;

    Segment segment = screen_image_ahead().take(bytes);
    if (!segment.at) {
        segment = make_segment(bytes);
        if (!segment.at)
            return nullptr;
        populate(segment);
    }
    parts->shm.shmid = segment.id;
    parts->shm.shmaddr = static_cast<char*>(segment.at);
    parts->image->data = parts->shm.shmaddr;
    parts->shm.readOnly = False;
    // The server maps the segment itself; one on another machine cannot, and refuses.
    bool sent = false;
    parts->attached = server_accepts(d, [&] { sent = XShmAttach(d, &parts->shm) != 0; }) && sent;
    if (!parts->attached)
        return nullptr;
    parts->gc = XCreateGC(d, parts->window, 0, nullptr);
    if (!parts->gc)
        return nullptr;
    std::unique_ptr<X11Image> image(
        new X11Image(std::move(parts), width, height, form->bits, form->sdl, waiter));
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

void make_screen_image_ahead(const std::string& display) {
    screen_image_ahead().start(display);
}

std::unique_ptr<DisplayPixels> make_image(SDL_Window* window, int w, int h, Waiter* waiter) {
    // The wait is the host's own on this connection, or SDL's, which no put disturbs.
    return X11Image::create(window, w, h, dynamic_cast<X11Waiter*>(waiter));
}

} // namespace x11

} // namespace host::sdl
