// skiff whole on a scripted screen: WinMain with a fixed seed, looked at between ticks, its
// pixels checked against a model made from its own pictures.

#include <algorithm>
#include <optional>

#include "sprite_program.h"

namespace {

using namespace progtest;

constexpr int kBackgroundId = 1, kShip1Id = 2, kMaskId = 3, kShip2Id = 4;
// Where the text effects draw: the teletype from (550, 320) (its long lines run past the
// panel), the banner along y 550.
constexpr raster::Rect kTeletypeArea{538, 294, 300, 212};
constexpr raster::Rect kBannerBand{0, 545, 4096, 30};

class SkiffTest : public ProgramTest<12> {
  protected:
    static Image ship(int slot) { return picture(slot % 2 == 0 ? kShip1Id : kShip2Id); }

    // The background stretched to the client area with every slot in play laid at its last
    // drawn place, in slot order: what a repaint shows.
    static Image repainted(Window& w) {
        const TPoint size = Probe::wsize(w);
        Image img = stretched(picture(kBackgroundId), size.x, size.y);
        const auto& t = Probe::table(w);
        for (int i = 0; i < t.NUM_SPRITES; ++i)
            lay_sprite(img, t.OldX[i], t.OldY[i], picture(kMaskId), ship(i));
        return img;
    }

    // No slot but `slot` can have drawn into r in the last tick (a step is at most 11 pixels
    // each way), and no text lies there.
    static bool clear_of_others(Window& w, int slot, const sprites::UpdateRect& r) {
        const auto& t = Probe::table(w);
        for (int j = 0; j < t.NUM_SPRITES; ++j)
            if (j != slot && overlaps(t.X[j] - 11, t.Y[j] - 11, 82, 82, r.bx, r.by, r.bw, r.bh))
                return false;
        for (const raster::Rect& a : {kTeletypeArea, kBannerBand})
            if (overlaps(a.x, a.y, a.w, a.h, r.bx, r.by, r.bw, r.bh))
                return false;
        return true;
    }
};

struct SceneCase {
    int w, h;
    unsigned seed;
};

class SkiffSceneTest : public SkiffTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SkiffSceneTest, FirstPaintShowsTheStretchedBackgroundAndTheShipsAtTheirPlaces) {
    const SceneCase c = GetParam();
    start(c.w, c.h, c.seed);
    bool looked = false;
    after_tick(0, [&](Window& w) {
        looked = true;
        expect_covering_popup(w);
        EXPECT_NE(Probe::timer(w), 0);

        const auto& t = Probe::table(w);
        EXPECT_GE(t.NUM_SPRITES, 2);
        EXPECT_LE(t.NUM_SPRITES, 9);
        for (int k = 0; k < t.NUM_SPRITES; ++k) {
            EXPECT_EQ(t.OldX[k], 200 * (k / 3)) << k;
            EXPECT_EQ(t.OldY[k], 200 * (k % 3)) << k;
        }
        EXPECT_EQ(Probe::wsize(w).x, c.w);
        EXPECT_EQ(Probe::wsize(w).y, host_->window(host_->newest_window())->h);

        const Image expected = repainted(w);
        const Image shown = frame();
        EXPECT_EQ(differing(shown, expected, 0, 0, shown.w, shown.h), 0);
        if (c.w == 640 && c.h == 480) {
            // 1:1: the window's stretched copy is the picture itself.
            const Image copy = bitmap_pixels(*Probe::stretched(w));
            EXPECT_EQ(crop(copy, 0, 0, 640, 480), picture(kBackgroundId));
        }
    });
    click_after(1);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Screens, SkiffSceneTest,
                         ::testing::Values(SceneCase{1024, 768, 6}, SceneCase{1920, 1080, 2},
                                           SceneCase{640, 480, 7}, SceneCase{800, 600, 5}));

