// GDI: device contexts, bitmaps and DIB sections, blits, pixels, brushes, save and restore.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "files/files.h"
#include "gdi_state.h"
#include "kernel_state.h"
#include "raster/blit.h"
#include "raster/bmp.h"
#include "res/res.h"
#include "user_state.h"
#include "win32/platform.h"

using namespace win32::detail;
using raster::PixelFormat;

namespace {

// Three raster operations are known here. Any other code comes back empty, and blit_ends turns
// that into a FALSE from BitBlt or StretchBlt before a pixel is touched.
std::optional<raster::Rop> rop_of(DWORD rop) {
    switch (rop) {
    case SRCCOPY:
        return raster::Rop::SrcCopy;
    case SRCAND:
        return raster::Rop::SrcAnd;
    case SRCPAINT:
        return raster::Rop::SrcPaint;
    default:
        return std::nullopt;
    }
}

raster::Rgb rgb_of(COLORREF c) {
    return {raster::colorref_r(c), raster::colorref_g(c), raster::colorref_b(c)};
}

// Takes over the surface and files it under a new handle. An empty surface gives a null handle, so
// callers can pass on the result of a create or convert without testing it first. The new bitmap
// starts unselected and not stock, so DeleteObject will accept it.
HBITMAP add_bitmap(raster::Surface surface, bool dib) {
    if (surface.empty())
        return nullptr;
    auto& g = gdi();
    auto b = std::make_unique<Bitmap>();
    b->surface = std::move(surface);
    b->dib = dib;
    const auto h = new_handle();
    g.bitmaps[h] = std::move(b);
    return handle_of<HBITMAP>(h);
}

// A monochrome bitmap that is not a DIB section takes its colours from the destination
// context when copied into colour: 0 bits become the text colour, 1 bits the background colour.
bool is_mono_ddb(const Bitmap* b) {
    return b && !b->dib && b->surface.format() == PixelFormat::Index1;
}

// A second Surface over the same pixels, with a palette that can be changed without changing that
// of s. The const_cast is there because a view takes a writable pointer: code that views a const
// source must not draw into it. The view owns no pixels, so s has to outlive it.
raster::Surface view_of(const raster::Surface& s) {
    auto v = raster::Surface::view(const_cast<std::uint8_t*>(s.data()), s.width(), s.height(),
                                   s.stride(), s.format());
    v.set_palette(s.palette());
    return v;
}

// What a copy from src into dst reads: src itself, or a stand-in where GDI's colour rules for
// monochrome bitmaps differ from a plain colour conversion, or where src and dst share pixels.
struct Source {
    raster::Surface owned;
    const raster::Surface* surface = nullptr;
};

Source prepare_source(Dc& dst_dc, raster::Surface& dst, Dc& src_dc, const raster::Surface& src) {
    Source out;
    out.surface = &src;
    // Only a memory context draws into a selected bitmap. For the other kinds the pointer stays
    // null and is_mono_ddb answers false, so a window or surface target counts as colour.
    Bitmap* dst_bm = dst_dc.kind == Dc::Kind::Memory ? find_bitmap(dst_dc.state.bitmap) : nullptr;
    Bitmap* src_bm = src_dc.kind == Dc::Kind::Memory ? find_bitmap(src_dc.state.bitmap) : nullptr;
    const bool dst_mono = is_mono_ddb(dst_bm);
    if (is_mono_ddb(src_bm) && !dst_mono) {
        // No pixels are copied: the view reads the bitmap's own bits through a two-entry table,
        // and the bitmap keeps its black and white palette. With a new context's colours (text
        // 0x000000, background 0xFFFFFF) a 0 bit still comes out black and a 1 bit white.
        out.owned = view_of(src);
        const raster::Rgb table[2] = {rgb_of(dst_dc.state.text_colour),
                                      rgb_of(dst_dc.state.bk_colour)};
        out.owned.set_palette(table);
        out.surface = &out.owned;
    } else if (dst_mono && src.format() != PixelFormat::Index1) {
        // Colour into monochrome: the source's background colour becomes white, all else black.
        out.owned = mono_surface(src.width(), src.height());
        // The background colour is the source context's, the opposite of the case above, which
        // takes both colours from the destination. With the default 0xFFFFFF, white source pixels
        // become 1 and all others 0. The whole source is converted, not just the part to be
        // copied, so the caller's source coordinates still hold.
        const COLORREF bk = src_dc.state.bk_colour & 0xFFFFFF;
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                std::uint32_t p = 0;
                // The raw pixel is in the source's own format, perhaps a palette index, so it is
                // turned into a COLORREF before it is compared with bk.
                raster::get_pixel(src, x, y, p);
                raster::set_pixel(out.owned, x, y,
                                  raster::colorref_from_pixel(src, p) == bk ? 1u : 0u);
            }
        out.surface = &out.owned;
    } else if (src.data() == dst.data()) {
        // Source and destination are the same pixels, as when a bitmap is scrolled within itself.
        // The source is copied whole first, so that the blit cannot read pixels it has already
        // overwritten.
        out.owned = raster::Surface::create(src.width(), src.height(), src.format());
        out.owned.set_palette(src.palette());
        raster::blit(out.owned, 0, 0, src, src.bounds(), raster::Rop::SrcCopy);
        out.surface = &out.owned;
    }
    return out;
}

