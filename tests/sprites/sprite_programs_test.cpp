// What skiff and reel do alike, on the sprite window they share: the first paint, the clicks,
// the missing timer, a missing picture, the golden frames and the table's invariants over a long
// run. Built once per program (STARFALL_SPRITE_PROGRAM names its description in programs.h),
// linked with that program and its pictures; test names carry the program's name.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "programs.h"

namespace {

using namespace progtest;
using Program = STARFALL_SPRITE_PROGRAM;

template <class Case> std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    return std::string(Program::kName) + "_" + std::to_string(info.index);
}

// ---- The first paint --------------------------------------------------------------------------

class SceneTest : public ProgramTest<Program>, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneTest, FirstPaintShowsTheStretchedBackgroundAndTheSlotsAtTheirPlaces) {
    const SceneCase c = GetParam();
    start(c.w, c.h, c.seed);
    bool looked = false, ticked = false;
    after_tick(0, [&](Window& w) {
        looked = true;
        expect_covering_popup(w);

        const auto& t = table(w);
        EXPECT_GE(t.NUM_SPRITES, Program::kFirstSlotsMin);
        EXPECT_LE(t.NUM_SPRITES, Program::kFirstSlotsMax);
        // On a grid of columns 200 pixels apart, three to a column, drawn where they stand.
        for (int k = 0; k < t.NUM_SPRITES; ++k) {
            EXPECT_EQ(t.OldX[k], 200 * (k / 3)) << k;
            EXPECT_EQ(t.OldY[k], 200 * (k % 3)) << k;
            EXPECT_EQ(t.X[k], t.OldX[k]) << k;
            EXPECT_EQ(t.Y[k], t.OldY[k]) << k;
        }

        // The background stretched to the whole client area, the slots over it.
        const Image shown = frame();
        EXPECT_EQ(shown.w, c.w);
        const Image expected = repainted(w);
        EXPECT_EQ(differing(shown, expected, 0, 0, shown.w, shown.h), 0);
        if (c.w == 640 && c.h == 480) {
            // 1:1: the picture itself, not a stretched copy of it.
            Image unstretched = picture(Program::kBackgroundId);
            for (int k = 0; k < t.NUM_SPRITES; ++k)
                lay_sprite(unstretched, t.OldX[k], t.OldY[k], Program::mask(w, k),
                           Program::image(w, k));
            EXPECT_EQ(crop(shown, 0, 0, 640, 480), crop(unstretched, 0, 0, 640, 480));
        }
    });
    // The window's timer runs: a tick comes 10 ms after the first paint.
    after_tick(1, [&](Window&) { ticked = true; });
    click_after(1);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(ticked);
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneTest, ::testing::ValuesIn(Program::kScreens),
                         case_name<SceneCase>);

// ---- Clicks -----------------------------------------------------------------------------------

struct ClickCase {
    int x, y;
    std::uint8_t keys; // host::held
};

