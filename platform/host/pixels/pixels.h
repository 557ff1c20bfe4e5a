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

// Scales frames into dst_rect of dst, an XRGB8888 area of pixels/pitch holding that rectangle;
// the rest of dst is left as it is. Any raster format is converted. Nearest samples; Sharp and
// Whole weigh each screen pixel by the source pixels it covers, which at a whole factor is the
// same exact blocks, at a factor below 1 an area average (no source pixel, however small a
// star, is skipped), and above 1 blends only the screen pixels a source edge falls in.
// The weights and scratch rows are kept from one frame to the next, and so is the last frame:
// when the caller says dst still holds what the last call wrote, only the screen pixels of the
// source pixels that changed since are written again.
class FrameScaler {
  public:
    // Portable: only the kernels every processor runs, which the fast ones must match.
    enum class Kernels { Fastest, Portable };
    explicit FrameScaler(Kernels kernels = Kernels::Fastest);

    // Returns the rectangles written, in dst's coordinates. `kept`: dst holds what the last call
    // wrote there; a call with another dst, pitch, rectangle or mode writes it all anyway.
    const std::vector<raster::Rect>& scale(std::uint8_t* dst, std::size_t pitch,
                                           const raster::Rect& dst_rect,
                                           const raster::Surface& frame,
                                           ScaleMode mode = ScaleMode::Sharp, bool kept = false);

    // A copy of the last frame scaled (same size, format and colour table); empty before the
    // first. The screenshot key saves it.
    const raster::Surface& last_frame() const { return last_; }

    // Along one axis, what each destination pixel takes of the source: from `first` on, weights
    // out of 256 that sum to 256.
    struct Taps {
        std::vector<int> first;            // per destination pixel, its first source pixel
        std::vector<int> start;            // per destination pixel, its first weight; one more
        std::vector<std::uint16_t> weight; // of each source pixel in turn from `first`
    };

  private:
    static Taps taps(int src, int dst);
    void plan(int src_w, int src_h, int dst_w, int dst_h);
    bool same_as_last(const raster::Surface& frame) const;
    void find_changes(const raster::Surface& frame, bool all);
    // Changed tiles joined: tile columns [c0, c1], reaching down to the band from last_band,
    // around the changed source pixels box (x, y, right, bottom: inclusive bounds).
    struct Span {
        int c0 = 0, c1 = 0;
        raster::Rect box{};
        int last_band = 0;
    };
    void add_span(Span s, int band);
    void weighted(std::uint8_t* dst, std::size_t pitch, const raster::Rect& d,
                  const raster::Rect& part);
    const std::uint8_t* scaled_row(int sy, int x0, int x1, std::uint8_t* into = nullptr);
    void convert_row(int sy, int s0, int s1);

    [[maybe_unused]] bool avx2_ = false; // no such kernels off x86-64

    // The sizes planned for, and what they need.
    int src_w_ = 0, src_h_ = 0, dst_w_ = 0, dst_h_ = 0;
    Taps cols_, rows_;
    std::vector<std::uint16_t> byte_weights_; // widening: the weight of `first`, per byte
    std::vector<int> home_; // per source row, the first destination row showing it alone, or -1
    std::vector<std::int32_t> group_index_;  // widening by eights: each pixel's from the first
    std::vector<std::int16_t> group_weight_; // and its weight, laid out as the kernel blends
    std::vector<std::uint32_t> row_;         // a source row in XRGB8888, and some past its end
    std::vector<std::uint32_t> nearest_;     // a row widened by nearest neighbour, and one more
    std::vector<std::uint32_t> cache_[2];    // scratch rows
    int cached_[2] = {-1, -1};               // the source rows scaled across, kept
    const std::uint8_t* where_[2] = {};      // at their scratch rows or destination rows
    int recent_ = 0;                         // the slot of the row asked for last
    std::vector<std::uint16_t> sums_;        // a row of per-byte sums, for more than two rows

    // The frame being scaled, and the last one with where it went.
    const raster::Surface* frame_ = nullptr;
    raster::Surface last_;
    const std::uint8_t* last_dst_ = nullptr;
    std::size_t last_pitch_ = 0;
    raster::Rect last_rect_{};
    ScaleMode last_mode_ = ScaleMode::Sharp;
    // Changes are looked for in tiles of the source of this size (chosen by the scale bench:
    // glimmer's three sprites moving).
    static constexpr int kTileW = 32, kTileH = 16;
    std::vector<raster::Rect> bounds_;  // per tile of a band, its changed pixels' bounds
    std::vector<Span> spans_;           // the changed tiles joined so far
    std::vector<raster::Rect> parts_;   // what to write, relative to dst_rect
    std::vector<raster::Rect> written_; // the same in dst's coordinates
};

// One frame through a scaler of its own, for callers that show one now and then.
void scale_frame(std::uint8_t* dst, std::size_t pitch, const raster::Rect& dst_rect,
                 const raster::Surface& frame, ScaleMode mode = ScaleMode::Sharp);

} // namespace host::detail
