#pragma once
// A 5 x 7 pixel font of digits, capital letters and a few signs, for the contact sheet's labels:
// artgen links no font library, and a bitmap font drawn at whole multiples stays crisp.

#include <cstdint>
#include <string_view>
#include <vector>

namespace artgen {

constexpr int kGlyphWidth = 5, kGlyphHeight = 7;

// The rows of a character's glyph, top first, bit 4 the leftmost pixel; null for a character
// the font does not have. Lower-case letters are drawn as capitals.
const std::uint8_t* glyph(char c);

// Width in pixels of a text drawn at `scale` (one blank column of the font between characters).
int text_width(std::string_view text, int scale);

// 8-bit RGB rows, top-down, that text can be drawn into.
struct RgbImage {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px; // 3 bytes a pixel
    void set(int x, int y, std::uint32_t rgb) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return;
        }
        std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        p[0] = std::uint8_t(rgb >> 16);
        p[1] = std::uint8_t(rgb >> 8);
        p[2] = std::uint8_t(rgb);
    }
};

// Draws the text with its top-left corner at (x, y), each font pixel a scale x scale square in
// 0xRRGGBB; characters the font lacks leave a blank. Clipped to the image.
void draw_text(RgbImage& image, int x, int y, std::string_view text, int scale, std::uint32_t rgb);

} // namespace artgen
