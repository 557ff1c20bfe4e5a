// The fast paths. Each one must give exactly the pixels of the generic path (blit.cpp); the
// kernel tests run both on random rectangles and compare.

#include <bit>
#include <cstring>

#include "kernels.h"
#include "pixel_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster::detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "kernels load multi-byte pixels in the host's order");

using F = PixelFormat;

constexpr bool indexed(F f) {
    return traits(f).indexed;
}

template <F S, F D> inline std::uint32_t to_dst(const std::uint32_t* lut, std::uint32_t v) {
    if constexpr (indexed(S)) {
        return lut[v];
    } else if constexpr (S == D) {
        return v & value_mask(D);
    } else {
        return Pixel<D>::from_rgb(Pixel<S>::to_rgb(v));
    }
}

template <F D, Op O>
inline std::uint32_t result(std::uint32_t old, std::uint32_t v, std::uint32_t cv,
                            std::uint32_t key) {
    if constexpr (O == Op::Copy) {
        return cv;
    } else if constexpr (O == Op::And) {
        return old & cv;
    } else if constexpr (O == Op::Paint) {
        return (old | cv) & value_mask(D);
    } else {
        return v == key ? old : cv; // rewriting a skipped pixel leaves it as it was
    }
}

template <F Format>
void copy_bytes(const KernelContext&, std::uint8_t* dst_row, int dx, const std::uint8_t* src_row,
                int sx, int n) {
    constexpr std::size_t bytes = std::size_t(traits(Format).bits / 8);
    std::memcpy(dst_row + std::size_t(dx) * bytes, src_row + std::size_t(sx) * bytes,
                std::size_t(n) * bytes);
}

// 16-bit pixels onto the same format, kept in 16-bit lanes so that a vector holds twice as
// many as the generic widening to 32 bits would.
template <Op O>
void same16(const KernelContext& c, std::uint8_t* dst_row, int dx, const std::uint8_t* src_row,
            int sx, int n) {
    std::uint8_t* __restrict d = dst_row + 2 * std::size_t(dx);
    const std::uint8_t* __restrict s = src_row + 2 * std::size_t(sx);
    if (O == Op::Keyed && c.key > 0xffff) { // no 16-bit value can match
        std::memcpy(d, s, 2 * std::size_t(n));
        return;
    }
    const std::uint16_t key = std::uint16_t(c.key);
    for (int i = 0; i < n; ++i) {
        std::uint16_t a, b;
        std::memcpy(&a, s + 2 * std::size_t(i), 2);
        std::memcpy(&b, d + 2 * std::size_t(i), 2);
        std::uint16_t r;
        if constexpr (O == Op::And) {
            r = std::uint16_t(a & b);
        } else if constexpr (O == Op::Paint) {
            r = std::uint16_t(a | b);
        } else {
            r = a == key ? b : a;
        }
        std::memcpy(d + 2 * std::size_t(i), &r, 2);
    }
}

template <F S, F D, Op O>
void row_kernel(const KernelContext& c, std::uint8_t* dst_row, int dx, const std::uint8_t* src_row,
                int sx, int n) {
    std::uint8_t* __restrict d = dst_row;
    const std::uint8_t* __restrict s = src_row;
    if constexpr (S == D && !indexed(S) && traits(S).bits == 16) {
        if constexpr (O == Op::Copy) {
            copy_bytes<S>(c, dst_row, dx, src_row, sx, n);
        } else {
            same16<O>(c, dst_row, dx, src_row, sx, n);
        }
        return;
    }
    const std::uint32_t* lut = c.lut.data();
    const std::uint32_t key = c.key;
    int i = 0;
    if constexpr (S == F::Index8 && O == Op::Copy) {
        // Table lookups do not vectorise; reading four indices at once saves three loads in four.
        for (; i + 4 <= n; i += 4) {
            std::uint32_t q;
            std::memcpy(&q, s + sx + i, 4);
            Pixel<D>::store(d, dx + i, lut[q & 0xff]);
            Pixel<D>::store(d, dx + i + 1, lut[(q >> 8) & 0xff]);
            Pixel<D>::store(d, dx + i + 2, lut[(q >> 16) & 0xff]);
            Pixel<D>::store(d, dx + i + 3, lut[q >> 24]);
        }
    }
    for (; i < n; ++i) {
        const std::uint32_t v = Pixel<S>::load(s, sx + i);
        const std::uint32_t cv = to_dst<S, D>(lut, v);
        const std::uint32_t old = O == Op::Copy ? 0 : Pixel<D>::load(d, dx + i);
        Pixel<D>::store(d, dx + i, result<D, O>(old, v, cv, key));
    }
}

