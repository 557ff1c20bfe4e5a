// reel whole on a scripted screen: WinMain with a fixed seed, looked at between ticks. A slot's
// frame is read from the pictures it is drawn with, and its pixels are checked against a model
// made from the program's own pictures. What reel does as skiff does is tested in tests/sprites
// (sprite_programs_test.cpp).

#include <algorithm>
#include <map>
#include <vector>

#include "programs.h"

namespace {

using namespace progtest;

constexpr int kFrames = Reel::kFrames;

class ReelTest : public ProgramTest<Reel> {
  protected:
    static const std::vector<Image>& cels() { return Reel::cels(); }
    static const std::vector<Image>& monos() { return Reel::monos(); }
    static int frame_of(Window& w, int i) { return Reel::frame_of(w, i); }

    // Whether slot i shows in frame f at its place, drawn whole over the background.
    ::testing::AssertionResult shows_frame(Window& w, int i, int f) {
        const auto& t = table(w);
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

class ReelSceneTest : public ReelTest, public ::testing::WithParamInterface<SceneCase> {};

// The first paint (tests/sprites) shows two slots in the frames they were given; every entry of
// the frame table starts below 35, slots in play or not.
TEST_P(ReelSceneTest, StartsWithTwoSlotsAtRandomFramesBelow35) {
    const SceneCase c = GetParam();
    start(c.w, c.h, c.seed);
    bool looked = false;
    after_tick(0, [&](Window& w) {
        looked = true;
        ASSERT_EQ(table(w).NUM_SPRITES, 2);
        for (int i = 0; i < kFrames; ++i) {
            const int f = frame_of(w, i);
            EXPECT_GE(f, 0) << i;
            EXPECT_LE(f, 34) << i;
        }
    });
    click_after(1);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReelSceneTest, ::testing::ValuesIn(Reel::kScreens));

// Every tick each slot in play moves on one frame, 35 followed by 0, whatever its state; slots
// not yet in play keep the frame they were given, and a slot added on the 500th tick is drawn
// in it in that same tick.
TEST_F(ReelTest, FramesAdvanceOneATickAndWrapAfter35) {
    start(1024, 768, 4);
    std::vector<int> last(10, -1);
    std::map<int, std::vector<int>> at;
    int wraps_checked = 0, added_checked = 0;
    every_tick([&](Window& w) {
        const auto& t = table(w);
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
                    clear_of_others(w, i, t.X[i], t.Y[i], 60, 60)) {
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
        const auto& t = table(w);
        if (ticks() == 0) {
            w.DoDestroy(1);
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
            if (clear_of_others(w, 1, t.X[1], t.Y[1], 60, 60)) {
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
        const auto& t = table(w);
        if (ticks() == 0) {
            w.DoDestroy(0);
            f0 = frame_of(w, 0);
            return;
        }
        if (ticks() > 6)
            return;
        const int k = ticks(); // destruction frame drawn in this tick
        EXPECT_EQ(frame_of(w, 0), (f0 + k) % kFrames);
        ASSERT_TRUE(clear_of_others(w, 0, 0, 0, 60, 60));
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
        const auto& t = table(w);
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

} // namespace
