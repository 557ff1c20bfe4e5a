// Fitting an exclusive frame onto the screen and scaling it there.

#include "pixels.h"

#include "raster/blit.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define STARFALL_SCALE_AVX2 1
#endif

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

// The kernels are plain loops over contiguous rows for the vectoriser; the hot ones are built
// twice, for processors with AVX2 and for every x86-64, the one to run picked at load time.
#if STARFALL_SCALE_AVX2
#define STARFALL_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define STARFALL_KERNEL
#endif

// out = a weighted w / 256 against b, byte by byte. A weight of 256 gives a exactly.
STARFALL_KERNEL void blend(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
                           const std::uint8_t* __restrict b, std::uint16_t w, std::size_t bytes) {
    const std::uint16_t v = std::uint16_t(256 - w);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w + b[i] * v + 128) >> 8);
}

// The same with a weight per byte.
void blend(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
           const std::uint8_t* __restrict b, const std::uint16_t* __restrict w, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w[i] + b[i] * (256 - w[i]) + 128) >> 8);
}

// RGB565 to XRGB8888, each channel widened by repeating its high bits.
STARFALL_KERNEL void expand565(std::uint32_t* __restrict out, const std::uint16_t* __restrict in,
                               int n) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
}

#if STARFALL_SCALE_AVX2
// With AVX2 each blend is q + round((p - q) * w / 256) in 16 bits, one rounding multiply by
// w * 128 (or by 32767 for a weight of 256, which gives p exactly): the same pixels as
// blend(), in fewer steps.
__attribute__((target("avx2"))) inline __m256i mix16(__m256i p, __m256i q, __m256i w) {
    return _mm256_add_epi16(q, _mm256_mulhrs_epi16(_mm256_sub_epi16(p, q), w));
}

inline std::int16_t rounding_weight(std::uint16_t w) {
    return std::int16_t(w >= 256 ? 32767 : w * 128);
}

// Widening by eights: destination pixels 8g.. take source pixels first[8g] + index (at most 7,
// as the factor is at least 1) and the one after, by the weights of rounding_weight(); two
// permutes in place of sixteen loads. `in` holds eight pixels more than the row.
__attribute__((target("avx2"))) void
widen_avx2(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
           const int* __restrict first, const std::int32_t* __restrict index,
           const std::int16_t* __restrict weight, int g0, int g1) {
    const __m256i zero = _mm256_setzero_si256();
    for (int g = g0; g < g1; ++g) {
        const std::uint32_t* base = in + first[8 * g];
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(index + 8 * g));
        const __m256i p = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base)), at);
        const __m256i q = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 1)), at);
        const __m256i wl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 32 * g));
        const __m256i wh =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weight + 32 * g + 16));
        const __m256i lo = mix16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), wl);
        const __m256i hi = mix16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), wh);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g), _mm256_packus_epi16(lo, hi));
    }
}

