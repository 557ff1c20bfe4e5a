/*
 * Checks blit, blit_keyed, fill and stretch against slow models that decide the result pixel by
 * pixel, and against small hand-worked cases. The clipping tests place surfaces inside guard
 * bytes, number their pixels, compute the expected picture before drawing, and then compare pixels
 * and guards. The order matters because the models read the destination's old contents for pixels
 * that must stay. The other tests cover raster operations, palettes, transparency by mask or key,
 * copies of a surface onto itself, and the sampling rule for scaling.
 */
#include "raster/blit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "raster_test_util.h"

namespace raster {
namespace {

using test::pixel_at;

// Surfaces that are views into a larger buffer, so that a write outside them shows up in the
// guard bytes around and between their rows.
class Guarded {
  public:
    // stride_ is declared before memory_ and so is initialized first, which the buffer size needs.
    // The 7 extra bytes per row give guards between rows, and 64 bytes stand before and after the
    // block.
    Guarded(int w, int h, PixelFormat f, std::uint8_t guard, std::size_t pad = 7)
        : stride_(dib_stride(w, f) + pad), memory_(64 + stride_ * std::size_t(h) + 64, guard),
          guard_(guard) {
        surface_ = Surface::view(memory_.data() + 64, w, h, stride_, f);
        // Rounded up to whole bytes: 7 pixels at 4 bits are 28 bits, so (28 + 7) / 8 = 4 bytes.
        row_bytes_ = (std::size_t(w) * std::size_t(bits_per_pixel(f)) + 7) / 8;
    }
    Surface& surface() { return surface_; }
    // Bytes outside the rows' pixel bytes are still the guard.
    bool guards_intact() const {
        for (std::size_t i = 0; i < memory_.size(); ++i) {
            // For 7 pixels of Index4 the stride is 4 + 7 = 11, so offsets 0 to 3 of a row hold
            // pixels and 4 to 10 must still be guard. Unused bits in a row's last pixel byte are
            // not checked.
            const bool in_rows = i >= 64 && i < 64 + stride_ * std::size_t(surface_.height()) &&
                                 (i - 64) % stride_ < row_bytes_;
            if (!in_rows && memory_[i] != guard_) {
                return false;
            }
        }
        return true;
    }

  private:
    std::size_t stride_;
    std::vector<std::uint8_t> memory_;
    std::uint8_t guard_;
    std::size_t row_bytes_ = 0;
    Surface surface_;
};

// Distinct values where the format has room, a hash of the place where it has not.
void number_pixels(Surface& s, std::uint32_t base) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            // In a 4-bit pixel, y * 256 would leave nothing in the low bits and the rows would
            // look alike, so narrow formats take bits of this hash instead.
            const std::uint32_t hash =
                (std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u) >> 5;
            set_pixel(s, x, y,
                      bits_per_pixel(s.format()) >= 16 ? base + std::uint32_t(y * 256 + x) : hash);
        }
    }
}

struct BlitCase {
    Rect src_rect;
    int dx, dy;
};

// The model walks every destination pixel and asks where its source pixel would be.
std::vector<std::uint32_t> model_blit(const Surface& dst, int dx, int dy, const Surface& src,
                                      Rect r) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < dst.height(); ++y) {
        for (int x = 0; x < dst.width(); ++x) {
            // Undoes the move: with dx = -2 and r.x = 0, destination x = 0 reads source x = 2. The
            // sums are 64-bit because x - INT_MIN does not fit an int.
            const long long sx = (long long)x - dx + r.x, sy = (long long)y - dy + r.y;
            // The rectangle may reach beyond the source, so a pixel is copied only when it lies in
            // both; otherwise the destination keeps its value.
            const bool inside_rect = !r.empty() && sx >= r.x && sx < (long long)r.x + r.w &&
                                     sy >= r.y && sy < (long long)r.y + r.h;
            const bool inside_src = sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height();
            out.push_back(inside_rect && inside_src ? pixel_at(src, int(sx), int(sy))
                                                    : pixel_at(dst, x, y));
        }
    }
    return out;
}

