#pragma once
// The sprite table of skiff and reel and the rules that move it, written once with the slot
// capacity as a parameter (skiff 12, reel 10). The sprite window derives from one table, and
// its members of the same names forward here, passing the client size (read at every step) and
// the runtime's generator as the random source: any callable returning a fresh non-negative
// integer.
//
//   template <int Slots>
//   class TZSpriteWindow : public TFrameWindow, protected sprites::SpriteTable<Slots> { ... };
//   void TZSpriteWindow<Slots>::CNewXY() { SpriteTable::CNewXY(WSize.x, WSize.y); }
//   void TZSpriteWindow<Slots>::DoCreate(int index) { SpriteTable::DoCreate(index, _lrand); }
//
// Integer arithmetic only; nothing here draws. Slots 0..NUM_SPRITES-1 are in play.

#include <cassert>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace sprites {

constexpr int kSpriteSize = 60;
// Off-screen composition buffer of one update rectangle: 60 plus one step each way fits.
constexpr int kScratchSize = 75;
constexpr int kMaxSpeed = 11;

// The fixed message panel, in client pixels, whatever the window size.
constexpr int kPanelLeft = 538;
constexpr int kPanelTop = 294;
constexpr int kPanelRight = 730;
constexpr int kPanelBottom = 506;

// Sprite_State values.
constexpr int kActive = 0;
constexpr int kDestroyed = 1;
constexpr int kDestroying = 2;

// The rectangle one tick redraws for a sprite: it spans the image now on screen (OldX, OldY)
// and the new one (X, Y); (ox, oy) is the new image's place inside it.
struct UpdateRect {
    int bx = 0, by = 0, bw = 0, bh = 0, ox = 0, oy = 0;
    friend bool operator==(const UpdateRect&, const UpdateRect&) = default;
};

constexpr UpdateRect update_rect(int x, int y, int old_x, int old_y) {
    UpdateRect r;
    r.bx = x < old_x ? x : old_x;
    r.by = y < old_y ? y : old_y;
    r.bw = (old_x > x ? old_x - x : x - old_x) + kSpriteSize;
    r.bh = (old_y > y ? old_y - y : y - old_y) + kSpriteSize;
    r.ox = x - r.bx;
    r.oy = y - r.by;
    return r;
}