// blend() with one weight, below 256.
__attribute__((target("avx2"))) void blend_avx2(std::uint8_t* __restrict out,
                                                const std::uint8_t* __restrict a,
                                                const std::uint8_t* __restrict b, std::uint16_t w,
                                                std::size_t bytes) {
    const __m256i zero = _mm256_setzero_si256(), ww = _mm256_set1_epi16(rounding_weight(w));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i lo = mix16(_mm256_unpacklo_epi8(p, zero), _mm256_unpacklo_epi8(q, zero), ww);
        const __m256i hi = mix16(_mm256_unpackhi_epi8(p, zero), _mm256_unpackhi_epi8(q, zero), ww);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    blend(out + i, a + i, b + i, w, bytes - i);
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// A source row across with any number of source pixels to each destination pixel (a factor
// below 1), for destination pixels [x0, x1).
void across_many(std::uint32_t* __restrict out, const std::uint32_t* __restrict in,
                 const FrameScaler::Taps& t, int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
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

// The destination pixels [lo, hi) that take anything of source pixels [s0, s1].
void touched(int s0, int s1, int m, int n, int& lo, int& hi) {
    lo = int(std::int64_t(s0) * n / m);
    hi = int(std::min<std::int64_t>(n, (std::int64_t(s1 + 1) * n + m - 1) / m));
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

FrameScaler::FrameScaler(Kernels kernels) {
#if STARFALL_SCALE_AVX2
    avx2_ = kernels == Kernels::Fastest && has_avx2();
#else
    (void)kernels;
#endif
}

void FrameScaler::plan(int src_w, int src_h, int dst_w, int dst_h) {
    src_w_ = src_w;
    src_h_ = src_h;
    dst_w_ = dst_w;
    dst_h_ = dst_h;
    cols_ = taps(src_w_, dst_w_);
    rows_ = taps(src_h_, dst_h_);
    byte_weights_.clear();
    group_index_.clear();
    group_weight_.clear();
    const int groups = (dst_w_ + 7) / 8;
    if (dst_w_ >= src_w_) {
        const auto weight_of = [&](int x) {
            x = std::min(x, dst_w_ - 1);
            return cols_.weight[std::size_t(cols_.start[std::size_t(x)])];
        };
        for (int x = 0; x < dst_w_; ++x)
            byte_weights_.insert(byte_weights_.end(), 4, weight_of(x));
        // The kernel's lanes: pixels 0, 1, 4, 5 of each eight, then 2, 3, 6, 7.
        for (int g = 0; g < groups; ++g) {
            for (int j = 0; j < 8; ++j) {
                const int x = std::min(8 * g + j, dst_w_ - 1);
                group_index_.push_back(cols_.first[std::size_t(x)] -
                                       cols_.first[std::size_t(8 * g)]);
            }
#if STARFALL_SCALE_AVX2
            for (const int j : {0, 1, 4, 5, 2, 3, 6, 7})
                group_weight_.insert(group_weight_.end(), 4, rounding_weight(weight_of(8 * g + j)));
#endif
        }
    }
    home_.assign(std::size_t(src_h_), -1);
    for (int y = dst_h_ - 1; y >= 0; --y)
        if (rows_.start[std::size_t(y) + 1] - rows_.start[std::size_t(y)] == 1)
            home_[std::size_t(rows_.first[std::size_t(y)])] = y;
    row_.assign(std::size_t(src_w_) + 8, 0);
    nearest_.assign(std::size_t(dst_w_) + 1, 0);
    for (auto& row : cache_)
        row.assign(std::size_t(groups) * 8, 0);
    sums_.assign(std::size_t(dst_w_) * 4, 0);
}

const std::vector<Rect>& FrameScaler::scale(std::uint8_t* dst, std::size_t pitch, const Rect& d,
                                            const Surface& frame, ScaleMode mode, bool kept) {
    written_.clear();
    if (d.empty() || d.x < 0 || d.y < 0 || frame.empty())
        return written_;
    kept = kept && dst == last_dst_ && pitch == last_pitch_ && d == last_rect_ &&
           mode == last_mode_ && same_as_last(frame);
    last_dst_ = dst;
    last_pitch_ = pitch;
    last_rect_ = d;
    last_mode_ = mode;
    if (frame.width() != src_w_ || frame.height() != src_h_ || d.w != dst_w_ || d.h != dst_h_)
        plan(frame.width(), frame.height(), d.w, d.h);
    find_changes(frame, !kept);
    for (const Rect& part : parts_)
        written_.push_back({d.x + part.x, d.y + part.y, part.w, part.h});
    // Whole factors are exact blocks in every mode: the raster core's stretch, on fast paths.
    if (mode == ScaleMode::Nearest || (d.w % frame.width() == 0 && d.h % frame.height() == 0)) {
        for (const Rect& part : written_) {
            Surface out = Surface::view(dst + std::size_t(part.y) * pitch + std::size_t(part.x) * 4,
                                        part.w, part.h, pitch, PixelFormat::Xrgb8888);
            raster::stretch(out, {d.x - part.x, d.y - part.y, d.w, d.h}, frame, frame.bounds(),
                            raster::Rop::SrcCopy);
        }
        return written_;
    }
    frame_ = &frame;
    for (const Rect& part : parts_)
        weighted(dst, pitch, d, part);
    frame_ = nullptr;
    return written_;
}

// Whether the frame can be compared with the last one: the same size, format and colours.
bool FrameScaler::same_as_last(const Surface& frame) const {
    const auto a = frame.palette(), b = last_.palette();
    return frame.width() == last_.width() && frame.height() == last_.height() &&
           frame.format() == last_.format() && a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const raster::Rgb& x, const raster::Rgb& y) {
                          return x.r == y.r && x.g == y.g && x.b == y.b;
                      });
}

// The parts of the destination to write: all of it, or what the changed tiles of the source
// touch. Tiles keep sprites far apart on the same rows from joining into one wide part; each
// tile's changed pixels bound it, and touching changed tiles join, so the display gets a few
// tight rectangles. The frame is kept for the next time.
void FrameScaler::find_changes(const Surface& frame, bool all) {
    parts_.clear();
    const int bpp = raster::bits_per_pixel(frame.format());
    const std::size_t bytes = (std::size_t(frame.width()) * std::size_t(bpp) + 7) / 8;
    if (all) {
        if (last_.width() != frame.width() || last_.height() != frame.height() ||
            last_.format() != frame.format())
            last_ = Surface::create(frame.width(), frame.height(), frame.format());
        if (!last_.empty()) {
            for (int y = 0; y < frame.height(); ++y)
                std::memcpy(last_.row(y), frame.row(y), bytes);
            last_.set_palette(frame.palette());
        }
        parts_.push_back({0, 0, dst_w_, dst_h_});
        return;
    }
    const int w = frame.width(), h = frame.height();
    const int columns = (w + kTileW - 1) / kTileW;
    const std::size_t tile_bytes = std::size_t(kTileW) * std::size_t(bpp) / 8;
    const int pixel_bytes = bpp >= 8 ? bpp / 8 : 0;
    // Per tile column of the band: the changed pixels' bounds, x0 > x1 when none.
    bounds_.resize(std::size_t(columns));
    spans_.clear();
    for (int band = 0; band < h; band += kTileH) {
        for (Rect& b : bounds_)
            b = {w, h, -1, -1}; // x, y, right, bottom
        bool any = false;
        for (int y = band; y < std::min(band + kTileH, h); ++y) {
            const std::uint8_t* now = frame.row(y);
            std::uint8_t* before = last_.row(y);
            if (std::memcmp(now, before, bytes) == 0)
                continue;
            for (int c = 0; c < columns; ++c) {
                const std::size_t at = std::size_t(c) * tile_bytes;
                const std::size_t n = std::min(tile_bytes, bytes - at);
                if (std::memcmp(now + at, before + at, n) == 0)
                    continue;
                int x0 = c * kTileW, x1 = std::min(w, x0 + kTileW) - 1;
                if (pixel_bytes) {
                    std::size_t i = at, j = at + n - 1;
                    while (now[i] == before[i])
                        ++i;
                    while (now[j] == before[j])
                        --j;
                    x0 = int(i) / pixel_bytes;
                    x1 = int(j) / pixel_bytes;
                }
                std::memcpy(before + at, now + at, n);
                Rect& b = bounds_[std::size_t(c)];
                b = {std::min(b.x, x0), std::min(b.y, y), std::max(b.w, x1), std::max(b.h, y)};
                any = true;
            }
        }
        if (!any)
            continue;
        // Runs of changed tiles across the band, each joined to a part of the bands above whose
        // columns it shares.
        for (int c = 0; c < columns;) {
            if (bounds_[std::size_t(c)].w < 0) {
                ++c;
                continue;
            }
            Span s{c, c, bounds_[std::size_t(c)]};
            while (++c < columns && bounds_[std::size_t(c)].w >= 0) {
                const Rect& b = bounds_[std::size_t(c)];
                s.c1 = c;
                s.box = {std::min(s.box.x, b.x), std::min(s.box.y, b.y), std::max(s.box.w, b.w),
                         std::max(s.box.h, b.h)};
            }
            add_span(s, band);
        }
    }
    for (const Span& s : spans_) {
        Rect part;
        touched(s.box.y, s.box.h, src_h_, dst_h_, part.y, part.h);
        touched(s.box.x, s.box.w, src_w_, dst_w_, part.x, part.w);
        part.h -= part.y;
        part.w -= part.x;
        parts_.push_back(part);
    }
}

// s, a run of changed tiles in the band from row `band`, joins a part that reaches the band above
// over columns it shares; parts it then bridges join too.
void FrameScaler::add_span(Span s, int band) {
    const auto joins = [&](const Span& o) {
        return o.c0 <= s.c1 && s.c0 <= o.c1 && o.last_band >= band - kTileH;
    };
    s.last_band = band;
    for (std::size_t i = 0; i < spans_.size();) {
        if (!joins(spans_[i])) {
            ++i;
            continue;
        }
        const Span& o = spans_[i];
        s.c0 = std::min(s.c0, o.c0);
        s.c1 = std::max(s.c1, o.c1);
        s.box = {std::min(s.box.x, o.box.x), std::min(s.box.y, o.box.y), std::max(s.box.w, o.box.w),
                 std::max(s.box.h, o.box.h)};
        spans_.erase(spans_.begin() + std::ptrdiff_t(i));
        i = 0;
    }
    spans_.push_back(s);
}

// Source row sy in XRGB8888, of it the pixels [s0, s1) at their places in row_.
void FrameScaler::convert_row(int sy, int s0, int s1) {
    const Surface& frame = *frame_;
    if (frame.format() == PixelFormat::Rgb565) {
        expand565(row_.data() + s0, reinterpret_cast<const std::uint16_t*>(frame.row(sy)) + s0,
                  s1 - s0);
    } else {
        Surface view = Surface::view(reinterpret_cast<std::uint8_t*>(row_.data() + s0), s1 - s0, 1,
                                     (row_.size() - std::size_t(s0)) * 4, PixelFormat::Xrgb8888);
        raster::blit(view, 0, 0, frame, {s0, sy, s1 - s0, 1}, raster::Rop::SrcCopy);
    }
    if (s1 == src_w_)
        std::fill(row_.begin() + src_w_, row_.end(), row_[std::size_t(src_w_) - 1]);
}

// Source row sy scaled across, pixels [x0, x1) at least, in a row whose pixel x is at 4x. It is
// written into `into`, when given, a destination row that shows this source row alone, or else
// into a scratch row. The two asked for last are kept, the row asked for last never given up:
// walking down the destination, each source row is scaled once.
const std::uint8_t* FrameScaler::scaled_row(int sy, int x0, int x1, std::uint8_t* into) {
    for (int i = 0; i < 2; ++i)
        if (cached_[i] == sy)
            return where_[recent_ = i];
    const int slot = recent_ ^= 1;
    cached_[slot] = sy;
    std::uint32_t* scratch = cache_[slot].data();
    auto* out = into ? reinterpret_cast<std::uint32_t*>(into) : scratch;
    where_[slot] = reinterpret_cast<const std::uint8_t*>(out);
    // Only the source pixels these screen pixels take, whole eights of them included; a span
    // of half the row or more converts it whole, which measures faster than its part.
    const int xa = std::min(x0 / 8 * 8, dst_w_ - 1), xb = std::min((x1 + 7) / 8 * 8, dst_w_) - 1;
    const std::size_t b = std::size_t(xb);
    if (2 * (xb - xa + 1) >= dst_w_)
        convert_row(sy, 0, src_w_);
    else
        convert_row(sy, cols_.first[std::size_t(xa)],
                    std::min(src_w_, cols_.first[b] + cols_.start[b + 1] - cols_.start[b] + 1));
    const std::uint32_t* in = row_.data();
    if (byte_weights_.empty()) {
        across_many(out, in, cols_, x0, x1);
        return where_[slot];
    }
#if STARFALL_SCALE_AVX2
    if (avx2_) {
        // Whole eights; one that would pass the destination's edge goes through the scratch row.
        const int g0 = x0 / 8, g1 = (x1 + 7) / 8;
        const bool tail = into && 8 * g1 > dst_w_;
        widen_avx2(out, in, cols_.first.data(), group_index_.data(), group_weight_.data(), g0,
                   tail ? g1 - 1 : g1);
        if (tail) {
            const int g = std::max(g0, g1 - 1);
            widen_avx2(scratch, in, cols_.first.data(), group_index_.data(), group_weight_.data(),
                       g, g + 1);
            std::memcpy(out + 8 * g, scratch + 8 * g, std::size_t(x1 - 8 * g) * 4);
        }
        return where_[slot];
    }
#endif
    // Widening, a screen pixel that takes two source pixels is the last to start in the first:
    // the second is its right neighbour's. So the row widened by nearest neighbour, blended
    // with itself one pixel on, is the row scaled.
    std::uint32_t* near = nearest_.data();
    for (int x = x0; x < x1; ++x)
        near[x] = in[cols_.first[std::size_t(x)]];
    near[x1] = x1 < dst_w_ ? in[cols_.first[std::size_t(x1)]] : near[x1 - 1];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(near);
    blend(reinterpret_cast<std::uint8_t*>(out) + std::size_t(x0) * 4, bytes + std::size_t(x0) * 4,
          bytes + std::size_t(x0) * 4 + 4, byte_weights_.data() + std::size_t(x0) * 4,
          std::size_t(x1 - x0) * 4);
    return where_[slot];
}

// The part of the destination (relative to d) from the rows scaled across.
void FrameScaler::weighted(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Rect& part) {
    const int x0 = part.x, x1 = part.x + part.w;
    const std::size_t bytes = std::size_t(part.w) * 4, at = std::size_t(x0) * 4;
    cached_[0] = cached_[1] = -1;
    // A source row is scaled across straight into the first destination row that shows it
    // alone, when that is in the part, so that row needs no copy.
    const auto home = [&](int sy) -> std::uint8_t* {
        const int y = home_[std::size_t(sy)];
        return y >= part.y && y < part.y + part.h
                   ? dst + std::size_t(d.y + y) * pitch + std::size_t(d.x) * 4
                   : nullptr;
    };
    for (int y = part.y; y < part.y + part.h; ++y) {
        std::uint8_t* row = dst + std::size_t(d.y + y) * pitch + std::size_t(d.x) * 4;
        std::uint8_t* out = row + at;
        const int first = rows_.first[std::size_t(y)];
        const int k0 = rows_.start[std::size_t(y)], k1 = rows_.start[std::size_t(y) + 1];
        if (k1 - k0 == 1) {
            const std::uint8_t* from = scaled_row(first, x0, x1, home(first));
            if (from != row)
                std::memcpy(out, from + at, bytes);
        } else if (k1 - k0 == 2) {
            const std::uint8_t* a = scaled_row(first, x0, x1, home(first)) + at;
            const std::uint8_t* b = scaled_row(first + 1, x0, x1, home(first + 1)) + at;
#if STARFALL_SCALE_AVX2
            if (avx2_) {
                blend_avx2(out, a, b, rows_.weight[std::size_t(k0)], bytes);
                continue;
            }
#endif
            blend(out, a, b, rows_.weight[std::size_t(k0)], bytes);
        } else {
            std::uint16_t* __restrict sum = sums_.data();
            std::fill(sum, sum + bytes, std::uint16_t(128));
            for (int k = k0; k < k1; ++k) {
                const std::uint8_t* from = scaled_row(first + k - k0, x0, x1) + at;
                const std::uint16_t w = rows_.weight[std::size_t(k)];
                for (std::size_t i = 0; i < bytes; ++i)
                    sum[i] = std::uint16_t(sum[i] + from[i] * w);
            }
            for (std::size_t i = 0; i < bytes; ++i)
                out[i] = std::uint8_t(sum[i] >> 8);
        }
    }
}

void scale_frame(std::uint8_t* dst, std::size_t pitch, const Rect& d, const Surface& frame,
                 ScaleMode mode) {
    FrameScaler scaler;
    scaler.scale(dst, pitch, d, frame, mode);
}

} // namespace host::detail
