// Fitting a frame onto a screen and scaling it there.

#include "raster/scale.h"

#include <algorithm>
#include <cstring>

#include "raster/blit.h"
#include "raster/damage.h"
#include "scale_kernels.h"

namespace raster {
namespace {

Rect centred(int dw, int dh, int sw, int sh) {
    dw = std::max(dw, 1);
    dh = std::max(dh, 1);
    return Rect{(sw - dw) / 2, (sh - dh) / 2, dw, dh};
}

// Along one axis, what each destination pixel takes of the source: from `first` on, weights out
// of 256 that sum to 256.
struct Taps {
    std::vector<int> first;            // per destination pixel, its first source pixel
    std::vector<int> start;            // per destination pixel, its first weight; one more
    std::vector<std::uint16_t> weight; // of each source pixel in turn from `first`
};

// Destination pixel i of n covers [i * m, (i + 1) * m) in units of 1/n source pixels, source
// pixel s covers [s * n, (s + 1) * n): each weighs what it covers. The weights are rounded from
// the running sum, so each pixel's add up to 256 exactly and a flat colour stays flat.
Taps taps(int m, int n) {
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

// A source row across with any number of source pixels to each destination pixel (a factor
// below 1), for destination pixels [x0, x1).
void across_many(std::uint32_t* __restrict out, const std::uint32_t* __restrict in, const Taps& t,
                 int x0, int x1) {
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

bool inside(const Rect& r, const Rect& bounds) {
    return !r.empty() && intersect(r, bounds) == r;
}

// Where the weighted path writes: rows of XRGB8888 whose pixel 0 is the destination rectangle's
// left edge, destination row y (relative to the rectangle) at row(y).
struct Rows {
    std::uint8_t* base;
    std::size_t pitch;
    int top; // the destination row at base
    std::uint8_t* row(int y) const { return base + std::size_t(y - top) * pitch; }
};

} // namespace

Rect fit(int w, int h, int sw, int sh, ScaleMode mode) {
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) {
        return {};
    }
    const int k = std::min(sw / w, sh / h);
    if ((mode == ScaleMode::Whole && k >= 1) || (mode == ScaleMode::Nearest && k >= 2)) {
        return centred(w * k, h * k, sw, sh);
    }
    // The largest fit, limited by the width or by the height.
    const bool by_width = std::int64_t(sw) * h <= std::int64_t(sh) * w;
    // A factor at most a quarter above a whole one of 2 or more is shown at the whole one: a
    // border of at most a ninth of the side buys exact blocks. Below 2 it would cost a fifth.
    if (mode == ScaleMode::Sharp && k >= 2 &&
        (by_width ? 4 * std::int64_t(sw - k * w) <= w : 4 * std::int64_t(sh - k * h) <= h)) {
        return centred(w * k, h * k, sw, sh);
    }
    if (by_width) {
        return centred(sw, int(std::int64_t(h) * sw / w), sw, sh);
    }
    return centred(int(std::int64_t(w) * sh / h), sh, sw, sh);
}

struct FrameScaler::Plan {
    explicit Plan(const detail::ScaleKernels& k) : kernels(k) {}

    // Checks the call and notes where it writes; kept is left set only when the destination is
    // as the last call left it. False when there is nothing to write.
    bool begin(Surface& dst, const Rect& d, const Surface& frame, ScaleMode mode, bool& kept);
    void add_part(const Bounds& b, const Rect& d);
    void write(Surface& dst, const Rect& d, const Surface& frame, ScaleMode mode);
    void size_for(int src_w, int src_h, int dst_w, int dst_h);
    void weighted(const Rows& out, const Rect& part);
    const std::uint8_t* scaled_row(int sy, int x0, int x1, std::uint8_t* into);
    void convert_row(int sy, int s0, int s1);

    const detail::ScaleKernels& kernels;

