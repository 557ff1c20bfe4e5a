// The screen count reads what the X server reports: drawing on the root window of a private
// Xvfb from a connection of the test's own must show up as exactly that area and those updates.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "support/screen_count.h"
#include "support/xvfb.h"

namespace {

using support::DamageWatch;
using support::ScreenCount;

class ScreenCountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
        d_ = XOpenDisplay(x_.display().c_str());
        ASSERT_NE(d_, nullptr);
        gc_ = XCreateGC(d_, DefaultRootWindow(d_), 0, nullptr);
        watch_.emplace();
        ASSERT_TRUE(watch_->ok());
    }
    void TearDown() override {
        watch_.reset();
        if (d_) {
            XFreeGC(d_, gc_);
            XCloseDisplay(d_);
        }
    }

    // One request, filled as one operation by the server.
    void fill(const std::vector<XRectangle>& rects, unsigned long pixel) {
        XSetForeground(d_, gc_, pixel);
        XFillRectangles(d_, DefaultRootWindow(d_), gc_, const_cast<XRectangle*>(rects.data()),
                        int(rects.size()));
        XSync(d_, False);
    }

    // The count once it holds `pixels`, or as it is after two seconds.
    ScreenCount settled(std::uint64_t pixels) {
        for (int i = 0; i < 2000 && watch_->count().pixels < pixels; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // anything more would be in
        return watch_->count();
    }

    xtest::Xvfb x_{320, 240, xtest::Xvfb::Reset::Never};
    Display* d_ = nullptr;
    GC gc_{};
    std::optional<DamageWatch> watch_;
};

TEST_F(ScreenCountTest, CountsTheUnionOfOneUpdateAndTheUpdatesApart) {
    struct Case {
        const char* what;
        std::vector<std::vector<XRectangle>> updates; // each one request, 60 ms apart
        std::uint64_t pixels, updates_counted;
    };
    const Case cases[] = {
        {"one rectangle", {{{10, 10, 40, 30}}}, 1200, 1},
        {"two overlapping rectangles in one request", {{{0, 0, 40, 30}, {20, 0, 40, 30}}}, 1800, 1},
        {"two requests apart", {{{0, 0, 10, 10}}, {{100, 100, 20, 5}}}, 200, 2},
        {"the same place twice apart", {{{0, 0, 10, 10}}, {{0, 0, 10, 10}}}, 200, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch_->restart();
        unsigned long pixel = 0x123456;
        for (std::size_t i = 0; i < c.updates.size(); ++i) {
            if (i)
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            fill(c.updates[i], pixel++);
        }
        const ScreenCount n = settled(c.pixels);
        EXPECT_EQ(n.pixels, c.pixels);
        EXPECT_EQ(n.updates, c.updates_counted);
        EXPECT_GE(n.first_ms, 0);
        EXPECT_GT(n.seconds, 0);
    }
}

TEST_F(ScreenCountTest, ARestartDropsEarlierDamageAndASpanKeepsTheFirstPixel) {
    fill({{0, 0, 50, 50}}, 0xFF0000);
    watch_->restart();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ScreenCount n = watch_->count();
    EXPECT_EQ(n.pixels, 0u);
    EXPECT_EQ(n.updates, 0u);
    EXPECT_LT(n.first_ms, 0) << "damage from before the restart counted as a first pixel";

    fill({{0, 0, 8, 8}}, 0x00FF00);
    n = settled(64);
    ASSERT_EQ(n.pixels, 64u);
    const double first = n.first_ms;
    EXPECT_GE(first, 0);
    watch_->begin_span();
    fill({{0, 0, 4, 4}}, 0x0000FF);
    n = settled(16);
    EXPECT_EQ(n.pixels, 16u);
    EXPECT_EQ(n.updates, 1u);
    EXPECT_EQ(n.first_ms, first);
    EXPECT_GE(n.first_frame_ms, first) << "a span forgot the first frame";
}

// A frame sent in strips, as Xlib sends a large image, is whole at its last strip; an update
// well after it is no part of it.
TEST_F(ScreenCountTest, TheFirstFrameEndsWithTheUpdateTheFirstPixelBegan) {
    watch_->restart();
    XSetForeground(d_, gc_, 0x336699);
    for (short y = 0; y < 40; y += 10)
        XFillRectangle(d_, DefaultRootWindow(d_), gc_, 0, y, 100, 10);
    XSync(d_, False);
    ScreenCount n = settled(4000);
    const double whole = n.first_frame_ms;
    EXPECT_GE(whole, n.first_ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    fill({{200, 200, 10, 10}}, 0x00FF00);
    n = settled(4100);
    EXPECT_EQ(n.updates, 2u);
    EXPECT_EQ(n.first_frame_ms, whole) << "a later update taken for part of the first frame";
}

} // namespace
