// Where the SDL host has the GPU scale a full-screen program's exclusive frames.

#include "gpu.h"

#include <gtest/gtest.h>

#include "raster/scale.h"

namespace {

using raster::Rect;
using raster::ScaleMode;

constexpr ScaleMode kSharp = ScaleMode::Sharp, kWhole = ScaleMode::Whole,
                    kNearest = ScaleMode::Nearest;

struct RendererCase {
    const char* name;
    bool accelerated;
    const char* gl;
    bool gpu;
};

class Renderers : public testing::TestWithParam<RendererCase> {};

// Frames go to the renderer only where it is a real GPU.
TEST_P(Renderers, ScaleOnTheGpuOnlyWhereItIsNotASoftwareRasteriser) {
    const RendererCase& c = GetParam();
    EXPECT_EQ(host::sdl::scales_on_gpu({c.name, c.accelerated, c.gl}), c.gpu)
        << c.name << " / " << c.gl;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Renderers,
    testing::Values(RendererCase{"opengl", true, "AMD Radeon RX 6600 (radeonsi, navi23)", true},
                    RendererCase{"opengl", true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
                    RendererCase{"opengles2", true, "NVIDIA GeForce GTX 1080/PCIe/SSE2", true},
                    RendererCase{"direct3d11", true, "", true},
                    RendererCase{"metal", true, "", true},
                    RendererCase{"opengl", true, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
                    RendererCase{"opengles2", true, "LLVMPIPE (LLVM 19.1.7, 256 bits)", false},
                    RendererCase{"opengl", true, "softpipe", false},
                    RendererCase{"opengl", true, "Software Rasterizer", false},
                    RendererCase{"opengl", true, "Mesa DRI swrast", false},
                    RendererCase{"opengl", true, "", false},
                    RendererCase{"software", false, "", false},
                    RendererCase{"software", true, "", false},
                    RendererCase{"opengl", false, "AMD Radeon RX 6600", false}));

struct PrescaleCase {
    int sw, sh;
    ScaleMode mode;
    int factor;
};

class Prescale : public testing::TestWithParam<PrescaleCase> {};

// Whole factors and nearest neighbour are drawn at once; another factor is enlarged by the whole
// factor above it, then brought down to the fit.
TEST_P(Prescale, IsTheWholeFactorAboveTheFitOrNone) {
    const PrescaleCase& c = GetParam();
    const Rect fit = raster::fit(640, 480, c.sw, c.sh, c.mode);
    EXPECT_EQ(host::sdl::gpu_prescale(640, 480, fit, c.mode), c.factor)
        << c.sw << "x" << c.sh << " fit " << fit.w << "x" << fit.h;
}

INSTANTIATE_TEST_SUITE_P(Screens, Prescale,
                         testing::Values(PrescaleCase{1024, 768, kSharp, 2},   // 1.6x
                                         PrescaleCase{3840, 2160, kSharp, 5},  // 4.5x
                                         PrescaleCase{1920, 1080, kSharp, 0},  // 2x
                                         PrescaleCase{2560, 1440, kSharp, 0},  // 3x
                                         PrescaleCase{1366, 768, kSharp, 2},   // 1.6x
                                         PrescaleCase{400, 300, kSharp, 1},    // 0.625x
                                         PrescaleCase{1024, 768, kWhole, 0},   // 1x
                                         PrescaleCase{1024, 768, kNearest, 0}, // nearest 1.6x
                                         PrescaleCase{400, 300, kWhole, 1}));  // below 1x

} // namespace