class LeftClickTest : public ProgramTest<Program>,
                      public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LeftClickTest, ALeftClickStopsTheTimerShowsTheCursorAndEnds) {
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

INSTANTIATE_TEST_SUITE_P(
    Anywhere, LeftClickTest,
    ::testing::Values(ClickCase{300, 300, 0}, ClickCase{0, 0, host::held::kShift},
                      ClickCase{1023, 767, host::held::kControl},
                      ClickCase{600, 400, host::held::kShift | host::held::kControl}),
    case_name<ClickCase>);

// The click handler itself: on its return the timer is stopped and the cursor shown; skiff has
// closed its window then, reel has posted the close request, which the loop handles next. Either
// way Run gives 0 with no tick after the click.
struct HandlerCase {
    int tick, x, y;
    std::uint32_t keys;
};

class ClickHandlerTest : public ProgramTest<Program>,
                         public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(ClickHandlerTest, StopsTheTimerShowsTheCursorAndCloses) {
    const HandlerCase c = GetParam();
    start(1024, 768, 8);
    bool clicked = false;
    after_tick(c.tick, [&](Window& w) {
        const HWND wnd = w.HWindow;
        SendMessageA(wnd, WM_LBUTTONDOWN, MK_LBUTTON | c.keys, MAKELPARAM(c.x, c.y));
        clicked = true;
        EXPECT_EQ(IsWindow(wnd) != FALSE, !Program::kClickClosesAtOnce);
        EXPECT_TRUE(host_->cursor_visible());
        EXPECT_FALSE(KillTimer(wnd, 1)) << "the click killed it already";
    });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(ticks(), c.tick);
    EXPECT_TRUE(host_->windows().empty());
    EXPECT_EQ(host_->cursor_calls(), (std::vector<bool>{false, true}));
}

INSTANTIATE_TEST_SUITE_P(Sent, ClickHandlerTest,
                         ::testing::Values(HandlerCase{15, 10, 10, MK_CONTROL},
                                           HandlerCase{20, 400, 300, MK_SHIFT}),
                         case_name<HandlerCase>);

template <class P> class SpriteProgramTest : public ProgramTest<P> {};

struct ProgramName {
    template <class P> static std::string GetName(int) { return P::kName; }
};

TYPED_TEST_SUITE(SpriteProgramTest, ::testing::Types<Program>, ProgramName);

TYPED_TEST(SpriteProgramTest, RightAndMiddleClicksDoNothing) {
    using Window = typename TestFixture::Window;
    auto frame_at_150 = [&](bool clicks) {
        this->start(1024, 768, 9);
        if (clicks)
            this->after_tick(30, [&](Window&) {
                this->host_->click(host::Button::Right, 300, 300);
                this->host_->click(host::Button::Middle, 500, 200);
                this->host_->click(host::Button::Middle, 500, 200, host::held::kControl);
                this->host_->click(host::Button::Right, 10, 10, host::held::kShift);
            });
        std::uint64_t sum = 0;
        this->after_tick(150, [&](Window&) { sum = checksum(this->frame()); });
        this->click_after(150);
        EXPECT_EQ(this->run(), 0);
        EXPECT_EQ(this->ticks(), 150);
        return sum;
    };
    const std::uint64_t with = frame_at_150(true);
    const std::uint64_t without = frame_at_150(false);
    EXPECT_NE(with, 0u);
    EXPECT_EQ(with, without);
}

// ---- Without timers ---------------------------------------------------------------------------

TYPED_TEST(SpriteProgramTest, WithoutTimersTheErrorIsShownOnceAndTheSceneStaysStillUntilAClick) {
    using Window = typename TestFixture::Window;
    WatchedHost& h = this->start(1024, 768, 6);
    h.set_timers_available(false);
    std::vector<std::pair<std::uint64_t, Image>> frames;
    std::optional<Image> expected;
    h.on_wait = [&] {
        Window* w = this->window();
        if (!w || !IsWindowVisible(w->HWindow))
            return;
        EXPECT_FALSE(KillTimer(w->HWindow, 1)) << "the window holds no timer";
        if (!expected) {
            const auto& t = this->table(*w);
            EXPECT_GE(t.NUM_SPRITES, TypeParam::kFirstSlotsMin);
            EXPECT_LE(t.NUM_SPRITES, TypeParam::kFirstSlotsMax);
            expected = this->repainted(*w);
        }
        frames.emplace_back(h.now_ms(), this->frame());
    };
    // Nothing but input moves the clock now: a move over the window, then the ending click.
    h.at(2000, host::script::mouse_move(400, 300));
    h.at(6000, host::script::button_down(host::Button::Left, 400, 300, host::held::kLeft));
    h.at(6000, host::script::button_up(host::Button::Left, 400, 300));
    EXPECT_EQ(this->run(), 0);

    ASSERT_EQ(h.message_boxes().size(), 1u);
    EXPECT_EQ(h.message_boxes()[0],
              (host::VirtualClockHost::MessageBoxRecord{"Error", "NO TIMERS T1"}));
    ASSERT_TRUE(expected);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_GE(frames.back().first, 2000u);
    for (const auto& [when, img] : frames)
        EXPECT_EQ(differing(img, *expected, 0, 0, img.w, img.h), 0) << "at " << when << " ms";
    EXPECT_TRUE(h.cursor_visible());
}

// ---- A missing picture ------------------------------------------------------------------------

// A picture that cannot be loaded ends the program through the framework's last-resort handler,
// in the window's constructor, before any window exists.
class MissingPictureTest : public ProgramTest<Program>,
                           public ::testing::WithParamInterface<int> {};

TEST_P(MissingPictureTest, EndsWithOneBoxBeforeTheWindow) {
    start(1024, 768, 1);
    EXPECT_NE(run_without_picture(GetParam(), Program::kPictures), 0);
    EXPECT_EQ(host_->windows_created(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].caption, "Error");
    EXPECT_EQ(host_->message_boxes()[0].text, "GDI failure: bitmap resource " +
                                                  std::to_string(GetParam()) +
                                                  " could not be loaded");
}

INSTANTIATE_TEST_SUITE_P(EachPicture, MissingPictureTest,
                         ::testing::Range(1, Program::kPictures + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(Program::kName) + "_" + std::to_string(info.param);
                         });

// ---- Golden frames ----------------------------------------------------------------------------

// The whole composition after a fixed run; a change that alters a pixel shows up here.
class GoldenTest : public ProgramTest<Program>, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenTest, FrameAfterAFixedRun) {
    const GoldenCase c = GetParam();
    const std::uint64_t sum = checksum_after(c.w, c.h, c.seed, c.ticks);
    EXPECT_EQ(sum, c.sum) << std::hex << "0x" << sum;
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenTest, ::testing::ValuesIn(Program::kGoldens),
                         case_name<GoldenCase>);

