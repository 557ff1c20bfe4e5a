/*
 * Encodes raw pixel rows as a complete PNG in memory by way of libpng. The two public functions
 * differ in channel count and colour type and share one encoder, which checks the sizes, hands
 * libpng pointers to the rows and gathers its output through a callback. An empty result signals
 * failure.
 */
#include "png.h"

#include <png.h>

namespace artgen {
namespace {

// Called repeatedly as libpng produces output; the io pointer is the vector registered with
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

// 8-bit rows of `channels` bytes a pixel, as a PNG of that colour type.
std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& pixels, int width, int height,
                                 int channels, int colour_type) {
    // The product is taken in size_t, so large dimensions do not overflow int.
    if (width <= 0 || height <= 0 ||
        pixels.size() != std::size_t(width) * std::size_t(height) * std::size_t(channels)) {
        return {};
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    // Both vectors exist before setjmp, so a jump back skips no constructor or destructor and they
    // are released on return.
    std::vector<std::uint8_t> out;
    std::vector<png_const_bytep> rows(std::size_t(height), nullptr);
    // libpng reports errors by longjmp; nothing here needs unwinding but the two structs.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colour_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    for (int y = 0; y < height; ++y) {
        // Rows point into the caller's pixels without copying, so these must outlive
        // png_write_png.
        rows[std::size_t(y)] =
            pixels.data() + std::size_t(y) * std::size_t(width) * std::size_t(channels);
    }
    png_set_rows(png, info, const_cast<png_bytepp>(rows.data()));
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

std::vector<std::uint8_t> encode_png_rgba(const std::vector<std::uint8_t>& rgba, int width,
                                          int height) {
    return encode(rgba, width, height, 4, PNG_COLOR_TYPE_RGB_ALPHA);
}

std::vector<std::uint8_t> encode_png_rgb(const std::vector<std::uint8_t>& rgb, int width,
                                         int height) {
    return encode(rgb, width, height, 3, PNG_COLOR_TYPE_RGB);
}

} // namespace artgen
