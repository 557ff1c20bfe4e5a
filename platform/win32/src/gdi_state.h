#pragma once
// GDI's part of the platform context: bitmaps, fonts, brushes and device contexts, the stock
// objects every context starts with, and the fonts matched for its text.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "handles.h"
#include "raster/surface.h"
#include "text/text.h"
#include "win32.h"

namespace win32::detail {

struct Bitmap {
    raster::Surface surface;
    bool dib = false;   // a DIB section: keeps its own depth and colour table, has bits
    bool stock = false; // the 1 x 1 monochrome bitmap every new memory DC holds
    HDC selected_in = nullptr;
};

struct Font {
    LOGFONTA logfont{};
    bool stock = false;
    mutable std::shared_ptr<const text::Font> matched; // resolved at first use
};

struct Brush {
    COLORREF colour = 0;
    bool hollow = false;
    bool stock = false;
};

struct DcState {
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    COLORREF text_colour = 0x000000;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE;
};

struct Dc {
    enum class Kind : std::uint8_t { Window, Paint, Memory, Surface, Screen };
    Kind kind = Kind::Memory;
    HWND window = nullptr;                              // Window, Paint
    raster::Surface* target = nullptr;                  // Surface
    std::function<void(const raster::Rect&)> on_change; // Surface
    std::optional<raster::Rect> clip; // Paint: the invalid rectangle at BeginPaint
    DcState state;
    std::vector<DcState> saved;
};

struct GdiState {
    GdiState();
    GdiState(const GdiState&) = delete;
    GdiState& operator=(const GdiState&) = delete;

    Table<Bitmap> bitmaps;
    Table<Font> fonts;
    Table<Brush> brushes;
    Table<Dc> dcs;
    std::map<int, HGDIOBJ> stock_objects;
    HBITMAP stock_bitmap = nullptr;
    HFONT default_font = nullptr;

    text::FontCache font_cache;
};

// GDI's state in the current context.
GdiState& gdi();

Dc* find_dc(HDC hdc);
Bitmap* find_bitmap(HGDIOBJ h);
Font* find_font(HGDIOBJ h);
Brush* find_brush(HGDIOBJ h);

// A monochrome bitmap's pixels: 0 black, 1 white.
raster::Surface mono_surface(int w, int h);

// GDI internals other parts call.
raster::Surface* surface_of(Dc& dc);
raster::Rect clip_of(Dc& dc, const raster::Surface& surface);
void touched(Dc& dc, const raster::Rect& rect);
HDC new_dc(Dc dc);
void fill_rect(Dc& dc, raster::Rect rect, COLORREF colour);
// A window's own contexts (GetDC, BeginPaint) end with it.
void release_window_dcs(HWND hwnd);

} // namespace win32::detail
