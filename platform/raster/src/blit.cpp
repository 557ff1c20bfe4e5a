// Clipping, kernel choice and the generic per-pixel path of every rectangle operation.

#include <algorithm>
#include <cstring>
#include <vector>

#include "kernels.h"
#include "pixel_format.h"

namespace raster {
namespace detail {
namespace {

// A clipped unscaled operation: w x h pixels from (sx, sy) of the source to (dx, dy).
struct Clipped {
    int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

// One axis: the source span [s, s + n) placed at d, cut to [0, src_size) and [0, dst_size).
bool clip_axis(long long s, long long n, long long d, long long src_size, long long dst_size,
               int& out_s, int& out_d, int& out_n) {
    long long lo = std::max(s, 0LL);
    long long hi = std::min(s + n, src_size);
    const long long shift = d - s;
    lo = std::max(lo, -shift);
    hi = std::min(hi, dst_size - shift);
    if (hi <= lo) {
        return false;
    }
    out_s = int(lo);
    out_d = int(lo + shift);
    out_n = int(hi - lo);
    return true;
}

bool clip_unscaled(const Surface& dst, int dx, int dy, const Surface& src, Rect r, Clipped& c) {
    if (dst.empty() || src.empty() || r.empty()) {
        return false;
    }
    return clip_axis(r.x, r.w, dx, src.width(), dst.width(), c.sx, c.dx, c.w) &&
           clip_axis(r.y, r.h, dy, src.height(), dst.height(), c.sy, c.dy, c.h);
}

std::size_t row_bytes(const Surface& s) {
    return (std::size_t(s.width()) * std::size_t(bits_per_pixel(s.format())) + 7) / 8;
}

// Whether the two surfaces' pixel memory may share bytes (a surface blitted onto itself, or
// two views of one buffer).
bool memory_overlaps(const Surface& a, const Surface& b) {
    const auto begin = [](const Surface& s) { return reinterpret_cast<std::uintptr_t>(s.data()); };
    const auto end = [](const Surface& s) {
        return reinterpret_cast<std::uintptr_t>(s.data()) +
               s.stride() * std::size_t(s.height() - 1) + row_bytes(s);
    };
    return begin(a) < end(b) && begin(b) < end(a);
}

// The raw pixels of r (inside src) in a surface of their own, so that an operation whose
// source and destination share memory reads every source pixel before it is overwritten.
Surface copy_raw(const Surface& src, Rect r) {
    Surface out = Surface::create(r.w, r.h, src.format());
    if (out.empty()) {
        return out;
    }
    out.set_palette(src.palette());
    const int bpp = bits_per_pixel(src.format());
    for (int y = 0; y < r.h; ++y) {
        if (bpp >= 8) {
            std::memcpy(out.row(y), src.row(r.y + y) + std::size_t(r.x) * std::size_t(bpp / 8),
                        std::size_t(r.w) * std::size_t(bpp / 8));
        } else {
            for (int x = 0; x < r.w; ++x) {
                write_pixel(src.format(), out.row(y), x,
                            read_pixel(src.format(), src.row(r.y + y), r.x + x));
            }
        }
    }
    return out;
}

Op op_of(Rop rop) {
    switch (rop) {
    case Rop::SrcCopy:
        return Op::Copy;
    case Rop::SrcAnd:
        return Op::And;
    case Rop::SrcPaint:
        return Op::Paint;
    }
    return Op::Copy;
}

// Rows fetched ahead of the row being worked on, in surfaces of at least kPrefetchFrom bytes.
// Sixteen keep enough lines in flight to cover the memory's latency for a sprite-sized
// rectangle; four left most of a cold copy waiting.
constexpr int kPrefetchRows = 16;
constexpr std::size_t kPrefetchFrom = std::size_t(256) << 10;

// Asks for every cache line of [p, p + bytes), for writing or for reading. A line asked for
// writing comes owned, so the store to it does not wait for a second request. On x86-64 the
// write prefetch is written out: compilers emit it only for processors known to have it, and
// the others run it as a no-op.
void prefetch_span(const std::uint8_t* p, std::size_t bytes, bool write) {
    constexpr std::uintptr_t kLine = 64;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(p) + bytes;
    for (std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p) & ~(kLine - 1); a < end;
         a += kLine) {
        if (write) {
#if defined(__x86_64__)
            asm volatile("prefetchw %0" : : "m"(*reinterpret_cast<const char*>(a)));
#else
            __builtin_prefetch(reinterpret_cast<const void*>(a), 1, 3);
#endif
        } else {
            __builtin_prefetch(reinterpret_cast<const void*>(a), 0, 3);
        }
    }
}

void build_lut(KernelContext& c) {
    const std::uint32_t n = value_mask(c.src->format()) + 1;
    for (std::uint32_t i = 0; i < n && i < c.lut.size(); ++i) {
        c.lut[i] = convert_value(c, i);
    }
}

// Remembers the last conversion: an indexed destination otherwise searches its table for
// every pixel.
class GenericConverter {
  public:
    explicit GenericConverter(const KernelContext& c) : c_(c) {}
    std::uint32_t operator()(std::uint32_t v) {
        if (!valid_ || v != last_in_) {
            last_in_ = v;
            last_out_ = convert_value(c_, v);
            valid_ = true;
        }
        return last_out_;
    }

