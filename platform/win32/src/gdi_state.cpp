// GDI's state: the stock objects a context starts with, and finding its objects.

#include "gdi_state.h"

#include <cstring>

namespace win32::detail {
namespace {

// The record starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name always
// ends in a zero.
LOGFONTA make_logfont(LONG height, BYTE pitch_family, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfPitchAndFamily = pitch_family;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

} // namespace

// Fills its own tables directly and does not go through gdi(), since the context it belongs to is
// still being built. Every object made here is marked stock, which keeps DeleteObject from erasing
// it.
GdiState::GdiState() {
    struct StockBrush {
        int index;
        COLORREF colour;
        bool hollow;
    };
    for (auto [index, colour, hollow] :
         {StockBrush{WHITE_BRUSH, 0xFFFFFF, false}, StockBrush{LTGRAY_BRUSH, 0xC0C0C0, false},
          StockBrush{GRAY_BRUSH, 0x808080, false}, StockBrush{DKGRAY_BRUSH, 0x404040, false},
          StockBrush{BLACK_BRUSH, 0x000000, false}, StockBrush{NULL_BRUSH, 0, true}}) {
        const auto h = new_handle();
        brushes[h] = std::make_unique<Brush>(Brush{colour, hollow, true});
        stock_objects[index] = handle_of<HGDIOBJ>(h);
    }

    struct StockFont {
        int index;
        LOGFONTA lf;
    };
    const LOGFONTA system = make_logfont(16, FF_SWISS | VARIABLE_PITCH, "");
    const LOGFONTA fixed = make_logfont(16, FF_MODERN | FIXED_PITCH, "");
    for (const auto& [index, lf] :
         {StockFont{SYSTEM_FONT, system}, StockFont{DEVICE_DEFAULT_FONT, system},
          StockFont{ANSI_VAR_FONT, make_logfont(13, FF_SWISS | VARIABLE_PITCH, "")},
          StockFont{DEFAULT_GUI_FONT, make_logfont(13, FF_SWISS | VARIABLE_PITCH, "")},
          StockFont{ANSI_FIXED_FONT, fixed}, StockFont{OEM_FIXED_FONT, fixed},
          StockFont{SYSTEM_FIXED_FONT, fixed}}) {
        const auto h = new_handle();
        auto font = std::make_unique<Font>();
        font->logfont = lf;
        font->stock = true;
        fonts[h] = std::move(font);
        stock_objects[index] = handle_of<HGDIOBJ>(h);
    }
    // Has to follow the loop, which puts SYSTEM_FONT into the map. new_dc gives this font to each
    // context, and text falls back on it when a context's font is gone.
    default_font = static_cast<HFONT>(stock_objects[SYSTEM_FONT]);

    // Not entered in stock_objects, so GetStockObject does not find it; programs meet its handle
    // as the previous bitmap when they first select one into a memory context.
    auto mono = std::make_unique<Bitmap>();
    mono->surface = mono_surface(1, 1);
    mono->stock = true;
    const auto mh = new_handle();
    bitmaps[mh] = std::move(mono);
    stock_bitmap = handle_of<HBITMAP>(mh);
}

// The order of the two colours matters: prepare_source writes 1 for the background colour and
// counts on its being white.
raster::Surface mono_surface(int w, int h) {
    auto s = raster::Surface::create(w, h, raster::PixelFormat::Index1);
    const raster::Rgb black_white[2] = {{0, 0, 0}, {255, 255, 255}};
    s.set_palette(black_white);
    return s;
}

Dc* find_dc(HDC hdc) {
    return find_in(gdi().dcs, hdc);
}
Bitmap* find_bitmap(HGDIOBJ h) {
    return find_in(gdi().bitmaps, h);
}
Font* find_font(HGDIOBJ h) {
    return find_in(gdi().fonts, h);
}
Brush* find_brush(HGDIOBJ h) {
    return find_in(gdi().brushes, h);
}

// A window can have several contexts at once, so all are searched. Erasing destroys the Dc with
// its saved states, so no Dc pointer for this window may be used afterwards. Memory and surface
// contexts stay.
void release_window_dcs(HWND hwnd) {
    std::erase_if(gdi().dcs, [hwnd](const auto& entry) {
        const Dc& dc = *entry.second;
        return (dc.kind == Dc::Kind::Window || dc.kind == Dc::Kind::Paint) && dc.window == hwnd;
    });
}

} // namespace win32::detail
