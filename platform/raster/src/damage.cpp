/*
 * Tracks which parts of a picture have changed, in two ways that share no state. One gathers
 * rectangles handed to it, folding those that overlap and falling back to a single enclosing one
 * when there are too many. The other compares a new frame with a stored copy of the previous one,
 * tile by tile in bands from top to bottom, and joins changed tiles into larger boxes. The stored
 * copy is brought up to date during the comparison, so a call must see the frames in order.
 */
#include "raster/damage.h"

#include <algorithm>
#include <cstring>

namespace raster {
namespace {

// Edges in 64 bits: x + w may not fit an int.
struct Edges {
    long long left, top, right, bottom;
    explicit Edges(const Rect& r)
        : left(r.x), top(r.y), right((long long)r.x + r.w), bottom((long long)r.y + r.h) {}
    bool covers(const Edges& o) const {
        return left <= o.left && top <= o.top && right >= o.right && bottom >= o.bottom;
    }
    bool overlaps(const Edges& o) const {
        // Strict, so rectangles that merely share an edge stay apart: x ranges 0 to 10 and 10 to
        // 20 fail on 10 < 10.
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

} // namespace

void RectSet::add(const Rect& r) {
    if (r.empty()) {
        return;
    }
    Rect cur = r;
    // Folding can make the union touch others, so repeat until it stands alone.
    for (bool merged = true; merged;) {
        merged = false;
        const Edges c(cur);
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const Edges o(rects_[i]);
            // Holds after folding too: whatever covers the union also covers the rectangles
            // already erased into it, so returning loses nothing.
            if (o.covers(c)) {
                return;
            }
            if (o.overlaps(c)) {
                cur = unite(rects_[i], cur);
                rects_.erase(rects_.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
        }
    }
    rects_.push_back(cur);
    // Past the limit the list collapses to one box, which may take in area nobody added.
    if (rects_.size() > kMaxRects) {
        Rect all = rects_.front();
        for (const Rect& o : rects_) {
            all = unite(all, o);
        }
        rects_.assign(1, all);
    }
}

void RectSet::clip(const Rect& bounds) {
    std::vector<Rect> kept;
    // The list is emptied first because the clipped pieces go back in through add, which drops
    // empty ones.
    kept.swap(rects_);
    for (const Rect& r : kept) {
        add(intersect(r, bounds));
    }
}

void Bounds::add(const Bounds& o) {
    if (o.empty()) {
        return;
    }
    // The coordinates of an empty box must not enter the min and max below.
    if (empty()) {
        *this = o;
        return;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

bool FrameDiff::comparable(const Surface& frame) const {
    // Equal indices under another palette show other colours, so a palette change makes the whole
    // frame count as changed.
    const auto a = frame.palette(), b = last_.palette();
    return !last_.empty() && frame.width() == last_.width() && frame.height() == last_.height() &&
           frame.format() == last_.format() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const Rgb& x, const Rgb& y) {
               return x.r == y.r && x.g == y.g && x.b == y.b;
           });
}

void FrameDiff::keep(const Surface& frame) {
    if (last_.width() != frame.width() || last_.height() != frame.height() ||
        last_.format() != frame.format()) {
        last_ = Surface::create(frame.width(), frame.height(), frame.format());
    }
    // With no stored copy, comparable fails next time and the whole frame is reported again.
    if (last_.empty()) {
        return;
    }
    // Rounded up to whole bytes for packed pixels: 5 pixels of 4 bits are 20 bits, (20 + 7) / 8 =
    // 3 bytes.
    const std::size_t bytes =
        (std::size_t(frame.width()) * std::size_t(bits_per_pixel(frame.format())) + 7) / 8;
    for (int y = 0; y < frame.height(); ++y) {
        std::memcpy(last_.row(y), frame.row(y), bytes);
    }
    last_.set_palette(frame.palette());
}

const std::vector<Bounds>& FrameDiff::changes(const Surface& frame, bool all) {
    parts_.clear();
    const int w = frame.width(), h = frame.height();
    if (frame.empty()) {
        return parts_;
    }
    if (all || !comparable(frame)) {
        keep(frame);
        // Bounds are inclusive, hence the - 1.
        parts_.push_back({0, 0, w - 1, h - 1});
        return parts_;
    }
    const int bpp = bits_per_pixel(frame.format());
    const std::size_t bytes = (std::size_t(w) * std::size_t(bpp) + 7) / 8;
    const int columns = (w + kTileW - 1) / kTileW;
    const std::size_t tile_bytes = std::size_t(kTileW) * std::size_t(bpp) / 8;
    // 0 for pixels smaller than a byte; their changes are reported at the full width of the tile.
    const int pixel_bytes = bpp >= 8 ? bpp / 8 : 0;
    columns_.resize(std::size_t(columns));
    spans_.clear();
    for (int band = 0; band < h; band += kTileH) {
        for (Bounds& b : columns_) {
            b = {};
        }
        bool any = false;
        for (int y = band; y < std::min(band + kTileH, h); ++y) {
            const std::uint8_t* now = frame.row(y);
            std::uint8_t* before = last_.row(y);
            if (std::memcmp(now, before, bytes) == 0) {
                continue;
            }
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = std::size_t(c) * tile_bytes;
                const std::size_t n = std::min(tile_bytes, bytes - at);
                if (std::memcmp(now + at, before + at, n) == 0) {
                    continue;
                }
                int x0 = c * kTileW, x1 = std::min(w, x0 + kTileW) - 1;
                if (pixel_bytes) {
                    // Narrows to the differing bytes. The memcmp above found one, so both loops
                    // stop inside the tile. Offsets count from the row start: at 3 bytes a pixel,
                    // byte 7 gives x = 2.
                    std::size_t i = at, j = at + n - 1;
                    while (now[i] == before[i]) {
                        ++i;
                    }
                    while (now[j] == before[j]) {
                        --j;
                    }
                    x0 = int(i) / pixel_bytes;
                    x1 = int(j) / pixel_bytes;
                }
                std::memcpy(before + at, now + at, n);
                columns_[std::size_t(c)].add({x0, y, x1, y});
                any = true;
            }
        }
        if (!any) {
            continue;
        }
        // Runs of changed tiles across the band, each joined to a part of the bands above whose
        // columns it shares.
        for (int c = 0; c < columns;) {
            if (columns_[std::size_t(c)].empty()) {
                ++c;
                continue;
            }
            Span s{c, c, columns_[std::size_t(c)]};
            while (++c < columns && !columns_[std::size_t(c)].empty()) {
                s.c1 = c;
                s.box.add(columns_[std::size_t(c)]);
            }
            add_span(s, band);
        }
    }
    for (const Span& s : spans_) {
        parts_.push_back(s.box);
    }
    return parts_;
}

// s, a run of changed tiles in the band from row `band`, joins a part that reaches the band above
// over columns it shares; parts it then bridges join too.
void FrameDiff::add_span(Span s, int band) {
    const auto joins = [&](const Span& o) {
        // Column ranges are inclusive. A part last extended in this same band also qualifies.
        return o.c0 <= s.c1 && s.c0 <= o.c1 && o.last_band >= band - kTileH;
    };
    s.last_band = band;
    for (std::size_t i = 0; i < spans_.size();) {
        if (!joins(spans_[i])) {
            ++i;
            continue;
        }
        const Span& o = spans_[i];
        // With parts over columns 0-1 and 5-6, a run over 1-5 grows to 0-5, then to 0-6, leaving
        // one part.
        s.c0 = std::min(s.c0, o.c0);
        s.c1 = std::max(s.c1, o.c1);
        s.box.add(o.box);
        // Ends the life of o, so its fields are read before this.
        spans_.erase(spans_.begin() + std::ptrdiff_t(i));
        i = 0;
    }
    spans_.push_back(s);
}

} // namespace raster