// The stored forms a DIB section can take and the surface format each keeps; bit fields count
// only where they match a format exactly.
struct SectionForm {
    WORD bit_count;
    DWORD compression;
    std::array<std::uint32_t, 3> masks; // red, green, blue; BI_BITFIELDS only
    PixelFormat format;
};

// Sixteen bits with BI_RGB means 5-5-5; 5-6-5 can be had only by naming its masks. Two rows may
// share depth and compression and differ in masks alone, so the search has to go on after a mask
// mismatch.
constexpr SectionForm kSectionForms[] = {
    {1, BI_RGB, {}, PixelFormat::Index1},
    {4, BI_RGB, {}, PixelFormat::Index4},
    {8, BI_RGB, {}, PixelFormat::Index8},
    {16, BI_RGB, {}, PixelFormat::Rgb555},
    {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, PixelFormat::Rgb565},
    {16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, PixelFormat::Rgb555},
    {24, BI_RGB, {}, PixelFormat::Rgb24},
    {32, BI_RGB, {}, PixelFormat::Xrgb8888},
    {32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, PixelFormat::Xrgb8888},
};

// The address of the masks is worked out from biSize, so the caller must have checked biSize
// first, as CreateDIBSection does. A 40-byte header has its masks right behind it, at offset 40; a
// 108-byte header holds them inside itself, also at offset 40.
std::optional<PixelFormat> section_format(const BITMAPINFO& bmi) {
    const BITMAPINFOHEADER& h = bmi.bmiHeader;
    for (const SectionForm& f : kSectionForms) {
        if (f.bit_count != h.biBitCount || f.compression != h.biCompression)
            continue;
        if (f.compression == BI_RGB)
            return f.format;
        // Bit-field masks follow the header (inside it for headers longer than 40 bytes).
        const auto* m =
            reinterpret_cast<const std::uint8_t*>(&bmi) + (h.biSize >= 52 ? 40 : h.biSize);
        // Copied out byte by byte, since a header of odd length could leave the masks unaligned.
        // Masks of 0x7C00, 0x03E0, 0x001F fail the 5-6-5 row and match the 5-5-5 row after it.
        std::array<std::uint32_t, 3> masks;
        std::memcpy(masks.data(), m, sizeof masks);
        if (masks == f.masks)
            return f.format;
    }
    return std::nullopt;
}

