#pragma once
// The rectangle kernels behind blit.h: a table of fast paths keyed by (source format,
// destination format, operation) over one generic per-pixel path. Tests reach both through
// the entry points below, which take the choice of paths explicitly.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "raster/blit.h"

namespace raster::detail {

enum class Op : std::uint8_t { Copy, And, Paint, Keyed };

// Everything a row kernel needs that is fixed for the whole call.
struct KernelContext {
    KernelContext(const Surface& dst_surface, const Surface& src_surface, Op operation,
                  std::uint32_t key_value);
    KernelContext(const KernelContext&) = delete;
    KernelContext& operator=(const KernelContext&) = delete;

    const Surface* src = nullptr;
    const Surface* dst = nullptr;
    Op op = Op::Copy;
    std::uint32_t key = 0;     // raw source value skipped by Op::Keyed
    bool same_palette = false; // both indexed with identical colour tables
    // Indexed source only: destination value for each source index, built once per call.
    // Left unset otherwise: clearing it would cost more than a small blit.
    std::array<std::uint32_t, 256> lut;
};

// One row of an unscaled operation: n pixels from source x sx to destination x dx.
using RowFn = void (*)(const KernelContext& c, std::uint8_t* dst_row, int dx,
                       const std::uint8_t* src_row, int sx, int n);
// The columns of a stretch, worked out once per call: destination pixel dx + i samples source
// x xmap[i]. When the width grows by a whole factor of 2 to 4, factor says so: after the first
// `lead` pixels, each source pixel covers exactly `factor` destination pixels.
struct StretchColumns {
    const int* xmap = nullptr;
    int n = 0;
    int factor = 0; // 0: no whole factor
    int lead = 0;
};
using StretchFn = void (*)(const KernelContext& c, std::uint8_t* dst_row, int dx,
                           const std::uint8_t* src_row, const StretchColumns& cols);

struct FastPath {
    std::string_view name;
    PixelFormat src, dst;
    Op op;
    bool uses_lut;
    RowFn row;         // set for unscaled paths
    StretchFn stretch; // set for stretching paths
};

std::span<const FastPath> fast_paths();

// The fast path for this call, or null when only the generic path fits.
const FastPath* find_fast_path(PixelFormat src, PixelFormat dst, Op op, bool stretching);

// The 0x00RRGGBB copy into display memory (Surface::display_memory): the whole cache lines of a
// row are stored past the cache. Gives the bytes of the copy path; end_streaming() after the
// last row makes the stores visible in order before anything that follows.
void copy_xrgb_streaming(std::uint8_t* dst_row, int dx, const std::uint8_t* src_row, int sx, int n);
void end_streaming();

// The value a source pixel becomes in the destination's format, before the raster operation.
std::uint32_t convert_value(const KernelContext& c, std::uint32_t src_value);
// Combines a converted value with the destination's raw value; the result fits the format.
std::uint32_t combine(Op op, PixelFormat dst, std::uint32_t dst_value, std::uint32_t value);
bool palettes_equal(const Surface& a, const Surface& b);

enum class Paths : std::uint8_t { Fast, GenericOnly };

void blit(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, Rop rop, Paths paths);
void stretch(Surface& dst, Rect dst_rect, const Surface& src, Rect src_rect, Rop rop, Paths paths);
void blit_keyed(Surface& dst, int dx, int dy, const Surface& src, Rect src_rect, std::uint32_t key,
                Paths paths);

// Name of the fast path these surfaces would take, or "generic".
std::string_view kernel_name(const Surface& dst, const Surface& src, Op op, bool stretching);

} // namespace raster::detail
