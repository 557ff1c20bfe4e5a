/*
 * Checks when a window's drawing may go to the screen. FrameClock answers from times in
 * milliseconds that the tests pass in, so no real time elapses: due says whether a refresh has
 * come since the last shown, and show_at picks the moment for a waiting program. WindowChanges
 * collects the marked rectangles and says whether they are ready to be shown.
 */
#include "host/refresh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using host::FrameClock;
using host::WindowChanges;
using raster::Rect;

TEST(FrameClock, ShowsOnceInEachRefreshFromItsOrigin) {
    FrameClock clock(60, 100); // refreshes at 100, 116, 133, 150...
    EXPECT_TRUE(clock.due(100)) << "nothing shown yet";
    clock.shown(100);
    EXPECT_FALSE(clock.due(115));
    EXPECT_EQ(clock.next_refresh(), 116u);
    EXPECT_TRUE(clock.due(116));
    EXPECT_EQ(clock.refresh_after(116), 133u);
    EXPECT_EQ(clock.refresh_after(132), 133u);
    // Showing late, at 140, does not shift the grid: the next refresh stays at 150, counted from
    // the origin.
    clock.shown(140);
    EXPECT_EQ(clock.next_refresh(), 150u);
    EXPECT_FALSE(clock.due(149));
}

class ClockRate : public testing::TestWithParam<int> {};

// However the period rounds to milliseconds, a second holds exactly hz refreshes.
TEST_P(ClockRate, ASecondHoldsExactlyItsRefreshes) {
    const int hz = GetParam();
    FrameClock clock(hz, 12345);
    int shown = 0;
    // The end is excluded because the refresh at 13345 belongs to the next second.
    for (std::uint64_t t = 12345; t < 12345 + 1000; ++t)
        if (clock.due(t)) {
            clock.shown(t);
            ++shown;
        }
    EXPECT_EQ(shown, hz);
}

INSTANTIATE_TEST_SUITE_P(Rates, ClockRate, testing::Values(1, 50, 60, 75, 144, 1000));

TEST(FrameClock, AWaitShowsAtTheRefreshUnlessItsDeadlineFollowsWithinHalfARefresh) {
    FrameClock clock(60, 0); // half a refresh: 8 ms
    // With 0 shown, the next refresh is at 16, so a deadline up to 24 pulls the showing to itself.
    clock.shown(0);
    struct Case {
        std::uint64_t now, deadline, show;
    };
    const Case cases[] = {
        {5, UINT64_MAX, 16}, // no deadline: at the refresh
        {5, 40, 16},         // a deadline well after it
        {5, 24, 24},         // 8 ms after it: the drawing then goes out with it
        {5, 20, 20},         // just after it
        {5, 10, 10},         // before it
        {17, 40, 17},        // the refresh has come: at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "now " << c.now << ", deadline " << c.deadline);
        EXPECT_EQ(clock.show_at(c.now, c.deadline), c.show);
    }
}

TEST(WindowChanges, AreReadyOnlyShownAndNotHeldForAFirstPaint) {
    const Rect bounds{0, 0, 10, 10};
    WindowChanges c;
    c.mark({2, 2, 3, 3}, bounds);
    EXPECT_FALSE(c.ready()) << "hidden";
    c.set_shown(true);
    EXPECT_TRUE(c.ready());
    c.restart(bounds);
    EXPECT_FALSE(c.ready()) << "held until it is painted";
    c.mark({20, 20, 5, 5}, bounds);
    EXPECT_FALSE(c.ready()) << "drawing outside the window paints nothing of it";
    c.mark({8, 8, 5, 5}, bounds);
    ASSERT_TRUE(c.ready());
    // The restart left the whole window pending, so the small mark is absorbed by it.
    EXPECT_EQ(std::vector<Rect>(c.rects().begin(), c.rects().end()), (std::vector<Rect>{bounds}));
    c.clear();
    c.restart(bounds);
    c.release();
    EXPECT_TRUE(c.ready()) << "a wait lets it go";
    // The 10x10 bounds are still pending here, so the result shows that mark_all replaces them
    // instead of joining them.
    c.mark_all({0, 0, 4, 4});
    EXPECT_EQ(std::vector<Rect>(c.rects().begin(), c.rects().end()),
              (std::vector<Rect>{{0, 0, 4, 4}}));
}

} // namespace