// A view of the part of s inside clip, so that a stretch is cut by the clip without changing its
// scale. Sub-byte formats cannot start mid-byte; their contexts are never clipped below the
// bitmap (only window paint contexts are), so they use the whole surface.
raster::Surface clipped_view(raster::Surface& s, const raster::Rect& clip, int& ox, int& oy) {
    const int bpp = raster::bits_per_pixel(s.format());
    if (clip == s.bounds() || bpp < 8) {
        ox = oy = 0;
        return view_of(s);
    }
    // The caller subtracts ox and oy from its destination coordinates. For a clip at (10, 20) on a
    // 32-bit surface the view starts in row 20, 40 bytes in, and surface point (10, 20) becomes
    // (0, 0). The stride stays that of the full surface, so each step down still lands on the next
    // row.
    ox = clip.x;
    oy = clip.y;
    auto v = raster::Surface::view(s.row(clip.y) + std::size_t(clip.x) * std::size_t(bpp / 8),
                                   clip.w, clip.h, s.stride(), s.format());
    v.set_palette(s.palette());
    return v;
}

} // namespace

namespace win32::detail {

// Sets the font and brush whatever the caller put there, and for a memory context the bitmap too.
// The stock bitmap is shared by all new memory contexts, which is why its selected_in is not set.
// Other kinds keep a null bitmap and get their pixels through surface_of.
HDC new_dc(Dc dc) {
    auto& g = gdi();
    dc.state.font = g.default_font;
    dc.state.brush = static_cast<HBRUSH>(g.stock_objects[WHITE_BRUSH]);
    if (dc.kind == Dc::Kind::Memory)
        dc.state.bitmap = g.stock_bitmap;
    const auto h = new_handle();
    g.dcs[h] = std::make_unique<Dc>(std::move(dc));
    return handle_of<HDC>(h);
}

// Looked up afresh on each call, because a window may have gone or another bitmap may have been
// selected since the last one. Null means there is nothing to draw on, as for a Screen context or
// a window that no longer exists, so callers must test for it.
raster::Surface* surface_of(Dc& dc) {
    switch (dc.kind) {
    case Dc::Kind::Window:
    case Dc::Kind::Paint: {
        Window* w = find_window(dc.window);
        return w ? w->framebuffer : nullptr;
    }
    case Dc::Kind::Memory: {
        Bitmap* b = find_bitmap(dc.state.bitmap);
        return b ? &b->surface : nullptr;
    }
    case Dc::Kind::Surface:
        return dc.target;
    case Dc::Kind::Screen:
        return nullptr;
    }
    return nullptr;
}

// The result never reaches beyond the surface, even where the context's own clip does. It may be
// empty.
raster::Rect clip_of(Dc& dc, const raster::Surface& surface) {
    raster::Rect r = surface.bounds();
    if (dc.clip)
        r = raster::intersect(r, *dc.clip);
    return r;
}

// Tells whoever shows the pixels that rect, in surface coordinates, has changed. Memory contexts
// are shown nowhere and report nothing. Empty rectangles are dropped here, so drawing code can
// pass an intersection without testing it.
void touched(Dc& dc, const raster::Rect& rect) {
    if (rect.empty())
        return;
    switch (dc.kind) {
    case Dc::Kind::Window:
    case Dc::Kind::Paint:
        if (Window* w = find_window(dc.window))
            win32::host().mark_changed(w->host_id, rect);
        break;
    case Dc::Kind::Surface:
        if (dc.on_change)
            dc.on_change(rect);
        break;
    default:
        break;
    }
}

// Cuts the rectangle to the clip first, so what is reported as changed is exactly what was filled:
// {-5, 0, 10, 10} on an unclipped 100 x 100 surface fills and reports {0, 0, 5, 10}. The mask
// drops the top byte of the COLORREF, which holds no colour.
void fill_rect(Dc& dc, raster::Rect rect, COLORREF colour) {
    raster::Surface* s = surface_of(dc);
    if (!s)
        return;
    rect = raster::intersect(rect, clip_of(dc, *s));
    if (rect.empty())
        return;
    raster::fill(*s, rect, raster::pixel_from_colorref(*s, colour & 0xFFFFFF));
    touched(dc, rect);
}

} // namespace win32::detail