    // The sizes planned for, and what they need.
    int src_w = 0, src_h = 0, dst_w = 0, dst_h = 0;
    Taps cols, rows;
    std::vector<std::uint16_t> byte_weights; // widening: the weight of `first`, per byte
    std::vector<int> home; // per source row, the first destination row showing it alone, or -1
    std::vector<std::int32_t> group_index;  // widening by eights: each pixel's from the first
    std::vector<std::int16_t> group_weight; // and its weight, laid out as the kernel blends
    std::vector<std::uint32_t> row;         // a source row in XRGB8888, and some past its end
    std::vector<std::uint32_t> nearest;     // a row widened by nearest neighbour, and one more
    std::vector<std::uint32_t> cache[2];    // scratch rows
    int cached[2] = {-1, -1};               // the source rows scaled across, kept
    const std::uint8_t* where[2] = {};      // at their scratch rows or destination rows
    int recent = 0;                         // the slot of the row asked for last
    std::vector<std::uint16_t> sums;        // a row of per-byte sums, for more than two rows
    detail::WidenPlan widen;
    Surface blended; // blended rows for a destination of another format than XRGB8888

    // The frame being scaled, the last one, and where it went.
    const Surface* frame = nullptr;
    FrameDiff diff;
    bool diff_stale = false; // frames were scaled without it since it last compared
    const std::uint8_t* last_dst = nullptr;
    std::size_t last_pitch = 0;
    PixelFormat last_format = PixelFormat::Xrgb8888;
    Rect last_rect{};
    ScaleMode last_mode = ScaleMode::Sharp;
    std::vector<Rect> parts;   // what to write, relative to the destination rectangle
    std::vector<Rect> written; // the same in the destination's coordinates
};

FrameScaler::FrameScaler(Kernels kernels)
    : plan_(std::make_unique<Plan>(detail::scale_kernels(kernels == Kernels::Fastest))) {}

FrameScaler::~FrameScaler() = default;

const Surface& FrameScaler::last_frame() const {
    return plan_->diff.last();
}

void FrameScaler::Plan::size_for(int sw, int sh, int dw, int dh) {
    src_w = sw;
    src_h = sh;
    dst_w = dw;
    dst_h = dh;
    cols = taps(src_w, dst_w);
    rows = taps(src_h, dst_h);
    byte_weights.clear();
    group_index.clear();
    group_weight.clear();
    const int groups = (dst_w + 7) / 8;
    if (dst_w >= src_w) {
        const auto weight_of = [&](int x) {
            x = std::min(x, dst_w - 1);
            return cols.weight[std::size_t(cols.start[std::size_t(x)])];
        };
        for (int x = 0; x < dst_w; ++x) {
            byte_weights.insert(byte_weights.end(), 4, weight_of(x));
        }
        // The AVX2 kernel's lanes: pixels 0, 1, 4, 5 of each eight, then 2, 3, 6, 7.
        for (int g = 0; g < groups; ++g) {
            for (int j = 0; j < 8; ++j) {
                const int x = std::min(8 * g + j, dst_w - 1);
                group_index.push_back(cols.first[std::size_t(x)] - cols.first[std::size_t(8 * g)]);
            }
            for (const int j : {0, 1, 4, 5, 2, 3, 6, 7}) {
                group_weight.insert(group_weight.end(), 4,
                                    detail::rounding_weight(weight_of(8 * g + j)));
            }
        }
    }
    home.assign(std::size_t(src_h), -1);
    for (int y = dst_h - 1; y >= 0; --y) {
        if (rows.start[std::size_t(y) + 1] - rows.start[std::size_t(y)] == 1) {
            home[std::size_t(rows.first[std::size_t(y)])] = y;
        }
    }
    row.assign(std::size_t(src_w) + 8, 0);
    nearest.assign(std::size_t(dst_w) + 1, 0);
    for (auto& r : cache) {
        r.assign(std::size_t(groups) * 8, 0);
    }
    sums.assign(std::size_t(dst_w) * 4, 0);
    widen = {dst_w,
             cols.first.data(),
             byte_weights.data(),
             group_index.data(),
             group_weight.data(),
             nearest.data(),
             cache[0].data()};
}

bool FrameScaler::Plan::begin(Surface& dst, const Rect& d, const Surface& frame, ScaleMode mode,
                              bool& kept) {
    written.clear();
    parts.clear();
    if (frame.empty() || dst.empty() || bits_per_pixel(dst.format()) < 15 ||
        !inside(d, dst.bounds())) {
        return false;
    }
    kept = kept && dst.data() == last_dst && dst.stride() == last_pitch &&
           dst.format() == last_format && d == last_rect && mode == last_mode;
    last_dst = dst.data();
    last_pitch = dst.stride();
    last_format = dst.format();
    last_rect = d;
    last_mode = mode;
    if (frame.width() != src_w || frame.height() != src_h || d.w != dst_w || d.h != dst_h) {
        size_for(frame.width(), frame.height(), d.w, d.h);
        kept = false;
    }
    return true;
}

// The destination pixels that take anything of source pixels b, to be written.
void FrameScaler::Plan::add_part(const Bounds& b, const Rect& d) {
    Rect part;
    touched(b.top, b.bottom, src_h, dst_h, part.y, part.h);
    touched(b.left, b.right, src_w, dst_w, part.x, part.w);
    part.h -= part.y;
    part.w -= part.x;
    parts.push_back(part);
    written.push_back({d.x + part.x, d.y + part.y, part.w, part.h});
}

void FrameScaler::Plan::write(Surface& dst, const Rect& d, const Surface& f, ScaleMode mode) {
    // Whole factors are exact blocks in every mode: the raster core's stretch, on fast paths,
    // straight into the destination's format.
    if (mode == ScaleMode::Nearest || (d.w % f.width() == 0 && d.h % f.height() == 0)) {
        const std::size_t bytes = std::size_t(bits_per_pixel(dst.format())) / 8;
        for (const Rect& part : written) {
            Surface out = Surface::view(dst.row(part.y) + std::size_t(part.x) * bytes, part.w,
                                        part.h, dst.stride(), dst.format());
            stretch(out, {d.x - part.x, d.y - part.y, d.w, d.h}, f, f.bounds(), Rop::SrcCopy);
        }
        return;
    }
    frame = &f;
    if (dst.format() == PixelFormat::Xrgb8888) {
        const Rows out{dst.row(d.y) + std::size_t(d.x) * 4, dst.stride(), 0};
        for (const Rect& part : parts) {
            weighted(out, part);
        }
    } else {
        if (blended.width() != d.w || blended.height() != d.h) {
            blended = Surface::create(d.w, d.h, PixelFormat::Xrgb8888);
        }
        if (!blended.empty()) {
            for (const Rect& part : parts) {
                weighted({blended.data(), blended.stride(), part.y}, part);
                blit(dst, d.x + part.x, d.y + part.y, blended, {part.x, 0, part.w, part.h},
                     Rop::SrcCopy);
            }
        }
    }
    frame = nullptr;
}

const std::vector<Rect>& FrameScaler::scale(Surface& dst, const Rect& d, const Surface& frame,
                                            ScaleMode mode, bool kept) {
    Plan& p = *plan_;
    if (!p.begin(dst, d, frame, mode, kept)) {
        return p.written;
    }
    for (const Bounds& b : p.diff.changes(frame, !kept || p.diff_stale)) {
        p.add_part(b, d);
    }
    p.diff_stale = false;
    p.write(dst, d, frame, mode);
    return p.written;
}

const std::vector<Rect>& FrameScaler::scale_changed(Surface& dst, const Rect& d,
                                                    const Surface& frame, ScaleMode mode,
                                                    std::span<const Rect> changed) {
    Plan& p = *plan_;
    bool kept = true;
    if (!p.begin(dst, d, frame, mode, kept)) {
        return p.written;
    }
    // The copy of the last frame no longer follows the frame: a later scale() compares nothing.
    p.diff_stale = true;
    if (!kept) {
        p.add_part({0, 0, frame.width() - 1, frame.height() - 1}, d);
    } else {
        for (const Rect& r : changed) {
            const Rect c = intersect(r, frame.bounds());
            if (!c.empty()) {
                p.add_part({c.x, c.y, c.x + c.w - 1, c.y + c.h - 1}, d);
            }
        }
    }
    p.write(dst, d, frame, mode);
    return p.written;
}

// Source row sy in XRGB8888, of it the pixels [s0, s1) at their places in row.
void FrameScaler::Plan::convert_row(int sy, int s0, int s1) {
    const Surface& f = *frame;
    if (f.format() == PixelFormat::Rgb565) {
        kernels.expand565(row.data() + s0, reinterpret_cast<const std::uint16_t*>(f.row(sy)) + s0,
                          s1 - s0);
    } else {
        Surface view = Surface::view(reinterpret_cast<std::uint8_t*>(row.data() + s0), s1 - s0, 1,
                                     (row.size() - std::size_t(s0)) * 4, PixelFormat::Xrgb8888);
        blit(view, 0, 0, f, {s0, sy, s1 - s0, 1}, Rop::SrcCopy);
    }
    if (s1 == src_w) {
        std::fill(row.begin() + src_w, row.end(), row[std::size_t(src_w) - 1]);
    }
}

// Source row sy scaled across, pixels [x0, x1) at least, in a row whose pixel x is at 4x. It is
// written into `into`, when given, a destination row that shows this source row alone, or else
// into a scratch row. The two asked for last are kept, the row asked for last never given up:
// walking down the destination, each source row is scaled once.
const std::uint8_t* FrameScaler::Plan::scaled_row(int sy, int x0, int x1, std::uint8_t* into) {
    for (int i = 0; i < 2; ++i) {
        if (cached[i] == sy) {
            return where[recent = i];
        }
    }
    const int slot = recent ^= 1;
    cached[slot] = sy;
    auto* out = into ? reinterpret_cast<std::uint32_t*>(into) : cache[slot].data();
    where[slot] = reinterpret_cast<const std::uint8_t*>(out);
    // Only the source pixels these screen pixels take, whole eights of them included; a span
    // of half the row or more converts it whole, which measures faster than its part.
    const int xa = std::min(x0 / 8 * 8, dst_w - 1), xb = std::min((x1 + 7) / 8 * 8, dst_w) - 1;
    const std::size_t b = std::size_t(xb);
    if (2 * (xb - xa + 1) >= dst_w) {
        convert_row(sy, 0, src_w);
    } else {
        convert_row(sy, cols.first[std::size_t(xa)],
                    std::min(src_w, cols.first[b] + cols.start[b + 1] - cols.start[b] + 1));
    }
    if (byte_weights.empty()) {
        across_many(out, row.data(), cols, x0, x1);
    } else {
        widen.scratch = cache[slot].data(); // free: the row goes into the destination
        kernels.widen(widen, out, row.data(), x0, x1, into != nullptr);
    }
    return where[slot];
}

// The part of the destination (relative to its rectangle) from the rows scaled across.
void FrameScaler::Plan::weighted(const Rows& out, const Rect& part) {
    const int x0 = part.x, x1 = part.x + part.w;
    const std::size_t bytes = std::size_t(part.w) * 4, at = std::size_t(x0) * 4;
    cached[0] = cached[1] = -1;
    // A source row is scaled across straight into the first destination row that shows it
    // alone, when that is in the part, so that row needs no copy.
    const auto home_of = [&](int sy) -> std::uint8_t* {
        const int y = home[std::size_t(sy)];
        return y >= part.y && y < part.y + part.h ? out.row(y) : nullptr;
    };
    for (int y = part.y; y < part.y + part.h; ++y) {
        std::uint8_t* dst_row = out.row(y);
        std::uint8_t* o = dst_row + at;
        const int first = rows.first[std::size_t(y)];
        const int k0 = rows.start[std::size_t(y)], k1 = rows.start[std::size_t(y) + 1];
        if (k1 - k0 == 1) {
            const std::uint8_t* from = scaled_row(first, x0, x1, home_of(first));
            if (from != dst_row) {
                std::memcpy(o, from + at, bytes);
            }
        } else if (k1 - k0 == 2) {
            const std::uint8_t* a = scaled_row(first, x0, x1, home_of(first)) + at;
            const std::uint8_t* b = scaled_row(first + 1, x0, x1, home_of(first + 1)) + at;
            kernels.blend(o, a, b, rows.weight[std::size_t(k0)], bytes);
        } else {
            std::uint16_t* __restrict sum = sums.data();
            std::fill(sum, sum + bytes, std::uint16_t(128));
            for (int k = k0; k < k1; ++k) {
                const std::uint8_t* from = scaled_row(first + k - k0, x0, x1, nullptr) + at;
                const std::uint16_t w = rows.weight[std::size_t(k)];
                for (std::size_t i = 0; i < bytes; ++i) {
                    sum[i] = std::uint16_t(sum[i] + from[i] * w);
                }
            }
            for (std::size_t i = 0; i < bytes; ++i) {
                o[i] = std::uint8_t(sum[i] >> 8);
            }
        }
    }
}

void scale_frame(Surface& dst, const Rect& dst_rect, const Surface& frame, ScaleMode mode) {
    FrameScaler scaler;
    scaler.scale(dst, dst_rect, frame, mode);
}

} // namespace raster
