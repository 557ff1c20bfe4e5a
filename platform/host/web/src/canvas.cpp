/*
 * Keeps an RGBA copy of the page's canvas in memory and sends the rectangles that change to the
 * page's script. Surfaces arrive through show(), which clips and converts them, or through
 * show_frame(), which first scales a frame into screen_ and then shows the parts the scaler
 * reports. resize() must come first, as everything is clipped to its size.
 */
#include "canvas.h"

#include <algorithm>

extern "C" {
// web_host.js
void starfall_canvas_size(int w, int h);
void starfall_canvas_put(const std::uint32_t* pixels, int w, int h, int x, int y, int rw, int rh);
}

namespace host::web {

void to_rgba(const std::uint32_t* src, std::uint32_t* dst, int n) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = src[i];
        // Swaps red and blue and forces alpha to opaque: 0x00112233 becomes 0xFF332211, whose
        // bytes in WebAssembly's little-endian memory are 11 22 33 FF.
        dst[i] = 0xFF000000u | (p & 0x0000FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
}

void Canvas::resize(int w, int h) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    pixels_.assign(std::size_t(w_) * std::size_t(h_), 0xFF000000u);
    // A canvas given a size is cleared, and opaque: black until something is put.
    starfall_canvas_size(w_, h_);
}

void Canvas::show(const raster::Surface& src, const raster::Rect& rect, int x, int y) {
    // Clipped to the source, then to the canvas, keeping the two corners together.
    raster::Rect s = raster::intersect(rect, src.bounds());
    raster::Rect d{x + (s.x - rect.x), y + (s.y - rect.y), s.w, s.h};
    const raster::Rect c = raster::intersect(d, {0, 0, w_, h_});
    if (c.empty() || src.format() != raster::PixelFormat::Xrgb8888)
        return;
    // Whatever the canvas edge cut off the destination is cut off the source too: with d.x = -3,
    // c.x is 0 and s.x moves right by 3.
    s = {s.x + (c.x - d.x), s.y + (c.y - d.y), c.w, c.h};
    for (int row = 0; row < c.h; ++row) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.row(s.y + row)) + s.x;
        to_rgba(in, pixels_.data() + std::size_t(c.y + row) * std::size_t(w_) + c.x, c.w);
    }
    send(c);
}

void Canvas::clear(const raster::Rect& rect) {
    const raster::Rect c = raster::intersect(rect, {0, 0, w_, h_});
    if (c.empty())
        return;
    for (int row = 0; row < c.h; ++row) {
        auto* out = pixels_.data() + std::size_t(c.y + row) * std::size_t(w_) + c.x;
        std::fill(out, out + c.w, 0xFF000000u);
    }
    send(c);
}

void Canvas::show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh) {
    const raster::Rect fit = raster::fit(frame.width(), frame.height(), w_, h_, mode);
    // When kept, the scaler may rely on what screen_ already holds. A resize() to the same size
    // blackens the canvas but not screen_, so the caller must then pass afresh.
    const bool kept = !afresh && fit == fit_ && screen_.width() == w_ && screen_.height() == h_;
    if (!kept) {
        // A new place for the frame: the border around it goes black, once.
        if (screen_.width() != w_ || screen_.height() != h_)
            screen_ = raster::Surface::create(w_, h_, raster::PixelFormat::Xrgb8888);
        clear({0, 0, w_, h_});
        fit_ = fit;
    }
    if (screen_.empty())
        return;
    for (const raster::Rect& r : scaler_.scale(screen_, fit, frame, mode, kept))
        show(screen_, r, r.x, r.y);
}

// Expects a rectangle already clipped to the canvas, as show() and clear() pass it.
void Canvas::send(const raster::Rect& r) {
    if (!r.empty())
        starfall_canvas_put(pixels_.data(), w_, h_, r.x, r.y, r.w, r.h);
}

} // namespace host::web
