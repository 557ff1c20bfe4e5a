// DirectDraw on the host's exclusive mode: the DirectDraw object, its surfaces with the flip
// chain, and palettes (objects.h).

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <ddraw.h>

#include "objects.h"
#include "raster/blit.h"
#include "win32/platform.h"

namespace ddraw {
namespace {

// Largest surface the layer makes, in bytes.
constexpr std::size_t kMaxSurfaceBytes = std::size_t(64) << 20;

// A RECT as a raster rectangle, when it lies wholly inside bounds; computed wide, so that no
// corner a caller passes can overflow.
bool rect_inside(const RECT& r, const raster::Rect& bounds, raster::Rect& out) {
    const std::int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
    // Right and bottom are exclusive, and empty or inverted rectangles fail too. In bounds 640
    // wide starting at 0, left 639 with right 640 passes, while right 641 does not.
    if (l < bounds.x || t < bounds.y || rr <= l || b <= t ||
        rr > std::int64_t(bounds.x) + bounds.w || b > std::int64_t(bounds.y) + bounds.h) {
        return false;
    }
    out = {int(l), int(t), int(rr - l), int(b - t)};
    return true;
}

// ---- display formats ----------------------------------------------------------------------

bool format_for_bits(DWORD bits, raster::PixelFormat& format) {
    // An unsupported depth such as 24 leaves format unset, so callers must test the result before
    // using it.
    switch (bits) {
    case 8:
        format = raster::PixelFormat::Index8;
        return true;
    case 16:
        format = raster::PixelFormat::Rgb565;
        return true;
    case 32:
        format = raster::PixelFormat::Xrgb8888;
        return true;
    default:
        return false;
    }
}

void describe_format(raster::PixelFormat format, DDPIXELFORMAT& pf) {
    // Clearing first leaves the four-character code and alpha mask zero, and for an indexed format
    // the colour masks as well.
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    pf.dwRGBBitCount = DWORD(raster::bits_per_pixel(format));
    if (format == raster::PixelFormat::Index8) {
        pf.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    } else if (format == raster::PixelFormat::Rgb565) {
        pf.dwFlags = DDPF_RGB;
        pf.dwRBitMask = 0xF800;
        pf.dwGBitMask = 0x07E0;
        pf.dwBBitMask = 0x001F;
    } else {
        pf.dwFlags = DDPF_RGB;
        pf.dwRBitMask = 0xFF0000;
        pf.dwGBitMask = 0x00FF00;
        pf.dwBBitMask = 0x0000FF;
    }
}

// The 3-3-2 colour cube an 8-bit surface converts through until it has a palette.
std::vector<raster::Rgb> default_palette() {
    std::vector<raster::Rgb> table(256);
    for (int i = 0; i < 256; ++i) {
        // Index 0x49 is binary 010 010 01: red and green are 2 * 255 / 7 = 72 and blue is 1 * 255
        // / 3 = 85. The top values 7 and 3 both reach 255.
        table[i] = {std::uint8_t(((i >> 5) & 7) * 255 / 7), std::uint8_t(((i >> 2) & 7) * 255 / 7),
                    std::uint8_t((i & 3) * 255 / 3)};
    }
    return table;
}

// Every DirectDraw object of the process. The window layer has one activation hook; through it
// each object hears of the activation of its own window.
std::vector<DirectDraw*>& directdraws() {
    // Built on the first call, so it is ready even for an object made during static
    // initialisation.
    static std::vector<DirectDraw*> objects;
    return objects;
}

HRESULT make_directdraw(LPDIRECTDRAW* out) {
    *out = new DirectDraw();
    return DD_OK;
}

// Holds the function DirectDrawCreate calls, by reference, so that install_maker can replace it.
// Objects that already exist are not affected.
DirectDrawMaker& maker() {
    static DirectDrawMaker m = make_directdraw;
    return m;
}

} // namespace

void install_maker(DirectDrawMaker m) {
    // Null puts the layer's own maker back.
    maker() = m ? m : make_directdraw;
}

// ---- palettes -----------------------------------------------------------------------------

Palette::Palette(const PALETTEENTRY* entries) {
    // Reads exactly 256 entries, so the caller's table must be that long.
    std::copy(entries, entries + 256, entries_.begin());
}

ULONG Palette::Release() {
    // The count is kept in a local because the member no longer exists after the delete.
    ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
    // Testing base first keeps 256 - base from wrapping, and base + count is never formed from
    // unchecked values. Base 256 with count 0 passes and copies nothing.
    if (!out || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy(entries_.begin() + base, entries_.begin() + base + count, out);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD first, DWORD count, LPPALETTEENTRY in) {
    if (!in || first > 256 || count > 256 - first) {
        return DDERR_INVALIDPARAMS;
    }
    // Only this object's entries change here. Surfaces hold converted tables and take in the new
    // colours at their next refresh_palette.
    std::copy(in, in + count, entries_.begin() + first);
    return DD_OK;
}

std::vector<raster::Rgb> Palette::table() const {
    std::vector<raster::Rgb> t(256);
    for (int i = 0; i < 256; ++i) {
        t[i] = {entries_[i].peRed, entries_[i].peGreen, entries_[i].peBlue};
    }
    return t;
}

// ---- the DirectDraw object ----------------------------------------------------------------

DirectDraw::DirectDraw() {
    directdraws().push_back(this);
    // Each new object sets the same hook again, which is harmless: the function captures nothing
    // and finds its objects through the list.
    win32::on_activation([](HWND window, bool active) {
        // Walks a copy, so that a change to the list during the calls does not invalidate the
        // loop.
        for (DirectDraw* dd : std::vector<DirectDraw*>(directdraws())) {
            dd->activation(window, active);
        }
    });
}

DirectDraw::~DirectDraw() {
    // Surfaces can outlive this object while a program still holds references. Orphaning clears
    // their owner pointer, so their later destruction does not call back into freed memory.
    for (Surface* s : surfaces_) {
        s->orphan();
    }
    leave_mode();
    std::erase(directdraws(), this);
    // The hook is shared, so it is removed only when the last object goes.
    if (directdraws().empty()) {
        win32::on_activation({});
    }
}

ULONG DirectDraw::Release() {
    ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags) {
    bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (exclusive && !(flags & DDSCL_FULLSCREEN)) {
        return DDERR_INVALIDPARAMS;
    }
    // The window must have a host window as well, because entering, showing and leaving the
    // exclusive mode all address the host through it.
    if (exclusive && (!window || !IsWindow(window) || !win32::host_window(window))) {
        return DDERR_INVALIDPARAMS;
    }
    if (!exclusive && in_mode_) {
        // Giving up the display gives up its mode too.
        lose_surfaces();
        leave_mode();
    }
    // Set only after leave_mode above, which still needs the old window to tell the host which one
    // leaves.
    window_ = window;
    exclusive_ = exclusive;
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bits) {
    if (!exclusive_) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    raster::PixelFormat format;
    if (!format_for_bits(bits, format) || width < 1 || height < 1 || width > 4096 ||
        height > 4096) {
        return DDERR_INVALIDMODE;
    }
    // The host is asked before any member changes, so a refusal leaves the recorded mode and the
    // surfaces as they were.
    if (!win32::host().enter_exclusive(win32::host_window(window_), int(width), int(height))) {
        return DDERR_INVALIDMODE;
    }
    // Setting the same mode again keeps the surfaces. The first mode loses none either, so
    // offscreen surfaces made earlier survive it.
    if (in_mode_ && (int(width) != mode_w_ || int(height) != mode_h_ || format != format_)) {
        lose_surfaces();
    }
    in_mode_ = true;
    mode_w_ = int(width);
    mode_h_ = int(height);
    format_ = format;
    return DD_OK;
}

// The display changes under every surface: they are lost, and the primary cannot come back
// until a mode is set again.
HRESULT DirectDraw::RestoreDisplayMode() {
    if (in_mode_) {
        lose_surfaces();
    }
    // The exclusive level stays, so SetDisplayMode can follow without another SetCooperativeLevel.
    leave_mode();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY table, IDirectDrawPalette** out,
                                  IUnknown* outer) {
    // The table must hold 256 entries, as the palette copies that many whatever the other flags
    // say.
    if (!out || !table || outer || !(flags & DDPCAPS_8BIT)) {
        return DDERR_INVALIDPARAMS;
    }
    *out = make_palette(table);
    return DD_OK;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) {
    if (!desc || !out || outer || desc->dwSize != sizeof(DDSURFACEDESC) ||
        !(desc->dwFlags & DDSD_CAPS)) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    // The result pointer is already null here, so a failure in either branch leaves the caller
    // with null; the parameter failures above leave it untouched.
    return (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) ? create_primary(*desc, out)
                                                           : create_offscreen(*desc, out);
}

// Takes size and format from the current mode; a width, height or pixel format in desc is not
// read.
HRESULT DirectDraw::create_primary(const DDSURFACEDESC& desc, IDirectDrawSurface** out) {
    if (!in_mode_) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    const DWORD caps = desc.ddsCaps.dwCaps;
    bool chain = (caps & DDSCAPS_FLIP) != 0;
    DWORD backs = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) ? desc.dwBackBufferCount : 0;
    // One back buffer: the flip chain the layer offers.
    if (chain != (backs == 1) || (chain && !(caps & DDSCAPS_COMPLEX)) || backs > 1) {
        return DDERR_INVALIDPARAMS;
    }
    // Ownership passes to the caller's reference. The list surfaces_ holds plain pointers and
    // keeps nothing alive; a surface removes itself from it on destruction.
    Surface* primary =
        make_surface(raster::Surface::create(mode_w_, mode_h_, format_), caps | DDSCAPS_FRONTBUFFER)
            .release();
    surfaces_.push_back(primary);
    if (chain) {
        std::unique_ptr<Surface> back =
            make_surface(raster::Surface::create(mode_w_, mode_h_, format_),
                         DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
        // Listed while the pointer is still at hand, since the next step moves ownership to the
        // primary.
        surfaces_.push_back(back.get());
        primary->attach_back(std::move(back));
    }
    *out = primary;
    return DD_OK;
}

HRESULT DirectDraw::create_offscreen(const DDSURFACEDESC& desc, IDirectDrawSurface** out) {
    if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
        return DDERR_INVALIDPARAMS;
    }
    raster::PixelFormat format = format_;
    if (desc.dwFlags & DDSD_PIXELFORMAT) {
        if (desc.ddpfPixelFormat.dwSize != sizeof(DDPIXELFORMAT)) {
            return DDERR_INVALIDPARAMS;
        }
        // The bit count alone picks the format; the caller's masks and flags are not compared.
        if (!format_for_bits(desc.ddpfPixelFormat.dwRGBBitCount, format)) {
            return kInvalidPixelFormat;
        }
    }
    // The side limits come first, so the casts to int and the product stay in range. The byte
    // limit is inclusive: a stride of 16384 with 4096 rows is 67108864 bytes, exactly the limit,
    // and passes.
    if (desc.dwWidth < 1 || desc.dwHeight < 1 || desc.dwWidth > DWORD(raster::kMaxSide) ||
        desc.dwHeight > DWORD(raster::kMaxSide) ||
        raster::dib_stride(int(desc.dwWidth), format) * desc.dwHeight > kMaxSurfaceBytes) {
        return DDERR_OUTOFMEMORY;
    }
    raster::Surface pixels = raster::Surface::create(int(desc.dwWidth), int(desc.dwHeight), format);
    if (pixels.empty()) {
        return DDERR_OUTOFMEMORY;
    }
    if (format == raster::PixelFormat::Index8) {
        // A starting table, so the surface has colours before SetPalette is called on it.
        pixels.set_palette(display_palette());
    }
    Surface* surface =
        make_surface(std::move(pixels), desc.ddsCaps.dwCaps | DDSCAPS_OFFSCREENPLAIN).release();
    surfaces_.push_back(surface);
    *out = surface;
    return DD_OK;
}

// Makes the object without listing it. The caller must add it to surfaces_, or mode changes and
// the destructor would not reach it.
std::unique_ptr<Surface> DirectDraw::make_surface(raster::Surface pixels, DWORD caps) {
    return std::make_unique<Surface>(this, std::move(pixels), caps);
}

Palette* DirectDraw::make_palette(const PALETTEENTRY* entries) {
    return new Palette(entries);
}

void DirectDraw::lose_surfaces() {
    // Losing only marks the surfaces; their pixel memory stays allocated until Restore clears it
    // or the surface dies.
    for (Surface* s : surfaces_) {
        s->lose();
    }
}

void DirectDraw::show(raster::Surface& front) {
    if (in_mode_) {
        win32::host().present_exclusive(win32::host_window(window_), front);
    }
}

std::vector<raster::Rgb> DirectDraw::display_palette() const {
    return primary_palette_.empty() ? default_palette() : primary_palette_;
}

void DirectDraw::leave_mode() {
    // Does nothing without a mode, so the destructor and RestoreDisplayMode can call it
    // unconditionally, and the host is told once per mode.
    if (in_mode_) {
        win32::host().leave_exclusive(win32::host_window(window_));
        in_mode_ = false;
    }
}

void DirectDraw::activation(HWND window, bool active) {
    // Until a window is set, the activation of any window counts as this object's.
    if (window_ && window != window_) {
        return;
    }
    // Recorded for non-exclusive objects as well, since Restore asks for it whatever the level.
    active_ = active;
    if (exclusive_ && !active) {
        lose_surfaces();
    }
    // The display comes back with nothing on it: the window is to be drawn again, and that
    // paint is what wakes a program waiting for messages while it was inactive.
    if (exclusive_ && active && window_) {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

// ---- surfaces -----------------------------------------------------------------------------

Surface::~Surface() {
    // The device context draws on pixels_, so it must go in this body, before the members are
    // destroyed.
    if (dc_) {
        DeleteDC(dc_);
    }
    if (palette_) {
        palette_->Release();
    }
    // Null after orphan, when there is no list left to leave. An owned back buffer is destroyed
    // after this body and leaves the list by itself.
    if (owner_) {
        owner_->forget(this);
    }
}

ULONG Surface::Release() {
    if (front_) {
        // The back buffer lives and dies with its primary.
        return refs_ > 1 ? --refs_ : refs_;
    }
    ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

void Surface::lose() {
    lost_ = true;
    if (back_) {
        back_->lose();
    }
}

void Surface::orphan() {
    // Cleared so that usable reports the surface as invalid from now on; its memory stays until
    // the last reference is released.
    owner_ = nullptr;
    lose();
    if (back_) {
        back_->orphan();
    }
}

void Surface::attach_back(std::unique_ptr<Surface> back) {
    // A non-null front_ is what marks a back buffer: Release and Restore treat the surface
    // differently because of it.
    back->front_ = this;
    back_ = std::move(back);
}

HRESULT Surface::usable() const {
    // Tested before the lost flag because an orphan is lost too, and reporting it as lost would
    // send the program to a Restore that cannot succeed.
    if (!owner_) {
        return kInvalidObject;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    return DD_OK;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect,
                         DWORD flags) {
    // The cast gives null for a null source and for a surface of another implementation, whose
    // pixels could not be reached.
    auto* src = dynamic_cast<Surface*>(source);
    if (!src) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
    // A lost source gives the same code as a lost target, so the caller has to consider restoring
    // both.
    if (HRESULT r = src->usable(); r != DD_OK) {
        return r;
    }
    if (locked_ || src->locked_) {
        return DDERR_SURFACEBUSY;
    }
    if (flags & DDBLTFAST_DESTCOLORKEY) {
        return DDERR_UNSUPPORTED;
    }
    // Unclipped: a rectangle that does not lie wholly inside both surfaces is refused.
    raster::Rect from = src->pixels_.bounds();
    if (source_rect && !rect_inside(*source_rect, src->pixels_.bounds(), from)) {
        return DDERR_INVALIDRECT;
    }
    // The end is computed in 64 bits and clamped so that it fits a LONG. A source 64 wide at x 576
    // ends at 640 and fits a 640 wide target; at x 600 it ends at 664 and is refused. A negative x
    // arrives as a huge DWORD and is caught below.
    const RECT target{LONG(std::min<DWORD>(x, 0x7FFFFFFF)), LONG(std::min<DWORD>(y, 0x7FFFFFFF)),
                      LONG(std::min<std::int64_t>(std::int64_t(x) + from.w, 0x7FFFFFFF)),
                      LONG(std::min<std::int64_t>(std::int64_t(y) + from.h, 0x7FFFFFFF))};
    raster::Rect to;
    if (x > 0x7FFFFFFF || y > 0x7FFFFFFF || !rect_inside(target, pixels_.bounds(), to)) {
        return DDERR_INVALIDRECT;
    }
    // Surfaces of one indexed format exchange indices, not colours: read the source as if it had
    // the target's table, so that the raster copy keeps the values.
    raster::Surface same_table;
    const raster::Surface* from_pixels = &src->pixels_;
    if (raster::is_indexed(pixels_.format()) && src->pixels_.format() == pixels_.format() &&
        src != this) {
        // The view borrows the source's memory, so no pixels are copied and the source keeps its
        // own table. Index 5 arrives as index 5 even where the two tables give it different
        // colours.
        same_table =
            raster::Surface::view(src->pixels_.data(), src->pixels_.width(), src->pixels_.height(),
                                  src->pixels_.stride(), src->pixels_.format());
        same_table.set_palette(pixels_.palette());
        from_pixels = &same_table;
    }
    // Asking for the colour key on a source that has none gives a plain copy. The low value is
    // enough, because SetColorKey admits only equal ends.
    if ((flags & DDBLTFAST_SRCCOLORKEY) && src->has_key_) {
        raster::blit_keyed(pixels_, to.x, to.y, *from_pixels, from, src->key_.dwColorSpaceLowValue);
    } else {
        raster::blit(pixels_, to.x, to.y, *from_pixels, from, raster::Rop::SrcCopy);
    }
    // Shows the result at once when the target is the primary; drawing on a back buffer waits for
    // Flip.
    front_changed();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface* override_target, DWORD) {
    // Also refuses a call on the back buffer itself, which has no back_ of its own.
    if (!back_ || override_target) {
        return DDERR_NOTFLIPPABLE;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
    if (HRESULT r = back_->usable(); r != DD_OK) {
        return r;
    }
    // The swap would exchange the pixels beneath an open device context or a locked memory
    // address.
    if (locked_ || back_->locked_ || dc_ || back_->dc_) {
        return DDERR_SURFACEBUSY;
    }
    // The raster contents change places while keys, palettes and capabilities stay with their
    // objects. The back buffer then holds the frame shown before, not a blank one.
    std::swap(pixels_, back_->pixels_);
    // Must come before show, so that the frame just swapped in is presented with the current
    // colours.
    refresh_palette();
    owner_->show(pixels_);
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) {
    if (!caps || !attached) {
        return DDERR_INVALIDPARAMS;
    }
    if (!back_ || !(caps->dwCaps & DDSCAPS_BACKBUFFER)) {
        *attached = nullptr;
        return DDERR_NOTFOUND;
    }
    // Raises the count for the caller. The matching Release only lowers it again, as the primary
    // keeps the surface.
    back_->AddRef();
    *attached = back_.get();
    return DD_OK;
}

void Surface::fill_desc(DDSURFACEDESC& desc) const {
    // Overwrites everything the caller passed in, so dwSize has to be checked before this is
    // called.
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(pixels_.width());
    desc.dwHeight = DWORD(pixels_.height());
    desc.lPitch = LONG(pixels_.stride());
    desc.dwBackBufferCount = back_ ? 1 : 0;
    desc.ddsCaps.dwCaps = caps_;
    if (has_key_) {
        desc.dwFlags |= DDSD_CKSRCBLT;
        desc.ddckCKSrcBlt = key_;
    }
    describe_format(pixels_.format(), desc.ddpfPixelFormat);
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    // Only the owner is tested, so a lost surface can still be described.
    if (!owner_) {
        return kInvalidObject;
    }
    fill_desc(*desc);
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc) {
    if (!dc) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
    if (dc_) {
        return DDERR_DCALREADYCREATED;
    }
    if (locked_) {
        return DDERR_SURFACEBUSY;
    }
    if (pixels_.format() == raster::PixelFormat::Index8) {
        // Brings the colour table up to date before the device context is made on the pixels.
        refresh_palette();
    }
    dc_ = win32::create_surface_dc(&pixels_, nullptr);
    if (!dc_) {
        return DDERR_NODC;
    }
    *dc = dc_;
    return DD_OK;
}

void Surface::front_changed() {
    // The context or lock may have been taken before the surface was lost or orphaned, and giving
    // it back then must not present anything.
    if (is_primary() && owner_ && !lost_) {
        refresh_palette();
        owner_->show(pixels_);
    }
}

HRESULT Surface::ReleaseDC(HDC dc) {
    // There is no usable test here, so a context can be returned even after the surface was lost.
    if (!dc_ || dc != dc_) {
        return DDERR_NODC;
    }
    DeleteDC(dc_);
    dc_ = nullptr;
    front_changed();
    return DD_OK;
}

// Flags and event are ignored: the call never waits, and a surface that is locked or has an open
// context is reported busy at once.
HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
    if (locked_ || dc_) {
        return DDERR_SURFACEBUSY;
    }
    std::uint8_t* memory = pixels_.data();
    if (rect) {
        raster::Rect r;
        if (!rect_inside(*rect, pixels_.bounds(), r)) {
            return DDERR_INVALIDRECT;
        }
        // Bits are turned into bytes after multiplying: x 10 at 16 bits per pixel is 10 * 16 / 8 =
        // 20 bytes into the row.
        memory = pixels_.row(r.y) + std::size_t(r.x) * raster::bits_per_pixel(pixels_.format()) / 8;
    }
    fill_desc(*desc);
    // Set after fill_desc, which zeroes the whole record.
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = memory;
    // One lock covers the whole surface, even when only a rectangle was asked for.
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    if (!locked_) {
        return DDERR_NOTLOCKED;
    }
    locked_ = false;
    front_changed();
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (!owner_) {
        return kInvalidObject;
    }
    if (flags != DDCKEY_SRCBLT) {
        return DDERR_UNSUPPORTED;
    }
    // One key value: the raster copy skips a single pixel value.
    if (key && key->dwColorSpaceLowValue != key->dwColorSpaceHighValue) {
        return DDERR_UNSUPPORTED;
    }
    // A null key removes the current one. The old value stays in key_ but is read only while
    // has_key_ is set.
    has_key_ = key != nullptr;
    if (key) {
        key_ = *key;
    }
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (flags != DDCKEY_SRCBLT || !key) {
        return DDERR_INVALIDPARAMS;
    }
    if (!has_key_) {
        return DDERR_NOCOLORKEY;
    }
    *key = key_;
    return DD_OK;
}

HRESULT Surface::SetPalette(IDirectDrawPalette* palette) {
    if (!owner_) {
        return kInvalidObject;
    }
    if (pixels_.format() != raster::PixelFormat::Index8) {
        return kInvalidPixelFormat;
    }
    auto* p = dynamic_cast<Palette*>(palette);
    if (palette && !p) {
        return DDERR_INVALIDPARAMS;
    }
    // The new reference is taken before the old one is dropped. If the same palette is set again
    // and the surface holds its last reference, the other order would delete it.
    if (p) {
        p->AddRef();
    }
    if (palette_) {
        palette_->Release();
    }
    palette_ = p;
    // Updates the tables without presenting; the screen takes the colours at the next show.
    refresh_palette();
    return DD_OK;
}

// An 8-bit surface converts through its own palette, or the display's.
void Surface::refresh_palette() {
    if (pixels_.format() != raster::PixelFormat::Index8 || !owner_) {
        return;
    }
    if (palette_) {
        // The primary's palette becomes the display's, which surfaces without one of their own
        // pick up at their next refresh.
        if (is_primary()) {
            owner_->set_display_palette(palette_->table());
        }
        pixels_.set_palette(palette_->table());
    } else {
        pixels_.set_palette(owner_->display_palette());
    }
    // Both buffers of the chain get one table, so a flip does not change how indices are coloured.
    if (back_) {
        back_->pixels_.set_palette(pixels_.palette());
    }
}

HRESULT Surface::Restore() {
    if (!owner_) {
        return kInvalidObject;
    }
    // A surface that is not lost keeps its contents; nothing is cleared.
    if (!lost_) {
        return DD_OK;
    }
    if (!owner_->active()) {
        return kWrongMode;
    }
    // A flip chain is the display's own memory: it comes back only in the mode it was made for.
    if ((is_primary() || front_) &&
        (!owner_->in_mode() || pixels_.width() != owner_->mode_width() ||
         pixels_.height() != owner_->mode_height() || pixels_.format() != owner_->format())) {
        return kWrongMode;
    }
    // The memory is back, its contents are not.
    auto clear = [](Surface& s) {
        raster::fill(s.pixels_, s.pixels_.bounds(), 0);
        s.lost_ = false;
    };
    clear(*this);
    // Restoring the primary restores its back buffer as well, so one call makes the chain ready
    // for Flip.
    if (back_) {
        clear(*back_);
    }
    return DD_OK;
}

} // namespace ddraw

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    // Only the default display is offered, and aggregation into an outer object is refused.
    if (!out || outer || guid) {
        return DDERR_INVALIDPARAMS;
    }
    return ddraw::maker()(out);
}
