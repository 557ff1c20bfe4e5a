/*
 * Copies surfaces, keeps a list of changed rectangles and scales frames into a 32-bit buffer.
 * fit_frame works out a centred target rectangle, and scale_frame fills a rectangle by
 * nearest-neighbour sampling, with row_to_xrgb first bringing each needed source row to one
 * format. No state is kept between calls: the rectangle list and the scratch buffer belong to the
 * caller.
 */
#include "pixels.h"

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
    // Clipping to both surfaces keeps each row copy inside source and target. The same coordinates
    // are used in both, at four bytes a pixel and with no format conversion.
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
    // The two strides may differ in padding, so a row copy stops at the shorter one.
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
    // Whole-number scales from 2 up are preferred, leaving a border: 320x200 in 1920x1080 gives
    // min(6, 5) = 5, so 1600x1000 at (160, 40).
    const int k = std::min(sw / w, sh / h);
    if (k >= 2) {
        dw = w * k;
        dh = h * k;
    } else if (std::int64_t(sw) * h <= std::int64_t(sh) * w) {
        // The width is the tighter limit here, found by cross-multiplying in 64 bits to avoid
        // overflow. For 640x480 in 1024x600 the test fails, and the other branch gives 800x600 at
        // x = 112.
        dw = sw;
        dh = int(std::int64_t(h) * sw / w);
    } else {
        dh = sh;
        dw = int(std::int64_t(w) * sh / h);
    }
    // Integer division can reach 0: a 1000x1 frame in 100x100 gets height 1 * 100 / 1000 = 0,
    // raised to 1.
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
            // Rectangles that only share an edge do not intersect and stay separate. Each merge
            // removes one entry, so the repetition ends.
            if (!raster::intersect(o, cur).empty()) {
                cur = raster::unite(o, cur);
                // Erasing invalidates o and shifts the indices, so the union is taken first and
                // the scan starts afresh.
                set.erase(set.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
        }
    }
    set.push_back(cur);
    constexpr std::size_t kMaxRects = 64;
    // A 65th rectangle folds the list into its bounding box, trading some extra area for a short
    // list.
    if (set.size() > kMaxRects) {
        Rect all = set.front();
        for (const Rect& o : set)
            all = raster::unite(all, o);
        set.assign(1, all);
    }
}

namespace {
// The top bits are repeated in the low ones so that full intensity stays full: red 31 becomes 248
// | 7 = 255, where a plain shift would stop at 248.
inline std::uint32_t expand565(std::uint16_t p) {
    const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline std::uint32_t expand555(std::uint16_t p) {
    const std::uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}

// One source row as XRGB8888 words.
void row_to_xrgb(const Surface& frame, int y, std::uint32_t* out) {
    const std::uint8_t* s = frame.row(y);
    const int w = frame.width();
    switch (frame.format()) {
    case PixelFormat::Xrgb8888:
        for (int x = 0; x < w; ++x) {
            std::uint32_t v;
            std::memcpy(&v, s + std::size_t(x) * 4, 4);
            out[x] = v & 0xFFFFFFu;
        }
        return;
    case PixelFormat::Rgb565:
        for (int x = 0; x < w; ++x)
            out[x] = expand565(std::uint16_t(s[2 * x] | s[2 * x + 1] << 8));
        return;
    case PixelFormat::Rgb555:
        for (int x = 0; x < w; ++x)
            out[x] = expand555(std::uint16_t(s[2 * x] | s[2 * x + 1] << 8));
        return;
    case PixelFormat::Rgb24:
        // The bytes are stored blue first, so the first one lands in the lowest bits.
        for (int x = 0; x < w; ++x)
            out[x] = std::uint32_t(s[3 * x]) | std::uint32_t(s[3 * x + 1]) << 8 |
                     std::uint32_t(s[3 * x + 2]) << 16;
        return;
    default:
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = 0;
            raster::get_pixel(frame, x, y, p);
            const raster::Rgb c = raster::rgb_from_pixel(frame, p);
            out[x] = std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
        }
        return;
    }
}
} // namespace

// d must lie within the destination, as nothing is clipped here, and pitch is in bytes.
void scale_frame(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Surface& frame,
                 std::vector<std::uint32_t>& scratch) {
    if (d.empty() || frame.empty())
        return;
    const int fw = frame.width(), fh = frame.height();
    // One buffer holds the converted source row in its first fw words and the column map after it.
    // Going from 320 to 640 columns, the map runs 0, 0, 1, 1, 2 and so on.
    scratch.resize(std::size_t(fw) + std::size_t(d.w));
    std::uint32_t* src_row = scratch.data();
    std::uint32_t* xmap = scratch.data() + fw;
    for (int x = 0; x < d.w; ++x)
        xmap[x] = std::uint32_t(std::int64_t(x) * fw / d.w);
    int prev_sy = -1;
    std::uint8_t* prev = nullptr;
    for (int y = 0; y < d.h; ++y) {
        const int sy = int(std::int64_t(y) * fh / d.h);
        std::uint8_t* out = dst + std::size_t(d.y + y) * pitch + std::size_t(d.x) * 4;
        // When enlarging, consecutive rows often come from the same source row, so the finished
        // output row is copied instead of being converted again.
        if (sy == prev_sy) {
            std::memcpy(out, prev, std::size_t(d.w) * 4);
            continue;
        }
        row_to_xrgb(frame, sy, src_row);
        for (int x = 0; x < d.w; ++x)
            std::memcpy(out + std::size_t(x) * 4, &src_row[xmap[x]], 4);
        prev_sy = sy;
        prev = out;
    }
}

} // namespace host::detail
