// reel whole on a scripted screen: WinMain with a fixed seed, looked at between ticks. A slot's
// frame is read from the pictures it is drawn with, and its pixels are checked against a model
// made from the program's own pictures.

#include <algorithm>
#include <array>
#include <optional>

#include "sprite_program.h"

namespace {

using namespace progtest;

constexpr int kFrames = 36;
constexpr int kBackgroundId = 1;
constexpr int cel_id(int f) {
    return 2 * f + 2;
}
constexpr int mono_id(int f) {
    return 2 * f + 3;
}

class ReelTest : public ProgramTest<10> {
  protected:
    static const std::vector<Image>& cels() {
        static const std::vector<Image> all = [] {
            std::vector<Image> v;
            for (int f = 0; f < kFrames; ++f)
                v.push_back(picture(cel_id(f)));
            return v;
        }();
        return all;
    }
    static const std::vector<Image>& monos() {
        static const std::vector<Image> all = [] {
            std::vector<Image> v;
            for (int f = 0; f < kFrames; ++f)
                v.push_back(picture(mono_id(f)));
            return v;
        }();
        return all;
    }

    // The frame slot i is drawn in next, told by its pictures; -1 when they are no frame pair.
    static int frame_of(Window& w, int i) {
        const sprites::SlotImages p = Probe::pictures(w, i);
        const Image image = crop(bitmap_pixels(*p.Image), 0, 0, 60, 60);
        const Image mask = crop(bitmap_pixels(*p.Mask), 0, 0, 60, 60);
        for (int f = 0; f < kFrames; ++f)
            if (image == cels()[f])
                return mask == monos()[f] ? f : -1;
        return -1;
    }

    static Image background(Window& w) {
        return stretched(picture(kBackgroundId), Probe::wsize(w).x, Probe::wsize(w).y);
    }

    // No other slot can have drawn near (x, y) in the last tick, and no text lies there.
    static bool clear_of_others(Window& w, int slot, int x, int y, int size) {
        const auto& t = Probe::table(w);
        for (int j = 0; j < t.NUM_SPRITES; ++j)
            if (j != slot && overlaps(t.X[j] - 11, t.Y[j] - 11, 82, 82, x, y, size, size))
                return false;
        return !overlaps(538, 294, 300, 212, x, y, size, size) &&
               !overlaps(0, 545, 4096, 30, x, y, size, size);
    }

