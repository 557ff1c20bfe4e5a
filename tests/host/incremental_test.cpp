// glimmer's own frames, one after another, onto screens that keep the last: every screen pixel
// after each frame is what scaling that frame whole gives, at whole and non-whole factors.

#include "frames.h"
#include "raster/blit.h"
#include "raster/scale.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace glimmer_test;
using raster::ScaleMode;

struct Screen {
    int w, h;
    ScaleMode mode;
};

constexpr Screen kScreens[] = {
    {1024, 768, ScaleMode::Sharp},   {1920, 1080, ScaleMode::Sharp},
    {3840, 2160, ScaleMode::Sharp},  {1024, 768, ScaleMode::Whole},
    {1920, 1080, ScaleMode::Whole},  {3840, 2160, ScaleMode::Whole},
    {1024, 768, ScaleMode::Nearest}, {3840, 2160, ScaleMode::Nearest},
    {1366, 768, ScaleMode::Sharp},
};

constexpr int kFrames = 150;

std::string name(const Screen& s) {
    const char* mode = s.mode == ScaleMode::Sharp   ? "sharp"
                       : s.mode == ScaleMode::Whole ? "whole"
                                                    : "nearest";
    return std::to_string(s.w) + "x" + std::to_string(s.h) + mode;
}

TEST(IncrementalScreens, ShowWhatTheWholeFrameGivesThroughGlimmersAnimation) {
    const Obs o = isolated([](Obs& o) {
        host::VirtualClockConfig config;
        config.refresh_hz = 60;
        auto& h = fresh_platform(config);
        if (!set_up(o))
            return;
        struct Kept {
            raster::FrameScaler scaler;
            raster::Surface screen, fresh;
            std::int64_t written = 0;
            int wrong = 0;
        };
        std::vector<Kept> kept(std::size(kScreens));
        for (int i = 0; i < kFrames; ++i) {
            h.advance(17);
            updateFrame();
            const raster::Surface& frame = h.last_exclusive_frame();
            for (std::size_t k = 0; k < kept.size(); ++k) {
                const Screen& s = kScreens[k];
                Kept& c = kept[k];
                if (c.screen.empty()) {
                    c.screen = raster::Surface::create(s.w, s.h, raster::PixelFormat::Xrgb8888);
                    c.fresh = raster::Surface::create(s.w, s.h, raster::PixelFormat::Xrgb8888);
                }
                // Cleared, not made again: a fresh screen-sized surface is new pages every frame.
                raster::fill(c.fresh, c.fresh.bounds(), 0);
                const raster::Rect fit = raster::fit(640, 480, s.w, s.h, s.mode);
                for (const raster::Rect& r : c.scaler.scale(c.screen, fit, frame, s.mode, true))
                    if (i > 0)
                        c.written += std::int64_t(r.w) * r.h;
                raster::scale_frame(c.fresh, fit, frame, s.mode);
                if (std::memcmp(c.screen.data(), c.fresh.data(),
                                c.screen.stride() * std::size_t(s.h)) != 0)
                    ++c.wrong;
            }
        }
        o["frames"] = std::to_string(h.exclusive_frame_count());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const Screen& s = kScreens[k];
            const raster::Rect fit = raster::fit(640, 480, s.w, s.h, s.mode);
            o["wrong." + name(s)] = std::to_string(kept[k].wrong);
            // Of each frame after the first, the share of the picture written, in per mille.
            o["written." + name(s)] = std::to_string(kept[k].written * 1000 / (kFrames - 1) /
                                                     (std::int64_t(fit.w) * fit.h));
        }
        finiObjects();
    });
    ASSERT_EQ(o.at("setup"), "ok");
    ASSERT_EQ(o.at("frames"), std::to_string(kFrames)) << "every frame flipped";
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(name(s));
        EXPECT_EQ(o.at("wrong." + name(s)), "0") << "frames whose screen differs";
        // Three 64 x 64 sprites of a 640 x 480 frame, with their moves: a few percent.
        EXPECT_LT(std::stoi(o.at("written." + name(s))), 120);
    }
}

} // namespace