// Lists the pixels row by row, in the order the models use, so that the vectors can be compared
// directly.
std::vector<std::uint32_t> pixels(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            out.push_back(pixel_at(s, x, y));
        }
    }
    return out;
}

// The comments assume the 8 x 6 source and 7 x 5 destination of the test below. The huge offsets
// can cancel: with x = -1000000000 on both sides, source x equals destination x, so rows 1 to 3
// are drawn as usual. The first INT_MIN rectangle ends at INT_MIN + INT_MAX = -1, left of the
// source, and draws nothing.
const BlitCase kBlitCases[] = {
    {{0, 0, 8, 6}, 0, 0},   // source larger than destination
    {{2, 1, 3, 2}, 1, 1},   // wholly inside
    {{-3, 0, 6, 6}, 0, 0},  // source rect left of the source
    {{0, -2, 4, 5}, 2, 0},  // above the source
    {{5, 3, 10, 10}, 0, 0}, // past the source's right and bottom
    {{0, 0, 4, 4}, -2, -3}, // negative destination origin
    {{0, 0, 4, 4}, 5, 3},   // past the destination's right and bottom
    {{0, 0, 4, 4}, 7, 0},   // wholly right of the destination
    {{0, 0, 4, 4}, 0, 5},   // wholly below
    {{0, 0, 4, 4}, -4, 0},  // wholly left
    {{0, 0, 4, 4}, 0, -4},  // wholly above
    {{8, 0, 4, 4}, 0, 0},   // source rect wholly outside the source
    {{-4, -4, 4, 4}, 0, 0},
    {{0, 0, 0, 4}, 0, 0},  // zero width
    {{0, 0, 4, 0}, 0, 0},  // zero height
    {{0, 0, -3, 4}, 0, 0}, // negative sizes are empty
    {{0, 0, 4, -3}, 0, 0},
    {{-3, -2, 20, 20}, -1, -1}, // cut on every side at once
    {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
    {{-1000000000, 0, 2000000000, 3}, -1000000000, 1},
    {{1, 1, 3, 3}, INT_MIN, INT_MIN},
    {{1, 1, 3, 3}, INT_MAX, 0},
};

TEST(BlitClipping, MatchesModelAndStaysInside) {
    for (const BlitCase& c : kBlitCases) {
        for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Index4}) {
            Guarded src(8, 6, f, 0x5A), dst(7, 5, f, 0xA5);
            number_pixels(src.surface(), 1);
            // In Xrgb8888 the source values reach 1 + 5 * 256 + 7 = 1288, so a destination pixel
            // counted from 0x800000 cannot be mistaken for a copied one.
            number_pixels(dst.surface(), 0x800000);
            // Taken before the blit, because the model reads the old destination.
            const auto want = model_blit(dst.surface(), c.dx, c.dy, src.surface(), c.src_rect);
            blit(dst.surface(), c.dx, c.dy, src.surface(), c.src_rect, Rop::SrcCopy);
            EXPECT_EQ(pixels(dst.surface()), want)
                << "rect " << c.src_rect.x << "," << c.src_rect.y << " " << c.src_rect.w << "x"
                << c.src_rect.h << " to " << c.dx << "," << c.dy << " format " << int(f);
            EXPECT_TRUE(dst.guards_intact());
            EXPECT_TRUE(src.guards_intact());

            // The keyed copy clips the same way (nothing is keyed here).
            Guarded kdst(7, 5, f, 0xA5);
            number_pixels(kdst.surface(), 0x800000);
            blit_keyed(kdst.surface(), c.dx, c.dy, src.surface(), c.src_rect, 0xFFFFFFFF);
            EXPECT_EQ(pixels(kdst.surface()), want);
            EXPECT_TRUE(kdst.guards_intact());
        }
    }
}

