/*
 * Checks the rules of the sprite table: how slots exchange velocities when they meet, how they
 * bounce off the window bounds and a fixed panel, how slots are created, revived and destroyed,
 * and which rectangle must be redrawn. A scene is written straight into the table's arrays, mostly
 * through place(), one or more calls are made and the arrays are read back. ColCheck is called
 * alone where the bump count matters, because CNewXY also moves the slots and leaves the counts at
 * zero. Scripted random numbers make the new velocities exact.
 */
#include "sprites/sprite_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using sprites::kActive;
using sprites::kDestroyed;
using sprites::kDestroying;
using sprites::SpriteTable;
using Skiff = SpriteTable<12>;
using Reel = SpriteTable<10>;

// Hands out the given numbers in order and fails the test if more are asked for.
class Script {
  public:
    Script(std::initializer_list<long> values) : values_(values) {}
    long operator()() {
        // A recorded failure does not stop the test, so a number still has to be returned to let
        // the call under test finish.
        if (next_ >= values_.size()) {
            ADD_FAILURE() << "more random numbers drawn than scripted";
            return 0;
        }
        return values_[next_++];
    }
    // Lets a test see that no scripted number was left over, which operator() cannot notice. The
    // count holds only if the table calls this very object: draws made on a copy would leave next_
    // at 0 here.
    std::size_t drawn() const { return next_; }

  private:
    std::vector<long> values_;
    std::size_t next_ = 0;
};

// A random source the rules must not touch.
long no_draw() {
    ADD_FAILURE() << "a random number was drawn";
    return 0;
}

// Puts slot k in play at (x, y) with velocity (dx, dy); last drawn where it stands.
template <int N>
void place(SpriteTable<N>& t, int k, int x, int y, int dx, int dy, int state = kActive) {
    // Old and current position start out equal; a test that needs them apart sets OldX or OldY
    // afterwards.
    t.OldX[k] = t.X[k] = x;
    t.OldY[k] = t.Y[k] = y;
    t.DeltaX[k] = dx;
    t.DeltaY[k] = dy;
    t.Sprite_State[k] = state;
    // Frame 3 differs from the 1 that a fresh destruction starts with, so restarting the
    // destruction of such a slot would show.
    if (state == kDestroying) {
        t.Dest_Frame[k] = 3;
    }
    // The count is only raised here. A test that wants a filled slot out of play must lower
    // NUM_SPRITES afterwards.
    if (t.NUM_SPRITES <= k) {
        t.NUM_SPRITES = k + 1;
    }
}

constexpr int kWide = 1024, kHigh = 768; // roomy window: bounds far from the test scenes

struct Velocity {
    int dx, dy;
    // EXPECT_EQ needs the comparison, and the stream operator below makes its failure messages
    // readable.
    friend bool operator==(const Velocity&, const Velocity&) = default;
};
std::ostream& operator<<(std::ostream& os, const Velocity& v) {
    return os << "(" << v.dx << ", " << v.dy << ")";
}
template <int N> Velocity velocity(const SpriteTable<N>& t, int k) {
    return {t.DeltaX[k], t.DeltaY[k]};
}

// --- pairs -------------------------------------------------------------------------------------

