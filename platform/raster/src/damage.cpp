#include "raster/damage.h"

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
    kept.swap(rects_);
    for (const Rect& r : kept) {
        add(intersect(r, bounds));
    }
}

} // namespace raster
