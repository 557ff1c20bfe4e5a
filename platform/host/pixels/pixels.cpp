#include "pixels.h"

#include "raster/blit.h"

#include <algorithm>
#include <cstring>

namespace host::detail {

using raster::PixelFormat;
using raster::Rect;
using raster::Surface;

Rect clip(const Rect& r, int w, int h) {
    return raster::intersect(r, Rect{0, 0, w, h});
}

void copy_rect(Surface& dst, const Surface& src, const Rect& rect) {
    Rect r = raster::intersect(clip(rect, dst.width(), dst.height()),
                               Rect{0, 0, src.width(), src.height()});
    if (r.empty())
        return;
    const std::size_t bytes = std::size_t(r.w) * 4;
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(dst.row(y) + std::size_t(r.x) * 4, src.row(y) + std::size_t(r.x) * 4, bytes);
}

Surface resized_copy(const Surface& src, int w, int h) {
    Surface out = Surface::create(w, h, PixelFormat::Xrgb8888);
    if (!out.empty() && !src.empty())
        copy_rect(out, src, Rect{0, 0, w, h});
    return out;
}

Surface deep_copy(const Surface& src) {
    Surface out = Surface::create(src.width(), src.height(), src.format());
    if (out.empty() || src.empty())
        return out;
    const std::size_t bytes = std::min(out.stride(), src.stride());
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(out.row(y), src.row(y), bytes);
    out.set_palette(src.palette());
    return out;
}

bool scales_on_gpu(const RendererFacts& r) {
    if (!r.accelerated || r.name.empty() || r.name == "software")
        return false;
    // GL that would not say what it runs on may well be a rasteriser.
    if (r.name.substr(0, 6) == "opengl" && r.gl_renderer.empty())
        return false;
    const auto has = [&](std::string_view word) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return std::search(r.gl_renderer.begin(), r.gl_renderer.end(), word.begin(), word.end(),
                           [&](char a, char b) { return lower(a) == b; }) != r.gl_renderer.end();
    };
    return !has("llvmpipe") && !has("softpipe") && !has("swrast") && !has("software");
}

int gpu_prescale(int w, int h, const Rect& fit, ScaleMode mode) {
    if (w <= 0 || h <= 0 || fit.empty() || mode == ScaleMode::Nearest ||
        (fit.w % w == 0 && fit.h % h == 0))
        return 0;
    return std::max({1, (fit.w + w - 1) / w, (fit.h + h - 1) / h});
}

} // namespace host::detail
