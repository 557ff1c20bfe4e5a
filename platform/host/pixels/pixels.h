#pragma once
// Pixel helpers shared by the backends that draw (the SDL host and the scripted host), and their
// window table look-ups.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "host/host.h"
#include "host/scale.h"

#include "raster/surface.h"

namespace host::detail {

// r clipped to a w x h area (may come back empty).
raster::Rect clip(const raster::Rect& r, int w, int h);

// Copies rect (clipped to both) of one XRGB8888 surface to the same place of another.
void copy_rect(raster::Surface& dst, const raster::Surface& src, const raster::Rect& rect);

// A surface of the given size holding src's overlapping pixels (rest black).
raster::Surface resized_copy(const raster::Surface& src, int w, int h);

// An owning copy of any surface, pixels and colour table, whatever src owns.
raster::Surface deep_copy(const raster::Surface& src);

// Where a w x h frame goes on a sw x sh screen, aspect kept and centred. Sharp: the largest fit,
// or the whole factor of 2 or more below it when that is at most a quarter smaller (2x, not
// 2.25x, on 1920 x 1080): exact blocks for the price of a narrow border. Whole: the largest whole
// factor, or Sharp's fit when not even 1x fits. Nearest: a whole factor when the frame fits twice,
// else the largest fit.
raster::Rect fit_frame(int w, int h, int sw, int sh, ScaleMode mode = ScaleMode::Sharp);

// Adds r to a set of pending rectangles, folding it into one it overlaps so that a
// burst of presents does not grow the set without bound.
void add_dirty(std::vector<raster::Rect>& set, const raster::Rect& r);

// Scales frames into dst_rect of dst, an XRGB8888 area of pixels/pitch holding that rectangle;
// the rest of dst is left as it is. Any raster format is converted. Nearest samples; Sharp and
// Whole weigh each screen pixel by the source pixels it covers, which at a whole factor is the
// same exact blocks, at a factor below 1 an area average (no source pixel, however small a
// star, is skipped), and above 1 blends only the screen pixels a source edge falls in.
// The weights, and the scratch rows, are kept from one frame to the next of the same sizes.
class FrameScaler {
  public:
    void scale(std::uint8_t* dst, std::size_t pitch, const raster::Rect& dst_rect,
               const raster::Surface& frame, ScaleMode mode = ScaleMode::Sharp);

    // Along one axis, what each destination pixel takes of the source: from `first` on, weights
    // out of 256 that sum to 256.
    struct Taps {
        std::vector<int> first;            // per destination pixel, its first source pixel
        std::vector<int> start;            // per destination pixel, its first weight; one more
        std::vector<std::uint16_t> weight; // of each source pixel in turn from `first`
    };

  private:
    static Taps taps(int src, int dst);
    void weighted(std::uint8_t* dst, std::size_t pitch, const raster::Rect& d);
    const std::uint8_t* scaled_row(int sy);

    int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
    Taps cols_, rows_;
    // Widening: the weight of `first` for each byte of a scaled row.
    std::vector<std::uint16_t> byte_weights_;
    raster::Surface converted_;           // the frame in XRGB8888
    std::vector<std::uint32_t> nearest_;  // a converted row widened by nearest neighbour, and one
    std::vector<std::uint32_t> cache_[2]; // source rows scaled across, by cached_
    int cached_[2] = {-1, -1};
    int recent_ = 0;                  // the slot of the row asked for last
    std::vector<std::uint16_t> sums_; // a row of per-byte sums, for more than two rows
};

// One frame through a scaler of its own, for callers that show one now and then.
void scale_frame(std::uint8_t* dst, std::size_t pitch, const raster::Rect& dst_rect,
                 const raster::Surface& frame, ScaleMode mode = ScaleMode::Sharp);

// A backend's window by id in its table (a map of WindowId to a struct with `pending`
// rectangles), or null.
template <class Windows> auto* find_window(Windows& windows, WindowId id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
}

// Whether any window of the table has rectangles waiting to be shown.
template <class Windows> bool any_pending(const Windows& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [](const auto& w) { return !w.second.pending.empty(); });
}

} // namespace host::detail
