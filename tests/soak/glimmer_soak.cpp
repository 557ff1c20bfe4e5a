// glimmer's frame loop for soak::ticks() frames against random lost and busy results, in a
// forked child as the glimmer tests run it: every sprite stays on the screen and no blit is
// refused; at the end no DirectDraw object is left and the platform holds what it held before;
// through the run neither its memory (soak.h) nor the platform's objects grew.

#include <gtest/gtest.h>

#include "load.h"
#include "soak.h"

namespace {

using namespace glimmer_test;

TEST(GlimmerSoak, KeepsItsSpritesItsObjectsAndItsSize) {
    const long frames = soak::ticks();
    Obs o = isolated(
        [&](Obs& o) {
            fresh_platform();
            StdoutCapture out;
            const soak::PlatformObjects before = soak::platform_objects();
            if (!set_up(o)) {
                return;
            }
            soak::Readings readings(frames);
            const Load l = run_load(frames, [&](long frame) { readings.take(frame); });
            o["outside"] = std::to_string(l.outside) + " " + l.first_outside;
            o["refused"] = std::to_string(l.refused);
            o["lost"] = std::to_string(l.lost);
            o["busy"] = std::to_string(l.busy);
            o["flips"] = std::to_string(l.flips);
            o["growth"] = readings.growth();
            o["memory"] = readings.memory_span();
            finiObjects();
            o["directdraw"] = std::to_string(session().live_objects());
            o["platform"] = soak::describe(soak::platform_objects());
            o["platform_before"] = soak::describe(before);
        },
        24 * 3600); // the run's length is the caller's choice; ctest's timeout bounds it
    ASSERT_EQ(o["setup"], "ok");
    EXPECT_EQ(o["outside"], "0 ");
    EXPECT_EQ(o["refused"], "0");
    // The faults really came: about 2 in 1000 calls lost, 40 in 1000 busy.
    EXPECT_GT(std::stol(o["lost"]), frames / 1000);
    EXPECT_GT(std::stol(o["busy"]), frames / 20);
    EXPECT_GT(std::stol(o["flips"]), frames * 9 / 10);
    EXPECT_EQ(o["growth"], "");
    EXPECT_EQ(o["directdraw"], "0");
    EXPECT_EQ(o["platform"], o["platform_before"]);
    std::printf("glimmer, %ld frames: %s (after the warm-up, at the end)\n", frames,
                o["memory"].c_str());
}

} // namespace
