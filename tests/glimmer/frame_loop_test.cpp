// updateFrame's edge cases: cell timers, motion and bounces, and the retry rule with a
// fault-injecting DirectDraw.

#include <gtest/gtest.h>

#include "frames.h"

namespace {

using namespace glimmer_test;

// Calls updateFrame at chosen virtual times and checks what each call drew, moved, printed and
// flipped. A test fills a Frames with times and hooks, run_frames plays it in a forked child, and
// the returned texts are compared under keys such as pos.12. The hooks run in that child, so they
// can set glimmer's globals and queue DirectDraw faults before a frame. Expected positions are
// traced from sprite 0 at 288,128 moving 5,-10 and sprite 1 at 190,300 moving 1,5.
constexpr std::uint64_t k2to32 = std::uint64_t(1) << 32;

struct TimerCase {
    const char* name;
    // A start just below 2^32 makes the 32-bit tick count wrap during the run.
    std::uint64_t start_ms;
    // Offsets from start_ms, one frame each. A successful flip takes a millisecond, so the next
    // offset must then be at least one higher.
    std::vector<std::uint64_t> at;
    std::vector<std::pair<std::size_t, std::string>> cells; // frame -> cells of sprites 0, 1, 2
    // A failed flip leaves the clock where it is, which lets frame 1 run in the same millisecond
    // as frame 0.
    bool first_flip_fails = false;
};

void PrintTo(const TimerCase& c, std::ostream* os) {
    *os << c.name;
}

class CellTimers : public testing::TestWithParam<TimerCase> {};

// A sprite changes cell once more than its delay has passed since its last change: over 100 ms for
// sprite 0, over 25 for sprite 1, over 0 for sprite 2. So sprite 0 keeps cell 1 at offset 100 and
// shows cell 2 at 101.
TEST_P(CellTimers, AdvanceEachSpriteOnItsOwnDelay) {
    const TimerCase& c = GetParam();
    Frames f;
    f.start_ms = c.start_ms;
    f.at = c.at;
    if (c.first_flip_fails) {
        f.before_frame = [](std::size_t i) {
            if (i == 0) {
                session().fail_next(dt::Method::Flip, DDERR_GENERIC);
            }
        };
    }
    Obs o = run_frames(f);
    ASSERT_EQ(o["setup"], "ok");
    EXPECT_EQ(o["late"], "");
    for (const auto& [frame, cells] : c.cells) {
        EXPECT_EQ(o[key("cells", frame)], cells) << "frame " << frame;
    }
    EXPECT_EQ(o["left"], "0");
}

// The last-change ticks count from 0, so a first frame at tick 50 advances sprites 1 and 2 but not
// 0. The wrapping cases need unsigned 32-bit subtraction: from 2^32 - 40, offset 100 is tick 60,
// and the difference is still 100. In the last case sprite 2 shows cell i + 1 in frame i, until 60
// becomes 0 in frame 59.
INSTANTIATE_TEST_SUITE_P(
    Frames, CellTimers,
    testing::Values(
        TimerCase{"FirstFrameAdvancesEverySprite", 1000, {0}, {{0, "1 1 1"}}},
        TimerCase{"FirstFrameBeforeSprite0sDelay", 50, {0}, {{0, "0 1 1"}}},
        TimerCase{"FirstFrameBeforeSprite1sDelay", 20, {0}, {{0, "0 0 1"}}},
        TimerCase{"FirstFrameAtTickZero", 0, {0}, {{0, "0 0 0"}}},
        TimerCase{
            "Sprite0At100And101", 1000, {0, 100, 101}, {{0, "1 1 1"}, {1, "1 2 2"}, {2, "2 2 3"}}},
        TimerCase{
            "Sprite1At25And26", 1000, {0, 25, 26}, {{0, "1 1 1"}, {1, "1 1 2"}, {2, "1 2 3"}}},
        TimerCase{"TickCountWrapping",
                  k2to32 - 40,
                  {0, 100, 101},
                  {{0, "1 1 1"}, {1, "1 2 2"}, {2, "2 2 3"}}},
        TimerCase{"WrapRightAfterTheFirstFrame",
                  k2to32 - 1,
                  {0, 1, 2, 27},
                  {{0, "1 1 1"}, {1, "1 1 2"}, {2, "1 1 3"}, {3, "1 2 4"}}},
        TimerCase{"Sprite2NeverTwiceForOneTick",
                  1000,
                  {0, 0, 1},
                  {{0, "1 1 1"}, {1, "1 1 1"}, {2, "1 1 2"}},
                  true},
        TimerCase{"OneCellAfterALongPause", 1000, {0, 60000}, {{0, "1 1 1"}, {1, "2 2 2"}}},
        TimerCase{"Cell59AdvancesTo0",
                  1000,
                  every_ms(61),
                  {{57, "1 3 58"}, {58, "1 3 59"}, {59, "1 3 0"}, {60, "1 3 1"}}}),
    [](const testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

struct MotionCase {
    const char* name;
    int x, y, dx, dy;  // sprite 0 before the frame
    const char* after; // x,y,dx,dy of sprite 0 after it
    const char* out;
};

void PrintTo(const MotionCase& c, std::ostream* os) {
    *os << c.name;
}

class Bounds : public testing::TestWithParam<MotionCase> {};

// The frame draws sprite 0 where it stands and then moves it, so pos.0 has the old position and
// state.0 the new one. A step below 0 or beyond x 575 or y 415 is taken back and its direction
// negated: 572 + 5 = 577, so x returns to 572 with dx -5.
TEST_P(Bounds, OneStepAtTheEdges) {
    const MotionCase& c = GetParam();
    Frames f;
    f.at = {0};
    f.before = [&] {
        xpos[0] = c.x;
        ypos[0] = c.y;
        xdir[0] = c.dx;
        ydir[0] = c.dy;
    };
    Obs o = run_frames(f);
    ASSERT_EQ(o["setup"], "ok");
    EXPECT_EQ(o["pos.0"].substr(0, o["pos.0"].find(' ')),
              std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(o["state.0"].substr(0, o["state.0"].find(' ')), c.after);
    EXPECT_EQ(o["out.0"], c.out);
    EXPECT_EQ(o["flipped.0"], "yes");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Bounds,
    testing::Values(
        MotionCase{"RightEdgeIsInside", 570, 200, 5, 0, "575,200,5,0", ""},
        MotionCase{"LeftEdgeIsInside", 5, 200, -5, 0, "0,200,-5,0", ""},
        MotionCase{"BottomEdgeIsInside", 300, 405, 0, 10, "300,415,0,10", ""},
        MotionCase{"TopEdgeIsInside", 300, 10, 0, -10, "300,0,0,-10", ""},
        MotionCase{"PastTheRightEdge", 572, 100, 5, 0, "572,100,-5,0", "Reverse X"},
        MotionCase{"PastTheTop", 100, 4, 0, -5, "100,4,0,5", "Reverse Y"},
        MotionCase{"BothAxesXFirst", 575, 415, 5, 10, "575,415,-5,-10", "Reverse XReverse Y"},
        MotionCase{"BothAxesAtTheOrigin", 0, 0, -5, -10, "0,0,5,10", "Reverse XReverse Y"}),
    [](const testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

std::string first(const std::string& s) {
    return s.substr(0, s.find(' '));
}

// By frame 56 y has turned twice, at the top in frame 12 and at the bottom in frame 53, where 408
// + 10 is over 415.
TEST(FrameLoop, Sprite0BouncesOffTheRightEdgeAfter57Frames) {
    Frames f;
    f.at = every_ms(59);
    Obs o = run_frames(f);
    ASSERT_EQ(o["setup"], "ok");
    EXPECT_EQ(first(o["pos.56"]), "568,388");
    // The 58th frame draws at 573; the move to 578 is reversed, back to 573.
    EXPECT_EQ(first(o["pos.57"]), "573,378");
    EXPECT_EQ(first(o["state.57"]), "573,368,-5,-10");
    EXPECT_EQ(o["out.57"], "Reverse X");
    EXPECT_EQ(first(o["pos.58"]), "573,368");
    EXPECT_EQ(first(o["state.58"]), "568,358,-5,-10");
    EXPECT_EQ(o["out.58"], "");
}

TEST(FrameLoop, Sprite0BouncesOffTheTopAfter12Frames) {
    Frames f;
    f.at = every_ms(25);
    Obs o = run_frames(f);
    ASSERT_EQ(o["setup"], "ok");
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(o[key("out", i)], "") << i;
    }
    EXPECT_EQ(first(o["pos.11"]), "343,18");
    // 128 - 12 * 10 = 8; the next step would reach -2, so y is drawn at 8 twice while x goes on.
    EXPECT_EQ(first(o["pos.12"]), "348,8");
    EXPECT_EQ(first(o["state.12"]), "353,8,5,10");
    EXPECT_EQ(o["out.12"], "Reverse Y");
    EXPECT_EQ(first(o["pos.13"]), "353,8");
    // Sprite 1 starts at y 300 moving by 5: its 24th frame draws it at 415 and bounces.
    EXPECT_EQ(o["pos.23"].substr(o["pos.23"].find(' ') + 1, 7), "213,415");
    EXPECT_EQ(o["out.23"], "Reverse Y");
}

TEST(FrameLoop, ASurfaceLostDuringTheBackgroundAbandonsTheFrame) {
    Frames f;
    f.at = {0, 20, 40};
    f.before_frame = [](std::size_t i) {
        if (i == 1) {
            session().fail_next(dt::Method::BltFast, DDERR_SURFACELOST);
        }
    };
    Obs o = run_frames(f);
    ASSERT_EQ(o["setup"], "ok");
    // Both surfaces restored and the atlas drawn again; nothing more drawn, nothing flipped.
    EXPECT_EQ(o["calls.1"], "BltFast Restore Restore Restore GetDC");
    EXPECT_EQ(o["flipped.1"], "no");
    // The background blit comes before the moves, so abandoning the frame there leaves positions
    // and directions unchanged.
    EXPECT_EQ(o["state.1"], o["state.0"]);
    EXPECT_EQ(o["calls.2"], "BltFast BltFast BltFast BltFast Flip");
    EXPECT_EQ(o["flipped.2"], "yes");
    // The last row is background only (sprites never reach it): the reloaded atlas shows.
    ASSERT_EQ(o["row479.2"].size(), 1280u);
    EXPECT_EQ(o["row479.2"], o["row479.0"]);
    EXPECT_NE(o["row479.0"], std::string(1280, '\0'));
}

TEST(FrameLoop, AFailedRestoreEndsTheFrameAndIsTriedAgainNextFrame) {
    Frames f;
    f.at = {0, 20, 40};
    f.before_frame = [](std::size_t i) {
        if (i == 0) {
            // Injected once, yet frame 1's first blit meets the loss again, because the surfaces
            // stay lost until restored. Frame 1 goes on restoring, and frame 2 is the first to
            // flip.
            session().fail_next(dt::Method::BltFast, DDERR_SURFACELOST);
            session().fail_next(dt::Method::Restore, DDERR_GENERIC);
        }
    };
    Obs o = run_frames(f);
    EXPECT_EQ(o["calls.0"], "BltFast Restore");
    EXPECT_EQ(o["flipped.0"], "no");
    EXPECT_EQ(o["calls.1"], "BltFast Restore Restore Restore GetDC");
    EXPECT_EQ(o["flipped.1"], "no");
    EXPECT_EQ(o["flipped.2"], "yes");
}

// Each attempt at sprite 0's blit is followed by a move, even a busy one: three busy results and a
// success take it from 288,128 to 308,88. The cell stays 1, as its delay has not passed again.
TEST(FrameLoop, ThreeBusyResultsMoveTheSpriteFourSteps) {
    Frames f;
    f.at = {0};
    f.before_frame = [](std::size_t) {
        // After the background.
        session().fail_next(dt::Method::BltFast, DDERR_WASSTILLDRAWING, 3, 1);
    };
    Obs o = run_frames(f);
    EXPECT_EQ(o["pos.0"], "288,128 293,118 298,108 303,98 190,300 416,256");
    EXPECT_EQ(o["cells.0"], "1 1 1 1 1 1");
    EXPECT_EQ(first(o["state.0"]), "308,88,5,-10");
    EXPECT_EQ(o["flipped.0"], "yes");
}

// Two busy results give three Flip calls, and the four blits before them are not repeated.
TEST(FrameLoop, ABusyFlipIsRepeated) {
    Frames f;
    f.at = {0};
    f.before_frame = [](std::size_t) {
        session().fail_next(dt::Method::Flip, DDERR_WASSTILLDRAWING, 2);
    };
    Obs o = run_frames(f);
    EXPECT_EQ(o["calls.0"], "BltFast BltFast BltFast BltFast Flip Flip Flip");
    EXPECT_EQ(o["flipped.0"], "yes");
}

TEST(FrameLoop, AnotherErrorEndsTheFrameKeepingTheMovesMade) {
    Frames f;
    f.at = {0};
    f.before_frame = [](std::size_t) {
        session().fail_next(dt::Method::BltFast, DDERR_GENERIC, 1, 2); // sprite 1's blit
    };
    Obs o = run_frames(f);
    EXPECT_EQ(o["calls.0"], "BltFast BltFast BltFast");
    EXPECT_EQ(o["flipped.0"], "no");
    // Sprite 1 has moved although its own blit failed; sprite 2 was not reached and keeps its
    // starting values.
    EXPECT_EQ(o["state.0"], "293,118,5,-10 191,305,1,5 416,256,-3,-1");
}

} // namespace