// A copy that widens by a whole factor: one load and conversion per source pixel, and a fixed
// number of stores the compiler can lay out as vector shuffles.
template <F S, F D, int Factor>
void widen(const std::uint32_t* lut, std::uint8_t* __restrict d, int dx,
           const std::uint8_t* __restrict s, const StretchColumns& cols) {
    int i = 0;
    for (; i < cols.lead; ++i) {
        Pixel<D>::store(d, dx + i, to_dst<S, D>(lut, Pixel<S>::load(s, cols.xmap[i])));
    }
    const int runs = (cols.n - i) / Factor;
    if (runs > 0) {
        const int sx = cols.xmap[i];
        const int at = dx + i;
        int k = 0;
#if defined(__SSE2__)
        // Four source pixels at a time, spread by fixed shuffles; the vectoriser does not find
        // these by itself.
        if constexpr (traits(D).bits == 32) {
            for (; k + 4 <= runs; k += 4) {
                __m128i a;
                if constexpr (S == D) {
                    a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                          s + 4 * std::size_t(sx + k))),
                                      _mm_set1_epi32(int(value_mask(D))));
                } else {
                    a = _mm_set_epi32(int(to_dst<S, D>(lut, Pixel<S>::load(s, sx + k + 3))),
                                      int(to_dst<S, D>(lut, Pixel<S>::load(s, sx + k + 2))),
                                      int(to_dst<S, D>(lut, Pixel<S>::load(s, sx + k + 1))),
                                      int(to_dst<S, D>(lut, Pixel<S>::load(s, sx + k))));
                }
                auto* o =
                    reinterpret_cast<__m128i*>(d + 4 * (std::size_t(at) + std::size_t(Factor * k)));
                if constexpr (Factor == 2) {
                    _mm_storeu_si128(o, _mm_unpacklo_epi32(a, a));
                    _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(a, a));
                } else if constexpr (Factor == 3) {
                    _mm_storeu_si128(o, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 0, 0)));
                    _mm_storeu_si128(o + 1, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 2, 1, 1)));
                    _mm_storeu_si128(o + 2, _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 3, 2)));
                } else {
                    _mm_storeu_si128(o, _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 0, 0, 0)));
                    _mm_storeu_si128(o + 1, _mm_shuffle_epi32(a, _MM_SHUFFLE(1, 1, 1, 1)));
                    _mm_storeu_si128(o + 2, _mm_shuffle_epi32(a, _MM_SHUFFLE(2, 2, 2, 2)));
                    _mm_storeu_si128(o + 3, _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 3, 3)));
                }
            }
        }
#endif
        for (; k < runs; ++k) {
            const std::uint32_t v = to_dst<S, D>(lut, Pixel<S>::load(s, sx + k));
            for (int j = 0; j < Factor; ++j) {
                Pixel<D>::store(d, at + Factor * k + j, v);
            }
        }
        i += runs * Factor;
    }
    for (; i < cols.n; ++i) {
        Pixel<D>::store(d, dx + i, to_dst<S, D>(lut, Pixel<S>::load(s, cols.xmap[i])));
    }
}

template <F S, F D, Op O>
void stretch_kernel(const KernelContext& c, std::uint8_t* dst_row, int dx,
                    const std::uint8_t* src_row, const StretchColumns& cols) {
    std::uint8_t* __restrict d = dst_row;
    const std::uint8_t* __restrict s = src_row;
    const std::uint32_t* lut = c.lut.data();
    if constexpr (O == Op::Copy) {
        switch (cols.factor) {
        case 2:
            widen<S, D, 2>(lut, d, dx, s, cols);
            return;
        case 3:
            widen<S, D, 3>(lut, d, dx, s, cols);
            return;
        case 4:
            widen<S, D, 4>(lut, d, dx, s, cols);
            return;
        default:
            break;
        }
    }
    const int* xmap = cols.xmap;
    for (int i = 0; i < cols.n; ++i) {
        const std::uint32_t v = Pixel<S>::load(s, xmap[i]);
        const std::uint32_t cv = to_dst<S, D>(lut, v);
        const std::uint32_t old = O == Op::Copy ? 0 : Pixel<D>::load(d, dx + i);
        Pixel<D>::store(d, dx + i, result<D, O>(old, v, cv, 0));
    }
}

