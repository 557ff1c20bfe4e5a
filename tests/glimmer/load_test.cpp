// 100,000 frames against a DirectDraw that loses its surfaces and reports itself busy at random
// (seeded): the frame loop keeps every sprite inside the screen and never asks for a blit the
// layer must refuse. It takes seconds in an optimised build and minutes under the sanitizers.

#include <gtest/gtest.h>

#include "load.h"

namespace {

using namespace glimmer_test;

TEST(Load, HundredThousandFramesWithRandomLostAndBusyResults) {
    Obs o = isolated(
        [](Obs& o) {
            fresh_platform();
            StdoutCapture out;
            if (!set_up(o)) {
                return;
            }
            const Load l = run_load(100000, [](long) {});
            o["outside"] = std::to_string(l.outside) + " " + l.first_outside;
            o["refused"] = std::to_string(l.refused);
            o["lost"] = std::to_string(l.lost);
            o["busy"] = std::to_string(l.busy);
            o["flips"] = std::to_string(l.flips);
            o["stdout"] = std::to_string(out.text().size());
            finiObjects();
            o["left"] = std::to_string(session().live_objects());
        },
        850); // a few minutes under the sanitizers
    ASSERT_EQ(o["setup"], "ok");
    EXPECT_EQ(o["outside"], "0 ");
    EXPECT_EQ(o["refused"], "0");
    EXPECT_GT(std::stoi(o["lost"]), 100);
    EXPECT_GT(std::stoi(o["busy"]), 5000);
    EXPECT_GT(std::stoi(o["flips"]), 90000);
    EXPECT_GT(std::stoi(o["stdout"]), 1000);
    EXPECT_EQ(o["left"], "0");
}

} // namespace
