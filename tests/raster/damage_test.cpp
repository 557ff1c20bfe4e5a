/*
 * Checks two ways of tracking which parts of a picture changed. The RectSet tests hand rectangles
 * to one set and compare its whole contents, in order, because an add can reshape what earlier
 * ones left. The FrameDiff tests pass frames to one object in turn. The frame it keeps links the
 * calls: each call reports the difference from the frame before and keeps the new one, so the
 * order of calls decides the results.
 */
#include "raster/damage.h"

#include "raster/blit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using raster::Rect;
using raster::RectSet;

// Copies the rectangles in their order, so that one EXPECT_EQ checks count, order and values
// together.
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
    // 5 + 16 = 21 passes the second's left edge at 20, so the first union, 0 to 21, takes it in
    // and ends at 25.
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 25, 10}}));
    // Touching edges do not overlap.
    set.add({25, 0, 5, 5});
    EXPECT_EQ(rects(set), (std::vector<Rect>{{0, 0, 25, 10}, {25, 0, 5, 5}}));
}

TEST(RectSet, ABurstOfScatteredRectanglesCollapsesIntoTheirBounds) {
    RectSet set;
    // Steps of 10 against a width of 2 keep these apart, so none merge before the limit is
    // reached.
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

using raster::Bounds;
using raster::FrameDiff;

raster::Surface frame565(int w, int h) {
    return raster::Surface::create(w, h, raster::PixelFormat::Rgb565);
}

// Each case changes pixels of a kept 256 x 64 frame (tiles of 32 x 16) and names the parts found.
TEST(FrameDiff, FindsTheChangedPixelsInTilesJoinedWhereTheyTouch) {
    // Rect holds a corner and a size, Bounds two corners, both inclusive: {40, 20, 1, 1} is found
    // as {40, 20, 40, 20}.
    struct Case {
        const char* what;
        std::vector<Rect> changed;
        std::vector<Bounds> parts;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel", {{40, 20, 1, 1}}, {{40, 20, 40, 20}}},
        {"two far apart on the same rows",
         {{5, 5, 2, 2}, {200, 6, 3, 3}},
         {{5, 5, 6, 6}, {200, 6, 202, 8}}},
        {"across a tile edge", {{30, 14, 4, 4}}, {{30, 14, 33, 17}}},
        {"down into the next band", {{70, 10, 2, 20}}, {{70, 10, 71, 29}}},
        {"tiles that meet only at a corner stay apart",
         {{31, 15, 1, 1}, {32, 16, 1, 1}},
         {{31, 15, 31, 15}, {32, 16, 32, 16}}},
        {"a part below that bridges two above joins them",
         {{0, 0, 1, 1}, {64, 0, 1, 1}, {0, 20, 70, 1}},
         {{0, 0, 69, 20}}},
        {"a band apart stay apart", {{0, 0, 1, 1}, {0, 40, 1, 1}}, {{0, 0, 0, 0}, {0, 40, 0, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raster::Surface frame = frame565(256, 64);
        // A new FrameDiff for each case, so its first call has nothing to compare with and reports
        // all 256 x 64 pixels.
        FrameDiff diff;
        EXPECT_EQ(diff.changes(frame), (std::vector<Bounds>{{0, 0, 255, 63}})) << "nothing kept";
        for (const Rect& r : c.changed)
            raster::fill(frame, r, 0xFFFF);
        EXPECT_EQ(diff.changes(frame), c.parts);
        EXPECT_TRUE(diff.changes(frame).empty()) << "the changed frame was kept";
    }
}

TEST(FrameDiff, ComparesOnlyWithAFrameOfTheSameShapeAndColours) {
    FrameDiff diff;
    raster::Surface a = raster::Surface::create(8, 8, raster::PixelFormat::Index8);
    const raster::Rgb grey[] = {{9, 9, 9}};
    a.set_palette(grey);
    diff.changes(a);
    EXPECT_TRUE(diff.changes(a).empty());
    EXPECT_EQ(diff.changes(a, true), (std::vector<Bounds>{{0, 0, 7, 7}})) << "all asked for";
    const raster::Rgb red[] = {{255, 0, 0}};
    a.set_palette(red);
    EXPECT_EQ(diff.changes(a), (std::vector<Bounds>{{0, 0, 7, 7}})) << "another colour table";
    EXPECT_EQ(diff.changes(frame565(8, 8)), (std::vector<Bounds>{{0, 0, 7, 7}}))
        << "another format";
    EXPECT_EQ(diff.changes(frame565(9, 8)), (std::vector<Bounds>{{0, 0, 8, 7}})) << "another size";
    // The latest frame replaced the kept one although their shapes differ.
    EXPECT_EQ(diff.last().width(), 9);
}

} // namespace