  private:
    const KernelContext& c_;
    bool valid_ = false;
    std::uint32_t last_in_ = 0, last_out_ = 0;
};

void generic_pixel(const KernelContext& c, GenericConverter& conv, std::uint8_t* drow, int x,
                   std::uint32_t v) {
    const PixelFormat df = c.dst->format();
    if (c.op == Op::Keyed && v == c.key) {
        return;
    }
    const std::uint32_t cv = conv(v);
    const std::uint32_t old = c.op == Op::Copy || c.op == Op::Keyed ? 0 : read_pixel(df, drow, x);
    write_pixel(df, drow, x, combine(c.op, df, old, cv));
}

void run_unscaled(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, Op op,
                  std::uint32_t key, Paths paths) {
    Clipped cl;
    if (!clip_unscaled(dst, dx, dy, src, src_rect, cl)) {
        return;
    }
    if (memory_overlaps(dst, src)) {
        const Surface tmp = copy_raw(src, {cl.sx, cl.sy, cl.w, cl.h});
        if (!tmp.empty()) {
            run_unscaled(dst, cl.dx, cl.dy, tmp, tmp.bounds(), op, key, paths);
            return;
        }
    }
    KernelContext c(dst, src, op, key);
    const PixelFormat sf = src.format(), df = dst.format();

    if (paths == Paths::Fast) {
        if (const FastPath* fp = find_fast_path(sf, df, op, false)) {
            if (fp->uses_lut) {
                build_lut(c);
            }
            const int sbpp = bits_per_pixel(sf), dbpp = bits_per_pixel(df);
            // Rows that follow one another without padding run as one long row.
            if (sbpp >= 8 && dbpp >= 8 && cl.w == src.width() && cl.w == dst.width() &&
                src.stride() == std::size_t(cl.w) * std::size_t(sbpp / 8) &&
                dst.stride() == std::size_t(cl.w) * std::size_t(dbpp / 8)) {
                fp->row(c, dst.row(cl.dy), 0, src.row(cl.sy), 0, cl.w * cl.h);
                return;
            }
            // Rows a screen's width apart defeat the hardware's stream prefetch, and a small
            // rectangle of a large surface is seldom in cache: ask for rows ahead. A surface
            // that fits the cache is left to the hardware when copied from (a copy out of a
            // small bitmap follows its composition), but fetched when laid over with AND or
            // OR: masks and pictures are read once a tick from wherever they were left. Lines
            // stored past the cache are not fetched, which would read them only to drop them
            // again; only a row's partial first and last lines, stored through the cache, are.
            const std::size_t sspan = (std::size_t(cl.w) * std::size_t(sbpp) + 7) / 8;
            const std::size_t dspan = (std::size_t(cl.w) * std::size_t(dbpp) + 7) / 8;
            const bool stream = dst.display_memory() && op == Op::Copy &&
                                sf == PixelFormat::Xrgb8888 && df == PixelFormat::Xrgb8888;
            const bool fetch_src =
                op != Op::Copy || src.stride() * std::size_t(src.height()) >= kPrefetchFrom;
            const bool fetch_dst =
                !stream && dst.stride() * std::size_t(dst.height()) >= kPrefetchFrom;
            const auto prefetch_row = [&](int y) {
                if (fetch_src) {
                    prefetch_span(src.row(cl.sy + y) + std::size_t(cl.sx) * std::size_t(sbpp) / 8,
                                  sspan, false);
                }
                const std::uint8_t* d =
                    dst.row(cl.dy + y) + std::size_t(cl.dx) * std::size_t(dbpp) / 8;
                if (fetch_dst) {
                    prefetch_span(d, dspan, true);
                } else if (stream) {
                    prefetch_span(d, 1, true);
                    prefetch_span(d + dspan - 1, 1, true);
                }
            };
            const int ahead = std::min(kPrefetchRows, cl.h);
            for (int y = 0; y < ahead; ++y) {
                prefetch_row(y);
            }
            for (int y = 0; y < cl.h; ++y) {
                if (y + ahead < cl.h) {
                    prefetch_row(y + ahead);
                }
                if (stream) {
                    copy_xrgb_streaming(dst.row(cl.dy + y), cl.dx, src.row(cl.sy + y), cl.sx, cl.w);
                } else {
                    fp->row(c, dst.row(cl.dy + y), cl.dx, src.row(cl.sy + y), cl.sx, cl.w);
                }
            }
            if (stream) {
                end_streaming();
            }
            return;
        }
    }
    GenericConverter conv(c);
    for (int y = 0; y < cl.h; ++y) {
        const std::uint8_t* srow = src.row(cl.sy + y);
        std::uint8_t* drow = dst.row(cl.dy + y);
        for (int x = 0; x < cl.w; ++x) {
            generic_pixel(c, conv, drow, cl.dx + x, read_pixel(sf, srow, cl.sx + x));
        }
    }
}

// Source coordinate sampled by destination coordinate d of a stretch along one axis.
long long sample(long long d, long long d0, long long dn, long long s0, long long sn) {
    return s0 + (d - d0) * sn / dn;
}

// Destination span [lo, hi) along one axis whose samples fall inside [0, src_size); samples
// grow with the destination coordinate, so they form one run.
bool stretch_span(long long d0, long long dn, long long s0, long long sn, long long dst_size,
                  long long src_size, std::vector<int>& map, int& lo) {
    const auto ceil_div = [](long long n, long long d) {
        return n <= 0 ? -(-n / d) : (n + d - 1) / d;
    };
    long long a = std::max(d0, 0LL);
    long long b = std::min(d0 + dn, dst_size);
    if (s0 < 0) {
        a = std::max(a, d0 + ceil_div(-s0 * dn, sn)); // first d with sample(d) >= 0
    }
    b = std::min(b, d0 + ceil_div((src_size - s0) * dn, sn)); // first d with sample(d) >= size
    if (b <= a) {
        return false;
    }
    lo = int(a);
    map.resize(std::size_t(b - a));
    for (long long d = a; d < b; ++d) {
        map[std::size_t(d - a)] = int(sample(d, d0, dn, s0, sn));
    }
    return true;
}

void run_stretch(Surface& dst, Rect dr, const Surface& src, Rect sr, Op op, Paths paths) {
    if (dst.empty() || src.empty() || dr.empty() || sr.empty()) {
        return;
    }
    if (paths == Paths::Fast && dr.w == sr.w && dr.h == sr.h) {
        run_unscaled(dst, dr.x, dr.y, src, sr, op, 0, paths);
        return;
    }
    if (memory_overlaps(dst, src)) {
        const Rect avail = intersect(sr, src.bounds());
        if (avail.empty()) {
            return;
        }
        const Surface tmp = copy_raw(src, avail);
        if (!tmp.empty()) {
            const Rect shifted{int((long long)sr.x - avail.x), int((long long)sr.y - avail.y), sr.w,
                               sr.h};
            run_stretch(dst, dr, tmp, shifted, op, paths);
            return;
        }
    }
    KernelContext c(dst, src, op, 0);
    const PixelFormat sf = src.format(), df = dst.format();

    if (paths == Paths::Fast) {
        if (const FastPath* fp = find_fast_path(sf, df, op, true)) {
            std::vector<int> xmap, ymap;
            int x0 = 0, y0 = 0;
            if (!stretch_span(dr.x, dr.w, sr.x, sr.w, dst.width(), src.width(), xmap, x0) ||
                !stretch_span(dr.y, dr.h, sr.y, sr.h, dst.height(), src.height(), ymap, y0)) {
                return;
            }
            if (fp->uses_lut) {
                build_lut(c);
            }
            const int n = int(xmap.size());
            StretchColumns cols{xmap.data(), n, 0, 0};
            if (dr.w % sr.w == 0 && dr.w / sr.w >= 2 && dr.w / sr.w <= 4) {
                cols.factor = dr.w / sr.w;
                const int phase = int(((long long)x0 - dr.x) % cols.factor);
                cols.lead = std::min(n, (cols.factor - phase) % cols.factor);
            }
            const int dbpp = bits_per_pixel(df);
            const bool reuse_rows = op == Op::Copy && dbpp >= 8;
            const std::size_t bytes = std::size_t(n) * std::size_t(dbpp / 8);
            const std::size_t offset = std::size_t(x0) * std::size_t(dbpp / 8);
            for (std::size_t j = 0; j < ymap.size(); ++j) {
                std::uint8_t* drow = dst.row(y0 + int(j));
                // A copy that samples the same source row again gives the same pixels.
                if (reuse_rows && j > 0 && ymap[j] == ymap[j - 1]) {
                    std::memcpy(drow + offset, dst.row(y0 + int(j) - 1) + offset, bytes);
                    continue;
                }
                fp->stretch(c, drow, x0, src.row(ymap[j]), cols);
            }
            return;
        }
    }
    GenericConverter conv(c);
    const long long x_lo = std::max(dr.x, 0),
                    x_hi = std::min<long long>((long long)dr.x + dr.w, dst.width());
    const long long y_lo = std::max(dr.y, 0),
                    y_hi = std::min<long long>((long long)dr.y + dr.h, dst.height());
    for (long long y = y_lo; y < y_hi; ++y) {
        const long long sy = sample(y, dr.y, dr.h, sr.y, sr.h);
        if (sy < 0 || sy >= src.height()) {
            continue;
        }
        const std::uint8_t* srow = src.row(int(sy));
        std::uint8_t* drow = dst.row(int(y));
        for (long long x = x_lo; x < x_hi; ++x) {
            const long long sx = sample(x, dr.x, dr.w, sr.x, sr.w);
            if (sx < 0 || sx >= src.width()) {
                continue;
            }
            generic_pixel(c, conv, drow, int(x), read_pixel(sf, srow, int(sx)));
        }
    }
}

} // namespace

KernelContext::KernelContext(const Surface& dst_surface, const Surface& src_surface, Op operation,
                             std::uint32_t key_value)
    : src(&src_surface), dst(&dst_surface), op(operation), key(key_value),
      same_palette(is_indexed(src_surface.format()) && is_indexed(dst_surface.format()) &&
                   palettes_equal(src_surface, dst_surface)) {}

bool palettes_equal(const Surface& a, const Surface& b) {
    const auto pa = a.palette(), pb = b.palette();
    return pa.size() == pb.size() && std::equal(pa.begin(), pa.end(), pb.begin());
}

std::uint32_t convert_value(const KernelContext& c, std::uint32_t v) {
    const PixelFormat sf = c.src->format(), df = c.dst->format();
    if (sf == df && !is_indexed(sf)) {
        return v & value_mask(df);
    }
    if (c.same_palette && v <= value_mask(df)) {
        return v;
    }
    return pixel_from_rgb(*c.dst, rgb_from_pixel(*c.src, v));
}

std::uint32_t combine(Op op, PixelFormat dst, std::uint32_t dst_value, std::uint32_t value) {
    switch (op) {
    case Op::Copy:
    case Op::Keyed:
        return value & value_mask(dst);
    case Op::And:
        return dst_value & value & value_mask(dst);
    case Op::Paint:
        return (dst_value | value) & value_mask(dst);
    }
    return value;
}

void blit(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, Rop rop, Paths paths) {
    run_unscaled(dst, dx, dy, src, src_rect, op_of(rop), 0, paths);
}

void stretch(Surface& dst, Rect dst_rect, const Surface& src, Rect src_rect, Rop rop, Paths paths) {
    run_stretch(dst, dst_rect, src, src_rect, op_of(rop), paths);
}

void blit_keyed(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, std::uint32_t key,
                Paths paths) {
    run_unscaled(dst, dx, dy, src, src_rect, Op::Keyed, key, paths);
}

std::string_view kernel_name(const Surface& dst, const Surface& src, Op op, bool stretching) {
    const FastPath* fp = find_fast_path(src.format(), dst.format(), op, stretching);
    return fp ? fp->name : std::string_view("generic");
}

} // namespace detail

void blit(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, Rop rop) {
    detail::blit(dst, dx, dy, src, src_rect, rop, detail::Paths::Fast);
}

void stretch(Surface& dst, Rect dst_rect, const Surface& src, Rect src_rect, Rop rop) {
    detail::stretch(dst, dst_rect, src, src_rect, rop, detail::Paths::Fast);
}

void blit_keyed(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect,
                std::uint32_t key) {
    detail::blit_keyed(dst, dx, dy, src, src_rect, key, detail::Paths::Fast);
}

void fill(Surface& dst, Rect rect, std::uint32_t pixel) {
    const Rect r = intersect(rect, dst.bounds());
    if (dst.empty() || r.empty()) {
        return;
    }
    using FillFn = void (*)(Surface&, Rect, std::uint32_t);
    static constexpr auto kFill = detail::per_format([]<PixelFormat F>() -> FillFn {
        return [](Surface& s, Rect r, std::uint32_t v) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                std::uint8_t* row = s.row(y);
                for (int x = r.x; x < r.x + r.w; ++x) {
                    detail::Pixel<F>::store(row, x, v);
                }
            }
        };
    });
    kFill[std::size_t(dst.format())](dst, r, pixel & detail::value_mask(dst.format()));
}

Surface resized(const Surface& src, int w, int h) {
    Surface out = Surface::create(w, h, src.format());
    if (!out.empty() && !src.empty()) {
        out.set_palette(src.palette());
        blit(out, 0, 0, src, src.bounds(), Rop::SrcCopy);
    }
    return out;
}

Surface convert(const Surface& src, PixelFormat format) {
    if (src.empty()) {
        return {};
    }
    Surface out = Surface::create(src.width(), src.height(), format);
    if (out.empty()) {
        return out;
    }
    if (is_indexed(format)) {
        if (is_indexed(src.format())) {
            out.set_palette(src.palette());
        } else {
            std::vector<Rgb> cube(256);
            for (int i = 0; i < 256; ++i) {
                cube[std::size_t(i)] = {std::uint8_t(((i >> 5) & 7) * 255 / 7),
                                        std::uint8_t(((i >> 2) & 7) * 255 / 7),
                                        std::uint8_t((i & 3) * 255 / 3)};
            }
            out.set_palette(cube);
        }
    }
    blit(out, 0, 0, src, src.bounds(), Rop::SrcCopy);
    return out;
}

} // namespace raster
