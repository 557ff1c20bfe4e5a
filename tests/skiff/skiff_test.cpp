// skiff whole on a scripted screen: WinMain with a fixed seed, looked at between ticks, its
// pixels checked against a model made from its own pictures. What skiff does as reel does is
// tested in tests/sprites (sprite_programs_test.cpp).

#include <algorithm>
#include <optional>

#include "programs.h"

namespace {

using namespace progtest;

class SkiffTest : public ProgramTest<Skiff> {
  protected:
    static const Image& ship(int slot) { return Skiff::ship(slot); }
    static const Image& mask() { return Skiff::mono(); }
};

// The slot count holds for 499 ticks; the 500th adds a slot and draws it in that same tick.
TEST_F(SkiffTest, TheFiveHundredthTickAddsASlotAndDrawsIt) {
    start(1024, 768, 5);
    int before = 0;
    every_tick([&](Window& w) {
        if (ticks() == 0) {
            before = table(w).NUM_SPRITES;
        } else if (ticks() < 500) {
            ASSERT_EQ(table(w).NUM_SPRITES, before) << "tick " << ticks();
        }
    });
    after_tick(500, [&](Window& w) {
        const auto& t = table(w);
        ASSERT_EQ(t.NUM_SPRITES, before + 1);
        const int n = before;
        ASSERT_EQ(t.Sprite_State[n], sprites::kActive);
        // Moved one step from (0, 0) and drawn there in the same tick.
        EXPECT_EQ(t.OldX[n], t.X[n]);
        EXPECT_EQ(t.OldY[n], t.Y[n]);
        EXPECT_EQ(std::abs(t.X[n]), std::abs(t.DeltaX[n]));
        EXPECT_EQ(std::abs(t.Y[n]), std::abs(t.DeltaY[n]));
        const sprites::UpdateRect r = sprites::update_rect(t.X[n], t.Y[n], 0, 0);
        Image expected = background(w);
        lay_sprite(expected, t.X[n], t.Y[n], mask(), ship(n));
        EXPECT_EQ(differing(frame(), expected, r.bx, r.by, r.bw, r.bh), 0);
    });
    click_after(500);
    EXPECT_EQ(run(), 0);
    EXPECT_GT(before, 0);
}

// A ship destroyed in a motion step shows at 50, 40, 30 and 20 pixels from that tick on,
// anchored at its update rectangle's corner, is erased on the fifth frame and drawn no more.
TEST_F(SkiffTest, ADestroyedShipShrinksThenIsErased) {
    start(1024, 768, 6);
    struct Watch {
        int slot, first_tick;
        sprites::UpdateRect r;
    };
    std::optional<Watch> watch;
    int shown_frames = 0;
    every_tick([&](Window& w) {
        const auto& t = table(w);
        if (shown_frames == 6)
            return;
        if (!watch) {
            for (int i = 0; i < t.NUM_SPRITES; ++i) {
                const auto r = t.update_rect(i);
                // Destroyed in this tick's step (its first frame is already drawn).
                if (t.Sprite_State[i] == sprites::kDestroying && t.Dest_Frame[i] == 2 &&
                    clear_of_others(w, i, r)) {
                    watch = Watch{i, ticks(), r};
                    break;
                }
            }
            if (!watch)
                return;
        }
        const int i = watch->slot;
        const int f = ticks() - watch->first_tick + 1; // the frame drawn in this tick
        const auto& r = watch->r;
        if (!clear_of_others(w, i, r) && f <= 5) {
            watch.reset(); // another ship flew into the rectangle: look for another
            return;
        }
        if (f == 6) {
            EXPECT_EQ(t.Sprite_State[i], sprites::kDestroyed);
            shown_frames = 6;
            host_->click(host::Button::Left, 1, 1);
            return;
        }
        ASSERT_EQ(t.Sprite_State[i], sprites::kDestroying);
        ASSERT_EQ(t.Dest_Frame[i], f + 1);
        EXPECT_EQ(t.update_rect(i), r) << "a destroying ship does not move";
        Image expected = background(w);
        if (f < 5)
            lay_sprite(expected, r.bx, r.by, stretched(mask(), 60 - 10 * f, 60 - 10 * f),
                       stretched(ship(i), 60 - 10 * f, 60 - 10 * f));
        EXPECT_EQ(differing(frame(), expected, r.bx, r.by, r.bw, r.bh), 0) << "frame " << f;
        shown_frames = f;
    });
    click_after(6000);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(shown_frames, 6) << "no destruction seen clear of the others";
}

TEST_F(SkiffTest, TheTeletypeStartsOnTick26AndThePanelIsRestoredWhenItsFadeCompletes) {
    start(1024, 768, 3);
    const raster::Rect first_char{545, 315, 30, 25};
    Image background;
    auto near_ship = [](Window& w, const raster::Rect& a) {
        const auto& t = table(w);
        for (int j = 0; j < t.NUM_SPRITES; ++j)
            if (overlaps(t.X[j] - 11, t.Y[j] - 11, 82, 82, a.x, a.y, a.w, a.h))
                return true;
        return false;
    };
    after_tick(25, [&](Window& w) {
        background = ProgramTest::background(w);
        ASSERT_FALSE(near_ship(w, first_char));
        EXPECT_EQ(
            differing(frame(), background, first_char.x, first_char.y, first_char.w, first_char.h),
            0);
    });
    after_tick(26, [&](Window& w) {
        ASSERT_FALSE(near_ship(w, first_char));
        const Image shown = frame();
        int green = 0, other = 0, left = 4096, top = 4096;
        for (int y = first_char.y; y < first_char.y + first_char.h; ++y)
            for (int x = first_char.x; x < first_char.x + first_char.w; ++x)
                if (shown.at(x, y) != background.at(x, y)) {
                    (shown.at(x, y) == 0x00FF00 ? green : other)++;
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        EXPECT_GT(green, 10);
        EXPECT_EQ(other, 0);
        EXPECT_GE(left, 550);
        EXPECT_GE(top, 320);
        EXPECT_LE(left, 553);
        EXPECT_LE(top, 326);
    });
    const int panel_w = sprites::kPanelRight - sprites::kPanelLeft;
    const int panel_h = sprites::kPanelBottom - sprites::kPanelTop;
    after_tick(425, [&](Window&) {
        EXPECT_GT(differing(frame(), background, sprites::kPanelLeft, sprites::kPanelTop, panel_w,
                            panel_h),
                  100)
            << "the faded text is still there";
    });
    after_tick(426, [&](Window&) {
        EXPECT_EQ(differing(frame(), background, sprites::kPanelLeft, sprites::kPanelTop, panel_w,
                            panel_h),
                  0);
    });
    click_after(426);
    EXPECT_EQ(run(), 0);
}

// The banner: each tick it is drawn one pixel further right at y 550, in a red that steps on.
TEST_F(SkiffTest, TheBannerMovesOnePixelATickAtY550) {
    start(1024, 768, 4);
    struct Shot {
        std::vector<std::uint8_t> mask;
        COLORREF colour = 0;
    };
    std::map<int, Shot> shots;
    const int band_y = kBannerBand.y, band_h = kBannerBand.h;
    auto take = [&](Window&) {
        Shot s;
        const Image shown = frame();
        // The banner's colour: the red most pixels of the band hold (its trail is black).
        std::map<std::uint32_t, int> reds;
        for (int y = band_y; y < band_y + band_h; ++y)
            for (int x = 0; x < shown.w; ++x)
                if (const std::uint32_t p = shown.at(x, y); p != 0 && (p & 0xFFFF) == 0)
                    ++reds[p];
        std::uint32_t rgb = 0;
        for (int most = 0; const auto& [p, n] : reds)
            if (n > most) {
                rgb = p;
                most = n;
            }
        s.colour = RGB(rgb >> 16, 0, 0);
        s.mask.resize(std::size_t(shown.w) * std::size_t(band_h));
        for (int y = 0; y < band_h; ++y)
            for (int x = 0; x < shown.w; ++x)
                s.mask[std::size_t(y) * std::size_t(shown.w) + x] = shown.at(x, band_y + y) == rgb;
        shots[ticks()] = s;
    };
    for (int t : {110, 111, 112, 300, 301})
        after_tick(t, take);
    click_after(301);
    EXPECT_EQ(run(), 0);

    const int w = 1024;
    for (int t : {110, 111, 300}) {
        const Shot& a = shots[t];
        const Shot& b = shots[t + 1];
        ASSERT_NE(GetRValue(a.colour), GetRValue(b.colour));
        ASSERT_NE(GetRValue(b.colour), 0) << "a black banner is not told from its trail";
        int lit = 0, top = band_h, bottom = -1;
        for (int y = 0; y < band_h; ++y)
            for (int x = 1; x < w; ++x) {
                const bool now = b.mask[std::size_t(y) * w + x];
                EXPECT_EQ(now, bool(a.mask[std::size_t(y) * w + x - 1]))
                    << "tick " << t + 1 << " at " << x << "," << band_y + y;
                if (now) {
                    ++lit;
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_GT(lit, 100);
        EXPECT_GE(band_y + top, 550);
        EXPECT_LT(band_y + bottom, 550 + 16);
    }
}

} // namespace
