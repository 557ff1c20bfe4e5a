#pragma once
// PNG storage for the icons and the contact sheet (the programs' own pictures stay BMP, as
// their resources need).

#include <cstdint>
#include <vector>

namespace artgen {

// 8-bit RGBA rows, top-down, as a PNG file. Only the image chunks are written (no time, no
// text), so the same pixels always give the same bytes. Empty on failure.
std::vector<std::uint8_t> encode_png_rgba(const std::vector<std::uint8_t>& rgba, int width,
                                          int height);
// The same for 8-bit RGB rows.
std::vector<std::uint8_t> encode_png_rgb(const std::vector<std::uint8_t>& rgb, int width,
                                         int height);

} // namespace artgen
