#pragma once
// The canvas presenter: the page's canvas as pixels in the layout it takes (bytes red, green,
// blue, alpha), of the canvas's size; rectangles of XRGB8888 surfaces are converted into it and
// handed to the page, which shows them at its next frame.

#include <cstdint>
#include <vector>

#include "raster/surface.h"

namespace host::web {

class Canvas {
  public:
    // Makes the canvas w x h device pixels, black.
    void resize(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }

    // Shows rect of src (XRGB8888) with its top-left corner at (x, y) of the canvas; clipped to
    // both.
    void put(const raster::Surface& src, const raster::Rect& rect, int x, int y);
    // Blackens rect of the canvas.
    void clear(const raster::Rect& rect);

  private:
    void send(const raster::Rect& r);

    int w_ = 0, h_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// One row of XRGB8888 pixels as opaque RGBA bytes (as a little-endian word: 0xFFBBGGRR).
void to_rgba(const std::uint32_t* src, std::uint32_t* dst, int n);

} // namespace host::web
