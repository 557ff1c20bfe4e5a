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

template <F S, F D, Op O> constexpr FastPath row_path(std::string_view name) {
    return {name, S, D, O, indexed(S), &row_kernel<S, D, O>, nullptr};
}
template <F S, F D, Op O> constexpr FastPath stretch_path(std::string_view name) {
    return {name, S, D, O, indexed(S), nullptr, &stretch_kernel<S, D, O>};
}

// The calls the programs make over and over, and the loads that convert a whole picture; every
// other combination takes the generic path.
constexpr FastPath kFastPaths[] = {
    // skiff and reel: sprites composed with SRCAND and SRCPAINT over the background at 32 bits,
    // the update copied to the window; scaled while a sprite breaks up, and the background
    // stretched to the screen.
    row_path<F::Xrgb8888, F::Xrgb8888, Op::Copy>("copy_xrgb8888_xrgb8888"),
    row_path<F::Xrgb8888, F::Xrgb8888, Op::And>("and_xrgb8888_xrgb8888"),
    row_path<F::Xrgb8888, F::Xrgb8888, Op::Paint>("or_xrgb8888_xrgb8888"),
    stretch_path<F::Xrgb8888, F::Xrgb8888, Op::Copy>("scale_xrgb8888_xrgb8888"),
    stretch_path<F::Xrgb8888, F::Xrgb8888, Op::And>("scale_and_xrgb8888_xrgb8888"),
    stretch_path<F::Xrgb8888, F::Xrgb8888, Op::Paint>("scale_or_xrgb8888_xrgb8888"),
    // Their 8-bit and 4-bit pictures made into 32-bit bitmaps on load.
    row_path<F::Index8, F::Xrgb8888, Op::Copy>("convert_index8_xrgb8888"),
    row_path<F::Index4, F::Xrgb8888, Op::Copy>("convert_index4_xrgb8888"),
    // glimmer: BltFast of the background and of the colour-keyed sprites at 565, and its 8-bit
    // atlas loaded into a 565 surface.
    row_path<F::Rgb565, F::Rgb565, Op::Copy>("copy_rgb565_rgb565"),
    row_path<F::Rgb565, F::Rgb565, Op::Keyed>("colorkey_rgb565_rgb565"),
    row_path<F::Index8, F::Rgb565, Op::Copy>("convert_index8_rgb565"),
    // The host showing a 565 frame on a 32-bit display: scaled, or at its own size.
    stretch_path<F::Rgb565, F::Xrgb8888, Op::Copy>("scale_rgb565_xrgb8888"),
    row_path<F::Rgb565, F::Xrgb8888, Op::Copy>("convert_rgb565_xrgb8888"),
    // ... and on a 16-bit or 15-bit one: a whole factor straight into the display's pixels, the
    // blended pixels of another factor and a window's pixels converted into them.
    stretch_path<F::Rgb565, F::Rgb565, Op::Copy>("scale_rgb565_rgb565"),
    row_path<F::Xrgb8888, F::Rgb565, Op::Copy>("convert_xrgb8888_rgb565"),
    stretch_path<F::Rgb565, F::Rgb555, Op::Copy>("scale_rgb565_rgb555"),
    row_path<F::Xrgb8888, F::Rgb555, Op::Copy>("convert_xrgb8888_rgb555"),
};

// kFastPaths by (source, destination, operation, scaled), worked out at compile time.
struct Index {
    static constexpr int kOps = 4;
    const FastPath* slots[kFormatCount][kFormatCount][kOps][2] = {};

    constexpr Index() {
        for (const FastPath& p : kFastPaths) {
            slots[int(p.src)][int(p.dst)][int(p.op)][p.stretch ? 1 : 0] = &p;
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

const FastPath* find_fast_path(PixelFormat src, PixelFormat dst, Op op, bool stretching) {
    return kIndex.slots[int(src)][int(dst)][int(op)][stretching ? 1 : 0];
}

} // namespace raster::detail
