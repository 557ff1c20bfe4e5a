#pragma once
// What changed on a surface and has yet to be shown.

#include <cstddef>
#include <span>
#include <vector>

#include "raster/surface.h"

namespace raster {

// Rectangles to show again, kept few: one that overlaps another is folded into it, one already
// covered adds nothing, and past kMaxRects the set becomes its bounding box, which costs less to
// show than many small rectangles do to hand over.
class RectSet {
  public:
    static constexpr std::size_t kMaxRects = 64;

    void add(const Rect& r);
    // Keeps what lies inside bounds (a surface that shrank).
    void clip(const Rect& bounds);
    void clear() { rects_.clear(); }
    bool empty() const { return rects_.empty(); }
    std::span<const Rect> rects() const { return rects_; }

  private:
    std::vector<Rect> rects_;
};

} // namespace raster