template <int Capacity> struct SpriteTable {
    static_assert(Capacity > 0);
    static constexpr int kCapacity = Capacity;

    // The window's arrays, in the order the window declares them.
    int OldX[Capacity] = {};
    int OldY[Capacity] = {};
    int X[Capacity] = {};
    int Y[Capacity] = {};
    int DeltaX[Capacity] = {};
    int DeltaY[Capacity] = {};
    int Sprite_State[Capacity] = {};
    int Dest_Frame[Capacity] = {};
    int NUM_SPRITES = 0;
    int Bump_Flag[Capacity] = {};

    friend bool operator==(const SpriteTable&, const SpriteTable&) = default;

    // Places slots 0..NUM_SPRITES-1 on a grid of columns 200 pixels apart, three to a column,
    // with DeltaX = r % 16 - 8 then DeltaY = r % 20 - 8 drawn per slot. Dest_Frame is kept.
    template <class Random> void InitSpriteLocations(Random&& random) {
        for (int k = 0; k < live(); ++k) {
            OldX[k] = X[k] = 200 * (k / 3);
            OldY[k] = Y[k] = 200 * (k % 3);
            DeltaX[k] = draw(random, 16) - 8;
            DeltaY[k] = draw(random, 20) - 8;
            Bump_Flag[k] = 0;
            Sprite_State[k] = kActive;
        }
    }

    // One motion step in slot order: each active slot is tested, its bumps counted, and then
    // moved by its (possibly changed) velocity, even when the count has just destroyed it.
    void CNewXY(int width, int height) {
        for (int i = 0; i < live(); ++i) {
            if (Sprite_State[i] != kActive) {
                continue;
            }
            ColCheck(i, width, height);
            CheckFlagStatus();
            X[i] += DeltaX[i];
            Y[i] += DeltaY[i];
        }
    }

    // The pair, bound and panel rules for slot index, on next positions re-read at every test
    // so that a velocity changed by one test is seen by the next.
    void ColCheck(int index, int width, int height) {
        if (index < 0 || index >= live()) {
            return;
        }
        // Later slots only, in any state: a frozen slot still takes part where it stands.
        for (int j = index + 1; j < live(); ++j) {
            const int ax = next_x(index), ay = next_y(index);
            const int bx = next_x(j), by = next_y(j);
            if (!(ax + kSpriteSize > bx && ax < bx + kSpriteSize && ay + kSpriteSize > by &&
                  ay < by + kSpriteSize)) {
                continue;
            }
            const int xhold =
                smaller(std::abs(ax + kSpriteSize - bx), std::abs(ax - (bx + kSpriteSize)));
            const int yhold =
                smaller(std::abs(ay + kSpriteSize - by), std::abs(ay - (by + kSpriteSize)));
            if (std::abs(xhold - yhold) <= 3) {
                // Met at a corner.
                std::swap(DeltaX[index], DeltaX[j]);
                std::swap(DeltaY[index], DeltaY[j]);
            } else if (xhold > yhold) {
                std::swap(DeltaY[index], DeltaY[j]);
            } else {
                std::swap(DeltaX[index], DeltaX[j]);
            }
            ++Bump_Flag[j];
            ++Bump_Flag[index];
        }

        // The bottom bound keeps 80 pixels, so sprites turn 20 pixels above the edge.
        if (const int nx = next_x(index); nx > width - kSpriteSize || nx < 0) {
            DeltaX[index] = -DeltaX[index];
            ++Bump_Flag[index];
        }
        if (const int ny = next_y(index); ny > height - 80 || ny < 0) {
            DeltaY[index] = -DeltaY[index];
            ++Bump_Flag[index];
        }

        const int nx = next_x(index), ny = next_y(index);
        if (nx + kSpriteSize > kPanelLeft && nx < kPanelRight && ny + kSpriteSize > kPanelTop &&
            ny < kPanelBottom) {
            const int xhold =
                smaller(std::abs(nx - (kPanelLeft - kSpriteSize)), std::abs(nx - kPanelRight));
            const int yhold =
                smaller(std::abs(ny - (kPanelTop - kSpriteSize)), std::abs(ny - kPanelBottom));
            if (xhold > yhold) {
                DeltaY[index] = -DeltaY[index];
            } else {
                DeltaX[index] = -DeltaX[index];
            }
            ++Bump_Flag[index];
        }
    }

    // Destroys every slot in play with two or more bumps, then clears all counts.
    void CheckFlagStatus() {
        for (int k = 0; k < live(); ++k) {
            if (Bump_Flag[k] > 1) {
                DoDestroy(k);
            }
            Bump_Flag[k] = 0;
        }
    }

    // Starts destruction; position and velocity stay.
    void DoDestroy(int index) {
        if (index < 0 || index >= Capacity) {
            return;
        }
        Sprite_State[index] = kDestroying;
        Dest_Frame[index] = 1;
    }

    // Appends slot index (the caller passes NUM_SPRITES) with DeltaX = r % 20 - 8 then
    // DeltaY = r % 16 - 6, or revives it keeping its velocity; either way it becomes active at
    // (0, 0) with its last-drawn position there too. Nothing happens at or past the capacity.
    template <class Random> void DoCreate(int index, Random&& random) {
        if (index < 0 || index >= Capacity) {
            return;
        }
        if (index >= NUM_SPRITES) {
            DeltaX[index] = draw(random, 20) - 8;
            DeltaY[index] = draw(random, 16) - 6;
            ++NUM_SPRITES;
        }
        Sprite_State[index] = kActive;
        OldX[index] = OldY[index] = X[index] = Y[index] = 0;
    }

    UpdateRect update_rect(int index) const {
        return sprites::update_rect(X[index], Y[index], OldX[index], OldY[index]);
    }

  private:
    // NUM_SPRITES is a plain field the window may write; never index past the arrays.
    int live() const { return NUM_SPRITES < Capacity ? NUM_SPRITES : Capacity; }
    int next_x(int k) const { return X[k] + DeltaX[k]; }
    int next_y(int k) const { return Y[k] + DeltaY[k]; }
    static int smaller(int a, int b) { return a < b ? a : b; }

    template <class Random> static int draw(Random& random, int modulus) {
        auto r = random();
        static_assert(std::is_integral_v<decltype(r)>, "the random source returns an integer");
        if constexpr (std::is_signed_v<decltype(r)>) {
            assert(r >= 0);
        }
        return static_cast<int>(r % modulus);
    }
};

} // namespace sprites
