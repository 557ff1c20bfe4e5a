// A 40-character line with a cached font into a full-HD frame, against memcpy of the line's
// bounding box measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "raster/surface.h"
#include "text/text.h"

namespace {

const std::string kLine = "Calculating..........................EOL"; // 40 characters

text::FontDesc effects_font() {
    text::FontDesc d;
    d.face = "Times New Roman";
    d.height = 12;
    d.width = 6;
    d.pitch_and_family = 0x52;
    return d;
}

text::FontDesc banner_font() {
    text::FontDesc d = effects_font();
    d.face = "Stop";
    d.height = 13;
    d.width = 8;
    return d;
}

text::FontCache& fonts() {
    static text::FontCache cache;
    return cache;
}

raster::Surface& frame() {
    static raster::Surface s = raster::Surface::create(1920, 1080, raster::PixelFormat::Xrgb8888);
    return s;
}

void draw_line(benchmark::State& state, const text::FontDesc& desc) {
    raster::Surface& dst = frame();
    const auto font = fonts().get(desc);
    font->draw(dst, 100, 500, kLine, 0x0000FF00, dst.bounds()); // glyphs rendered once
    for (auto _ : state) {
        font->draw(dst, 100, 500, kLine, 0x0000FF00, dst.bounds());
        benchmark::ClobberMemory();
    }
    state.counters["box_px"] = double(font->text_width(kLine)) * font->cell_height();
}

void BM_DrawLine(benchmark::State& state) {
    draw_line(state, effects_font());
}
BENCHMARK(BM_DrawLine);

void BM_DrawLineBanner(benchmark::State& state) {
    draw_line(state, banner_font());
}
BENCHMARK(BM_DrawLineBanner);

// What a drawing call of the text effects does each tick: get the font by description, draw.
void BM_GetFontAndDrawLine(benchmark::State& state) {
    raster::Surface& dst = frame();
    fonts().get(effects_font())->draw(dst, 100, 500, kLine, 0x0000FF00, dst.bounds());
    for (auto _ : state) {
        fonts().get(effects_font())->draw(dst, 100, 500, kLine, 0x0000FF00, dst.bounds());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetFontAndDrawLine);

// Baseline: copy the bytes of the line's bounding box, row by row, between two frames.
void BM_MemcpyLineBox(benchmark::State& state) {
    const auto font = fonts().get(effects_font());
    raster::Surface& dst = frame();
    static raster::Surface src = raster::Surface::create(1920, 1080, raster::PixelFormat::Xrgb8888);
    const std::size_t row_bytes = std::size_t(font->text_width(kLine)) * 4;
    const int rows = font->cell_height();
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            std::memcpy(dst.row(500 + r) + 100 * 4, src.row(500 + r) + 100 * 4, row_bytes);
        benchmark::ClobberMemory();
    }
    state.counters["box_px"] = double(font->text_width(kLine)) * rows;
}
BENCHMARK(BM_MemcpyLineBox);

// First use of a description: match, open, size and render the letters and digits. The heights
// cycle through more descriptions than the cache keeps, so every call misses.
void BM_CreateFont(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        text::FontDesc d = effects_font();
        d.height = 10 + (i++ % 100);
        benchmark::DoNotOptimize(fonts().get(d).get());
    }
}
BENCHMARK(BM_CreateFont)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
