// The banner's black trail over the committed backgrounds. The banner crawls along y 550 and
// draws its previous place over in black, so after one crawl across the screen every row its
// glyphs touch is black wherever the text has been. The backgrounds are drawn so that, at the
// common screen heights, those rows of the stretched picture are dark already: the trail has to
// stay within a few levels of the picture under it. Built once per program (STARFALL_SPRITE_PROGRAM
// names its description in programs.h), linked with that program and its pictures.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "programs.h"

namespace {

using namespace progtest;
using Program = STARFALL_SPRITE_PROGRAM;

// The banner's line and the rows watched for its glyphs (its font is 13 pixels high; a few rows
// more on each side in case a face reaches past its cell).
constexpr int kBannerTop = 550;
constexpr int kWatchTop = kBannerTop - 6, kWatchRows = 13 + 12;
// The banner starts one text length left of the window (35 characters of the default width 6),
// moves a pixel a tick and starts again once past x 800: after this many ticks it has crossed
// once and been drawn over at its last place.
constexpr int kCrossing = 800 + 6 * 35 + 2;
// The most a trail pixel may differ from the picture under it, on average, per channel.
constexpr double kMaxMeanDifference = 8.0;

struct TrailCase {
    int w, h;
    unsigned seed;
};

class TrailTest : public ProgramTest<Program>, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(TrailTest, StaysWithinAFewLevelsOfThePicture) {
    const TrailCase c = GetParam();
    start(c.w, c.h, c.seed);
    // 1 where the banner's red has been seen (only it draws pure red: its green and blue stay
    // 0), 2 where such a pixel has later been seen black: the trail, wherever it has been before
    // a ship flew over it and put the picture back.
    std::vector<std::uint8_t> seen(std::size_t(c.w) * kWatchRows, 0);
    every_tick([&](Window&) {
        const raster::Surface* fb = host_->framebuffer(host_->newest_window());
        ASSERT_NE(fb, nullptr);
        for (int r = 0; r < kWatchRows; ++r) {
            const std::uint8_t* row = fb->row(kWatchTop + r);
            for (int x = 0; x < c.w; ++x) {
                std::uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                std::uint8_t& s = seen[std::size_t(r) * std::size_t(c.w) + std::size_t(x)];
                if ((p & 0xFF0000u) != 0 && (p & 0xFFFFu) == 0)
                    s = std::max<std::uint8_t>(s, 1);
                else if (s == 1 && (p & 0xFFFFFFu) == 0)
                    s = 2;
            }
        }
    });
    long trail = 0, top = kWatchRows, bottom = -1;
    double difference = 0.0;
    after_tick(kCrossing, [&](Window& w) {
        const Image under = background(w);
        for (int r = 0; r < kWatchRows; ++r)
            for (int x = 0; x < c.w; ++x) {
                if (seen[std::size_t(r) * std::size_t(c.w) + std::size_t(x)] != 2)
                    continue;
                const std::uint32_t p = under.at(x, kWatchTop + r);
                difference += double((p >> 16) & 0xFF) + double((p >> 8) & 0xFF) + double(p & 0xFF);
                ++trail;
                top = std::min<long>(top, r);
                bottom = std::max<long>(bottom, r);
            }
    });
    click_after(kCrossing);
    EXPECT_EQ(run(), 0);

    // The text crossed the screen in several rows of glyphs.
    ASSERT_GT(trail, 6L * std::min(c.w, 1000));
    const double mean = difference / (3.0 * double(trail));
    std::printf("%s trail at %dx%d: rows %ld..%ld, %ld pixels, mean difference %.2f\n",
                Program::kName, c.w, c.h, kWatchTop + top, kWatchTop + bottom, trail, mean);
    EXPECT_LE(mean, kMaxMeanDifference);
}

INSTANTIATE_TEST_SUITE_P(Screens, TrailTest,
                         ::testing::Values(TrailCase{1920, 1080, 3}, TrailCase{1024, 768, 4},
                                           TrailCase{1366, 768, 5}),
                         [](const ::testing::TestParamInfo<TrailCase>& info) {
                             return std::string(Program::kName) + "_" +
                                    std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

} // namespace
