// The DirectDraw object: the cooperative level, display modes, making surfaces (the primary with
// its back buffer, and off-screen plain ones) and palettes, and what the display's activation
// does to them.

#include <memory>
#include <utility>
#include <vector>

#include <ddraw.h>

#include "objects.h"
#include "win32/platform.h"

namespace ddraw {
namespace {

// Largest surface the layer makes, in bytes.
constexpr std::size_t kMaxSurfaceBytes = std::size_t(64) << 20;

// The one list of depths the layer knows. For any depth but 8, 16 and 32 the result is false and
// format stays unwritten, so a caller must test the result before it reads format, as
// SetDisplayMode and create_offscreen do.
bool format_for_bits(DWORD bits, raster::PixelFormat& format) {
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

// The 3-3-2 colour cube an 8-bit surface converts through until it has a palette.
std::vector<raster::Rgb> default_palette() {
    std::vector<raster::Rgb> table(256);
    for (int i = 0; i < 256; ++i) {
        // Bits 5 to 7 of the index are red, 2 to 4 green and 0 to 1 blue, each stretched to
        // 0..255. Index 100 has red 3, green 1 and blue 0, which gives 109, 36, 0; index 255 gives
        // white.
        table[i] = {std::uint8_t(((i >> 5) & 7) * 255 / 7), std::uint8_t(((i >> 2) & 7) * 255 / 7),
                    std::uint8_t((i & 3) * 255 / 3)};
    }
    return table;
}

// The layer's state in the platform context. Every DirectDraw object is listed: the window layer
// has one activation hook, and through it each object hears of the activation of its own window.
struct Layer {
    std::vector<DirectDraw*> objects;
};

Layer& layer() {
    return win32::context_slot<Layer>();
}

Maker* g_maker = nullptr;

} // namespace

Maker* set_maker(Maker* maker) {
    return std::exchange(g_maker, maker);
}

DirectDraw::DirectDraw() {
    layer().objects.push_back(this);
    win32::on_activation([](HWND window, bool active) {
        for (DirectDraw* dd : std::vector<DirectDraw*>(layer().objects)) {
            dd->activation(window, active);
        }
    });
}

DirectDraw::~DirectDraw() {
    for (Surface* s : surfaces_) {
        s->orphan();
    }
    leave_mode();
    // An object that outlived its context is in no list, and the hook is not its own.
    auto& objects = layer().objects;
    if (std::erase(objects, this) != 0 && objects.empty()) {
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
    // The host enters, leaves and presents the exclusive mode through this window, so an exclusive
    // level is refused without a live window that the host knows.
    if (exclusive && (!window || !IsWindow(window) || !win32::host_window(window))) {
        return DDERR_INVALIDPARAMS;
    }
    // Must run before window_ changes below, because leave_mode() gives the display back through
    // the window that took it.
    if (!exclusive && in_mode_) {
        // Giving up the display gives up its mode too.
        lose_surfaces();
        leave_mode();
    }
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
    if (!win32::host().enter_exclusive(win32::host_window(window_), int(width), int(height))) {
        return DDERR_INVALIDMODE;
    }
    // Runs only after the host has accepted the mode, so a refused mode leaves the surfaces and
    // the recorded mode as they were. Setting the current mode again keeps the surfaces; going
    // from 640x480 to 800x600 loses them all.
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
    // The cooperative level stays: exclusive_ is not touched, so SetDisplayMode can follow at
    // once.
    leave_mode();
    return DD_OK;
}

HRESULT DirectDraw::CreatePalette(DWORD flags, LPPALETTEENTRY table, IDirectDrawPalette** out,
                                  IUnknown* outer) {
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
    return (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) ? create_primary(*desc, out)
                                                           : create_offscreen(*desc, out);
}

HRESULT DirectDraw::create_primary(const DDSURFACEDESC& desc, IDirectDrawSurface** out) {
    if (!in_mode_) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    const DWORD caps = desc.ddsCaps.dwCaps;
    bool chain = (caps & DDSCAPS_FLIP) != 0;
    // A missing back buffer count reads as 0. The test below then passes two shapes: no
    // DDSCAPS_FLIP with 0 back buffers, or DDSCAPS_FLIP and DDSCAPS_COMPLEX with 1. DDSCAPS_FLIP
    // with 0, or a plain primary with 1, fails the first clause; a plain primary with 2 passes
    // that clause and is caught by the last.
    DWORD backs = (desc.dwFlags & DDSD_BACKBUFFERCOUNT) ? desc.dwBackBufferCount : 0;
    // One back buffer: the flip chain the layer offers.
    if (chain != (backs == 1) || (chain && !(caps & DDSCAPS_COMPLEX)) || backs > 1) {
        return DDERR_INVALIDPARAMS;
    }
    // The surface starts with a reference count of 1, which belongs to the caller. The list keeps
    // a plain pointer and owns nothing; the surface's destructor takes itself off it through
    // forget().
    Surface* primary =
        make_surface(raster::Surface::create(mode_w_, mode_h_, format_), caps | DDSCAPS_FRONTBUFFER)
            .release();
    surfaces_.push_back(primary);
    if (chain) {
        std::unique_ptr<Surface> back =
            make_surface(raster::Surface::create(mode_w_, mode_h_, format_),
                         DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX);
        // Listed before the move empties the pointer. Ownership goes to the primary, and the list
        // still names the back buffer so that losing the display reaches it.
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
    // Without a pixel format of its own the surface takes the format of the last mode set, or
    // Xrgb8888 if there has been none. Leaving a mode does not reset it.
    raster::PixelFormat format = format_;
    if (desc.dwFlags & DDSD_PIXELFORMAT) {
        if (desc.ddpfPixelFormat.dwSize != sizeof(DDPIXELFORMAT)) {
            return DDERR_INVALIDPARAMS;
        }
        if (!format_for_bits(desc.ddpfPixelFormat.dwRGBBitCount, format)) {
            return kInvalidPixelFormat;
        }
    }
    // The sides are checked first, so that the casts to int and the stride work on bounded
    // numbers. The byte limit itself is allowed: a stride of 16384 bytes by 4096 rows is exactly
    // 64 MiB and passes this clause, one more row does not.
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
        // This is a copy of the display's table as it stands now. A later change of the primary's
        // palette reaches this surface when its own refresh_palette() next runs.
        pixels.set_palette(display_palette());
    }
    Surface* surface =
        make_surface(std::move(pixels), desc.ddsCaps.dwCaps | DDSCAPS_OFFSCREENPLAIN).release();
    surfaces_.push_back(surface);
    *out = surface;
    return DD_OK;
}

std::unique_ptr<Surface> DirectDraw::make_surface(raster::Surface pixels, DWORD caps) {
    return std::make_unique<Surface>(this, std::move(pixels), caps);
}

Palette* DirectDraw::make_palette(const PALETTEENTRY* entries) {
    return new Palette(entries);
}

void DirectDraw::lose_surfaces() {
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
    // The flag pairs each successful entry with one leave, so the callers need not check whether a
    // mode is set. The size and format are kept; only in_mode_ tells whether they are in force.
    if (in_mode_) {
        win32::host().leave_exclusive(win32::host_window(window_));
        in_mode_ = false;
    }
}

void DirectDraw::activation(HWND window, bool active) {
    // An object that has no window yet takes every window's activation as its own.
    if (window_ && window != window_) {
        return;
    }
    active_ = active;
    // The mode itself stays recorded while the window is inactive, so a flip chain can be restored
    // after the return without a new SetDisplayMode. Nothing is restored automatically: the
    // program has to call Restore.
    if (exclusive_ && !active) {
        lose_surfaces();
    }
    // The display comes back with nothing on it: the window is to be drawn again, and that
    // paint is what wakes a program waiting for messages while it was inactive.
    if (exclusive_ && active && window_) {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

} // namespace ddraw

HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* out, IUnknown* outer) {
    if (!out || outer || guid) {
        return DDERR_INVALIDPARAMS;
    }
    if (ddraw::g_maker) {
        return ddraw::g_maker->make(out);
    }
    *out = new ddraw::DirectDraw();
    return DD_OK;
}