    // Whether slot i shows in frame f at its place, drawn whole over the background.
    ::testing::AssertionResult shows_frame(Window& w, int i, int f) {
        const auto& t = Probe::table(w);
        Image expected = background(w);
        lay_sprite(expected, t.X[i], t.Y[i], monos()[f], cels()[f]);
        const int n = differing(frame(), expected, t.X[i], t.Y[i], 60, 60);
        if (n == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << n << " pixels of slot " << i << " differ from frame " << f;
    }
};

TEST_F(ReelTest, TheFramePicturesAreDistinct) {
    for (int a = 0; a < kFrames; ++a) {
        ASSERT_EQ(cels()[a].w, 60) << a;
        ASSERT_EQ(monos()[a].w, 60) << a;
        for (int b = a + 1; b < kFrames; ++b)
            EXPECT_NE(cels()[a], cels()[b]) << a << " " << b;
    }
}

struct SceneCase {
    int w, h;
    unsigned seed;
};

class ReelSceneTest : public ReelTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(ReelSceneTest, StartsWithTwoSlotsAtRandomFramesBelow35) {
    const SceneCase c = GetParam();
    start(c.w, c.h, c.seed);
    bool looked = false;
    after_tick(0, [&](Window& w) {
        looked = true;
        expect_covering_popup(w);

        const auto& t = Probe::table(w);
        ASSERT_EQ(t.NUM_SPRITES, 2);
        EXPECT_EQ(std::vector<int>({t.OldX[0], t.OldY[0], t.OldX[1], t.OldY[1]}),
                  std::vector<int>({0, 0, 0, 200}));
        EXPECT_EQ(std::vector<int>({t.X[0], t.Y[0], t.X[1], t.Y[1]}),
                  std::vector<int>({0, 0, 0, 200}));
        // Every entry of the frame table starts below 35, slots in play or not.
        for (int i = 0; i < kFrames; ++i) {
            const int f = frame_of(w, i);
            EXPECT_GE(f, 0) << i;
            EXPECT_LE(f, 34) << i;
        }

        Image expected = background(w);
        for (int i = 0; i < 2; ++i)
            lay_sprite(expected, t.OldX[i], t.OldY[i], monos()[frame_of(w, i)],
                       cels()[frame_of(w, i)]);
        const Image shown = frame();
        EXPECT_EQ(differing(shown, expected, 0, 0, shown.w, shown.h), 0);
        if (c.w == 640 && c.h == 480) {
            EXPECT_EQ(crop(bitmap_pixels(*Probe::stretched(w)), 0, 0, 640, 480),
                      picture(kBackgroundId));
        }
    });
    click_after(1);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReelSceneTest,
                         ::testing::Values(SceneCase{1024, 768, 1}, SceneCase{1920, 1080, 2},
                                           SceneCase{640, 480, 3}));

// Every tick each slot in play moves on one frame, 35 followed by 0, whatever its state; slots
// not yet in play keep the frame they were given, and a slot added on the 500th tick is drawn
// in it in that same tick.
TEST_F(ReelTest, FramesAdvanceOneATickAndWrapAfter35) {
    start(1024, 768, 4);
    std::vector<int> last(10, -1);
    std::map<int, std::vector<int>> at;
    int wraps_checked = 0, added_checked = 0;
    every_tick([&](Window& w) {
        const auto& t = Probe::table(w);
        std::vector<int> now(10);
        for (int i = 0; i < 10; ++i)
            now[i] = frame_of(w, i);
        if (ticks() > 0) {
            for (int i = 0; i < 10; ++i) {
                const bool advanced = i < t.NUM_SPRITES;
                EXPECT_EQ(now[i], advanced ? (last[i] + 1) % kFrames : last[i])
                    << "slot " << i << " tick " << ticks();
                // Drawn in this tick with the frame it had before it.
                if (advanced && t.Sprite_State[i] == sprites::kActive && t.OldX[i] == t.X[i] &&
                    clear_of_others(w, i, t.X[i], t.Y[i], 60)) {
                    if (last[i] == 35) {
                        EXPECT_TRUE(shows_frame(w, i, 35)) << "tick " << ticks();
                        EXPECT_EQ(now[i], 0);
                        ++wraps_checked;
                    }
                    if (ticks() % sprites::kAddPeriod == 0 && i == t.NUM_SPRITES - 1) {
                        EXPECT_TRUE(shows_frame(w, i, last[i])) << "tick " << ticks();
                        ++added_checked;
                    }
                    if (ticks() % 97 == 0) {
                        EXPECT_TRUE(shows_frame(w, i, last[i])) << "tick " << ticks();
                    }
                }
            }
        }
        last = now;
        at[ticks()] = now;
    });
    click_after(1100);
    EXPECT_EQ(run(), 0);
    EXPECT_GT(wraps_checked, 5);
    EXPECT_EQ(added_checked, 2);
    // After 36 ticks every slot that was in play all along is back at its frame.
    for (int t0 : {0, 100, 700})
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(at[t0 + 36][i], at[t0][i]) << "slot " << i << " from tick " << t0;
}

TEST_F(ReelTest, ADestroyedSlotKeepsCountingAndIsRevivedInTheFrameItReached) {
    start(1024, 768, 5);
    int revived_at = -1, frame_then = -1, last = -1;
    bool drawn = false;
    every_tick([&](Window& w) {
        auto& t = Probe::table(w);
        if (ticks() == 0) {
            t.Sprite_State[1] = sprites::kDestroyed;
            last = frame_of(w, 1);
            return;
        }
        const int now = frame_of(w, 1);
        if (revived_at < 0) {
            EXPECT_EQ(now, (last + 1) % kFrames) << "tick " << ticks();
            if (t.Sprite_State[1] == sprites::kActive) {
                // Revived at the corner, not drawn yet.
                EXPECT_EQ(std::vector<int>({t.X[1], t.Y[1], t.OldX[1], t.OldY[1]}),
                          std::vector<int>({0, 0, 0, 0}));
                revived_at = ticks();
                frame_then = now;
            }
        } else if (!drawn) {
            EXPECT_EQ(ticks(), revived_at + 1);
            ASSERT_EQ(t.Sprite_State[1], sprites::kActive);
            if (clear_of_others(w, 1, t.X[1], t.Y[1], 60)) {
                EXPECT_TRUE(shows_frame(w, 1, frame_then));
            }
            drawn = true;
            host_->click(host::Button::Left, 500, 100);
        }
        last = now;
    });
    click_after(2000);
    EXPECT_EQ(run(), 0);
    EXPECT_GT(revived_at, 1);
    EXPECT_TRUE(drawn);
}

// A destroying slot shows frames f, f + 1, f + 2, f + 3 at 50, 40, 30 and 20 pixels in the
// corner of its rectangle, then the background alone, then nothing, counting all the while.
TEST_F(ReelTest, ADestroyingSlotShrinksThroughItsFrames) {
    start(1024, 768, 6);
    int f0 = -1;
    std::vector<int> checked;
    every_tick([&](Window& w) {
        auto& t = Probe::table(w);
        if (ticks() == 0) {
            w.DoDestroy(0);
            f0 = frame_of(w, 0);
            return;
        }
        if (ticks() > 6)
            return;
        const int k = ticks(); // destruction frame drawn in this tick
        EXPECT_EQ(frame_of(w, 0), (f0 + k) % kFrames);
        ASSERT_TRUE(clear_of_others(w, 0, 0, 0, 60));
        Image expected = background(w);
        if (k < 5) {
            const int s = 60 - 10 * k, f = (f0 + k - 1) % kFrames;
            lay_sprite(expected, 0, 0, stretched(monos()[f], s, s), stretched(cels()[f], s, s));
        }
        EXPECT_EQ(t.Sprite_State[0], k < 6 ? sprites::kDestroying : sprites::kDestroyed);
        EXPECT_EQ(differing(frame(), expected, 0, 0, 60, 60), 0) << "destruction frame " << k;
        checked.push_back(k);
    });
    click_after(6);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(checked, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ReelTest, NoSlotIsAddedPastTen) {
    start(1024, 768, 7);
    after_tick(0, [&](Window& w) {
        auto& t = Probe::table(w);
        std::vector<int> frames;
        for (int i = 0; i < kFrames; ++i)
            frames.push_back(frame_of(w, i));
        const auto before = t;
        w.DoCreate(10);
        w.DoCreate(11);
        EXPECT_TRUE(t == before);
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(frame_of(w, i), frames[i]);
        // Up to ten in play, then nothing more.
        while (t.NUM_SPRITES < 10)
            w.DoCreate(t.NUM_SPRITES);
        const auto full = t;
        w.DoCreate(t.NUM_SPRITES);
        EXPECT_TRUE(t == full);
        EXPECT_EQ(t.NUM_SPRITES, 10);
    });
    click_after(3);
    EXPECT_EQ(run(), 0);
}

// The click posts the close request: the window is still there when the handler returns, with
// its timer gone and the cursor shown; the loop then closes it and Run gives 0.
TEST_F(ReelTest, ALeftClickEndsTheRunThroughThePostedClose) {
    start(1024, 768, 8);
    bool clicked = false;
    after_tick(20, [&](Window& w) {
        const HWND wnd = w.HWindow;
        const UINT_PTR timer = UINT_PTR(Probe::timer(w));
        SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(400, 300));
        clicked = true;
        EXPECT_TRUE(IsWindow(wnd));
        EXPECT_TRUE(host_->cursor_visible());
        EXPECT_FALSE(KillTimer(wnd, timer)) << "the click killed it already";
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ticks(), 20);
    EXPECT_TRUE(host_->windows().empty());
    EXPECT_EQ(host_->cursor_calls(), (std::vector<bool>{false, true}));
}

TEST_F(ReelTest, RightAndMiddleClicksDoNothing) {
    auto frame_at_150 = [&](bool clicks) {
        start(1024, 768, 9);
        if (clicks)
            after_tick(30, [&](Window&) {
                host_->click(host::Button::Right, 300, 300);
                host_->click(host::Button::Middle, 500, 200, host::kMkControl);
            });
        std::uint64_t sum = 0;
        after_tick(150, [&](Window&) { sum = checksum(frame()); });
        click_after(150);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(ticks(), 150);
        return sum;
    };
    const std::uint64_t with = frame_at_150(true);
    EXPECT_NE(with, 0u);
    EXPECT_EQ(with, frame_at_150(false));
}

TEST_F(ReelTest, WithoutTimersTheErrorIsShownOnceAndTheSceneStaysStill) {
    WatchedHost& h = start(1024, 768, 10);
    h.set_timers_available(false);
    std::vector<std::uint64_t> sums;
    std::optional<Image> expected;
    h.on_wait = [&] {
        Window* w = window();
        if (!w || !IsWindowVisible(w->HWindow))
            return;
        if (!expected) {
            const auto& t = Probe::table(*w);
            EXPECT_EQ(t.NUM_SPRITES, 2);
            expected = background(*w);
            for (int i = 0; i < 2; ++i)
                lay_sprite(*expected, t.OldX[i], t.OldY[i], monos()[frame_of(*w, i)],
                           cels()[frame_of(*w, i)]);
        }
        const Image shown = frame();
        EXPECT_EQ(differing(shown, *expected, 0, 0, shown.w, shown.h), 0) << h.now_ms() << " ms";
        sums.push_back(h.now_ms());
    };
    h.at(3000, host::script::mouse_move(10, 10));
    h.at(5000, host::script::button_down(host::Button::Left, 10, 10, host::kMkLButton));
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(h.message_boxes().size(), 1u);
    EXPECT_EQ(h.message_boxes()[0],
              (host::ScriptedHost::MessageBoxRecord{"Error", "NO TIMERS T1"}));
    ASSERT_GE(sums.size(), 2u);
    EXPECT_GE(sums.back(), 3000u);
}

// Any one of the 73 pictures missing stops the program in its constructor, before a window.
class ReelMissingPictureTest : public ReelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReelMissingPictureTest, EndsWithOneBoxBeforeTheWindow) {
    start(1024, 768, 1);
    EXPECT_NE(run_without_picture(GetParam(), 73), 0);
    EXPECT_EQ(host_->windows_created(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].text, "GDI failure: bitmap resource " +
                                                  std::to_string(GetParam()) +
                                                  " could not be loaded");
}

INSTANTIATE_TEST_SUITE_P(EachPicture, ReelMissingPictureTest, ::testing::Range(1, 74));

class ReelGoldenTest : public ReelTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(ReelGoldenTest, FrameAfterAFixedRun) {
    const GoldenCase c = GetParam();
    const std::uint64_t sum = checksum_after(c.w, c.h, c.seed, c.ticks);
    EXPECT_EQ(sum, c.sum) << std::hex << "0x" << sum;
}

INSTANTIATE_TEST_SUITE_P(Recorded, ReelGoldenTest,
                         ::testing::Values(GoldenCase{1024, 768, 11, 1100, 0x9ca1361fe74658beull},
                                           GoldenCase{1920, 1080, 12, 600, 0x2208237d59219e72ull}));

} // namespace
