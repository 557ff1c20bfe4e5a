#pragma once
// The program's icon on its windows, from the PNG its build carries.

#include <SDL.h>

#include <span>

namespace host::sdl {

// The PNG as a surface SDL can set on a window (SDL_SetWindowIcon), straight alpha kept; null
// when it is not a PNG, or larger than 1024 x 1024. The caller frees it.
SDL_Surface* icon_from_png(std::span<const unsigned char> png);

} // namespace host::sdl
