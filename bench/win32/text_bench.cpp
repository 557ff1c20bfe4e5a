// TextOutA of a 40-character line: with a font created once and kept selected, and the way the
// text effects do it every tick (create the font, save, select, draw, restore, delete).
// Baseline in the same run: the text layer drawing the same line straight into the surface.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "host/virtual_clock.h"
#include "text/text.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

const char kLine[] = "Calculating..........................EOL"; // 40 characters
// 40 characters plus the terminating null make 41; this keeps the literal 40 passed to TextOutA
// below in step with the text.
static_assert(sizeof kLine == 41);

LOGFONTA banner_font() {
    LOGFONTA lf{};
    lf.lfHeight = 13;
    lf.lfWidth = 8;
    lf.lfWeight = FW_NORMAL;
    lf.lfQuality = PROOF_QUALITY;
    lf.lfPitchAndFamily = FF_DECORATIVE | VARIABLE_PITCH;
    std::strcpy(lf.lfFaceName, "Stop");
    return lf;
}

// The platform run is a member initialiser, so it exists before the constructor body makes its
// first GDI call; moving it into the body after those calls would break that.
struct Setup {
    Setup() {
        dc = CreateCompatibleDC(nullptr);
        HDC screen = GetDC(nullptr);
        // Made from the screen DC, because a new memory DC holds a 1x1 monochrome bitmap and would
        // yield a monochrome one.
        bitmap = CreateCompatibleBitmap(screen, 800, 60);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bitmap);
        SetBkMode(dc, TRANSPARENT);
    }
    win32::Platform run{std::make_unique<host::VirtualClockHost>()};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
};

// Draws into the surface behind the same bitmap the TextOutA runs use, with the font fetched once
// before timing, so the difference is the cost of the GDI layer.
void BM_FontDrawBaseline(benchmark::State& state) {
    Setup s;
    const LOGFONTA lf = banner_font();
    text::FontDesc d;
    d.height = lf.lfHeight;
    d.width = lf.lfWidth;
    d.pitch_and_family = lf.lfPitchAndFamily;
    d.face = lf.lfFaceName;
    text::FontCache fonts;
    auto font = fonts.get(d);
    raster::Surface* surface = win32::bitmap_surface(s.bitmap);
    std::uint32_t colour = 0;
    for (auto _ : state) {
        // The colour changes on each pass; the mask keeps it to 24 bits, so 0x1000000 wraps to 0.
        font->draw(*surface, 10, 20, kLine, colour++ & 0xFFFFFF, surface->bounds());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FontDrawBaseline);

void BM_TextOutCachedFont(benchmark::State& state) {
    Setup s;
    const LOGFONTA lf = banner_font();
    HFONT f = CreateFontIndirectA(&lf);
    SelectObject(s.dc, f);
    COLORREF colour = 0;
    for (auto _ : state) {
        SetTextColor(s.dc, colour++ & 0xFFFFFF);
        TextOutA(s.dc, 10, 20, kLine, 40);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextOutCachedFont);

void BM_TextOutFontPerCall(benchmark::State& state) {
    Setup s;
    const LOGFONTA lf = banner_font();
    COLORREF colour = 0;
    for (auto _ : state) {
        HFONT f = CreateFontIndirectA(&lf);
        SaveDC(s.dc);
        HGDIOBJ old = SelectObject(s.dc, f);
        SetTextColor(s.dc, colour++ & 0xFFFFFF);
        TextOutA(s.dc, 10, 20, kLine, 40);
        // The font must be out of the DC before DeleteObject, as GDI does not delete a selected
        // font.
        SelectObject(s.dc, old);
        // -1 pops the latest SaveDC, so saved states do not pile up over the iterations.
        RestoreDC(s.dc, -1);
        DeleteObject(f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TextOutFontPerCall);

} // namespace

BENCHMARK_MAIN();
