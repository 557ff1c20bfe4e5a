#pragma once
// The layer's objects, shared by their sources and by the tests' testing session, which makes
// subclasses of them. A surface is a raster surface in the display's format; the primary
// owns its back buffer, and Flip swaps the two and shows the new front through the host, paced by
// the display. Losing the activation in exclusive mode loses every surface: the pixels are cleared
// and every call that needs them reports DDERR_SURFACELOST until Restore.

#include <array>
#include <memory>
#include <vector>

#include <ddraw.h>

#include "raster/surface.h"

namespace ddraw {

inline constexpr HRESULT kWrongMode = MAKE_DDHRESULT(587);          // restore while away
inline constexpr HRESULT kInvalidPixelFormat = MAKE_DDHRESULT(145); // palette on direct colour
inline constexpr HRESULT kInvalidObject = MAKE_DDHRESULT(130);      // the DirectDraw object is gone

class DirectDraw;

class Palette : public IDirectDrawPalette {
  public:
    explicit Palette(const PALETTEENTRY* entries);

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY out) override;
    HRESULT SetEntries(DWORD flags, DWORD first, DWORD count, LPPALETTEENTRY in) override;

    std::vector<raster::Rgb> table() const;

  protected:
    ~Palette() override = default;

  private:
    ULONG refs_ = 1;
    std::array<PALETTEENTRY, 256> entries_{};
};

class Surface : public IDirectDrawSurface {
  public:
    Surface(DirectDraw* owner, raster::Surface pixels, DWORD caps)
        : owner_(owner), pixels_(std::move(pixels)), caps_(caps) {}
    ~Surface() override;

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect,
                    DWORD flags) override;
    HRESULT Flip(IDirectDrawSurface* override_target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT Unlock(LPVOID data) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(IDirectDrawPalette* palette) override;
    HRESULT Restore() override;
    HRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }

    // The display took the memory away: contents gone until Restore.
    void lose();
    // The DirectDraw object went away: the surface can never be used again.
    void orphan();
    // Null once the DirectDraw object is gone.
    DirectDraw* owner() const { return owner_; }
    bool is_primary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
    // The back buffer of a primary: it lives and dies with its front.
    void attach_back(std::unique_ptr<Surface> back);

  private:
    // The common refusals of calls that touch the pixels.
    HRESULT usable() const;
    void fill_desc(DDSURFACEDESC& desc) const;
    void refresh_palette();
    // The primary is what the display shows: drawing into it is seen at the next refresh.
    void front_changed();

    DirectDraw* owner_;
    raster::Surface pixels_;
    DWORD caps_;
    ULONG refs_ = 1;
    bool lost_ = false;
    bool locked_ = false;
    HDC dc_ = nullptr;
    bool has_key_ = false;
    DDCOLORKEY key_{};
    Palette* palette_ = nullptr;
    std::unique_ptr<Surface> back_; // the primary's back buffer, part of its flip chain
    Surface* front_ = nullptr;      // the back buffer's primary
};

class DirectDraw : public IDirectDraw {
  public:
    DirectDraw();

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY table, IDirectDrawPalette** out,
                          IUnknown* outer) override;

    void forget(Surface* surface) { std::erase(surfaces_, surface); }
    bool active() const { return active_; }
    bool in_mode() const { return in_mode_; }
    int mode_width() const { return mode_w_; }
    int mode_height() const { return mode_h_; }
    raster::PixelFormat format() const { return format_; }
    // What losing the display does to every surface made here.
    void lose_surfaces();

    // Shows the primary's front: the display converts it (through the primary's palette in
    // 8-bit modes) and the host paces the call to its refresh.
    void show(raster::Surface& front);

    // The palette off-screen 8-bit surfaces convert through: the primary's, once it has one.
    std::vector<raster::Rgb> display_palette() const;
    void set_display_palette(std::vector<raster::Rgb> table) {
        primary_palette_ = std::move(table);
    }

  protected:
    ~DirectDraw() override;

    // Every surface and palette is made through these, so that a subclass makes its own kind.
    virtual std::unique_ptr<Surface> make_surface(raster::Surface pixels, DWORD caps);
    virtual Palette* make_palette(const PALETTEENTRY* entries);

  private:
    HRESULT create_primary(const DDSURFACEDESC& desc, IDirectDrawSurface** out);
    HRESULT create_offscreen(const DDSURFACEDESC& desc, IDirectDrawSurface** out);
    void leave_mode();
    void activation(HWND window, bool active);

    ULONG refs_ = 1;
    HWND window_ = nullptr;
    bool exclusive_ = false;
    bool active_ = true;
    bool in_mode_ = false;
    int mode_w_ = 0, mode_h_ = 0;
    raster::PixelFormat format_ = raster::PixelFormat::Xrgb8888;
    std::vector<Surface*> surfaces_; // every surface made, back buffers included
    std::vector<raster::Rgb> primary_palette_;
};

// How DirectDrawCreate makes its object once the arguments are checked: the layer's own class,
// unless a maker is in force (a testing session of the tests, library ddraw_testing, whose
// objects take scripted results and are counted). The one seam between the layer and its tests;
// kept for the process, not in a platform context, since a session is the test's own object and
// may outlive a context.
class Maker {
  public:
    virtual HRESULT make(LPDIRECTDRAW* out) = 0;

  protected:
    ~Maker() = default;
};
// Puts maker in force (null for the layer's own class) and returns the one it replaces.
Maker* set_maker(Maker* maker);

} // namespace ddraw