TEST(SpritePairs, OverlapDepthDecidesWhatIsExchanged) {
    // Images are 60 pixels square, so xhold and yhold are 60 minus the distance between the next
    // positions: b at (130, 134) gives 30 and 26. The smaller overlap picks the axis whose
    // velocities are swapped. If the two differ by 3 or less, as with 30 and 27, it counts as a
    // corner and both components are swapped.
    struct Case {
        const char* what;
        int ax, ay, bx, by; // next positions of slots 0 and 1
        bool collide;
        Velocity a_after, b_after;
    };
    // All four components differ, so each expected value shows which slot it came from.
    const Velocity a{2, 3}, b{-4, -5};
    const Case cases[] = {
        {"side by side, touching", 100, 100, 160, 100, false, a, b},
        {"side by side, 1 pixel", 100, 100, 159, 100, true, {-4, 3}, {2, -5}},
        {"top to bottom, touching", 100, 100, 100, 160, false, a, b},
        {"top to bottom, 1 pixel", 100, 100, 100, 159, true, {2, -5}, {-4, 3}},
        {"xhold 30, yhold 28: corner", 100, 100, 130, 132, true, b, a},
        {"xhold 30, yhold 27: corner", 100, 100, 130, 133, true, b, a},
        {"xhold 30, yhold 26: top to bottom", 100, 100, 130, 134, true, {2, -5}, {-4, 3}},
        {"xhold 30, yhold 20: top to bottom", 100, 100, 130, 140, true, {2, -5}, {-4, 3}},
        {"xhold 20, yhold 30: side by side", 100, 100, 140, 130, true, {-4, 3}, {2, -5}},
        {"b left of and above a", 130, 132, 100, 100, true, b, a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skiff t;
        // ColCheck judges next positions, so the velocity is subtracted first: for next x 100,
        // slot 0 starts at 98.
        place(t, 0, c.ax - a.dx, c.ay - a.dy, a.dx, a.dy);
        place(t, 1, c.bx - b.dx, c.by - b.dy, b.dx, b.dy);
        t.ColCheck(0, kWide, kHigh);
        EXPECT_EQ(velocity(t, 0), c.a_after);
        EXPECT_EQ(velocity(t, 1), c.b_after);
        // One contact is one bump for each partner, even at a corner where both components change.
        EXPECT_EQ(t.Bump_Flag[0], c.collide ? 1 : 0);
        EXPECT_EQ(t.Bump_Flag[1], c.collide ? 1 : 0);
    }
}

// Slot 0 takes -1 from slot 1, which changes its next x from 105 to 99. Slot 2's box ends at 40 +
// 60 = 100 and now overlaps it by one pixel. A check that kept using 105 would miss slot 2.
TEST(SpritePairs, SecondPartnerSeesTheVelocityFromTheFirst) {
    Skiff t;
    place(t, 0, 100, 100, 5, 0);  // next x 105
    place(t, 1, 161, 100, -1, 0); // next x 160: 5 pixels into slot 0
    place(t, 2, 38, 100, 2, 0);   // next x 40: meets slot 0 only once it goes left
    t.CNewXY(kWide, kHigh);

    // Two bumps in one step start the destruction; slots 1 and 2 got one each and stay active.
    EXPECT_EQ(t.Sprite_State[0], kDestroying);
    EXPECT_EQ(t.Dest_Frame[0], 1);
    EXPECT_EQ(velocity(t, 0), (Velocity{2, 0})); // from slot 2, after -1 from slot 1
    EXPECT_EQ(t.X[0], 102);                      // still moved in the step that destroyed it

    EXPECT_EQ(t.Sprite_State[1], kActive);
    EXPECT_EQ(velocity(t, 1), (Velocity{5, 0}));
    EXPECT_EQ(t.X[1], 166);
    EXPECT_EQ(t.Sprite_State[2], kActive);
    EXPECT_EQ(velocity(t, 2), (Velocity{-1, 0}));
    EXPECT_EQ(t.X[2], 37);
    // The counts must be back at zero after the step, or single bumps from separate steps would
    // add up to a destruction.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t.Bump_Flag[k], 0) << k;
    }
}