namespace win32 {

// The context keeps the bare pointer and does not own the target, so the target must outlive it.
// on_change may be empty, since touched checks it before calling. DeleteDC ends the context.
HDC create_surface_dc(raster::Surface* target, std::function<void(const raster::Rect&)> on_change) {
    if (!target)
        return nullptr;
    Dc dc;
    dc.kind = Dc::Kind::Surface;
    dc.target = target;
    dc.on_change = std::move(on_change);
    return new_dc(std::move(dc));
}

// Points into the stored bitmap. Each one is held by its own unique_ptr, so adding others does not
// move it; the pointer ends when the bitmap is deleted.
raster::Surface* bitmap_surface(HBITMAP bitmap) {
    Bitmap* b = find_bitmap(bitmap);
    return b ? &b->surface : nullptr;
}

raster::Surface* dc_surface(HDC hdc) {
    Dc* dc = find_dc(hdc);
    return dc ? surface_of(*dc) : nullptr;
}

} // namespace win32

// ---- Objects ----------------------------------------------------------------------------------

HGDIOBJ WINAPI GetStockObject(int i) {
    auto& m = gdi().stock_objects;
    // Searched with find because operator[] would add a null entry for an unknown index.
    auto it = m.find(i);
    return it == m.end() ? nullptr : it->second;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
    auto& g = gdi();
    const auto h = new_handle();
    g.brushes[h] = std::make_unique<Brush>(Brush{colour & 0xFFFFFF, false, false});
    return handle_of<HBRUSH>(h);
}

// Which table holds the handle decides what is replaced, and the previous object of that same kind
// is returned for the caller to select back later. A null result means the context was left as it
// was.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj) {
    Dc* dc = find_dc(hdc);
    if (!dc)
        return nullptr;
    if (Bitmap* b = find_bitmap(obj)) {
        if (dc->kind != Dc::Kind::Memory)
            return nullptr;
        HBITMAP previous = dc->state.bitmap;
        // Selecting the bitmap already held ends here, before the bookkeeping below.
        if (previous == obj)
            return previous;
        if (!b->stock && b->selected_in && b->selected_in != hdc)
            return nullptr; // a bitmap lives in one context at a time
        // selected_in has to follow each change, since DeleteObject and the check above rely on
        // it. If a context holds A and B is selected, A is released and B claimed, and from then
        // on A may be deleted or go into another context. The stock bitmap is left out because
        // many contexts hold it at once.
        if (Bitmap* old = find_bitmap(previous); old && !old->stock)
            old->selected_in = nullptr;
        if (!b->stock)
            b->selected_in = hdc;
        dc->state.bitmap = static_cast<HBITMAP>(obj);
        return previous;
    }
    if (find_font(obj))
        return std::exchange(dc->state.font, static_cast<HFONT>(obj));
    if (find_brush(obj))
        return std::exchange(dc->state.brush, static_cast<HBRUSH>(obj));
    return nullptr;
}

BOOL WINAPI DeleteObject(HGDIOBJ obj) {
    auto& g = gdi();
    // Fonts and brushes can be in several contexts at a time and record no owner, so every context
    // is searched, with the DcState field to compare passed in. Only current states count, not
    // saved ones, which is why RestoreDC looks each handle up again.
    auto selected_anywhere = [&](auto member) {
        for (auto& [h, dc] : g.dcs)
            if (dc->state.*member == obj)
                return true;
        return false;
    };
    // Stock objects are never deleted. Safer than Windows' deferred delete: an object still
    // selected stays, and the call says so.
    auto remove = [&](auto& objects, bool stock, bool selected) -> BOOL {
        if (stock)
            return TRUE;
        if (selected)
            return FALSE;
        objects.erase(key(obj));
        return TRUE;
    };
    if (Bitmap* b = find_bitmap(obj))
        return remove(g.bitmaps, b->stock, b->selected_in != nullptr);
    if (Font* f = find_font(obj))
        return remove(g.fonts, f->stock, selected_anywhere(&DcState::font));
    if (Brush* b = find_brush(obj))
        return remove(g.brushes, b->stock, selected_anywhere(&DcState::brush));
    return FALSE;
}

