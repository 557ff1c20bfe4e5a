#pragma once
// A frame shown on a screen of another size, as an exclusive mode's frames are: where on the
// screen it goes (fit), and the scaler, which writes again only what changed since the last
// frame.

#include <memory>
#include <span>
#include <vector>

#include "raster/surface.h"

namespace raster {

enum class ScaleMode {
    // The largest fit; every source pixel covers the same area, and only where a source edge
    // falls inside a screen pixel are the two blended. A whole factor gives exact blocks.
    Sharp,
    // The largest whole factor, 1x included, centred on black; Sharp on a screen smaller than
    // the frame.
    Whole,
    // Nearest neighbour: a whole factor when the frame fits twice, else the largest fit, with
    // source pixels of uneven sizes.
    Nearest,
};

// Where a w x h frame goes on a sw x sh screen, aspect kept and centred. Sharp: the largest fit,
// or the whole factor of 2 or more below it when that is at most a quarter smaller (2x, not
// 2.25x, on 1920 x 1080): exact blocks for the price of a narrow border. Whole: the largest whole
// factor, or Sharp's fit when not even 1x fits. Nearest: a whole factor when the frame fits twice,
// else the largest fit.
Rect fit(int w, int h, int sw, int sh, ScaleMode mode = ScaleMode::Sharp);

// Scales frames (any format) into a rectangle of a destination surface, leaving the rest of it
// as it is. Nearest samples; Sharp and Whole weigh each screen pixel by the source pixels it
// covers, which at a whole factor is the same exact blocks, at a factor below 1 an area average
// (no source pixel, however small a star, is skipped), and above 1 blends only the screen pixels
// a source edge falls in. Whole factors go straight into the destination's format; blended
// pixels are made in XRGB8888 and converted where the destination has another format.
//
// The weights, scratch rows and kernels are kept from one frame to the next, and so is the last
// frame: when the caller says the destination still holds what the last call wrote, only the
// screen pixels of the source pixels that changed since (FrameDiff) are written again.
class FrameScaler {
  public:
    // Portable: only the kernels every processor runs, which the fast ones must match. Chosen
    // once, here.
    enum class Kernels { Fastest, Portable };
    explicit FrameScaler(Kernels kernels = Kernels::Fastest);
    ~FrameScaler();
    FrameScaler(const FrameScaler&) = delete;
    FrameScaler& operator=(const FrameScaler&) = delete;

    // Returns the rectangles written, in dst's coordinates; nothing when dst_rect does not lie
    // inside dst. `kept`: dst holds what the last call wrote there; a call with other pixels, a
    // pitch, format, rectangle or mode other than the last writes it all anyway.
    const std::vector<Rect>& scale(Surface& dst, const Rect& dst_rect, const Surface& frame,
                                   ScaleMode mode = ScaleMode::Sharp, bool kept = false);

    // The same where the caller knows what changed: dst holds what the last call made of this
    // frame there, and only the `changed` rectangles of the frame have changed since, so only
    // the screen pixels they touch are written (all of it where dst or the rest differ from the
    // last call's). A window's framebuffer shown scaled takes this way, its drawing marked.
    const std::vector<Rect>& scale_changed(Surface& dst, const Rect& dst_rect, const Surface& frame,
                                           ScaleMode mode, std::span<const Rect> changed);

    // A copy of the last frame scaled (same size, format and colour table); empty before the
    // first. The screenshot key saves it.
    const Surface& last_frame() const;

  private:
    struct Plan;
    std::unique_ptr<Plan> plan_;
};

// One frame through a scaler of its own, for callers that show one now and then.
void scale_frame(Surface& dst, const Rect& dst_rect, const Surface& frame,
                 ScaleMode mode = ScaleMode::Sharp);

} // namespace raster
