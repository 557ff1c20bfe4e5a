// The contact sheet's bitmap font: every character its labels and headings use has a glyph of
// its own, and text is drawn in whole squares of the scale, as wide as text_width says.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <string>

#include "font.h"

namespace {

using artgen::kGlyphHeight;
using artgen::kGlyphWidth;

// The names the resource descriptions give, the headings, and the signs a caption may use.
std::set<char> characters_used() {
    // A set, so characters shared by the names and the fixed list are tested once. This matters to
    // the glyph test, which would report a repeated character as a duplicate glyph.
    std::set<char> used;
    for (const char* rc : {"glimmer/glimmer.rc", "skiff/skiff.rc", "reel/reel.rc"}) {
        std::ifstream in(std::string(STARFALL_SOURCE_DIR) + "/" + rc);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line.starts_with("//")) {
                continue;
            }
            // Only the resource name in front of the first space is taken. On a line without a
            // space, find returns npos and the whole line is used.
            for (const char c : line.substr(0, line.find(' '))) {
                used.insert(c);
            }
        }
    }
    for (const char c :
         std::string("GLIMMERSKIFFREEL0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ -.:/(),")) {
        used.insert(c);
    }
    return used;
}

TEST(Font, EveryCharacterUsedHasAGlyphOfItsOwn) {
    // Holds the row patterns met so far; std::array can be ordered, so it serves as a set key
    // directly.
    std::set<std::array<std::uint8_t, kGlyphHeight>> seen;
    for (const char c : characters_used()) {
        SCOPED_TRACE(std::string(1, c));
        const std::uint8_t* rows = artgen::glyph(c);
        // Fatal because the rows are read through this pointer next.
        ASSERT_NE(rows, nullptr);
        std::array<std::uint8_t, kGlyphHeight> g{};
        int lit = 0;
        for (int y = 0; y < kGlyphHeight; ++y) {
            // Shifting out the grid's columns leaves only bits that lie beyond it, and there must
            // be none.
            EXPECT_EQ(rows[y] >> kGlyphWidth, 0) << "row " << y << " wider than the grid";
            g[std::size_t(y)] = rows[y];
            lit += __builtin_popcount(rows[y]);
        }
        // Holds in both directions: the space must be blank, and no other character may be.
        EXPECT_EQ(lit == 0, c == ' ');
        // insert reports false when the same rows are already in the set.
        EXPECT_TRUE(seen.insert(g).second) << "the same glyph as another character";
    }
    // A character without a glyph is answered with a null pointer, which callers can test for.
    EXPECT_EQ(artgen::glyph('\x01'), nullptr);
}

TEST(Font, TextIsDrawnInWholeSquaresAsWideAsMeasured) {
    for (const int scale : {1, 2, 3}) {
        for (const std::string text : {"ALL", "73", "REEL"}) {
            SCOPED_TRACE(text + " at " + std::to_string(scale));
            artgen::RgbImage image{80, 40, std::vector<std::uint8_t>(80 * 40 * 3, 0)};
            artgen::draw_text(image, 3, 2, text, scale, 0xFFFFFF);
            // The bounds start inside out so that the first lit pixel replaces all four. If
            // nothing were lit, the bounds would still pass, but the pixel count would not.
            int lit = 0, left = image.w, right = -1, top = image.h, bottom = -1;
            for (int y = 0; y < image.h; ++y) {
                for (int x = 0; x < image.w; ++x) {
                    const std::uint8_t* p = &image.px[(std::size_t(y) * 80 + std::size_t(x)) * 3];
                    EXPECT_TRUE((p[0] == 0 && p[1] == 0 && p[2] == 0) ||
                                (p[0] == 255 && p[1] == 255 && p[2] == 255))
                        << "a blended pixel: not crisp";
                    // Looking at red alone is enough, as the check above demands that all three
                    // channels are 0 or all are 255.
                    if (p[0] != 0) {
                        ++lit;
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
                }
            }
            int bits = 0;
            for (const char c : text) {
                for (int y = 0; y < kGlyphHeight; ++y) {
                    bits += __builtin_popcount(artgen::glyph(c)[y]);
                }
            }
            // Each set bit becomes a square of scale x scale pixels: 10 bits at scale 3 give 90.
            // An exact match also shows that no squares overlap and none are lost.
            EXPECT_EQ(lit, bits * scale * scale);
            EXPECT_GE(left, 3);
            // The last column is inclusive, hence the - 1. This is a limit and not an equality,
            // since a glyph may leave its outer columns blank.
            EXPECT_LE(right, 3 + artgen::text_width(text, scale) - 1);
            EXPECT_GE(top, 2);
            EXPECT_LE(bottom, 2 + kGlyphHeight * scale - 1);
        }
    }
}

// Text partly outside an image leaves there exactly what a larger image shows of it there.
TEST(Font, DrawingIsClippedToTheImage) {
    // The margin has to exceed the largest negative offset below, so that -20 becomes 4 and -9
    // becomes 15, inside the large image.
    constexpr int kPad = 24;
    artgen::RgbImage small{8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0)};
    artgen::RgbImage large{8 + 2 * kPad, 8 + 2 * kPad,
                           std::vector<std::uint8_t>((8 + 2 * kPad) * (8 + 2 * kPad) * 3, 0)};
    // Between them the texts start left of, above, and close to the right and bottom edges of the
    // small image, at different scales.
    const struct {
        int x, y;
        const char* text;
        int scale;
    } draws[] = {{-4, 5, "MM", 2}, {6, -9, "8", 3}, {-20, -3, "ALL", 1}};
    for (const auto& d : draws) {
        artgen::draw_text(small, d.x, d.y, d.text, d.scale, 0xFFFFFF);
        artgen::draw_text(large, d.x + kPad, d.y + kPad, d.text, d.scale, 0xFFFFFF);
    }
    int lit = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The small image's pixel (x, y) corresponds to (x + 24, y + 24) in the large one. One
            // channel is enough because the text is white on black.
            const std::uint8_t s = small.px[(std::size_t(y) * 8 + std::size_t(x)) * 3];
            const std::uint8_t l =
                large
                    .px[(std::size_t(y + kPad) * std::size_t(large.w) + std::size_t(x + kPad)) * 3];
            EXPECT_EQ(s, l) << x << "," << y;
            lit += s != 0;
        }
    }
    // Two images left entirely black would agree everywhere, so some text must have landed inside.
    EXPECT_GT(lit, 0);
}

} // namespace
