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

// The pixels from (left, top) to (right, bottom), both included. right < left is none.
struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    // Grown to hold o too.
    void add(const Bounds& o);
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// Where a frame differs from the one before it, found by comparing it with a copy kept of that
// one, in tiles of kTileW x kTileH pixels: tiles keep sprites far apart on the same rows from
// joining into one wide part, each tile's changed pixels bound it, and touching changed tiles
// join, so that a display gets a few tight rectangles. Each frame compared is kept in place of
// the last.
class FrameDiff {
  public:
    // Chosen by the scale bench: glimmer's three sprites moving.
    static constexpr int kTileW = 32, kTileH = 16;

    // The parts of frame that changed since the kept frame. The whole frame, as one part, when
    // `all` is set or there is nothing to compare with: no frame kept yet, or one of another
    // size, format or colour table.
    const std::vector<Bounds>& changes(const Surface& frame, bool all = false);
    // The frame kept: a copy of the last one compared (same size, format and colour table).
    const Surface& last() const { return last_; }

  private:
    // Changed tiles joined: tile columns [c0, c1], reaching down to the band from last_band,
    // around the changed pixels.
    struct Span {
        int c0 = 0, c1 = 0;
        Bounds box;
        int last_band = 0;
    };
    bool comparable(const Surface& frame) const;
    void keep(const Surface& frame);
    void add_span(Span s, int band);

    Surface last_;
    std::vector<Bounds> columns_; // per tile column of a band, its changed pixels
    std::vector<Span> spans_;     // the changed tiles joined so far
    std::vector<Bounds> parts_;
};

} // namespace raster