TEST_F(SkiffTest, TheFiveHundredthTickAddsASlotAndDrawsIt) {
    start(1024, 768, 5);
    int before = 0;
    after_tick(499, [&](Window& w) {
        before = Probe::table(w).NUM_SPRITES;
        EXPECT_EQ(Probe::intro_timer(w), 499);
    });
    after_tick(500, [&](Window& w) {
        const auto& t = Probe::table(w);
        EXPECT_EQ(Probe::intro_timer(w), 0);
        ASSERT_EQ(t.NUM_SPRITES, before + 1);
        const int n = before;
        ASSERT_EQ(t.Sprite_State[n], sprites::kActive);
        // Moved one step from (0, 0) and drawn there in the same tick.
        EXPECT_EQ(t.OldX[n], t.X[n]);
        EXPECT_EQ(t.OldY[n], t.Y[n]);
        EXPECT_EQ(std::abs(t.X[n]), std::abs(t.DeltaX[n]));
        EXPECT_EQ(std::abs(t.Y[n]), std::abs(t.DeltaY[n]));
        const sprites::UpdateRect r = sprites::update_rect(t.X[n], t.Y[n], 0, 0);
        Image expected = stretched(picture(kBackgroundId), Probe::wsize(w).x, Probe::wsize(w).y);
        lay_sprite(expected, t.X[n], t.Y[n], picture(kMaskId), ship(n));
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
        const auto& t = Probe::table(w);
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
        Image expected = stretched(picture(kBackgroundId), Probe::wsize(w).x, Probe::wsize(w).y);
        if (f < 5)
            lay_sprite(expected, r.bx, r.by, stretched(picture(kMaskId), 60 - 10 * f, 60 - 10 * f),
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
        const auto& t = Probe::table(w);
        for (int j = 0; j < t.NUM_SPRITES; ++j)
            if (overlaps(t.X[j] - 11, t.Y[j] - 11, 82, 82, a.x, a.y, a.w, a.h))
                return true;
        return false;
    };
    after_tick(25, [&](Window& w) {
        background = stretched(picture(kBackgroundId), Probe::wsize(w).x, Probe::wsize(w).y);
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

struct ClickCase {
    int x, y;
    std::uint32_t keys;
};

class SkiffClickTest : public SkiffTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(SkiffClickTest, ALeftClickStopsTheTimerShowsTheCursorAndEnds) {
    const ClickCase c = GetParam();
    start(1024, 768, 8);
    after_tick(40, [&](Window&) { host_->click(host::Button::Left, c.x, c.y, c.keys); });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(ticks(), 40) << "no tick after the click";
    EXPECT_TRUE(host_->cursor_visible());
    EXPECT_EQ(host_->cursor_calls(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(host_->windows().empty());
    EXPECT_TRUE(host_->message_boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Anywhere, SkiffClickTest,
                         ::testing::Values(ClickCase{300, 300, 0}, ClickCase{0, 0, host::kMkShift},
                                           ClickCase{1023, 767, host::kMkControl},
                                           ClickCase{600, 400, host::kMkShift | host::kMkControl}));

// The click handler itself stops the timer, shows the cursor and closes the main window.
TEST_F(SkiffTest, TheClickHandlerClosesTheWindowAtOnce) {
    start(1024, 768, 8);
    bool clicked = false;
    after_tick(15, [&](Window& w) {
        const HWND wnd = w.HWindow;
        SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(10, 10));
        clicked = true;
        EXPECT_FALSE(IsWindow(wnd));
        EXPECT_TRUE(host_->cursor_visible());
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ticks(), 15);
}

TEST_F(SkiffTest, RightAndMiddleClicksDoNothing) {
    auto frame_at_120 = [&](bool clicks) {
        start(1024, 768, 9);
        if (clicks)
            after_tick(30, [&](Window&) {
                host_->click(host::Button::Right, 300, 300);
                host_->click(host::Button::Middle, 500, 200);
                host_->click(host::Button::Right, 10, 10, host::kMkShift);
            });
        std::uint64_t sum = 0;
        after_tick(120, [&](Window&) { sum = checksum(frame()); });
        click_after(120);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(ticks(), 120);
        return sum;
    };
    const std::uint64_t with = frame_at_120(true);
    const std::uint64_t without = frame_at_120(false);
    EXPECT_NE(with, 0u);
    EXPECT_EQ(with, without);
}

TEST_F(SkiffTest, WithoutTimersTheErrorIsShownOnceAndTheSceneStaysStillUntilAClick) {
    WatchedHost& h = start(1024, 768, 6);
    h.set_timers_available(false);
    std::vector<std::pair<std::uint64_t, Image>> frames;
    std::optional<Image> expected;
    h.on_wait = [&] {
        Window* w = window();
        if (!w || !IsWindowVisible(w->HWindow))
            return;
        EXPECT_EQ(Probe::timer(*w), 0);
        if (!expected)
            expected = repainted(*w);
        frames.emplace_back(h.now_ms(), frame());
    };
    // Nothing but input moves the clock now: a move over the window, then the ending click.
    h.at(2000, host::script::mouse_move(400, 300));
    h.at(6000, host::script::button_down(host::Button::Left, 400, 300, host::kMkLButton));
    h.at(6000, host::script::button_up(host::Button::Left, 400, 300));
    EXPECT_EQ(run(), 0);

    ASSERT_EQ(h.message_boxes().size(), 1u);
    EXPECT_EQ(h.message_boxes()[0].caption, "Error");
    EXPECT_EQ(h.message_boxes()[0].text, "NO TIMERS T1");
    ASSERT_TRUE(expected);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_GE(frames.back().first, 2000u);
    for (const auto& [when, img] : frames)
        EXPECT_EQ(differing(img, *expected, 0, 0, img.w, img.h), 0) << "at " << when << " ms";
    EXPECT_TRUE(h.cursor_visible());
}

// A picture that cannot be loaded ends the program through the framework's last-resort handler
// before any window exists.
class SkiffMissingPictureTest : public SkiffTest, public ::testing::WithParamInterface<int> {};

TEST_P(SkiffMissingPictureTest, EndsWithOneBoxBeforeTheWindow) {
    start(1024, 768, 1);
    EXPECT_NE(run_without_picture(GetParam(), 4), 0);
    EXPECT_EQ(host_->windows_created(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_NE(host_->message_boxes()[0].text.find("resource " + std::to_string(GetParam())),
              std::string::npos)
        << host_->message_boxes()[0].text;
}

INSTANTIATE_TEST_SUITE_P(EachPicture, SkiffMissingPictureTest, ::testing::Values(1, 2, 3, 4));

// The whole composition after a fixed run; a change that alters a pixel shows up here.
class SkiffGoldenTest : public SkiffTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(SkiffGoldenTest, FrameAfterAFixedRun) {
    const GoldenCase c = GetParam();
    const std::uint64_t sum = checksum_after(c.w, c.h, c.seed, c.ticks);
    EXPECT_EQ(sum, c.sum) << std::hex << "0x" << sum;
}

INSTANTIATE_TEST_SUITE_P(Recorded, SkiffGoldenTest,
                         ::testing::Values(GoldenCase{1024, 768, 7, 1200, 0x505837d2cd7b096cull},
                                           GoldenCase{1920, 1080, 2, 700, 0x680e2df166e821b3ull}));

} // namespace
