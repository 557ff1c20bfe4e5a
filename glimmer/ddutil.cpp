// ddutil.cpp: routines for loading bitmaps and palettes from resources or files into DirectDraw
// surfaces and palettes, and for turning an RGB colour into a surface's own pixel value.

#include "ddutil.h"

#include <string.h>

// Loads a bitmap by name: first from the program's own resources, then as a BMP file.
static HBITMAP LoadBitmapByName(LPCSTR szBitmap, int dx, int dy)
{
    HBITMAP hbm;

    hbm = (HBITMAP)LoadImageA(GetModuleHandleA(NULL), szBitmap, IMAGE_BITMAP, dx, dy,
                              LR_CREATEDIBSECTION);
    if (hbm == NULL)
        hbm = (HBITMAP)LoadImageA(NULL, szBitmap, IMAGE_BITMAP, dx, dy,
                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    return hbm;
}

// Creates an off-screen surface and fills it with the named bitmap.
IDirectDrawSurface* DDLoadBitmap(IDirectDraw* pdd, LPCSTR szBitmap, int dx, int dy)
{
    HBITMAP hbm;
    BITMAP bm;
    DDSURFACEDESC ddsd;
    IDirectDrawSurface* pdds;

    hbm = LoadBitmapByName(szBitmap, dx, dy);
    if (hbm == NULL)
        return NULL;

    GetObjectA(hbm, sizeof(bm), &bm);

    // a plain off-screen surface in the display's own pixel format
    memset(&ddsd, 0, sizeof(ddsd));
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    ddsd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ddsd.dwWidth = bm.bmWidth;
    ddsd.dwHeight = bm.bmHeight;

    if (pdd->CreateSurface(&ddsd, &pdds, NULL) != DD_OK) {
        DeleteObject(hbm);
        return NULL;
    }

    DDCopyBitmap(pdds, hbm, 0, 0, 0, 0);
    DeleteObject(hbm);
    return pdds;
}

// Draws the named bitmap again into an existing surface, e.g. after a restore.
HRESULT DDReLoadBitmap(IDirectDrawSurface* pdds, LPCSTR szBitmap)
{
    HBITMAP hbm;
    HRESULT hr;

    hbm = LoadBitmapByName(szBitmap, 0, 0);
    if (hbm == NULL) {
        OutputDebugStringA("handle is null\n");
        return E_FAIL;
    }

    hr = DDCopyBitmap(pdds, hbm, 0, 0, 0, 0);
    if (hr != DD_OK)
        OutputDebugStringA("ddcopybitmap failed\n");

    DeleteObject(hbm);
    return hr;
}

// Stretches an area of a GDI bitmap onto the whole surface; GDI converts the colours into the
// surface's pixel format on the way.
HRESULT DDCopyBitmap(IDirectDrawSurface* pdds, HBITMAP hbm, int x, int y, int dx, int dy)
{
    HDC hdcImage;
    HDC hdc;
    BITMAP bm;
    DDSURFACEDESC ddsd;
    HRESULT hr;

    if (hbm == NULL || pdds == NULL)
        return E_FAIL;

    // the surface memory must be there before we draw into it
    pdds->Restore();

    hdcImage = CreateCompatibleDC(NULL);
    if (!hdcImage)
        OutputDebugStringA("createcompatible dc failed\n");
    SelectObject(hdcImage, hbm);

    GetObjectA(hbm, sizeof(bm), &bm);
    dx = dx == 0 ? bm.bmWidth : dx;
    dy = dy == 0 ? bm.bmHeight : dy;

    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_HEIGHT | DDSD_WIDTH;
    pdds->GetSurfaceDesc(&ddsd);

    if ((hr = pdds->GetDC(&hdc)) == DD_OK) {
        StretchBlt(hdc, 0, 0, ddsd.dwWidth, ddsd.dwHeight, hdcImage, x, y, dx, dy, SRCCOPY);
        pdds->ReleaseDC(hdc);
    }

    DeleteDC(hdcImage);
    return hr;
}

// Reads a little-endian header field; a header too short for it reads as 0.
static DWORD HeaderField(const BYTE* p, DWORD cb, DWORD offset, DWORD width)
{
    DWORD v = 0;

    if (offset + width > cb)
        return 0;
    for (DWORD i = 0; i < width; i++)
        v |= (DWORD)p[offset + i] << (8 * i);
    return v;
}

// Number of colour-table entries a bitmap header announces; none for a header of the wrong
// length or a bitmap of more than 8 bits per pixel. The palette holds 256 entries at most.
static int ColorCount(DWORD biSize, DWORD biBitCount, DWORD biClrUsed, BOOL bExactHeader)
{
    int n;

    if (bExactHeader ? biSize != sizeof(BITMAPINFOHEADER) : biSize < sizeof(BITMAPINFOHEADER))
        n = 0;
    else if (biBitCount > 8)
        n = 0;
    else if (biClrUsed)
        n = biClrUsed > 256 ? 256 : (int)biClrUsed;
    else
        n = 1 << biBitCount;
    return n;
}

// Makes a 256-entry palette from a bitmap's colour table; a 3-3-2 colour cube where the bitmap
// has no colours (or there is no bitmap).
IDirectDrawPalette* DDLoadPalette(IDirectDraw* pdd, LPCSTR szBitmap)
{
    IDirectDrawPalette* ddpal;
    int i;
    int n;
    HFILE fh;
    HRSRC h;
    const BYTE* lpbi;
    PALETTEENTRY ape[256];

    // build a 332 palette as the default
    for (i = 0; i < 256; i++) {
        ape[i].peRed = (BYTE)(((i >> 5) & 0x07) * 255 / 7);
        ape[i].peGreen = (BYTE)(((i >> 2) & 0x07) * 255 / 7);
        ape[i].peBlue = (BYTE)(((i >> 0) & 0x03) * 255 / 3);
        ape[i].peFlags = (BYTE)0;
    }

    if (szBitmap && (h = FindResourceA(NULL, szBitmap, RT_BITMAP))) {
        // a resource: the colour table follows the header, however long the header is
        lpbi = (const BYTE*)LockResource(LoadResource(NULL, h));
        DWORD cb = lpbi ? SizeofResource(NULL, h) : 0;
        if (!lpbi)
            OutputDebugStringA("lock resource failed\n");

        DWORD biSize = HeaderField(lpbi, cb, 0, 4);
        if (!lpbi)
            n = 0;
        else
            n = ColorCount(biSize, HeaderField(lpbi, cb, 14, 2), HeaderField(lpbi, cb, 32, 4),
                           FALSE);

        // never read colours past the end of the resource
        if (n > 0 && biSize + 4u * n > cb)
            n = biSize < cb ? (int)((cb - biSize) / 4) : 0;

        const BYTE* prgb = lpbi + (n > 0 ? biSize : 0);
        for (i = 0; i < n; i++) {
            ape[i].peRed = prgb[4 * i + 2];
            ape[i].peGreen = prgb[4 * i + 1];
            ape[i].peBlue = prgb[4 * i + 0];
            ape[i].peFlags = 0;
        }
    } else if (szBitmap && (fh = _lopen(szBitmap, OF_READ)) != HFILE_ERROR) {
        // a file: the colour table is taken to follow a 40-byte header directly
        BYTE bf[14];
        BYTE bi[sizeof(BITMAPINFOHEADER)];

        n = 0;
        UINT cbf = _lread(fh, bf, sizeof(bf));
        UINT cbi = cbf == sizeof(bf) ? _lread(fh, bi, sizeof(bi)) : 0;
        if (cbi == sizeof(bi)) {
            _lread(fh, ape, sizeof(ape));
            n = ColorCount(HeaderField(bi, sizeof(bi), 0, 4), HeaderField(bi, sizeof(bi), 14, 2),
                           HeaderField(bi, sizeof(bi), 32, 4), TRUE);
        }
        _lclose(fh);

        // the file holds blue, green, red: swap into red, green, blue
        for (i = 0; i < n; i++) {
            BYTE r = ape[i].peRed;
            ape[i].peRed = ape[i].peBlue;
            ape[i].peBlue = r;
        }
    }

    if (pdd->CreatePalette(DDPCAPS_8BIT, ape, &ddpal, NULL) != DD_OK)
        return NULL;
    return ddpal;
}

// Finds the pixel value the surface stores for an RGB colour: let GDI draw it, then read it back.
DWORD DDColorMatch(IDirectDrawSurface* pdds, COLORREF rgb)
{
    COLORREF rgbT = CLR_INVALID;
    BOOL bSaved = FALSE;
    HDC hdc;
    DWORD dw = CLR_INVALID;
    DDSURFACEDESC ddsd;
    HRESULT hres;

    // use GDI SetPixel to colour match for us
    if (rgb != CLR_INVALID && pdds->GetDC(&hdc) == DD_OK) {
        rgbT = GetPixel(hdc, 0, 0);
        SetPixel(hdc, 0, 0, rgb);
        pdds->ReleaseDC(hdc);
        bSaved = TRUE;
    }

    // now lock the surface so we can read back the converted colour
    ddsd.dwSize = sizeof(ddsd);
    while ((hres = pdds->Lock(NULL, &ddsd, 0, NULL)) == DDERR_WASSTILLDRAWING)
        ;

    if (hres == DD_OK) {
        // the first word of the top row; a row is never shorter than 4 bytes
        DWORD cb = ddsd.lPitch < 4 ? (ddsd.lPitch > 0 ? (DWORD)ddsd.lPitch : 0) : 4;
        dw = 0;
        memcpy(&dw, ddsd.lpSurface, cb);
        if (ddsd.ddpfPixelFormat.dwRGBBitCount < 32)
            dw &= (1u << ddsd.ddpfPixelFormat.dwRGBBitCount) - 1;
        pdds->Unlock(NULL);
    }

    // put the colour back the way it was
    if (bSaved && pdds->GetDC(&hdc) == DD_OK) {
        SetPixel(hdc, 0, 0, rgbT);
        pdds->ReleaseDC(hdc);
    }

    return dw;
}

// Sets a surface's source colour key from an RGB colour.
HRESULT DDSetColorKey(IDirectDrawSurface* pdds, COLORREF rgb)
{
    DDCOLORKEY ddck;

    ddck.dwColorSpaceLowValue = DDColorMatch(pdds, rgb);
    ddck.dwColorSpaceHighValue = ddck.dwColorSpaceLowValue;
    return pdds->SetColorKey(DDCKEY_SRCBLT, &ddck);
}
