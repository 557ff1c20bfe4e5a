#pragma once
// The frame loop of the load runs: glimmer's frame drawn again and again against a DirectDraw
// that loses its surfaces and reports itself busy at random (seeded), with what each frame did
// counted and the layer's records of it dropped.

#include <string>

#include "frames.h"

namespace glimmer_test {

struct Load {
    long outside = 0; // sprite positions outside the screen after a frame
    std::string first_outside;
    long refused = 0, lost = 0, busy = 0, flips = 0;
};

// `frames` calls of updateFrame on objects made by set_up; after_frame(frame) follows each.
template <class AfterFrame> Load run_load(long frames, AfterFrame&& after_frame) {
    Load l;
    session().set_random_faults(20261218, 2, 40);
    for (long frame = 0; frame < frames; ++frame) {
        updateFrame();
        for (int i = 0; i < 3; ++i) {
            if (xpos[i] < 0 || xpos[i] > 575 || ypos[i] < 0 || ypos[i] > 415) {
                if (!l.outside++) {
                    l.first_outside = std::to_string(frame) + ": sprite " + std::to_string(i);
                }
            }
        }
        for (const auto& b : session().blt_calls()) {
            l.refused += b.result == DDERR_INVALIDRECT;
            l.lost += b.result == DDERR_SURFACELOST;
            l.busy += b.result == DDERR_WASSTILLDRAWING;
        }
        l.flips += session().flip_count();
        // Records of one frame at a time; the random faults go on with their generator.
        session().clear_records();
        after_frame(frame);
    }
    return l;
}

} // namespace glimmer_test