TEST(BlitClipping, FillCutsToTheSurface) {
    const Rect cases[] = {{-2, -2, 4, 4},
                          {5, 3, 10, 10},
                          {0, 0, 0, 3},
                          {-5, 0, 3, 3},
                          {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {1, 1, 2, 2}};
    for (const Rect& r : cases) {
        for (PixelFormat f : {PixelFormat::Index1, PixelFormat::Rgb24, PixelFormat::Rgb565}) {
            Guarded g(7, 5, f, 0x33);
            // The pixels start out holding guard bytes, so they are cleared to make the expected
            // background 0.
            fill(g.surface(), g.surface().bounds(), 0);
            fill(g.surface(), r, 0xFFFFFFFF);
            // An empty intersection means that nothing is filled: {-5, 0, 3, 3} covers columns -5
            // to -3, all left of the surface.
            const Rect in = intersect(r, g.surface().bounds());
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 7; ++x) {
                    const bool inside =
                        !in.empty() && x >= in.x && x < in.x + in.w && y >= in.y && y < in.y + in.h;
                    // The fill value has all 32 bits set, and just the bits the format holds may
                    // remain: 1, 24 or 16 of them.
                    const std::uint32_t full = f == PixelFormat::Index1  ? 1
                                               : f == PixelFormat::Rgb24 ? 0xFFFFFF
                                                                         : 0xFFFF;
                    EXPECT_EQ(pixel_at(g.surface(), x, y), inside ? full : 0u);
                }
            }
            EXPECT_TRUE(g.guards_intact());
        }
    }
}

TEST(Blit, RasterOperationsCombineWithDestination) {
    Surface dst = Surface::create(3, 1, PixelFormat::Xrgb8888);
    Surface src = Surface::create(3, 1, PixelFormat::Xrgb8888);
    // The third pair has nonzero top bytes: 0xFF00FF00 & 0xAA0000FF is 0xAA000000, which must read
    // back as 0.
    const std::uint32_t d[] = {0x00F0F0F0, 0x00123456, 0xFF00FF00};
    const std::uint32_t s[] = {0x000FF0FF, 0x00FFFFFF, 0xAA0000FF};
    for (int x = 0; x < 3; ++x) {
        std::memcpy(dst.row(0) + 4 * x, &d[x], 4); // raw, X byte included
        std::memcpy(src.row(0) + 4 * x, &s[x], 4);
    }
    // Copying a Surface has to copy its pixels, so that the three operations start from the same
    // untouched destination.
    Surface and_dst = dst, or_dst = dst, copy_dst = dst;
    blit(and_dst, 0, 0, src, src.bounds(), Rop::SrcAnd);
    blit(or_dst, 0, 0, src, src.bounds(), Rop::SrcPaint);
    blit(copy_dst, 0, 0, src, src.bounds(), Rop::SrcCopy);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(pixel_at(and_dst, x, 0), d[x] & s[x] & 0xFFFFFF);
        EXPECT_EQ(pixel_at(or_dst, x, 0), (d[x] | s[x]) & 0xFFFFFF); // X byte of results is 0
        EXPECT_EQ(pixel_at(copy_dst, x, 0), s[x] & 0xFFFFFF);
    }
}

