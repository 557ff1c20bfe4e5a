/*
 * Programs reach the display through the abstract, reference-counted objects declared here.
 * DirectDrawCreate yields an IDirectDraw, which takes the screen with SetCooperativeLevel and then
 * SetDisplayMode; a primary surface can be created only after both, since its size and format are
 * those of the mode. Frames are drawn on the attached back buffer with BltFast, Lock or GetDC and
 * shown by Flip. Failures come back as HRESULT codes; after DDERR_SURFACELOST the program calls
 * Restore and draws its contents again. Objects obtained are given back with Release.
 */
#pragma once
// DirectDraw: the display, surfaces with a flip chain, palettes and colour keys.
//
// Records are laid out for this 64-bit platform: DDSURFACEDESC holds a pointer, so its size differs
// from the 32-bit figure; callers set dwSize to sizeof(DDSURFACEDESC) and the layer checks it.

#include <win32.h>

struct GUID;

// Result codes. DD_OK is success; everything else is a failure, two of which callers tell apart.
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000u | (code)))
#define DD_OK ((HRESULT)0)
#define DDERR_GENERIC ((HRESULT)0x80004005)       // E_FAIL
#define DDERR_UNSUPPORTED ((HRESULT)0x80004001)   // E_NOTIMPL
#define DDERR_OUTOFMEMORY ((HRESULT)0x8007000E)   // E_OUTOFMEMORY
#define DDERR_INVALIDPARAMS ((HRESULT)0x80070057) // E_INVALIDARG
// The macro puts the decimal code in the low bits: 120 is 0x78, which gives 0x88760078.
#define DDERR_INVALIDMODE MAKE_DDHRESULT(120)
#define DDERR_INVALIDRECT MAKE_DDHRESULT(150)
#define DDERR_NOCOLORKEY MAKE_DDHRESULT(215)
#define DDERR_NOEXCLUSIVEMODE MAKE_DDHRESULT(225)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)     // 0x887601C2
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540) // 0x8876021C
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_DCALREADYCREATED MAKE_DDHRESULT(620)
#define DDERR_NODC MAKE_DDHRESULT(586)
#define DDERR_NOPALETTEATTACHED MAKE_DDHRESULT(572)

// SetCooperativeLevel
#define DDSCL_FULLSCREEN 0x00000001L
#define DDSCL_NORMAL 0x00000008L
#define DDSCL_EXCLUSIVE 0x00000010L

// DDSURFACEDESC.dwFlags
#define DDSD_CAPS 0x00000001L
#define DDSD_HEIGHT 0x00000002L
#define DDSD_WIDTH 0x00000004L
#define DDSD_PITCH 0x00000008L
// Without this flag the creation of a primary takes the back buffer count as 0, whatever
// dwBackBufferCount holds.
#define DDSD_BACKBUFFERCOUNT 0x00000020L
#define DDSD_LPSURFACE 0x00000800L
#define DDSD_PIXELFORMAT 0x00001000L
#define DDSD_CKSRCBLT 0x00010000L

// DDSCAPS.dwCaps
#define DDSCAPS_BACKBUFFER 0x00000004L
#define DDSCAPS_COMPLEX 0x00000008L
#define DDSCAPS_FLIP 0x00000010L
#define DDSCAPS_FRONTBUFFER 0x00000020L
#define DDSCAPS_OFFSCREENPLAIN 0x00000040L
#define DDSCAPS_PALETTE 0x00000100L
#define DDSCAPS_PRIMARYSURFACE 0x00000200L
#define DDSCAPS_SYSTEMMEMORY 0x00000800L
#define DDSCAPS_VIDEOMEMORY 0x00004000L

// BltFast
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_SRCCOLORKEY 0x00000001
#define DDBLTFAST_DESTCOLORKEY 0x00000002
#define DDBLTFAST_WAIT 0x00000010

// Flip
#define DDFLIP_WAIT 0x00000001L

// Lock
#define DDLOCK_SURFACEMEMORYPTR 0x00000000L
#define DDLOCK_WAIT 0x00000001L

// SetColorKey
#define DDCKEY_SRCBLT 0x00000008L