// A slot is checked against later slots, and a frozen slot starts no checks of its own. The same
// meeting therefore has a different outcome depending on which slot comes first.
TEST(SpritePairs, FrozenLaterSlotCollidesFrozenEarlierSlotDoesNot) {
    for (int frozen : {kDestroying, kDestroyed}) {
        SCOPED_TRACE(frozen);
        // Active slot 0 runs into later frozen slot 1.
        Skiff t;
        place(t, 0, 100, 100, 3, 0);
        place(t, 1, 150, 100, 7, -2, frozen);
        // Read after place(), so it is 3 for a destroying slot and the fresh table's value for a
        // destroyed one.
        const int dest_frame = t.Dest_Frame[1];
        t.CNewXY(kWide, kHigh);
        EXPECT_EQ(t.Sprite_State[0], kActive);
        EXPECT_EQ(velocity(t, 0), (Velocity{7, 0}));
        EXPECT_EQ(t.X[0], 107);
        EXPECT_EQ(t.Sprite_State[1], frozen);
        EXPECT_EQ(velocity(t, 1), (Velocity{3, -2})); // carried into a later revival
        EXPECT_EQ(t.X[1], 150);
        EXPECT_EQ(t.Y[1], 100);
        EXPECT_EQ(t.Dest_Frame[1], dest_frame);
        EXPECT_EQ(t.Bump_Flag[1], 0);

        // Active slot 1 runs over earlier frozen slot 0: nothing happens between them.
        Skiff u;
        place(u, 0, 150, 100, 7, -2, frozen);
        place(u, 1, 100, 100, 3, 0);
        u.CNewXY(kWide, kHigh);
        EXPECT_EQ(velocity(u, 0), (Velocity{7, -2}));
        EXPECT_EQ(velocity(u, 1), (Velocity{3, 0}));
        EXPECT_EQ(u.X[1], 103);
        EXPECT_EQ(u.Sprite_State[0], frozen);
        EXPECT_EQ(u.Sprite_State[1], kActive);
    }
}

TEST(SpritePairs, SlotsOutOfPlayTakePartInNothing) {
    Skiff t;
    place(t, 0, 100, 100, 3, 0);
    place(t, 1, 150, 100, -3, 0);
    // place() has counted slot 1 in, so it is taken out again by hand. In play it would be hit:
    // slot 0's next box ends at 163 and slot 1's starts at 147.
    t.NUM_SPRITES = 1;
    t.CNewXY(kWide, kHigh);
    EXPECT_EQ(velocity(t, 0), (Velocity{3, 0}));
    EXPECT_EQ(t.X[0], 103);
    EXPECT_EQ(t.X[1], 150);
}

// --- bounds and panel --------------------------------------------------------------------------

