#include "icon.h"

#include <png.h>

namespace host::sdl {

SDL_Surface* icon_from_png(std::span<const unsigned char> bytes) {
    if (bytes.empty())
        return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    // An icon, not a picture: a window manager takes a few sizes, all small.
    constexpr png_uint_32 kLargest = 1024;
    if (image.width == 0 || image.height == 0 || image.width > kLargest ||
        image.height > kLargest) {
        png_image_free(&image);
        return nullptr;
    }
    // Bytes B, G, R, A: SDL's ARGB8888 words in this machine's order.
    image.format = PNG_FORMAT_BGRA;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(image.width), int(image.height), 32,
                                                    SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        png_image_free(&image);
        return nullptr;
    }
    if (!png_image_finish_read(&image, nullptr, s->pixels, s->pitch, nullptr)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

} // namespace host::sdl