// With a null out it returns the size of the full record. Otherwise it copies as much as fits and
// returns the number of bytes copied, so a shorter buffer gets the leading fields.
int WINAPI GetObjectA(HANDLE h, int size, LPVOID out) {
    if (Bitmap* b = find_bitmap(h)) {
        if (!out)
            return int(sizeof(BITMAP));
        // The fields before bmBits are 24 bytes, the record's size on 32-bit Windows.
        if (size < int(offsetof(BITMAP, bmBits)))
            return 0;
        BITMAP bm{};
        bm.bmType = 0;
        bm.bmWidth = b->surface.width();
        bm.bmHeight = b->surface.height();
        // A row as a DIB stores it: a device bitmap's own rows may be spread further apart.
        bm.bmWidthBytes = LONG(raster::dib_stride(bm.bmWidth, b->surface.format()));
        bm.bmPlanes = 1;
        bm.bmBitsPixel = WORD(raster::bits_per_pixel(b->surface.format()));
        // Only a DIB section gives out its address. A device bitmap's rows may lie further apart
        // than bmWidthBytes says, so a program walking its pixels by that figure would go astray.
        bm.bmBits = b->dib ? b->surface.data() : nullptr;
        const int n = std::min(size, int(sizeof bm));
        std::memcpy(out, &bm, std::size_t(n));
        return n;
    }
    if (Font* f = find_font(h)) {
        if (!out)
            return int(sizeof(LOGFONTA));
        if (size <= 0)
            return 0;
        const int n = std::min(size, int(sizeof(LOGFONTA)));
        std::memcpy(out, &f->logfont, std::size_t(n));
        return n;
    }
    return 0;
}

// ---- Device contexts --------------------------------------------------------------------------

HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // The given context is checked but nothing is taken from it. Null is accepted, and the new
    // context holds the stock bitmap either way.
    if (hdc && !find_dc(hdc))
        return nullptr;
    Dc dc;
    dc.kind = Dc::Kind::Memory;
    return new_dc(std::move(dc));
}

BOOL WINAPI DeleteDC(HDC hdc) {
    Dc* dc = find_dc(hdc);
    // Window and paint contexts are refused here; release_window_dcs ends them with their window.
    if (!dc || dc->kind == Dc::Kind::Window || dc->kind == Dc::Kind::Paint)
        return FALSE;
    // The bitmap outlives the context, so it is released to be selected elsewhere or deleted. This
    // comes before the erase, which destroys *dc. The stock bitmap has no selected_in and is
    // passed over.
    if (Bitmap* b = find_bitmap(dc->state.bitmap); b && b->selected_in == hdc)
        b->selected_in = nullptr;
    gdi().dcs.erase(key(hdc));
    return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    Dc* dc = find_dc(hdc);
    if (!dc || cx < 0 || cy < 0)
        return nullptr;
    // A zero size still gives a usable bitmap: 1 x 1, monochrome.
    if (cx == 0 || cy == 0)
        return add_bitmap(mono_surface(1, 1), false);
    // What window, paint and screen contexts get: 32 bits and no colour table.
    PixelFormat format = PixelFormat::Xrgb8888;
    std::span<const raster::Rgb> table;
    bool dib = false;
    if (dc->kind == Dc::Kind::Memory) {
        // As on Windows: compatible with what the memory context holds, so a fresh memory
        // context (holding its 1 x 1 monochrome bitmap) gives a monochrome bitmap.
        if (Bitmap* b = find_bitmap(dc->state.bitmap)) {
            format = b->surface.format();
            table = b->surface.palette();
            dib = b->dib;
        }
    } else if (dc->kind == Dc::Kind::Surface && dc->target) {
        format = dc->target->format();
        table = dc->target->palette();
    }
    // A device bitmap's rows are laid out as suits this machine; a DIB section's are fixed.
    auto s = raster::Surface::create(
        cx, cy, format, dib ? raster::dib_stride(cx, format) : raster::spread_stride(cx, format));
    if (s.empty())
        return nullptr;
    s.set_palette(table);
    return add_bitmap(std::move(s), dib);
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bits, HANDLE section,
                                DWORD) {
    if (bits)
        *bits = nullptr;
    if (!bmi || section || usage != DIB_RGB_COLORS)
        return nullptr;
    const BITMAPINFOHEADER& h = bmi->bmiHeader;
    // This must come before section_format and the reading of the colour table, both of which use
    // biSize to find their data.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return nullptr;
    const auto* after_header = reinterpret_cast<const std::uint8_t*>(bmi) + h.biSize;
    const std::optional<PixelFormat> format = section_format(*bmi);
    if (!format)
        return nullptr;
    const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    auto s = raster::Surface::create(h.biWidth, height, *format);
    if (s.empty())
        return nullptr;
    if (raster::is_indexed(*format)) {
        // A biClrUsed of 0 means a full table, and a larger count is cut to what the depth can
        // index. At 8 bits, 0 gives 256 entries, 16 gives 16 and 1000 gives 256.
        const std::uint32_t full = 1u << h.biBitCount;
        const std::uint32_t n = h.biClrUsed ? std::min(h.biClrUsed, full) : full;
        std::vector<raster::Rgb> table(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t* q = after_header + 4 * i;
            // The table stores blue, green, red and an unused byte, so red is taken from the
            // third. It starts directly after the header, because the indexed forms are all BI_RGB
            // and have no masks in between.
            table[i] = {q[2], q[1], q[0]};
        }
        s.set_palette(table);
    }
    HBITMAP hb = add_bitmap(std::move(s), true);
    // The address is taken from the bitmap now in the table, since s has been moved from. It stays
    // good until the bitmap is deleted.
    if (hb && bits)
        *bits = find_bitmap(hb)->surface.data();
    return hb;
}