TEST(SpriteBounds, NextPositionAgainstTheWindow) {
    // A next position exactly on a bound is allowed; one pixel beyond reverses that axis and adds
    // a bump. The bump counts even when the velocity is 0, as at y 530. In the last case 738 + 3 =
    // 741 and 518 + 4 = 522 are both too far, giving two bumps.
    struct Case {
        const char* what;
        int x, y, dx, dy;
        Velocity after;
        int bumps;
    };
    // Window 800 x 600: x may reach 740, y 520.
    const Case cases[] = {
        {"right edge exactly, standing", 740, 100, 0, 0, {0, 0}, 0},
        {"right edge, one more pixel", 740, 100, 1, 0, {-1, 0}, 1},
        {"left edge exactly", 0, 100, 0, 2, {0, 2}, 0},
        {"left edge, one pixel out", 0, 100, -1, 0, {1, 0}, 1},
        {"bottom bound leaves 80 pixels", 100, 520, 0, 0, {0, 0}, 0},
        {"bottom bound, one more pixel", 100, 520, 0, 1, {0, -1}, 1},
        {"between the 60 and the 80 pixel lines", 100, 530, 0, 0, {0, 0}, 1},
        {"top edge, one pixel out", 100, 0, 3, -1, {3, 1}, 1},
        {"right and bottom at once", 738, 518, 3, 4, {-3, -4}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skiff t;
        place(t, 0, c.x, c.y, c.dx, c.dy);
        t.ColCheck(0, 800, 600);
        EXPECT_EQ(velocity(t, 0), c.after);
        EXPECT_EQ(t.Bump_Flag[0], c.bumps);
    }
}

// The reversal comes before the move, so the slot ends at 738 - 3 = 735 and 518 - 4 = 514, back
// inside the bounds.
TEST(SpriteBounds, CornerDestroysButStillMoves) {
    Skiff t;
    place(t, 0, 738, 518, 3, 4);
    t.CNewXY(800, 600);
    EXPECT_EQ(t.Sprite_State[0], kDestroying);
    EXPECT_EQ(t.Dest_Frame[0], 1);
    EXPECT_EQ(velocity(t, 0), (Velocity{-3, -4}));
    EXPECT_EQ(t.X[0], 735);
    EXPECT_EQ(t.Y[0], 514);
}

TEST(SpriteBounds, ShrunkWindowMakesStrandedSpritesJitter) {
    // The window shrinks to 400 x 300 with slot 0 beyond its right bound, slot 1 beyond both.
    Skiff t;
    place(t, 0, 500, 100, 4, 0);
    place(t, 1, 500, 400, 0, 6);
    // The bounds are now x 340 and y 220. Being beyond both gives slot 1 two bumps at once, while
    // slot 0 gets one per step and survives.
    t.CNewXY(400, 300);
    EXPECT_EQ(t.Sprite_State[1], kDestroying);
    // From 500 the next x 504 is out of bounds, so slot 0 turns and moves to 496. From there 492
    // is still out, so it turns again and returns to 500, and so on without ever getting back
    // inside.
    for (int step = 1; step <= 6; ++step) {
        EXPECT_EQ(t.X[0], step % 2 ? 496 : 500) << step;
        EXPECT_EQ(t.Sprite_State[0], kActive) << step;
        t.CNewXY(400, 300);
    }
    EXPECT_EQ(t.Y[0], 100);
}

TEST(SpritePanel, SideOfTheHitDecidesTheReversal) {
    // The touching cases place the panel at x 538 to 730 and y 294 to 506. The axis with the
    // smaller depth is reversed. At (483, 239) the box reaches 543 - 538 = 5 across and 299 - 294
    // = 5 down, and the tie goes to DeltaX; at x 484 it is 6 against 5, so DeltaY turns.
    struct Case {
        const char* what;
        int nx, ny; // next position
        Velocity after;
        int bumps;
    };
    const Velocity v{3, 2};
    const Case cases[] = {
        {"from the left, 2 pixels in", 480, 350, {-3, 2}, 1},
        {"from the right, 2 pixels in", 728, 350, {-3, 2}, 1},
        {"from above, 2 pixels in", 600, 236, {3, -2}, 1},
        {"from below, 2 pixels in", 600, 504, {3, -2}, 1},
        {"corner tie reverses DeltaX", 483, 239, {-3, 2}, 1},
        {"corner, deeper across", 484, 239, {3, -2}, 1},
        {"touching the left side", 478, 350, v, 0},
        {"touching the top", 600, 234, v, 0},
        {"touching the right side", 730, 350, v, 0},
        {"touching the bottom", 600, 506, v, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Skiff t;
        place(t, 0, c.nx - v.dx, c.ny - v.dy, v.dx, v.dy);
        t.ColCheck(0, kWide, kHigh);
        EXPECT_EQ(velocity(t, 0), c.after);
        EXPECT_EQ(t.Bump_Flag[0], c.bumps);
    }
}

TEST(SpritePanel, PanelTestSeesTheBounceOffTheBounds) {
    // In a 780-wide window the right bound (720) lies left of the panel's right side (730): the
    // next box at 731 is clear of the panel, but the bounce turns it back to 725, into it.
    Skiff t;
    place(t, 0, 728, 350, 3, 0);
    t.ColCheck(0, 780, kHigh);
    // The two reversals cancel out, so the velocity looks untouched and only the bump count shows
    // that both happened.
    EXPECT_EQ(velocity(t, 0), (Velocity{3, 0}));
    EXPECT_EQ(t.Bump_Flag[0], 2);
}

// --- create, destroy, place --------------------------------------------------------------------

template <class Table> class SpriteSlots : public ::testing::Test {};
using Tables = ::testing::Types<Skiff, Reel>;
// Runs the typed tests at capacities 12 and 10, so a limit fixed to one size would fail.
TYPED_TEST_SUITE(SpriteSlots, Tables);

// The whole table is filled with varied values, so a stray write shows up in the comparison. The
// first index past the end and the one after it must both be refused.
TYPED_TEST(SpriteSlots, DoCreateAtCapacityChangesNothing) {
    constexpr int cap = TypeParam::kCapacity;
    TypeParam t;
    for (int k = 0; k < cap; ++k) {
        place(t, k, 10 * k, 20 * k, k - 5, 5 - k, k % 3);
    }
    const TypeParam before = t;
    t.DoCreate(cap, no_draw);
    t.DoCreate(cap + 1, no_draw);
    EXPECT_EQ(t, before);
}

TYPED_TEST(SpriteSlots, DoCreateAppendsTheLastSlot) {
    constexpr int cap = TypeParam::kCapacity;
    TypeParam t;
    for (int k = 0; k < cap - 1; ++k) {
        place(t, k, 10 * k, 20 * k, 1, 1);
    }
    // Set beforehand to show that creating a slot leaves its Dest_Frame alone.
    t.Dest_Frame[cap - 1] = 4;
    Script random{39, 31};
    // The index equals NUM_SPRITES, which makes this an addition and not a revival.
    t.DoCreate(cap - 1, random);
    EXPECT_EQ(random.drawn(), 2u);
    EXPECT_EQ(t.NUM_SPRITES, cap);
    EXPECT_EQ(velocity(t, cap - 1), (Velocity{11, 9})); // 39 % 20 - 8, 31 % 16 - 6
    EXPECT_EQ(t.Sprite_State[cap - 1], kActive);
    EXPECT_EQ(t.X[cap - 1], 0);
    EXPECT_EQ(t.Y[cap - 1], 0);
    EXPECT_EQ(t.OldX[cap - 1], 0);
    EXPECT_EQ(t.OldY[cap - 1], 0);
    EXPECT_EQ(t.Dest_Frame[cap - 1], 4);
    // The next addition finds the table full.
    const TypeParam full = t;
    t.DoCreate(t.NUM_SPRITES, no_draw);
    EXPECT_EQ(t, full);
}

// DeltaX runs from -8 to 11 and DeltaY from -6 to 9. Draws of 19 and 15 reach the tops, 20 and 16
// wrap round to the bottoms, and 1000007 % 20 - 8 = -1. Draws of 8 and 6 give a slot that stands
// still.
TEST(SpriteCreate, NewSlotVelocityRanges) {
    struct Case {
        long rx, ry;
        Velocity v;
    };
    const Case cases[] = {
        {0, 0, {-8, -6}}, {19, 15, {11, 9}},       {20, 16, {-8, -6}},
        {8, 6, {0, 0}},   {1000007, 33, {-1, -5}},
    };
    for (const Case& c : cases) {
        Skiff t;
        t.NUM_SPRITES = 3;
        Script random{c.rx, c.ry};
        t.DoCreate(3, random);
        EXPECT_EQ(velocity(t, 3), c.v) << c.rx << " " << c.ry;
        EXPECT_EQ(t.NUM_SPRITES, 4);
    }
}

TEST(SpriteCreate, RevivalKeepsVelocityAndDrawsNothing) {
    Skiff t;
    place(t, 0, 300, 200, 1, 1);
    place(t, 1, 420, 310, -7, 9, kDestroyed);
    t.Dest_Frame[1] = 6;
    // Differs from X, so the test sees that the old position is reset to 0 as well.
    t.OldX[1] = 415;
    t.DoCreate(1, no_draw);
    EXPECT_EQ(t.NUM_SPRITES, 2);
    EXPECT_EQ(t.Sprite_State[1], kActive);
    EXPECT_EQ(velocity(t, 1), (Velocity{-7, 9}));
    EXPECT_EQ(t.X[1], 0);
    EXPECT_EQ(t.Y[1], 0);
    EXPECT_EQ(t.OldX[1], 0);
    EXPECT_EQ(t.OldY[1], 0);
    EXPECT_EQ(t.Dest_Frame[1], 6);
}

// Revival puts the slot at (0, 0) with its former velocity, so its next position (-3, -2) is past
// the left and top edges together. The two bumps destroy it, and the turned velocity still carries
// it to (3, 2).
TEST(SpriteCreate, RevivedWithNegativeVelocityIsDestroyedAtOnce) {
    Skiff t;
    place(t, 0, 700, 400, -3, -2, kDestroyed);
    t.DoCreate(0, no_draw);
    t.CNewXY(kWide, kHigh);
    EXPECT_EQ(t.Sprite_State[0], kDestroying);
    EXPECT_EQ(velocity(t, 0), (Velocity{3, 2}));
    EXPECT_EQ(t.X[0], 3);
    EXPECT_EQ(t.Y[0], 2);
}

TEST(SpriteCreate, DoDestroyKeepsPlaceAndVelocity) {
    Skiff t;
    place(t, 0, 321, 123, 4, -5);
    t.DoDestroy(0);
    EXPECT_EQ(t.Sprite_State[0], kDestroying);
    EXPECT_EQ(t.Dest_Frame[0], 1);
    EXPECT_EQ(t.X[0], 321);
    EXPECT_EQ(t.Y[0], 123);
    EXPECT_EQ(velocity(t, 0), (Velocity{4, -5}));
}

// Slots fill columns of three, 200 pixels apart, so slot 3 opens the second column. The velocity
// ranges are not those of DoCreate: 15 % 16 - 8 = 7 is the top for DeltaX and 19 % 20 - 8 = 11 for
// DeltaY, while 16 and 20 wrap to -8.
TEST(SpritePlacement, GridAndInitialRanges) {
    Skiff t;
    t.NUM_SPRITES = 4;
    // Leftovers from earlier play: the bump count and the state must be reset, but Dest_Frame must
    // survive.
    t.Dest_Frame[0] = 5;
    t.Bump_Flag[2] = 1;
    t.Sprite_State[3] = kDestroyed;
    // DeltaX before DeltaY, slot by slot.
    Script random{0, 0, 15, 19, 16, 20, 8, 8};
    t.InitSpriteLocations(random);
    EXPECT_EQ(random.drawn(), 8u);
    const int where[4][2] = {{0, 0}, {0, 200}, {0, 400}, {200, 0}};
    const Velocity v[4] = {{-8, -8}, {7, 11}, {-8, -8}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(t.X[k], where[k][0]);
        EXPECT_EQ(t.Y[k], where[k][1]);
        EXPECT_EQ(t.OldX[k], where[k][0]);
        EXPECT_EQ(t.OldY[k], where[k][1]);
        EXPECT_EQ(velocity(t, k), v[k]);
        EXPECT_EQ(t.Sprite_State[k], kActive);
        EXPECT_EQ(t.Bump_Flag[k], 0);
    }
    EXPECT_EQ(t.Dest_Frame[0], 5);
    EXPECT_EQ(t.X[4], 0); // out of play, untouched
    EXPECT_EQ(t.DeltaX[4], 0);
}

TEST(SpritePlacement, ReelStartsWithTwoSlots) {
    Reel t;
    t.NUM_SPRITES = 2;
    Script random{3, 4, 5, 6};
    t.InitSpriteLocations(random);
    EXPECT_EQ(random.drawn(), 4u);
    EXPECT_EQ(t.X[0], 0);
    EXPECT_EQ(t.Y[0], 0);
    EXPECT_EQ(t.X[1], 0);
    EXPECT_EQ(t.Y[1], 200);
}

// --- update rectangles -------------------------------------------------------------------------

TEST(SpriteUpdateRect, SpansOldAndNewImage) {
    // The rectangle starts at the smaller of the old and new coordinates, is 60 plus the distance
    // moved in size, and ends with the new image's offset inside it. For x 105 after 100 that is
    // start 100, width 65, offset 5. It is not clipped to the window, so the start may be
    // negative.
    struct Case {
        const char* what;
        int x, y, old_x, old_y;
        sprites::UpdateRect r;
    };
    const Case cases[] = {
        {"standing", 100, 50, 100, 50, {100, 50, 60, 60, 0, 0}},
        {"left and up", 95, 43, 100, 50, {95, 43, 65, 67, 0, 0}},
        {"right and down by (5, 7)", 105, 57, 100, 50, {100, 50, 65, 67, 5, 7}},
        {"first move after revival", 6, 4, 0, 0, {0, 0, 66, 64, 6, 4}},
        {"outside the window", -11, -3, 0, 0, {-11, -3, 71, 63, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sprites::update_rect(c.x, c.y, c.old_x, c.old_y), c.r);
        Skiff t;
        t.X[2] = c.x;
        t.Y[2] = c.y;
        t.OldX[2] = c.old_x;
        t.OldY[2] = c.old_y;
        EXPECT_EQ(t.update_rect(2), c.r);
    }
}

} // namespace
