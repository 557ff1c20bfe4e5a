#pragma once
// The canvas presenter: how pixels reach the page. The canvas's pixels are kept in the layout it
// takes (bytes red, green, blue, alpha), of its size; windows' rectangles and exclusive frames
// are converted into them and each changed rectangle is handed to the page's 2D context
// (putImageData), which shows it at the browser's next frame. A WebGL texture measured dearer:
// more script, and over ten times the browser's whole work a frame where WebGL is drawn in
// software (as in headless Chromium), too slow there for skiff's hundred ticks a second.

#include <cstdint>
#include <vector>

#include "raster/scale.h"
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
    void show(const raster::Surface& src, const raster::Rect& rect, int x, int y);
    // Blackens rect of the canvas.
    void clear(const raster::Rect& rect);

    // Exclusive mode: one frame (any raster format) over the whole canvas, scaled with `mode`,
    // the aspect kept, centred on black; only what changed since the last frame is sent.
    // `afresh`: the canvas lost what surrounds the frame (the mode just began).
    void show_frame(const raster::Surface& frame, raster::ScaleMode mode, bool afresh);

  private:
    void send(const raster::Rect& r);

    int w_ = 0, h_ = 0;
    std::vector<std::uint32_t> pixels_;
    // Exclusive frames, scaled at the canvas's size, and where the last one went.
    raster::FrameScaler scaler_;
    raster::Surface screen_;
    raster::Rect fit_{};
};

// One row of XRGB8888 pixels as opaque RGBA bytes (as a little-endian word: 0xFFBBGGRR).
void to_rgba(const std::uint32_t* src, std::uint32_t* dst, int n);

} // namespace host::web