TEST(Blit, MaskThenImageGivesTransparency) {
    // Mask white where transparent, black where opaque; image black where transparent.
    Surface scene = Surface::create(4, 1, PixelFormat::Rgb565);
    fill(scene, scene.bounds(), 0x1234);
    Surface mask = Surface::create(4, 1, PixelFormat::Index1);
    mask.set_palette(std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}});
    // Pixels 0 and 3 become white; 1 and 2 keep index 0, which is black and marks the opaque part.
    set_pixel(mask, 0, 0, 1);
    set_pixel(mask, 3, 0, 1);
    Surface image = Surface::create(4, 1, PixelFormat::Xrgb8888);
    set_pixel(image, 1, 0, 0xFF0000);
    set_pixel(image, 2, 0, 0x00FF00);
    // The AND has to come first. White keeps 0x1234 and black clears it to 0, so the OR can then
    // put 0xF800 into pixel 1. In the other order the mask would wipe out the image's own pixels.
    blit(scene, 0, 0, mask, mask.bounds(), Rop::SrcAnd);
    blit(scene, 0, 0, image, image.bounds(), Rop::SrcPaint);
    EXPECT_EQ(pixel_at(scene, 0, 0), 0x1234u);
    EXPECT_EQ(pixel_at(scene, 1, 0), 0xF800u);
    EXPECT_EQ(pixel_at(scene, 2, 0), 0x07E0u);
    EXPECT_EQ(pixel_at(scene, 3, 0), 0x1234u);
}

TEST(Blit, IndexedDestinations) {
    const std::vector<Rgb> pal = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    Surface src = Surface::create(4, 1, PixelFormat::Index8);
    src.set_palette(pal);
    for (int x = 0; x < 4; ++x) {
        // Indices 1 to 4: red, green, blue and the dark grey entry.
        set_pixel(src, x, 0, std::uint32_t(x + 1));
    }
    // Same table: indices are copied, even to an entry that has a twin colour elsewhere.
    Surface same = Surface::create(4, 1, PixelFormat::Index8);
    std::vector<Rgb> twin = pal;
    twin[4] = {0, 0, 0}; // entry 4 equals entry 0
    src.set_palette(twin);
    same.set_palette(twin);
    blit(same, 0, 0, src, src.bounds(), Rop::SrcCopy);
    // Matching by colour could have given 0, as both entries are black; 4 shows that the index
    // itself was copied.
    EXPECT_EQ(pixel_at(same, 3, 0), 4u);

    // Another table: the nearest entry.
    Surface other = Surface::create(4, 1, PixelFormat::Index8);
    other.set_palette(std::vector<Rgb>{{0, 0, 250}, {250, 0, 0}, {0, 0, 0}});
    blit(other, 0, 0, src, src.bounds(), Rop::SrcCopy);
    EXPECT_EQ(pixel_at(other, 0, 0), 1u); // red
    // By squared distance, for example, green is 255 * 255 = 65025 from black but 65025 + 62500 =
    // 127525 from either of the other two.
    EXPECT_EQ(pixel_at(other, 1, 0), 2u); // green is nearest to black
    EXPECT_EQ(pixel_at(other, 2, 0), 0u); // blue
    EXPECT_EQ(pixel_at(other, 3, 0), 2u); // black

    // The operation combines raw indices.
    Surface ored = same;
    // ORing 2 with the source indices 1, 2, 3, 4 gives 3, 2, 3, 6. The palette has five entries,
    // so 6 can come only from combining indices, not from matching a colour.
    fill(ored, ored.bounds(), 2);
    blit(ored, 0, 0, src, src.bounds(), Rop::SrcPaint);
    EXPECT_EQ(pixel_at(ored, 0, 0), 3u);
    EXPECT_EQ(pixel_at(ored, 2, 0), 3u);
    EXPECT_EQ(pixel_at(ored, 3, 0), 6u);
    Surface anded = same;
    // 6 & 2 = 2 and 6 & 4 = 4, again on the indices.
    fill(anded, anded.bounds(), 6);
    blit(anded, 0, 0, src, src.bounds(), Rop::SrcAnd);
    EXPECT_EQ(pixel_at(anded, 1, 0), 2u);
    EXPECT_EQ(pixel_at(anded, 3, 0), 4u);

    // A direct source onto an indexed destination.
    Surface rgb = Surface::create(2, 1, PixelFormat::Rgb565);
    // 0x001F is full blue and matches entry 3 exactly. 0x0841 has channel values 1, 2 and 1 in 5,
    // 6 and 5 bits, which widen to 8 each.
    set_pixel(rgb, 0, 0, 0x001F);
    set_pixel(rgb, 1, 0, 0x0841);
    Surface i4 = Surface::create(2, 1, PixelFormat::Index4);
    i4.set_palette(pal);
    blit(i4, 0, 0, rgb, rgb.bounds(), Rop::SrcCopy);
    EXPECT_EQ(pixel_at(i4, 0, 0), 3u);
    EXPECT_EQ(pixel_at(i4, 1, 0), 4u); // (8, 8, 8) is nearest to (9, 9, 9)
}

