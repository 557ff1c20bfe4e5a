#pragma once
// The frame scaler's kernels (scale.h): plain loops every processor runs, and on x86-64 faster
// ones with AVX2, which must give the same pixels. A scaler picks its set once, when it is made,
// as the blits pick their fast path once per call.

#include <cstddef>
#include <cstdint>

namespace raster::detail {

// What widening a row by a factor of 1 or more needs, laid out by the scaler's plan: destination
// pixel x blends source pixel first[x] with the one after it, by the weight of first[x] out of
// 256.
struct WidenPlan {
    int dst_w = 0;
    const int* first = nullptr;
    const std::uint16_t* byte_weights = nullptr; // per destination byte (4 per pixel)
    // By eights of destination pixels: each pixel's source pixel from the group's first, and
    // the weights as the AVX2 kernel blends them.
    const std::int32_t* group_index = nullptr;
    const std::int16_t* group_weight = nullptr;
    std::uint32_t* nearest = nullptr; // scratch: dst_w + 1 pixels
    std::uint32_t* scratch = nullptr; // scratch: dst_w rounded up to whole eights
};

struct ScaleKernels {
    const char* name;
    // out[x0, x1) from the source row `in` (which holds eight pixels more than the row, a copy
    // of its last); `bounded`: out ends at the destination's edge, not at whole eights.
    void (*widen)(const WidenPlan& p, std::uint32_t* out, const std::uint32_t* in, int x0, int x1,
                  bool bounded);
    // out = a weighted w / 256 against b, byte by byte; w below 256.
    void (*blend)(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::uint16_t w,
                  std::size_t bytes);
    // RGB565 to XRGB8888, each channel widened by repeating its high bits.
    void (*expand565)(std::uint32_t* out, const std::uint16_t* in, int n);
};

// The fastest set this processor runs, or the portable one.
const ScaleKernels& scale_kernels(bool fastest);

// The weights of the AVX2 kernels: w * 128, or 32767 for a weight of 256, which gives its pixel
// exactly.
inline std::int16_t rounding_weight(std::uint16_t w) {
    return std::int16_t(w >= 256 ? 32767 : w * 128);
}

} // namespace raster::detail
