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
    const std::size_t bytes = std::min(out.stride(), src.stride());
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(out.row(y), src.row(y), bytes);
    out.set_palette(src.palette());
    return out;
}

Rect fit_frame(int w, int h, int sw, int sh) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return {};
    int dw, dh;
    const int k = std::min(sw / w, sh / h);
    if (k >= 2) {
        dw = w * k;
        dh = h * k;
    } else if (std::int64_t(sw) * h <= std::int64_t(sh) * w) {
        dw = sw;
        dh = int(std::int64_t(h) * sw / w);
    } else {
        dh = sh;
        dw = int(std::int64_t(w) * sh / h);
    }
    dw = std::max(dw, 1);
    dh = std::max(dh, 1);
    return Rect{(sw - dw) / 2, (sh - dh) / 2, dw, dh};
}

void add_dirty(std::vector<Rect>& set, const Rect& r) {
    if (r.empty())
        return;
    Rect cur = r;
    // Folding can make the union touch others, so repeat until it stands alone.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < set.size(); ++i) {
            const Rect& o = set[i];
            if (o.x <= cur.x && o.y <= cur.y && o.x + o.w >= cur.x + cur.w &&
                o.y + o.h >= cur.y + cur.h)
                return; // already covered
            if (!raster::intersect(o, cur).empty()) {
                cur = raster::unite(o, cur);
                set.erase(set.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
        }
    }
    set.push_back(cur);
    constexpr std::size_t kMaxRects = 64;
    if (set.size() > kMaxRects) {
        Rect all = set.front();
        for (const Rect& o : set)
            all = raster::unite(all, o);
        set.assign(1, all);
    }
}


void scale_frame(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Surface& frame) {
    if (d.empty() || frame.empty())
        return;
    // The raster core's stretch: converted and scaled in one pass, whole factors on fast paths.
    Surface out = Surface::view(dst, d.x + d.w, d.y + d.h, pitch, PixelFormat::Xrgb8888);
    raster::stretch(out, d, frame, frame.bounds(), raster::Rop::SrcCopy);
}

} // namespace host::detail