TEST(Blit, OntoItselfReadsTheSourceFirst) {
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Index4, PixelFormat::Xrgb8888}) {
        // The moves go down-right, up-left, straight right and straight up. A copy that walks in
        // one fixed direction would overwrite source pixels before reading them in some of these.
        for (auto [dx, dy] : {std::pair{2, 1}, {-2, -1}, {3, 0}, {0, -2}}) {
            Surface s = Surface::create(9, 7, f);
            number_pixels(s, 0);
            // A snapshot with its own pixels: copying from it involves no overlap, so it gives the
            // result the copy onto itself has to match.
            const Surface before = s;
            Surface want = s;
            blit(want, dx, dy, before, s.bounds(), Rop::SrcCopy);
            blit(s, dx, dy, s, s.bounds(), Rop::SrcCopy);
            EXPECT_EQ(pixels(s), pixels(want)) << int(f) << " by " << dx << "," << dy;

            Surface st = before;
            Surface st_want = before;
            // 6 x 6 becomes 12 x 5, wider but lower, so overlapping source pixels are still needed
            // after the first ones are written.
            stretch(st_want, {dx, dy, 12, 5}, before, {1, 1, 6, 6}, Rop::SrcCopy);
            stretch(st, {dx, dy, 12, 5}, st, {1, 1, 6, 6}, Rop::SrcCopy);
            EXPECT_EQ(pixels(st), pixels(st_want));
        }
    }
}

TEST(BlitKeyed, SkipsExactlyTheKey) {
    const std::uint32_t key = 0x07E0;
    // The key stands at both ends of the row. Its neighbours differ by as little as one bit, so a
    // comparison that dropped low bits would skip too many pixels.
    const std::uint32_t values[] = {key, key + 1, key - 1, key | 0x0800, 0, 0xFFFF, key};
    Surface src = Surface::create(7, 2, PixelFormat::Rgb565);
    for (int x = 0; x < 7; ++x) {
        set_pixel(src, x, 0, values[x]);
        set_pixel(src, x, 1, values[6 - x]);
    }
    for (PixelFormat df : {PixelFormat::Rgb565, PixelFormat::Xrgb8888}) {
        Surface dst = Surface::create(7, 2, df);
        fill(dst, dst.bounds(), 0x4321);
        blit_keyed(dst, 0, 0, src, src.bounds(), key);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 7; ++x) {
                const std::uint32_t v = pixel_at(src, x, y);
                // The key leaves the background; other pixels arrive converted to the
                // destination's format, which for Rgb565 gives the same value back.
                const std::uint32_t want =
                    v == key ? 0x4321 : pixel_from_rgb(dst, rgb_from_pixel(src, v));
                EXPECT_EQ(pixel_at(dst, x, y), want) << x << "," << y << " format " << int(df);
            }
        }
    }
}

TEST(BlitKeyed, ComparesRawIndices) {
    // Entries 1 and 2 are the same colour; only raw index 2 is the key.
    Surface src = Surface::create(3, 1, PixelFormat::Index8);
    src.set_palette(std::vector<Rgb>{{0, 0, 0}, {255, 0, 255}, {255, 0, 255}});
    set_pixel(src, 0, 0, 1);
    set_pixel(src, 1, 0, 2);
    set_pixel(src, 2, 0, 0);
    Surface dst = Surface::create(3, 1, PixelFormat::Xrgb8888);
    fill(dst, dst.bounds(), 0x111111);
    blit_keyed(dst, 0, 0, src, src.bounds(), 2);
    EXPECT_EQ(pixel_at(dst, 0, 0), 0xFF00FFu);
    EXPECT_EQ(pixel_at(dst, 1, 0), 0x111111u);
    // Index 0 is drawn as black, so it has no special meaning as a transparent value.
    EXPECT_EQ(pixel_at(dst, 2, 0), 0x000000u);
}

