// Fitting an exclusive frame onto the screen and scaling it there.

#include "pixels.h"

#include "raster/blit.h"

#include <algorithm>
#include <cstring>

namespace host::detail {
namespace {

using raster::PixelFormat;
using raster::Rect;
using raster::Surface;

Rect centred(int dw, int dh, int sw, int sh) {
    dw = std::max(dw, 1);
    dh = std::max(dh, 1);
    return Rect{(sw - dw) / 2, (sh - dh) / 2, dw, dh};
}

// out = a weighted w / 256 against b, byte by byte, one weight per byte: contiguous, for the
// vectoriser. A weight of 256 gives a exactly.
void blend(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
           const std::uint8_t* __restrict b, const std::uint16_t* __restrict w, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w[i] + b[i] * (256 - w[i]) + 128) >> 8);
}

// The same with one weight for all.
void blend(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
           const std::uint8_t* __restrict b, std::uint16_t w, std::size_t bytes) {
    const std::uint16_t v = std::uint16_t(256 - w);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w + b[i] * v + 128) >> 8);
}

// The same with any number of source pixels (a factor below 1).
void across_many(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
                 const FrameScaler::Taps& t) {
    const int n = int(t.first.size());
    for (int x = 0; x < n; ++x) {
        const std::uint32_t* p = in + t.first[std::size_t(x)];
        std::uint32_t rb = 0x800080, g = 0x8000;
        for (int k = t.start[std::size_t(x)], i = 0; k < t.start[std::size_t(x) + 1]; ++k, ++i) {
            const std::uint32_t wk = t.weight[std::size_t(k)];
            rb += (p[i] & 0xFF00FF) * wk;
            g += (p[i] & 0xFF00) * wk;
        }
        out[x] = ((rb >> 8) & 0xFF00FF) | ((g >> 8) & 0xFF00);
    }
}

} // namespace

Rect fit_frame(int w, int h, int sw, int sh, ScaleMode mode) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return {};
    const int k = std::min(sw / w, sh / h);
    if ((mode == ScaleMode::Whole && k >= 1) || (mode == ScaleMode::Nearest && k >= 2))
        return centred(w * k, h * k, sw, sh);
    // The largest fit, limited by the width or by the height.
    const bool by_width = std::int64_t(sw) * h <= std::int64_t(sh) * w;
    // A factor at most a quarter above a whole one of 2 or more is shown at the whole one: a
    // border of at most a ninth of the side buys exact blocks. Below 2 it would cost a fifth.
    if (mode == ScaleMode::Sharp && k >= 2 &&
        (by_width ? 4 * std::int64_t(sw - k * w) <= w : 4 * std::int64_t(sh - k * h) <= h))
        return centred(w * k, h * k, sw, sh);
    if (by_width)
        return centred(sw, int(std::int64_t(h) * sw / w), sw, sh);
    return centred(int(std::int64_t(w) * sh / h), sh, sw, sh);
}

// Destination pixel i of n covers [i * m, (i + 1) * m) in units of 1/n source pixels, source
// pixel s covers [s * n, (s + 1) * n): each weighs what it covers. The weights are rounded from
// the running sum, so each pixel's add up to 256 exactly and a flat colour stays flat.
FrameScaler::Taps FrameScaler::taps(int m, int n) {
    Taps t;
    t.first.resize(std::size_t(n));
    t.start.reserve(std::size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        const std::int64_t lo = std::int64_t(i) * m, hi = lo + m;
        const int s0 = int(lo / n), s1 = int((hi - 1) / n);
        t.first[std::size_t(i)] = s0;
        t.start.push_back(int(t.weight.size()));
        std::int64_t covered = 0, given = 0;
        for (int s = s0; s <= s1; ++s) {
            covered += std::min(std::int64_t(s + 1) * n, hi) - std::max(std::int64_t(s) * n, lo);
            const std::int64_t total = (256 * covered + m / 2) / m;
            t.weight.push_back(std::uint16_t(total - given));
            given = total;
        }
    }
    t.start.push_back(int(t.weight.size()));
    return t;
}