// CreatePalette
#define DDPCAPS_8BIT 0x00000004L
#define DDPCAPS_ALLOW256 0x00000040L

// DDPIXELFORMAT.dwFlags
#define DDPF_PALETTEINDEXED8 0x00000020L
#define DDPF_RGB 0x00000040L

// A range of raw pixel values, not of colours; SetColorKey accepts it only when both ends are
// equal.
typedef struct _DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
} DDCOLORKEY, *LPDDCOLORKEY;

typedef struct _DDSCAPS {
    DWORD dwCaps;
} DDSCAPS, *LPDDSCAPS;

typedef struct _DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT, *LPDDPIXELFORMAT;

typedef struct _DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    // Bytes from the start of one row to the next. Step through rows by this and not by the width,
    // as rows may be padded.
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    // Filled by Lock alone. When Lock was given a rectangle, this is the address of that
    // rectangle's top left pixel, while lPitch is still that of the whole surface.
    LPVOID lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
} DDSURFACEDESC, *LPDDSURFACEDESC;

// PALETTEENTRY (red, green, blue, flags) comes from GDI.

// The reference-counted base of the DirectDraw objects.
struct IUnknown {
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    // Protected, so that holders of an interface pointer cannot delete it and must go through
    // Release.
    virtual ~IUnknown() = default;
};

struct IDirectDrawPalette : IUnknown {
    // The range must lie within the 256 entries: base 250 allows a count of up to 6.
    virtual HRESULT GetEntries(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries,
                               LPPALETTEENTRY lpEntries) = 0;
    virtual HRESULT SetEntries(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount,
                               LPPALETTEENTRY lpEntries) = 0;
};

struct IDirectDrawSurface : IUnknown {
    virtual HRESULT BltFast(DWORD dwX, DWORD dwY, IDirectDrawSurface* lpDDSrcSurface,
                            LPRECT lpSrcRect, DWORD dwTrans) = 0;
    // The two surfaces exchange their pixels while the objects keep their roles, so the pointers a
    // program holds stay valid, but a memory address from an earlier Lock does not follow them.
    // The override must be null.
    virtual HRESULT Flip(IDirectDrawSurface* lpDDSurfaceTargetOverride, DWORD dwFlags) = 0;
    // The surface returned carries a reference of its own, which the caller releases.
    virtual HRESULT GetAttachedSurface(LPDDSCAPS lpDDSCaps,
                                       IDirectDrawSurface** lplpDDAttachedSurface) = 0;
    virtual HRESULT GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) = 0;
    virtual HRESULT GetDC(HDC* lphDC) = 0;
    virtual HRESULT ReleaseDC(HDC hDC) = 0;
    virtual HRESULT Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD dwFlags,
                         HANDLE hEvent) = 0;
    virtual HRESULT Unlock(LPVOID lpSurfaceData) = 0;
    virtual HRESULT SetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
    virtual HRESULT GetColorKey(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette* lpDDPalette) = 0;
    // Brings back usable memory filled with zeros; the earlier picture is gone.
    virtual HRESULT Restore() = 0;
    virtual HRESULT IsLost() = 0;
};

struct IDirectDraw : IUnknown {
    // DDSCL_EXCLUSIVE is accepted only along with DDSCL_FULLSCREEN and an existing window.
    virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD dwFlags) = 0;
    virtual HRESULT SetDisplayMode(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;
    virtual HRESULT CreateSurface(LPDDSURFACEDESC lpDDSurfaceDesc,
                                  IDirectDrawSurface** lplpDDSurface, IUnknown* pUnkOuter) = 0;
    virtual HRESULT CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                                  IDirectDrawPalette** lplpDDPalette, IUnknown* pUnkOuter) = 0;
};

typedef IDirectDraw* LPDIRECTDRAW;
typedef IDirectDrawSurface* LPDIRECTDRAWSURFACE;
typedef IDirectDrawPalette* LPDIRECTDRAWPALETTE;

// The DirectDraw object of a display device; lpGUID null is the default display.
HRESULT WINAPI DirectDrawCreate(GUID* lpGUID, LPDIRECTDRAW* lplpDD, IUnknown* pUnkOuter);