TEST(Stretch, EqualSizesAreAnExactCopy) {
    // A fixed seed gives the same surfaces on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Rgb565, PixelFormat::Index4}) {
        Surface src = test::random_surface(rng, 640, 480, f);
        Surface dst = Surface::create(640, 480, f);
        stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcCopy);
        Surface want = Surface::create(640, 480, f);
        // With no scaling to do, stretch has to produce the same bytes as the plain blit, which
        // serves as reference.
        blit(want, 0, 0, src, src.bounds(), Rop::SrcCopy);
        EXPECT_EQ(test::bytes_of(dst), test::bytes_of(want));
        if (f != PixelFormat::Xrgb8888) {
            EXPECT_EQ(pixels(dst), pixels(src));
        }
    }
}

TEST(Stretch, DoublingDuplicatesEachPixel) {
    Surface src = Surface::create(3, 2, PixelFormat::Xrgb8888);
    number_pixels(src, 1);
    Surface dst = Surface::create(6, 4, PixelFormat::Xrgb8888);
    stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcCopy);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Halving rounds down, so destination columns 2 and 3 both show source column 1.
            EXPECT_EQ(pixel_at(dst, x, y), pixel_at(src, x / 2, y / 2)) << x << "," << y;
        }
    }
}

TEST(Stretch, ShrinkSamplesByTheFormula) {
    Surface src = Surface::create(10, 7, PixelFormat::Index8);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 10; ++x) {
            // The values 0 to 69 are all different, so a result tells which source pixel was
            // sampled: 42 means row 4, column 2.
            set_pixel(src, x, y, std::uint32_t(y * 10 + x));
        }
    }
    Surface dst = Surface::create(4, 3, PixelFormat::Index8);
    stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcCopy);
    // The division rounds down: column 1 samples 10 / 4 = 2, and row 2 samples 14 / 3 = 4.
    const int xs[] = {0, 2, 5, 7}; // x * 10 / 4
    const int ys[] = {0, 2, 4};    // y * 7 / 3
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixel_at(dst, x, y), pixel_at(src, xs[x], ys[y]));
        }
    }
}

// A plain model of the stretch: each destination pixel inside both, sampled by the formula.
std::vector<std::uint32_t> model_stretch(const Surface& dst, Rect dr, const Surface& src, Rect sr) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < dst.height(); ++y) {
        for (int x = 0; x < dst.width(); ++x) {
            std::uint32_t v = pixel_at(dst, x, y);
            // Besides clipping, the empty test keeps a zero width or height from reaching the
            // divisions below.
            if (!dr.empty() && !sr.empty() && x >= dr.x && x < (long long)dr.x + dr.w &&
                y >= dr.y && y < (long long)dr.y + dr.h) {
                // The offset counts from the full rectangle's edge, even when that is cut off.
                // With dr.x = -3, dr.w = 8 and sr.w = 4, column 0 samples 3 * 4 / 8 = 1, not 0.
                // The product is 64-bit because 6 * 2000000000 does not fit an int.
                const long long sx = sr.x + ((long long)x - dr.x) * sr.w / dr.w;
                const long long sy = sr.y + ((long long)y - dr.y) * sr.h / dr.h;
                // A sample outside the source leaves the destination pixel as it was, and its
                // neighbours keep their own sampling positions.
                if (sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height()) {
                    v = pixel_at(src, int(sx), int(sy));
                }
            }
            out.push_back(v);
        }
    }
    return out;
}

