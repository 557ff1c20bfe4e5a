#include "scale_kernels.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define STARFALL_SCALE_AVX2 1
#endif

namespace raster::detail {
namespace {

// The plain loops are for the vectoriser; the hot ones are built twice, for processors with
// AVX2 and for every x86-64, the one to run picked at load time.
#if STARFALL_SCALE_AVX2
#define STARFALL_KERNEL __attribute__((target_clones("avx2", "default")))
#else
#define STARFALL_KERNEL
#endif

STARFALL_KERNEL void blend(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
                           const std::uint8_t* __restrict b, std::uint16_t w, std::size_t bytes) {
    const std::uint16_t v = std::uint16_t(256 - w);
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w + b[i] * v + 128) >> 8);
}

// The same with a weight per byte.
void blend_each(std::uint8_t* __restrict out, const std::uint8_t* __restrict a,
                const std::uint8_t* __restrict b, const std::uint16_t* __restrict w,
                std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = std::uint8_t(std::uint16_t(a[i] * w[i] + b[i] * (256 - w[i]) + 128) >> 8);
}

STARFALL_KERNEL void expand565(std::uint32_t* __restrict out, const std::uint16_t* __restrict in,
                               int n) {
    for (int x = 0; x < n; ++x) {
        const std::uint32_t p = in[x];
        const std::uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        out[x] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
}

// A screen pixel that takes two source pixels is the last to start in the first: the second is
// its right neighbour's. So the row widened by nearest neighbour, blended with itself one pixel
// on, is the row scaled.
void widen(const WidenPlan& p, std::uint32_t* out, const std::uint32_t* in, int x0, int x1, bool) {
    std::uint32_t* near = p.nearest;
    for (int x = x0; x < x1; ++x)
        near[x] = in[p.first[x]];
    near[x1] = x1 < p.dst_w ? in[p.first[x1]] : near[x1 - 1];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(near);
    blend_each(reinterpret_cast<std::uint8_t*>(out) + std::size_t(x0) * 4,
               bytes + std::size_t(x0) * 4, bytes + std::size_t(x0) * 4 + 4,
               p.byte_weights + std::size_t(x0) * 4, std::size_t(x1 - x0) * 4);
}

constexpr ScaleKernels kPortable{"portable", widen, blend, expand565};

#if STARFALL_SCALE_AVX2
// Each blend is q + round((p - q) * w / 256) in 16 bits, one rounding multiply by the rounding
// weight: the same pixels as blend(), in fewer steps.
__attribute__((target("avx2"))) inline __m256i mix16(__m256i p, __m256i q, __m256i w) {
    return _mm256_add_epi16(q, _mm256_mulhrs_epi16(_mm256_sub_epi16(p, q), w));
}

// Destination pixels 8g.. take source pixels first[8g] + index (at most 7, as the factor is at
// least 1) and the one after: two permutes in place of sixteen loads.
__attribute__((target("avx2"))) void widen_groups(const WidenPlan& p, std::uint32_t* __restrict out,
                                                  const std::uint32_t* __restrict in, int g0,
                                                  int g1) {
    const __m256i zero = _mm256_setzero_si256();
    for (int g = g0; g < g1; ++g) {
        const std::uint32_t* base = in + p.first[8 * g];
        const __m256i at =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.group_index + 8 * g));
        const __m256i a = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base)), at);
        const __m256i b = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 1)), at);
        const __m256i wl =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.group_weight + 32 * g));
        const __m256i wh =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.group_weight + 32 * g + 16));
        const __m256i lo = mix16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), wl);
        const __m256i hi = mix16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), wh);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g), _mm256_packus_epi16(lo, hi));
    }
}

// Whole eights; one that would pass the destination's edge goes through the scratch row.
__attribute__((target("avx2"))) void widen_avx2(const WidenPlan& p, std::uint32_t* out,
                                                const std::uint32_t* in, int x0, int x1,
                                                bool bounded) {
    const int g0 = x0 / 8, g1 = (x1 + 7) / 8;
    const bool tail = bounded && 8 * g1 > p.dst_w;
    widen_groups(p, out, in, g0, tail ? g1 - 1 : g1);
    if (tail) {
        const int g = g0 > g1 - 1 ? g0 : g1 - 1;
        widen_groups(p, p.scratch, in, g, g + 1);
        std::memcpy(out + 8 * g, p.scratch + 8 * g, std::size_t(x1 - 8 * g) * 4);
    }
}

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

constexpr ScaleKernels kAvx2{"avx2", widen_avx2, blend_avx2, expand565};
#endif

} // namespace

const ScaleKernels& scale_kernels(bool fastest) {
#if STARFALL_SCALE_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (fastest && avx2)
        return kAvx2;
#else
    (void)fastest;
#endif
    return kPortable;
}

} // namespace raster::detail
