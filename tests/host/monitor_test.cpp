// Which monitor a full-screen program covers: the primary one unless another is named.

#include "display.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::sdl::Monitor;
using host::sdl::pick_monitor;

// The monitor list and the wanted index are passed in as plain values, so the cases need no real
// screens.
TEST(PickMonitor, ThePrimaryUnlessOneIsNamedAndNoneBeyondTheLast) {
    // Only right carries the primary flag, and it moves about in the lists: a pick that took index
    // 0 would fail on {left, third, right}, where 2 is expected.
    const Monitor left{0, 0, 1920, 1080, false}, right{1920, 0, 1920, 1080, true},
        third{3840, 0, 1280, 1024, false};
    // Both wanted and picked are indices into monitors. As wanted, -1 means none is named; as
    // picked, it means no monitor, so 2 of two gives -1, not the primary.
    const struct {
        const char* what;
        std::vector<Monitor> monitors;
        int wanted, picked;
    } cases[] = {
        {"the primary, listed first", {right, left}, -1, 0},
        {"the primary, listed later", {left, third, right}, -1, 2},
        {"none primary: the first", {left, third}, -1, 0},
        {"one named", {right, left}, 1, 1},
        {"the primary named", {right, left}, 0, 0},
        {"the last named", {left, third, right}, 2, 2},
        {"one past the last", {right, left}, 2, -1},
        {"far past the last", {right}, 255, -1},
        {"none at all", {}, -1, -1},
        {"none at all, one named", {}, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pick_monitor(c.monitors, c.wanted), c.picked) << c.what;
}

} // namespace