TEST(Stretch, ClippingKeepsTheScale) {
    struct Case {
        Rect dst_rect, src_rect;
    };
    // Two large cases worked out: stretching 8 columns over 2000000 from -1000000 makes column 0
    // sample 1000000 * 8 / 2000000 = 4, and the whole view shows source pixel (4, 3). With the
    // 2000000000 wide source, columns 3 and 4 sample -142857143 and 142857142, jumping over the
    // source, so nothing is drawn.
    const Case cases[] = {
        {{-3, 0, 8, 5}, {0, 0, 4, 4}},    // destination cut on the left
        {{4, 2, 8, 8}, {0, 0, 4, 4}},     // cut right and bottom
        {{0, 0, 7, 5}, {-2, -1, 6, 6}},   // samples left of and above the source
        {{0, 0, 7, 5}, {3, 2, 8, 8}},     // samples past the source
        {{0, 0, 7, 5}, {10, 0, 4, 4}},    // all samples outside
        {{-20, -20, 4, 4}, {0, 0, 4, 4}}, // wholly outside the destination
        {{0, 0, 0, 5}, {0, 0, 4, 4}},     // empty destination
        {{0, 0, 7, 5}, {0, 0, -4, 4}},    // empty source
        {{-1000000, -1000000, 2000000, 2000000}, {0, 0, 8, 6}},
        {{0, 0, 7, 5}, {-1000000000, -1000000000, 2000000000, 2000000000}},
        {{INT_MIN, 0, INT_MAX, 5}, {INT_MIN, 0, INT_MAX, 6}},
        {{1, 1, 3, 2}, {0, 0, 8, 6}},
    };
    for (const Case& c : cases) {
        // Index1 packs eight pixels into a byte, so a cut edge falls inside a byte whose other
        // pixels must survive.
        for (PixelFormat f : {PixelFormat::Xrgb8888, PixelFormat::Index1}) {
            Guarded src(8, 6, f, 0x5A), dst(7, 5, f, 0xA5);
            number_pixels(src.surface(), 1);
            number_pixels(dst.surface(), 0x800000);
            const auto want = model_stretch(dst.surface(), c.dst_rect, src.surface(), c.src_rect);
            stretch(dst.surface(), c.dst_rect, src.surface(), c.src_rect, Rop::SrcCopy);
            EXPECT_EQ(pixels(dst.surface()), want)
                << "dst " << c.dst_rect.x << "," << c.dst_rect.y << " " << c.dst_rect.w << "x"
                << c.dst_rect.h << " src " << c.src_rect.x << "," << c.src_rect.y << " "
                << c.src_rect.w << "x" << c.src_rect.h;
            EXPECT_TRUE(dst.guards_intact());
        }
    }
}

TEST(Stretch, CombinesWithTheOperation) {
    Surface src = Surface::create(2, 1, PixelFormat::Xrgb8888);
    set_pixel(src, 0, 0, 0x0000FF);
    set_pixel(src, 1, 0, 0xFF0000);
    Surface dst = Surface::create(4, 1, PixelFormat::Xrgb8888);
    fill(dst, dst.bounds(), 0x00FF00);
    // Each source pixel covers two destination pixels: 0x00FF00 | 0x0000FF = 0x00FFFF on the left
    // and 0x00FF00 | 0xFF0000 = 0xFFFF00 on the right.
    stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcPaint);
    EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{0x00FFFF, 0x00FFFF, 0xFFFF00, 0xFFFF00}));
    // Works on the result of the OR: 0x00FFFF & 0x0000FF leaves 0x0000FF, so the green background
    // goes and the source colours remain.
    stretch(dst, dst.bounds(), src, src.bounds(), Rop::SrcAnd);
    EXPECT_EQ(pixels(dst), (std::vector<std::uint32_t>{0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000}));
}

} // namespace
} // namespace raster
