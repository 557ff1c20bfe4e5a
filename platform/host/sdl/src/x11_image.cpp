#include "x11_image.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/extensions/XShm.h> // after Xlib, whose types it uses

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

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
};

Segment make_segment(std::size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1))
        return {};
    return {id, at};
}

// Copies the pixels into the segment a piece at a time, each piece of the segment's pages made in
// one call and each piece of ours let go of once copied, so that the two are never both whole.
void move_pieces(void* to, void* from, std::size_t bytes) {
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    auto* const dst = static_cast<char*>(to);
    auto* const src = static_cast<char*>(from);
    for (std::size_t at = 0; at < bytes; at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes - at);
#ifdef MADV_POPULATE_WRITE
        madvise(dst + at, n, MADV_POPULATE_WRITE);
#endif
        std::memcpy(dst + at, src + at, n);
        madvise(src + at, n, MADV_DONTNEED);
    }
}

} // namespace

namespace {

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
    Visual* visual = nullptr;
    unsigned depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;     // over the pixels, sent through the connection
    XImage* shm_image = nullptr; // the same pixels once they are in shared memory
    XShmSegmentInfo shm{};
    bool attached = false;
    void* pixels = nullptr; // our own mapping, or the segment's at the same address
    std::size_t mapped = 0;

    ~Parts() {
        if (attached) {
            // Queued after every put of the image, so the server has read them all by then.
            XShmDetach(display, &shm);
            XFlush(display);
        }
        for (XImage* i : {image, shm_image}) {
            if (i) {
                i->data = nullptr; // ours, not Xlib's to free
                XDestroyImage(i);
            }
        }
        if (shm.shmaddr)
            shmdt(shm.shmaddr);
        else if (pixels)
            munmap(pixels, mapped);
        if (gc)
            XFreeGC(display, gc);
    }
};

X11Image::X11Image(std::unique_ptr<Parts> parts, int width, int height, int bits, Uint32 format,
                   X11Waiter* waiter)
    : parts_(std::move(parts)), pixels_(static_cast<std::uint8_t*>(parts_->pixels)),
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
    parts->visual = a.visual;
    parts->depth = unsigned(form->depth);
    // Private memory first, whose pages cost half those of shared memory (all made in one call),
    // and whose first frame the server takes in through the connection, with no page of its own
    // to map.
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    parts->mapped = (bytes + page - 1) / page * page;
    void* at = mmap(nullptr, parts->mapped, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    parts->pixels = at;
    parts->image = XCreateImage(d, a.visual, parts->depth, ZPixmap, 0, static_cast<char*>(at),
                                unsigned(pitch * 8 / std::size_t(form->bits)), unsigned(height), 32,
                                int(pitch));
    if (!parts->image || parts->image->bits_per_pixel != form->bits ||
        parts->image->byte_order != LSBFirst || std::size_t(parts->image->bytes_per_line) != pitch)
        return nullptr;
    parts->gc = XCreateGC(d, parts->window, 0, nullptr);
    if (!parts->gc)
        return nullptr;
    std::unique_ptr<X11Image> image(
        new X11Image(std::move(parts), width, height, form->bits, form->sdl, waiter));
    return image->surface_ ? std::move(image) : nullptr;
}

// After the first frame, between two sends, so that nothing is drawn meanwhile: the server
// attaches a segment, the pixels move into it, and it is mapped over them at their address. A
// page of fresh shared memory costs some 2 us to make and map (16 ms for a 3840 x 2160 image),
// more than a whole start of a program that draws with X requests: once, after the first frame,
// not before it. Where any of that fails the pixels stay where they are, and the connection
// carries every change.
void X11Image::move_to_shared_memory() {
    Parts& p = *parts_;
    const Segment s = make_segment(p.mapped);
    if (!s.at)
        return;
    p.shm.shmid = s.id;
    p.shm.shmaddr = static_cast<char*>(p.pixels);
    p.shm.readOnly = False;
    XImage* image = XShmCreateImage(p.display, p.visual, p.depth, ZPixmap, p.shm.shmaddr, &p.shm,
                                    unsigned(p.image->width), unsigned(height_));
    // The server maps the segment itself; one on another machine cannot, and refuses.
    bool sent = false;
    if (image && server_accepts(p.display, [&] { sent = XShmAttach(p.display, &p.shm) != 0; }) &&
        sent) {
        move_pieces(s.at, p.pixels, p.mapped);
        if (shmat(s.id, p.pixels, SHM_REMAP) == p.pixels) {
            p.shm_image = image;
            p.attached = true;
            shmdt(s.at);
            return;
        }
        std::memcpy(p.pixels, s.at, p.mapped); // back where they were
        XShmDetach(p.display, &p.shm);
    }
    if (image) {
        image->data = nullptr;
        XDestroyImage(image);
    }
    p.shm = {};
    shmdt(s.at);
}

void X11Image::send(const SDL_Rect* rects, int count) {
    Parts& p = *parts_;
    if (sent_first_ && !tried_shared_) {
        tried_shared_ = true;
        move_to_shared_memory();
    }
    const unsigned long since = waiter_ ? waiter_->next_request() : 0;
    for (int i = 0; i < count; ++i) {
        const int x0 = std::max(rects[i].x, 0), y0 = std::max(rects[i].y, 0);
        const int x1 = int(std::min<long long>((long long)rects[i].x + rects[i].w, width_));
        const int y1 = int(std::min<long long>((long long)rects[i].y + rects[i].h, height_));
        if (x1 <= x0 || y1 <= y0)
            continue;
        if (p.shm_image)
            XShmPutImage(p.display, p.window, p.gc, p.shm_image, x0, y0, x0, y0, unsigned(x1 - x0),
                         unsigned(y1 - y0), False);
        else
            XPutImage(p.display, p.window, p.gc, p.image, x0, y0, x0, y0, unsigned(x1 - x0),
                      unsigned(y1 - y0));
    }
    XFlush(p.display);
    sent_first_ = true;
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