// Packed indices with the same palette: whole bytes move by memcpy when the two rows share
// their alignment within a byte, else pixel by pixel.
template <F Format>
void copy_packed(const KernelContext&, std::uint8_t* dst_row, int dx, const std::uint8_t* src_row,
                 int sx, int n) {
    constexpr int per_byte = 8 / traits(Format).bits;
    int i = 0;
    if (sx % per_byte == dx % per_byte) {
        for (; i < n && (dx + i) % per_byte != 0; ++i) {
            Pixel<Format>::store(dst_row, dx + i, Pixel<Format>::load(src_row, sx + i));
        }
        const int whole = (n - i) / per_byte;
        std::memcpy(dst_row + (dx + i) / per_byte, src_row + (sx + i) / per_byte,
                    std::size_t(whole));
        i += whole * per_byte;
    }
    for (; i < n; ++i) {
        Pixel<Format>::store(dst_row, dx + i, Pixel<Format>::load(src_row, sx + i));
    }
}

// Indices copied as they are: only right when both colour tables are the same.
constexpr FastPath same_palette_path(std::string_view name, F format, RowFn fn) {
    return {name, format, format, Op::Copy, Needs::SamePalette, false, fn, nullptr};
}
template <F S, F D, Op O> constexpr FastPath row_path(std::string_view name) {
    return {name, S, D, O, Needs::Nothing, indexed(S), &row_kernel<S, D, O>, nullptr};
}
template <F S, F D, Op O> constexpr FastPath stretch_path(std::string_view name) {
    return {name, S, D, O, Needs::Nothing, indexed(S), nullptr, &stretch_kernel<S, D, O>};
}

// Every pair whose conversion needs no search of a colour table: any source onto a byte-wide
// direct destination, and indexed sources (through the per-call table) onto Index8.
#define STARFALL_PAIRS(M, O, KIND, LABEL)                                                          \
    M(Index1, Index8, O, KIND, LABEL)                                                              \
    M(Index4, Index8, O, KIND, LABEL)                                                              \
    M(Index8, Index8, O, KIND, LABEL)                                                              \
    M(Index1, Rgb555, O, KIND, LABEL)                                                              \
    M(Index4, Rgb555, O, KIND, LABEL)                                                              \
    M(Index8, Rgb555, O, KIND, LABEL)                                                              \
    M(Rgb555, Rgb555, O, KIND, LABEL)                                                              \
    M(Rgb565, Rgb555, O, KIND, LABEL)                                                              \
    M(Rgb24, Rgb555, O, KIND, LABEL)                                                               \
    M(Xrgb8888, Rgb555, O, KIND, LABEL)                                                            \
    M(Index1, Rgb565, O, KIND, LABEL)                                                              \
    M(Index4, Rgb565, O, KIND, LABEL)                                                              \
    M(Index8, Rgb565, O, KIND, LABEL)                                                              \
    M(Rgb555, Rgb565, O, KIND, LABEL)                                                              \
    M(Rgb565, Rgb565, O, KIND, LABEL)                                                              \
    M(Rgb24, Rgb565, O, KIND, LABEL)                                                               \
    M(Xrgb8888, Rgb565, O, KIND, LABEL)                                                            \
    M(Index1, Rgb24, O, KIND, LABEL)                                                               \
    M(Index4, Rgb24, O, KIND, LABEL)                                                               \
    M(Index8, Rgb24, O, KIND, LABEL)                                                               \
    M(Rgb555, Rgb24, O, KIND, LABEL)                                                               \
    M(Rgb565, Rgb24, O, KIND, LABEL)                                                               \
    M(Rgb24, Rgb24, O, KIND, LABEL)                                                                \
    M(Xrgb8888, Rgb24, O, KIND, LABEL)                                                             \
    M(Index1, Xrgb8888, O, KIND, LABEL)                                                            \
    M(Index4, Xrgb8888, O, KIND, LABEL)                                                            \
    M(Index8, Xrgb8888, O, KIND, LABEL)                                                            \
    M(Rgb555, Xrgb8888, O, KIND, LABEL)                                                            \
    M(Rgb565, Xrgb8888, O, KIND, LABEL)                                                            \
    M(Rgb24, Xrgb8888, O, KIND, LABEL)                                                             \
    M(Xrgb8888, Xrgb8888, O, KIND, LABEL)