void FrameScaler::scale(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Surface& frame,
                        ScaleMode mode) {
    if (d.empty() || d.x < 0 || d.y < 0 || frame.empty())
        return;
    // Whole factors are exact blocks in every mode: the raster core's stretch, on fast paths.
    if (mode == ScaleMode::Nearest || (d.w % frame.width() == 0 && d.h % frame.height() == 0)) {
        Surface out = Surface::view(dst, d.x + d.w, d.y + d.h, pitch, PixelFormat::Xrgb8888);
        raster::stretch(out, d, frame, frame.bounds(), raster::Rop::SrcCopy);
        return;
    }
    if (frame.width() != src_w_ || frame.height() != src_h_ || d.w != dst_w_ || d.h != dst_h_) {
        src_w_ = frame.width();
        src_h_ = frame.height();
        dst_w_ = d.w;
        dst_h_ = d.h;
        cols_ = taps(src_w_, dst_w_);
        rows_ = taps(src_h_, dst_h_);
        byte_weights_.clear();
        if (dst_w_ >= src_w_)
            for (int x = 0; x < dst_w_; ++x)
                byte_weights_.insert(byte_weights_.end(), 4,
                                     cols_.weight[std::size_t(cols_.start[std::size_t(x)])]);
        converted_ = Surface::create(src_w_, src_h_, PixelFormat::Xrgb8888);
        nearest_.assign(std::size_t(dst_w_) + 1, 0);
        for (auto& row : cache_)
            row.assign(std::size_t(dst_w_), 0);
        sums_.assign(std::size_t(dst_w_) * 4, 0);
    }
    if (converted_.empty())
        return;
    raster::blit(converted_, 0, 0, frame, frame.bounds(), raster::Rop::SrcCopy);
    cached_[0] = cached_[1] = -1;
    weighted(dst, pitch, d);
}

// Source row sy scaled across. Two are kept, the row asked for last never given up: walking
// down the destination, each source row is scaled once.
const std::uint8_t* FrameScaler::scaled_row(int sy) {
    for (int i = 0; i < 2; ++i)
        if (cached_[i] == sy)
            return reinterpret_cast<const std::uint8_t*>(cache_[recent_ = i].data());
    const int slot = recent_ ^= 1;
    cached_[slot] = sy;
    std::uint32_t* out = cache_[slot].data();
    const auto* in = reinterpret_cast<const std::uint32_t*>(converted_.row(sy));
    if (byte_weights_.empty()) {
        across_many(out, in, cols_);
    } else {
        // Widening, a screen pixel that takes two source pixels is the last to start in the
        // first: the second is its right neighbour's. So the row widened by nearest neighbour,
        // blended with itself one pixel on, is the row scaled.
        const int* first = cols_.first.data();
        std::uint32_t* near = nearest_.data();
        for (int x = 0; x < dst_w_; ++x)
            near[x] = in[first[x]];
        near[dst_w_] = near[dst_w_ - 1];
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(near);
        blend(reinterpret_cast<std::uint8_t*>(out), bytes, bytes + 4, byte_weights_.data(),
              std::size_t(dst_w_) * 4);
    }
    return reinterpret_cast<const std::uint8_t*>(out);
}

void FrameScaler::weighted(std::uint8_t* dst, std::size_t pitch, const Rect& d) {
    const std::size_t bytes = std::size_t(d.w) * 4;
    for (int y = 0; y < d.h; ++y) {
        std::uint8_t* out = dst + std::size_t(d.y + y) * pitch + std::size_t(d.x) * 4;
        const int first = rows_.first[std::size_t(y)];
        const int k0 = rows_.start[std::size_t(y)], k1 = rows_.start[std::size_t(y) + 1];
        if (k1 - k0 == 1) {
            std::memcpy(out, scaled_row(first), bytes);
        } else if (k1 - k0 == 2) {
            const std::uint8_t* a = scaled_row(first);
            const std::uint8_t* b = scaled_row(first + 1);
            blend(out, a, b, rows_.weight[std::size_t(k0)], bytes);
        } else {
            std::fill(sums_.begin(), sums_.end(), std::uint16_t(128));
            for (int k = k0; k < k1; ++k) {
                const std::uint8_t* row = scaled_row(first + k - k0);
                const std::uint16_t w = rows_.weight[std::size_t(k)];
                std::uint16_t* __restrict sum = sums_.data();
                for (std::size_t i = 0; i < bytes; ++i)
                    sum[i] = std::uint16_t(sum[i] + row[i] * w);
            }
            for (std::size_t i = 0; i < bytes; ++i)
                out[i] = std::uint8_t(sums_[i] >> 8);
        }
    }
}

void scale_frame(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Surface& frame,
                 ScaleMode mode) {
    FrameScaler scaler;
    scaler.scale(dst, pitch, d, frame, mode);
}

} // namespace host::detail