// The image comes from a file or from the program's resources; both paths end in a decoded
// surface, which is then scaled and converted in the same way. Null is returned when any step
// fails.
HANDLE WINAPI LoadImageA(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0)
        return nullptr;
    raster::DibResult decoded;
    if (flags & LR_LOADFROMFILE) {
        // With LR_LOADFROMFILE the name is a path, so an integer resource id makes no sense and
        // must not be read as a string.
        if (IS_INTRESOURCE(name))
            return nullptr;
        // Only plain files: a pipe or a device would block or never end.
        std::string why;
        const auto bytes = files::read_regular(name, raster::kMaxBytes, why);
        if (!bytes)
            return nullptr;
        decoded = raster::decode_bmp_file(*bytes);
    } else {
        // Only the program's own module has bitmaps; there are no system (OEM) bitmaps.
        if (inst != win32::instance())
            return nullptr;
        const res::Entry* e = find_resource(name, res::kTypeBitmap);
        if (!e)
            return nullptr;
        decoded = raster::decode_dib({e->data, e->size});
    }
    if (!decoded)
        return nullptr;
    raster::Surface image = std::move(decoded.dib->image);
    // Zero keeps the image's own measure, each direction by itself: a 64 x 32 image loaded with cx
    // 32 and cy 0 becomes 32 x 32.
    const int w = cx ? cx : image.width();
    const int h = cy ? cy : image.height();
    if (w != image.width() || h != image.height()) {
        // Scaled in the image's own format with its own palette, so that a DIB section keeps its
        // depth and colour table.
        auto scaled = raster::Surface::create(w, h, image.format());
        if (scaled.empty())
            return nullptr;
        scaled.set_palette(image.palette());
        raster::stretch(scaled, scaled.bounds(), image, image.bounds(), raster::Rop::SrcCopy);
        image = std::move(scaled);
    }
    const bool dib = (flags & LR_CREATEDIBSECTION) != 0;
    // Without LR_CREATEDIBSECTION the result is always 32 bits. Even a 1-bit image therefore does
    // not count as monochrome in later copies and keeps its own colours.
    if (!dib)
        image = raster::convert(image, PixelFormat::Xrgb8888);
    return add_bitmap(std::move(image), dib);
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE inst, LPCSTR name) {
    return static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// ---- Drawing ----------------------------------------------------------------------------------

namespace {
// The two contexts of a copy, their pixels and the raster operation; empty when any is invalid.
struct BlitEnds {
    Dc* d;
    Dc* s;
    raster::Surface* dst;
    raster::Surface* src;
    raster::Rop op;
};

std::optional<BlitEnds> blit_ends(HDC hdc, HDC hdc_src, DWORD rop) {
    Dc* d = find_dc(hdc);
    Dc* s = find_dc(hdc_src);
    const auto op = rop_of(rop);
    if (!d || !s || !op)
        return std::nullopt;
    raster::Surface* dst = surface_of(*d);
    raster::Surface* src = surface_of(*s);
    if (!dst || !src)
        return std::nullopt;
    return BlitEnds{d, s, dst, src, *op};
}
} // namespace

// FALSE means a bad context or raster operation. An empty size or a target wholly outside the clip
// is a success that draws nothing.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdc_src, int x1, int y1, DWORD rop) {
    const auto ends = blit_ends(hdc, hdc_src, rop);
    if (!ends)
        return FALSE;
    auto [d, s, dst, src, op] = *ends;
    if (cx <= 0 || cy <= 0)
        return TRUE;
    const raster::Rect target = raster::intersect({x, y, cx, cy}, clip_of(*d, *dst));
    if (target.empty())
        return TRUE;
    // The source moves by as much as the clip cut off at the left and top. With x -10, cx 50 and
    // x1 5 on a wide unclipped surface, the target starts at 0 with width 40, and reading starts
    // at 15.
    const raster::Rect from{x1 + (target.x - x), y1 + (target.y - y), target.w, target.h};
    Source source = prepare_source(*d, *dst, *s, *src);
    raster::blit(*dst, target.x, target.y, *source.surface, from, op);
    // Where the source rectangle runs past its surface there are no pixels to copy, so only the
    // part with a source is reported. If from starts at -4 with width 10 and goes to x 20, read
    // starts at 0 with width 6 and the change is reported at 24.
    const raster::Rect read = raster::intersect(from, src->bounds());
    touched(*d, {target.x + (read.x - from.x), target.y + (read.y - from.y), read.w, read.h});
    return TRUE;
}