// ---- A long run -------------------------------------------------------------------------------

// 6000 ticks of the program (time for the table to fill up from two slots), the window shrunk
// to 640 x 480 half-way (which strands slots past the new bounds). After every tick: no
// velocity above the maximum, no bump left counted, every update rectangle of the tick within
// the scratch bitmap, and 2 to capacity slots in play; slots are destroyed and revived, and the
// table fills up.
class LongRunTest : public ProgramTest<Program>, public ::testing::WithParamInterface<unsigned> {};

TEST_P(LongRunTest, TheTableKeepsItsInvariants) {
    constexpr int kTicks = 6000;
    start(1024, 768, GetParam());
    std::optional<Table> last;
    int destroyed = 0, revived = 0, looked = 0;
    every_tick([&](Window& w) {
        const Table& t = table(w);
        const int tick = ticks();
        if (tick == kTicks / 2)
            host_->queue(host::script::resized(640, 480));
        ASSERT_GE(t.NUM_SPRITES, 2) << "tick " << tick;
        ASSERT_LE(t.NUM_SPRITES, Program::kSlots) << "tick " << tick;
        for (int i = 0; i < t.NUM_SPRITES; ++i) {
            ASSERT_LE(std::abs(t.DeltaX[i]), sprites::kMaxSpeed) << "tick " << tick;
            ASSERT_LE(std::abs(t.DeltaY[i]), sprites::kMaxSpeed) << "tick " << tick;
            ASSERT_EQ(t.Bump_Flag[i], 0) << "tick " << tick;
            if (!last || i >= last->NUM_SPRITES)
                continue;
            // The rectangle this tick drew: a destroying slot's own; an active slot's from where
            // it was drawn before to where it is drawn now.
            std::optional<sprites::UpdateRect> r;
            if (t.Sprite_State[i] == sprites::kDestroying)
                r = t.update_rect(i);
            else if (t.Sprite_State[i] == sprites::kActive &&
                     last->Sprite_State[i] == sprites::kActive)
                r = sprites::update_rect(t.X[i], t.Y[i], last->X[i], last->Y[i]);
            if (r) {
                ASSERT_LE(r->bw, sprites::kScratchSize) << "tick " << tick;
                ASSERT_LE(r->bh, sprites::kScratchSize) << "tick " << tick;
                ASSERT_LE(r->ox + sprites::kSpriteSize, r->bw) << "tick " << tick;
                ASSERT_LE(r->oy + sprites::kSpriteSize, r->bh) << "tick " << tick;
            }
            if (t.Sprite_State[i] == sprites::kDestroyed &&
                last->Sprite_State[i] != sprites::kDestroyed)
                ++destroyed;
            if (t.Sprite_State[i] == sprites::kActive &&
                last->Sprite_State[i] == sprites::kDestroyed)
                ++revived;
        }
        last = t;
        ++looked;
    });
    click_after(kTicks);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(looked, kTicks + 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->NUM_SPRITES, Program::kSlots);
    EXPECT_GT(destroyed, 0);
    EXPECT_GT(revived, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LongRunTest, ::testing::ValuesIn(Program::kLongRunSeeds),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return std::string(Program::kName) + "_seed" +
                                    std::to_string(info.param);
                         });

} // namespace
