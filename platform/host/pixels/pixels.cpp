/*
 * Copies pixels between surfaces row by row, since the two may have different strides. Rectangles
 * are clipped before any byte is touched, and resizing is a clipped copy into a new surface.
 */
#include "pixels.h"

#include "raster/blit.h"

#include <algorithm>
#include <cstring>

namespace host::detail {

using raster::PixelFormat;
using raster::Rect;
using raster::Surface;

Rect clip(const Rect& r, int w, int h) {
    return raster::intersect(r, Rect{0, 0, w, h});
}

// Clipped to both surfaces: {70, 40, 30, 30} from 80 x 60 to 100 x 50 becomes {70, 40, 10, 10}, 40
// bytes a row. The two must not share pixels, as memcpy forbids overlap.
void copy_rect(Surface& dst, const Surface& src, const Rect& rect) {
    Rect r = raster::intersect(clip(rect, dst.width(), dst.height()),
                               Rect{0, 0, src.width(), src.height()});
    if (r.empty())
        return;
    const std::size_t bytes = std::size_t(r.w) * 4;
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(dst.row(y) + std::size_t(r.x) * 4, src.row(y) + std::size_t(r.x) * 4, bytes);
}

Surface resized_copy(const Surface& src, int w, int h) {
    Surface out = Surface::create(w, h, PixelFormat::Xrgb8888);
    if (!out.empty() && !src.empty())
        copy_rect(out, src, Rect{0, 0, w, h});
    return out;
}

Surface deep_copy(const Surface& src) {
    Surface out = Surface::create(src.width(), src.height(), src.format());
    if (out.empty() || src.empty())
        return out;
    // The longer stride would run past the other surface's row.
    const std::size_t bytes = std::min(out.stride(), src.stride());
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(out.row(y), src.row(y), bytes);
    out.set_palette(src.palette());
    return out;
}

} // namespace host::detail