BOOL WINAPI StretchBlt(HDC hdc, int xd, int yd, int wd, int hd, HDC hdc_src, int xs, int ys, int ws,
                       int hs, DWORD rop) {
    // Equal sizes need no scaling, so the plain copy does the work.
    if (wd == ws && hd == hs)
        return BitBlt(hdc, xd, yd, wd, hd, hdc_src, xs, ys, rop);
    const auto ends = blit_ends(hdc, hdc_src, rop);
    if (!ends)
        return FALSE;
    auto [d, s, dst, src, op] = *ends;
    if (wd < 0 || hd < 0 || ws < 0 || hs < 0)
        return FALSE; // mirroring is not provided
    if (wd == 0 || hd == 0 || ws == 0 || hs == 0)
        return TRUE;
    const raster::Rect clip = clip_of(*d, *dst);
    const raster::Rect visible = raster::intersect({xd, yd, wd, hd}, clip);
    if (visible.empty())
        return TRUE;
    // Given the whole destination and not the view made below: the test for shared pixels compares
    // start addresses, and a view that starts at the clip's corner would not match.
    Source source = prepare_source(*d, *dst, *s, *src);
    int ox = 0, oy = 0;
    raster::Surface view = clipped_view(*dst, clip, ox, oy);
    // The full target rectangle is passed, even where it reaches outside the view, because the
    // scale follows from its size. With xd 0 and a clip starting at 10 it begins at -10 and the
    // view cuts the rest.
    raster::stretch(view, {xd - ox, yd - oy, wd, hd}, *source.surface, {xs, ys, ws, hs}, op);
    // visible is in surface coordinates, as touched needs, not in those of the view.
    touched(*d, visible);
    return TRUE;
}

