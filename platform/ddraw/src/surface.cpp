// Surfaces: blits, the flip chain, locks, device contexts, colour keys, palettes, and losing
// and restoring their memory with the display.

#include <algorithm>
#include <cstring>
#include <memory>

#include <ddraw.h>

#include "objects.h"
#include "raster/blit.h"
#include "win32/platform.h"

namespace ddraw {
namespace {

// A RECT as a raster rectangle, when it lies wholly inside bounds; computed wide, so that no
// corner a caller passes can overflow.
bool rect_inside(const RECT& r, const raster::Rect& bounds, raster::Rect& out) {
    const std::int64_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
    // Right and bottom are exclusive, and an empty or reversed rectangle is refused. In bounds of
    // 640x480, {0, 0, 640, 480} passes and a right edge of 641 does not. On refusal out is left
    // alone.
    if (l < bounds.x || t < bounds.y || rr <= l || b <= t ||
        rr > std::int64_t(bounds.x) + bounds.w || b > std::int64_t(bounds.y) + bounds.h) {
        return false;
    }
    out = {int(l), int(t), int(rr - l), int(b - t)};
    return true;
}

void describe_format(raster::PixelFormat format, DDPIXELFORMAT& pf) {
    std::memset(&pf, 0, sizeof pf);
    pf.dwSize = sizeof pf;
    pf.dwRGBBitCount = DWORD(raster::bits_per_pixel(format));
    // An indexed format has no colour masks; they keep the zeros from the memset.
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

} // namespace

Surface::~Surface() {
    // The DC draws into pixels_, so it goes first, while they still exist. The members are
    // destroyed after this body: a primary's back_ then runs this same destructor and takes itself
    // off the owner's list.
    if (dc_) {
        DeleteDC(dc_);
    }
    if (palette_) {
        palette_->Release();
    }
    if (owner_) {
        owner_->forget(this);
    }
}

ULONG Surface::Release() {
    // The count of a back buffer never falls below the 1 it was made with, which stands for the
    // primary's ownership. GetAttachedSurface raises it to 2, a Release brings it back to 1, and
    // further ones change nothing. A pointer to the back buffer is therefore good only while the
    // primary exists, whatever its count.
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
    // Only the flag changes here; Restore does the clearing. A lock or DC that is open stays
    // recorded, and Unlock and ReleaseDC skip usable() so that the program can still hand it back.
    lost_ = true;
    if (back_) {
        back_->lose();
    }
}

void Surface::orphan() {
    owner_ = nullptr;
    lose();
    if (back_) {
        back_->orphan();
    }
}

void Surface::attach_back(std::unique_ptr<Surface> back) {
    back->front_ = this;
    back_ = std::move(back);
}

HRESULT Surface::usable() const {
    // The missing owner is tested first because orphan() also marks the surface lost, and Restore
    // could not bring this one back.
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
    // The cast gives null both for a null source and for a surface of another implementation,
    // whose pixels could not be reached.
    auto* src = dynamic_cast<Surface*>(source);
    if (!src) {
        return DDERR_INVALIDPARAMS;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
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
    // The coordinates are unsigned, and 0xFFFFFFFF would turn into -1 as a LONG. They are capped
    // here, and the test below refuses any that needed it. At x = 600 a source 64 wide ends at
    // 664, so a target 640 wide refuses it rather than clipping.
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
    // The view covers the source's own memory under the target's table, so index 5 arrives as
    // index 5 even where the two tables give it different colours. A surface copied onto itself
    // already has the right table.
    const raster::Surface* from_pixels = &src->pixels_;
    if (raster::is_indexed(pixels_.format()) && src->pixels_.format() == pixels_.format() &&
        src != this) {
        same_table =
            raster::Surface::view(src->pixels_.data(), src->pixels_.width(), src->pixels_.height(),
                                  src->pixels_.stride(), src->pixels_.format());
        same_table.set_palette(pixels_.palette());
        from_pixels = &same_table;
    }
    // The key is the source's. Asking for a keyed copy from a source that has no key gives a plain
    // copy, not an error.
    if ((flags & DDBLTFAST_SRCCOLORKEY) && src->has_key_) {
        raster::blit_keyed(pixels_, to.x, to.y, *from_pixels, from, src->key_.dwColorSpaceLowValue);
    } else {
        raster::blit(pixels_, to.x, to.y, *from_pixels, from, raster::Rop::SrcCopy);
    }
    front_changed();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface* override_target, DWORD) {
    // Only a primary made with a back buffer has back_, so a Flip called on the back buffer itself
    // ends here.
    if (!back_ || override_target) {
        return DDERR_NOTFLIPPABLE;
    }
    if (HRESULT r = usable(); r != DD_OK) {
        return r;
    }
    if (HRESULT r = back_->usable(); r != DD_OK) {
        return r;
    }
    // A lock pointer or a DC is tied to the pixels that are about to change places, so either one
    // on either surface holds the flip back.
    if (locked_ || back_->locked_ || dc_ || back_->dc_) {
        return DDERR_SURFACEBUSY;
    }
    // The pixels trade places and the surface objects do not, so the program's pointers keep their
    // roles. Afterwards the back buffer holds the previous front image and is not cleared. The
    // tables travel with the pixels, hence the refresh before the front is shown.
    std::swap(pixels_, back_->pixels_);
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
    // The caller gets a reference of its own to release.
    back_->AddRef();
    *attached = back_.get();
    return DD_OK;
}

void Surface::fill_desc(DDSURFACEDESC& desc) const {
    // This wipes the caller's structure, dwSize included, so callers check dwSize before they come
    // here.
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
    // Only the owner is checked: a lost surface can still be described.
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
        // Brings the table up to date before the DC is made over these pixels, in case the palette
        // has changed since the last refresh.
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
    // Does nothing on other surfaces, so every drawing call may end with it. The refresh picks up
    // entries changed through Palette::SetEntries since the last show.
    if (is_primary() && owner_ && !lost_) {
        refresh_palette();
        owner_->show(pixels_);
    }
}

HRESULT Surface::ReleaseDC(HDC dc) {
    if (!dc_ || dc != dc_) {
        return DDERR_NODC;
    }
    DeleteDC(dc_);
    dc_ = nullptr;
    front_changed();
    return DD_OK;
}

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
        // Steps to the byte of the rectangle's corner: in a 16-bit surface, x = 10 is 20 bytes
        // into row r.y. The description still gives the whole surface's size and pitch, so the
        // caller steps from row to row by lPitch.
        memory = pixels_.row(r.y) + std::size_t(r.x) * raster::bits_per_pixel(pixels_.format()) / 8;
    }
    fill_desc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = memory;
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
    // A null key removes the key.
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
    // The new palette is referenced before the old one is released. If the same palette is set
    // again and this surface holds its last reference, the other order would delete it and leave
    // palette_ dangling.
    if (p) {
        p->AddRef();
    }
    if (palette_) {
        palette_->Release();
    }
    palette_ = p;
    refresh_palette();
    return DD_OK;
}

// An 8-bit surface converts through its own palette, or the display's.
void Surface::refresh_palette() {
    if (pixels_.format() != raster::PixelFormat::Index8 || !owner_) {
        return;
    }
    // The primary also publishes its table to the DirectDraw object, where surfaces without a
    // palette of their own find it. Without one here, the surface takes that table, or the 3-3-2
    // cube if none was published.
    if (palette_) {
        if (is_primary()) {
            owner_->set_display_palette(palette_->table());
        }
        pixels_.set_palette(palette_->table());
    } else {
        pixels_.set_palette(owner_->display_palette());
    }
    // The back buffer follows its front, so that indices drawn there mean the same colours once
    // they are flipped.
    if (back_) {
        back_->pixels_.set_palette(pixels_.palette());
    }
}

HRESULT Surface::Restore() {
    if (!owner_) {
        return kInvalidObject;
    }
    if (!lost_) {
        return DD_OK;
    }
    // While the display is away the surface stays lost, so the program has to try again after its
    // window is active.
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
    // Restoring a primary also brings back and clears its back buffer; restoring the back buffer
    // leaves the primary as it is.
    clear(*this);
    if (back_) {
        clear(*back_);
    }
    return DD_OK;
}

} // namespace ddraw
