#pragma once
// A sprite-window program (skiff or reel) run whole for soak::ticks() ticks on the scripted
// host. After every tick its sprite table keeps the invariants the motion rules promise; at the
// end of the run the platform holds what it held before the program started, and through the
// run neither its memory (soak.h) nor the platform's objects grew.

#include <string>

#include "programs.h"
#include "soak.h"

namespace soak {

template <class Program> class SpriteSoak : public progtest::ProgramTest<Program> {
  protected:
    using Base = progtest::ProgramTest<Program>;
    using Window = typename Base::Window;
    using Table = typename Base::Table;
    static constexpr int kSlots = Program::kSlots;

    // The first invariant a table breaks after tick `tick`, or empty. `before` is the table
    // after the previous tick: a slot drawn in this tick was drawn over the rectangle from where
    // it stood then (OldX, OldY) to where it stands now.
    static std::string broken(const Table& t, const Table& before, long tick) {
        const std::string at = " after tick " + std::to_string(tick);
        if (t.NUM_SPRITES < 2 || t.NUM_SPRITES > kSlots) {
            return std::to_string(t.NUM_SPRITES) + " slots" + at;
        }
        for (int i = 0; i < t.NUM_SPRITES; ++i) {
            const std::string slot = "slot " + std::to_string(i) + " ";
            const int state = t.Sprite_State[i];
            if (state != sprites::kActive && state != sprites::kDestroyed &&
                state != sprites::kDestroying) {
                return slot + "in state " + std::to_string(state) + at;
            }
            if (std::abs(t.DeltaX[i]) > sprites::kMaxSpeed ||
                std::abs(t.DeltaY[i]) > sprites::kMaxSpeed) {
                return slot + "moves by " + std::to_string(t.DeltaX[i]) + "," +
                       std::to_string(t.DeltaY[i]) + at;
            }
            // A slot revived in this tick is placed, not drawn; a new one was never drawn before.
            const bool drawn_before =
                i >= before.NUM_SPRITES || before.Sprite_State[i] != sprites::kDestroyed;
            if (state != sprites::kDestroyed && drawn_before) {
                const sprites::UpdateRect r =
                    sprites::update_rect(t.X[i], t.Y[i], before.OldX[i], before.OldY[i]);
                if (r.bw > sprites::kScratchSize || r.bh > sprites::kScratchSize) {
                    return slot + "redrew " + std::to_string(r.bw) + "x" + std::to_string(r.bh) +
                           at;
                }
            }
        }
        return {};
    }

    void soak() {
        const long n = ticks();
        this->start(1024, 768, 20261218);
        const PlatformObjects before = platform_objects();
        Readings readings(n);
        Table last{};
        std::string first_broken;
        long looked = 0;
        this->every_tick([&](Window& w) {
            const Table& t = Base::table(w);
            if (this->ticks() > 0 && first_broken.empty()) {
                first_broken = broken(t, last, this->ticks());
            }
            last = t;
            readings.take(this->ticks());
            ++looked;
        });
        this->click_after(int(n));
        ASSERT_EQ(this->run(), 0);
        EXPECT_EQ(looked, n + 1) << "ticks seen";
        EXPECT_EQ(first_broken, "");
        EXPECT_EQ(readings.growth(), "");
        EXPECT_EQ(describe(platform_objects()), describe(before)) << "left behind";
        std::printf("%s, %ld ticks: %s (after the warm-up, at the end)\n", Program::kName, n,
                    readings.memory_span().c_str());
    }
};

} // namespace soak