// Points outside the clip give CLR_INVALID, even where the surface has a pixel there. The answer
// is a COLORREF whatever the format, so an indexed pixel comes back as its colour and not its
// index.
COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    Dc* d = find_dc(hdc);
    raster::Surface* s = d ? surface_of(*d) : nullptr;
    if (!s)
        return CLR_INVALID;
    const raster::Rect clip = clip_of(*d, *s);
    if (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h)
        return CLR_INVALID;
    std::uint32_t p = 0;
    if (!raster::get_pixel(*s, x, y, p))
        return CLR_INVALID;
    return raster::colorref_from_pixel(*s, p);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF colour) {
    Dc* d = find_dc(hdc);
    raster::Surface* s = d ? surface_of(*d) : nullptr;
    if (!s)
        return CLR_INVALID;
    const raster::Rect clip = clip_of(*d, *s);
    if (x < clip.x || y < clip.y || x >= clip.x + clip.w || y >= clip.y + clip.h)
        return CLR_INVALID;
    const std::uint32_t p = raster::pixel_from_colorref(*s, colour & 0xFFFFFF);
    if (!raster::set_pixel(*s, x, y, p))
        return CLR_INVALID;
    touched(*d, {x, y, 1, 1});
    // Returns the colour the stored pixel stands for, which can differ from the one asked for when
    // the format has fewer colours.
    return raster::colorref_from_pixel(*s, p);
}

int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
    Dc* d = find_dc(hdc);
    Brush* b = find_brush(brush);
    if (!d || !b || !rc)
        return 0;
    // Right and bottom are not part of the rectangle: left 10 and right 30 fill 20 columns, 10 to
    // 29. A hollow brush draws nothing and still succeeds.
    if (!b->hollow)
        fill_rect(*d, {rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top}, b->colour);
    return 1;
}

// ---- Attributes and the save stack ------------------------------------------------------------

int WINAPI SetBkMode(HDC hdc, int mode) {
    Dc* d = find_dc(hdc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // Returns the mode replaced. Neither mode is 0, so 0 can stand for failure.
    return std::exchange(d->state.bk_mode, mode);
}

int WINAPI GetBkMode(HDC hdc) {
    Dc* d = find_dc(hdc);
    return d ? d->state.bk_mode : 0;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF colour) {
    Dc* d = find_dc(hdc);
    // Stored without the top byte, so no colour returned can be mistaken for CLR_INVALID. It is
    // the ground of opaque text and takes part in copies between monochrome and colour.
    return d ? std::exchange(d->state.bk_colour, colour & 0xFFFFFF) : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF colour) {
    Dc* d = find_dc(hdc);
    return d ? std::exchange(d->state.text_colour, colour & 0xFFFFFF) : CLR_INVALID;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    Dc* d = find_dc(hdc);
    return d ? d->state.text_colour : CLR_INVALID;
}

// Saves the handles and colours by value and does not keep the objects alive. The clip is not in
// DcState and so is not saved. The result is the new depth, 1 for the first save, and can be given
// to RestoreDC.
int WINAPI SaveDC(HDC hdc) {
    Dc* d = find_dc(hdc);
    if (!d)
        return 0;
    d->saved.push_back(d->state);
    return int(d->saved.size());
}

BOOL WINAPI RestoreDC(HDC hdc, int level) {
    Dc* d = find_dc(hdc);
    if (!d || level == 0)
        return FALSE;
    const long n = long(d->saved.size());
    // A positive level counts from the oldest save, a negative one back from the newest. With
    // three saves, 1 is index 0, 3 and -1 are both index 2, and -4 falls outside and fails.
    const long index = level < 0 ? n + level : level - 1;
    if (index < 0 || index >= n)
        return FALSE;
    // Copied before the resize, which drops this entry and all newer ones. Going back to level 1
    // of 3 leaves the stack empty.
    const DcState s = d->saved[std::size_t(index)];
    d->saved.resize(std::size_t(index));
    // Objects deleted or taken by another context since the save stay as they are now.
    if (s.bitmap != d->state.bitmap && find_bitmap(s.bitmap))
        SelectObject(hdc, s.bitmap);
    // Fonts and brushes have no selected_in to keep right, so the handle is simply set, while the
    // bitmap goes through SelectObject.
    if (find_font(s.font))
        d->state.font = s.font;
    if (find_brush(s.brush))
        d->state.brush = s.brush;
    d->state.text_colour = s.text_colour;
    d->state.bk_colour = s.bk_colour;
    d->state.bk_mode = s.bk_mode;
    return TRUE;
}
