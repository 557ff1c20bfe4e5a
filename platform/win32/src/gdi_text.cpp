// GDI: fonts and text output.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi_state.h"
#include "text/text.h"

using namespace win32::detail;

namespace {

text::FontDesc desc_of(const LOGFONTA& lf) {
    text::FontDesc d;
    d.height = lf.lfHeight;
    d.width = std::abs(lf.lfWidth);
    // FW_DONTCARE becomes normal weight, and the rest is held to the range 100 to 900: 50 gives
    // 100 and 1000 gives 900.
    d.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 900);
    d.italic = lf.lfItalic != 0;
    d.underline = lf.lfUnderline != 0;
    d.strikeout = lf.lfStrikeOut != 0;
    d.pitch_and_family = lf.lfPitchAndFamily;
    d.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    return d;
}

// The font is matched once and kept in the Font object, so later calls skip the cache. If the
// context's font has been deleted, the default font stands in. The reference is good as long as
// that Font exists.
const text::Font& matched(Dc& dc) {
    auto& g = gdi();
    Font* f = find_font(dc.state.font);
    if (!f)
        f = find_font(g.default_font);
    if (!f->matched)
        f->matched = g.font_cache.get(desc_of(f->logfont));
    return *f->matched;
}

} // namespace

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf)
        return nullptr;
    auto f = std::make_unique<Font>();
    f->logfont = *lf;
    // A caller's name may fill the whole array, so its last character is given up for the
    // terminator. Matching waits until the font is first used.
    f->logfont.lfFaceName[LF_FACESIZE - 1] = '\0';
    const auto h = new_handle();
    gdi().fonts[h] = std::move(f);
    return handle_of<HFONT>(h);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR str, int count) {
    Dc* d = find_dc(hdc);
    if (!d || count < 0 || (count > 0 && !str))
        return FALSE;
    raster::Surface* s = surface_of(*d);
    if (!s)
        return FALSE;
    if (count == 0)
        return TRUE;
    const text::Font& font = matched(*d);
    const std::string_view line(str, std::size_t(count));
    const int w = font.text_width(line);
    const int h = font.cell_height();
    // The ground goes in before the glyphs, which it would otherwise cover. fill_rect clips it and
    // reports its change itself.
    if (d->state.bk_mode == OPAQUE)
        fill_rect(*d, {x, y, w, h}, d->state.bk_colour);
    const raster::Rect clip = clip_of(*d, *s);
    // Glyphs may overhang their advance (italics): what changed is what the font says it wrote.
    touched(*d,
            font.draw(*s, x, y, line, raster::pixel_from_colorref(*s, d->state.text_colour), clip));
    return TRUE;
}

// Measuring needs a font but no pixels, so a context without a surface will do. An empty string
// has width 0 and still the full cell height.
BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR str, int count, LPSIZE size) {
    Dc* d = find_dc(hdc);
    if (!d || !size || count < 0 || (count > 0 && !str))
        return FALSE;
    const text::Font& font = matched(*d);
    size->cx = count ? font.text_width(std::string_view(str, std::size_t(count))) : 0;
    size->cy = font.cell_height();
    return TRUE;
}
