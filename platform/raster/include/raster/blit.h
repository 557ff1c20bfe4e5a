#pragma once
// Rectangle operations. Every one is clipped to both surfaces: the parts of a rectangle that lie
// outside the source or the destination are cut, and nothing outside either is read or written.
// Pixels are converted from the source's format to the destination's on the way (see surface.h);
// the raster operation then combines the converted value with the destination's raw value.

#include "raster/surface.h"

namespace raster {

enum class Rop : std::uint8_t {
    SrcCopy,  // destination = source
    SrcAnd,   // destination = destination AND source
    SrcPaint, // destination = destination OR source
};

// Copies src_rect of src to (dx, dy) of dst.
void blit(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, Rop rop);

// Nearest-neighbour stretch of src_rect onto dst_rect: the whole source rectangle maps onto the
// whole destination rectangle (destination pixel x samples source pixel
// src_rect.x + (x - dst_rect.x) * src_rect.w / dst_rect.w), no smoothing; equal sizes are an exact
// copy. Clipping cuts destination pixels without changing the scale, and a destination pixel
// whose sample falls outside the source surface is left alone.
void stretch(Surface& dst, Rect dst_rect, const Surface& src, Rect src_rect, Rop rop);

// Copies src_rect of src to (dx, dy) of dst, skipping source pixels whose raw value equals key.
void blit_keyed(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, std::uint32_t key);

// Sets every pixel of rect to the raw value pixel.
void fill(Surface& dst, Rect rect, std::uint32_t pixel);

// A w x h surface of src's format and colour table holding the pixels of src that fit, the rest
// zero: a window's pixels after its size changed.
Surface resized(const Surface& src, int w, int h);

// A converted copy of a whole surface in another format (an indexed target gets src's table
// when src is indexed, else a 3-3-2 colour cube).
Surface convert(const Surface& src, PixelFormat format);

} // namespace raster
