#pragma once
// The two sprite-window programs as their tests know them: the slot capacity, the pictures and
// which of them a slot is drawn with, the first slot count, and the recorded runs.

#include <array>
#include <vector>

#include "sprite_program.h"

namespace progtest {

// skiff: even slots fly the first ship, odd slots the second, all with one mask; 2 to 9 ships
// to begin with.
struct Skiff {
    static constexpr const char* kName = "skiff";
    static constexpr int kSlots = 12;
    static constexpr int kPictures = 4;
    static constexpr int kBackgroundId = 1, kShip1Id = 2, kMaskId = 3, kShip2Id = 4;
    static constexpr int kFirstSlotsMin = 2, kFirstSlotsMax = 9;
    // The click handler closes the window itself.
    static constexpr bool kClickClosesAtOnce = true;
    using Window = TZSpriteWindow<kSlots>;

    static const Image& mask(Window&, int) { return mono(); }
    static const Image& mono() {
        static const Image m = picture(kMaskId);
        return m;
    }
    static const Image& image(Window&, int i) { return ship(i); }
    static const Image& ship(int slot) {
        static const Image ships[2] = {picture(kShip1Id), picture(kShip2Id)};
        return ships[slot % 2];
    }

    static constexpr std::array kScreens{SceneCase{1024, 768, 6}, SceneCase{1920, 1080, 2},
                                         SceneCase{640, 480, 7}, SceneCase{800, 600, 5}};
    static constexpr std::array kGoldens{GoldenCase{1024, 768, 7, 1200, 0xb508f37be8d4c936ull},
                                         GoldenCase{1920, 1080, 2, 700, 0xd0c7d18d3ec15413ull}};
    static constexpr std::array kLongRunSeeds{1u, 2u, 3u};
};

// reel: a slot is drawn in its current frame f, picture 2f + 2 with mask 2f + 3, of 36; two
// slots to begin with.
struct Reel {
    static constexpr const char* kName = "reel";
    static constexpr int kSlots = 10;
    static constexpr int kPictures = 73;
    static constexpr int kFrames = 36;
    static constexpr int kBackgroundId = 1;
    static constexpr int kFirstSlotsMin = 2, kFirstSlotsMax = 2;
    // The click handler posts the close request, handled after it returns.
    static constexpr bool kClickClosesAtOnce = false;
    using Window = TZSpriteWindow<kSlots>;

    static constexpr int cel_id(int f) { return 2 * f + 2; }
    static constexpr int mono_id(int f) { return 2 * f + 3; }
    static const std::vector<Image>& cels() {
        static const std::vector<Image> all = frames(cel_id);
        return all;
    }
    static const std::vector<Image>& monos() {
        static const std::vector<Image> all = frames(mono_id);
        return all;
    }
    static std::vector<Image> frames(int (*id)(int)) {
        std::vector<Image> v;
        for (int f = 0; f < kFrames; ++f)
            v.push_back(picture(id(f)));
        return v;
    }

    // The frame slot i is drawn in next, told by its pictures; -1 when they are no frame pair.
    static int frame_of(Window& w, int i) {
        const sprites::SlotImages p = support::WindowView<kSlots>::pictures(w, i);
        const Image image = crop(bitmap_pixels(*p.Image), 0, 0, 60, 60);
        const Image mask = crop(bitmap_pixels(*p.Mask), 0, 0, 60, 60);
        for (int f = 0; f < kFrames; ++f)
            if (image == cels()[f])
                return mask == monos()[f] ? f : -1;
        return -1;
    }
    static const Image& mask(Window& w, int i) { return monos()[checked_frame(w, i)]; }
    static const Image& image(Window& w, int i) { return cels()[checked_frame(w, i)]; }
    static int checked_frame(Window& w, int i) {
        const int f = frame_of(w, i);
        if (f < 0)
            ADD_FAILURE() << "slot " << i << " is drawn with no frame pair";
        return f < 0 ? 0 : f;
    }

    static constexpr std::array kScreens{SceneCase{1024, 768, 1}, SceneCase{1920, 1080, 2},
                                         SceneCase{640, 480, 3}};
    static constexpr std::array kGoldens{GoldenCase{1024, 768, 11, 1100, 0xe940cf4c1e704858ull},
                                         GoldenCase{1920, 1080, 12, 600, 0xd14a37435b7efa6cull}};
    static constexpr std::array kLongRunSeeds{4u, 5u, 6u};
};

} // namespace progtest
