#pragma once
// Pixel helpers shared by the backends that draw (the SDL host and the scripted host), and their
// window table look-ups.

#include <algorithm>
#include <span>
#include <vector>

#include "host/host.h"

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

// Where a w x h frame goes on a sw x sh screen: aspect kept, centred; an integer scale when
// the frame fits at least twice, else the largest fractional fit.
raster::Rect fit_frame(int w, int h, int sw, int sh);

// Adds r to a set of pending rectangles, folding it into one it overlaps so that a
// burst of presents does not grow the set without bound.
void add_dirty(std::vector<raster::Rect>& set, const raster::Rect& r);

// Writes frame scaled (nearest neighbour) into dst_rect of dst, an XRGB8888 area of
// pixels/pitch; the rest of dst's w x h is left as it is. Any raster format is converted.
void scale_frame(std::uint8_t* dst, std::size_t pitch, const raster::Rect& dst_rect,
                 const raster::Surface& frame);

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
