// 100,000 frames against a DirectDraw that loses its surfaces and reports itself busy at random
// (seeded): the frame loop keeps every sprite inside the screen and never asks for a blit the
// layer must refuse. It takes seconds in an optimised build and minutes under the sanitizers.

#include <gtest/gtest.h>

#include "frames.h"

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
            dt::set_random_faults(20261218, 2, 40);
            int outside = 0, refused = 0, lost = 0, busy = 0, flips = 0;
            std::string first_outside;
            for (int frame = 0; frame < 100000; ++frame) {
                updateFrame();
                for (int i = 0; i < 3; ++i) {
                    if (xpos[i] < 0 || xpos[i] > 575 || ypos[i] < 0 || ypos[i] > 415) {
                        if (!outside++) {
                            first_outside = std::to_string(frame) + ": sprite " + std::to_string(i);
                        }
                    }
                }
                for (const auto& b : dt::blt_calls()) {
                    refused += b.result == DDERR_INVALIDRECT;
                    lost += b.result == DDERR_SURFACELOST;
                    busy += b.result == DDERR_WASSTILLDRAWING;
                }
                flips += dt::flip_count();
                // Records of one frame at a time; the random faults go on with their generator.
                dt::clear_records();
            }
            o["outside"] = std::to_string(outside) + " " + first_outside;
            o["refused"] = std::to_string(refused);
            o["lost"] = std::to_string(lost);
            o["busy"] = std::to_string(busy);
            o["flips"] = std::to_string(flips);
            o["stdout"] = std::to_string(out.text().size());
            finiObjects();
            o["left"] = std::to_string(dt::live_objects());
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
