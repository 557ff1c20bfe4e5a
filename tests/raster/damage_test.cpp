#include "raster/damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using raster::Rect;
using raster::RectSet;

std::vector<Rect> rects(const RectSet& set) {
    return {set.rects().begin(), set.rects().end()};
}

TEST(RectSet, MergesOverlapsDropsCoveredAndKeepsDisjoint) {
    RectSet set;
    set.add({0, 0, 10, 10});
    set.add({20, 0, 5, 5});
    set.add({2, 2, 3, 3}); // inside the first
    set.add({});           // empty
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 10, 10}, {20, 0, 5, 5}}));
    // Overlaps the first; the union then overlaps the second too.
    set.add({5, 2, 16, 2});
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 25, 10}}));
    // Touching edges do not overlap.
    set.add({25, 0, 5, 5});
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 25, 10}, {25, 0, 5, 5}}));
}

TEST(RectSet, ABurstOfScatteredRectanglesCollapsesIntoTheirBounds) {
    RectSet set;
    for (int i = 0; i < int(RectSet::kMaxRects); ++i)
        set.add({i * 10, i * 3, 2, 2});
    EXPECT_EQ(set.rects().size(), RectSet::kMaxRects);
    set.add({650, 200, 2, 2});
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 652, 202}}));
}

TEST(RectSet, ClipKeepsWhatLiesInsideAndDropsTheRest) {
    RectSet set;
    set.add({0, 0, 4, 4});
    set.add({6, 6, 10, 10});
    set.add({30, 30, 2, 2});
    set.clip({2, 2, 8, 8});
    EXPECT_EQ(rects(set), (std::vector<Rect>{{2, 2, 2, 2}, {6, 6, 4, 4}}));
    set.clip({});
    EXPECT_TRUE(set.empty());
}

} // namespace