#define STARFALL_PATH(S, D, O, KIND, LABEL) KIND<F::S, F::D, Op::O>(#S "->" #D LABEL #O),
#define STARFALL_SAME_PALETTE(Format, fn)                                                          \
    same_palette_path("same-palette copy " #Format, F::Format, fn),

// Looked up in order: a same-palette copy comes before the general entry it refines.
constexpr FastPath kFastPaths[] = {
    STARFALL_SAME_PALETTE(Index1, &copy_packed<F::Index1>)          //
    STARFALL_SAME_PALETTE(Index4, &copy_packed<F::Index4>)          //
    STARFALL_SAME_PALETTE(Index8, &copy_bytes<F::Index8>)           //
    STARFALL_PAIRS(STARFALL_PATH, Copy, row_path, " ")              //
    STARFALL_PAIRS(STARFALL_PATH, And, row_path, " ")               //
    STARFALL_PAIRS(STARFALL_PATH, Paint, row_path, " ")             //
    STARFALL_PAIRS(STARFALL_PATH, Keyed, row_path, " ")             //
    STARFALL_PAIRS(STARFALL_PATH, Copy, stretch_path, " stretch ")  //
    STARFALL_PAIRS(STARFALL_PATH, And, stretch_path, " stretch ")   //
    STARFALL_PAIRS(STARFALL_PATH, Paint, stretch_path, " stretch ") //
};

#undef STARFALL_SAME_PALETTE
#undef STARFALL_PATH
#undef STARFALL_PAIRS

// kFastPaths by (source, destination, operation, scaled), worked out at compile time.
struct Index {
    static constexpr int kFormats = 7, kOps = 4;
    struct Slot {
        const FastPath* any = nullptr;          // needs nothing
        const FastPath* same_palette = nullptr; // first choice when the palettes agree
    };
    Slot slots[kFormats][kFormats][kOps][2];

    constexpr Index() {
        for (const FastPath& p : kFastPaths) {
            Slot& s = slots[int(p.src)][int(p.dst)][int(p.op)][p.stretch ? 1 : 0];
            const FastPath*& target = p.needs == Needs::SamePalette ? s.same_palette : s.any;
            if (target == nullptr) {
                target = &p;
            }
        }
        // A path that needs nothing also serves calls whose palettes agree.
        for (auto& by_dst : slots) {
            for (auto& by_op : by_dst) {
                for (auto& by_scale : by_op) {
                    for (Slot& s : by_scale) {
                        if (s.same_palette == nullptr) {
                            s.same_palette = s.any;
                        }
                    }
                }
            }
        }
    }
};

constexpr Index kIndex;

} // namespace

void copy_xrgb_streaming(std::uint8_t* dst_row, int dx, const std::uint8_t* src_row, int sx,
                         int n) {
    std::uint8_t* d = dst_row + 4 * std::size_t(dx);
    const auto* s = src_row + 4 * std::size_t(sx);
    constexpr std::uint32_t kMask = value_mask(F::Xrgb8888);
    auto one = [&](int i) {
        std::uint32_t v;
        std::memcpy(&v, s + 4 * std::size_t(i), 4);
        v &= kMask;
        std::memcpy(d + 4 * std::size_t(i), &v, 4);
    };
    int i = 0;
#if defined(__SSE2__)
    // Pixels up to the first line boundary, then whole 64-byte lines, then the rest. A part of a
    // line is stored through the cache: streaming it would make the memory read the line back.
    if ((reinterpret_cast<std::uintptr_t>(d) & 3) == 0) {
        for (; i < n && (reinterpret_cast<std::uintptr_t>(d + 4 * std::size_t(i)) & 63) != 0; ++i)
            one(i);
        const __m128i mask = _mm_set1_epi32(int(kMask));
        for (; i + 16 <= n; i += 16) {
            const auto* from = reinterpret_cast<const __m128i*>(s + 4 * std::size_t(i));
            auto* to = reinterpret_cast<__m128i*>(d + 4 * std::size_t(i));
            for (int k = 0; k < 4; ++k)
                _mm_stream_si128(to + k, _mm_and_si128(_mm_loadu_si128(from + k), mask));
        }
    }
#endif
    for (; i < n; ++i)
        one(i);
}

void end_streaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

std::span<const FastPath> fast_paths() {
    return kFastPaths;
}

const FastPath* find_fast_path(PixelFormat src, PixelFormat dst, Op op, bool stretching,
                               bool same_palette) {
    const auto& slot = kIndex.slots[int(src)][int(dst)][int(op)][stretching ? 1 : 0];
    return same_palette ? slot.same_palette : slot.any;
}

} // namespace raster::detail
