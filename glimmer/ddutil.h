// ddutil.h: loading bitmaps and palettes into DirectDraw objects, and colour keys from RGB colours.
#pragma once

#include <ddraw.h>

IDirectDrawPalette* DDLoadPalette(IDirectDraw* pdd, LPCSTR szBitmap);
IDirectDrawSurface* DDLoadBitmap(IDirectDraw* pdd, LPCSTR szBitmap, int dx, int dy);
HRESULT DDReLoadBitmap(IDirectDrawSurface* pdds, LPCSTR szBitmap);
HRESULT DDCopyBitmap(IDirectDrawSurface* pdds, HBITMAP hbm, int x, int y, int dx, int dy);
DWORD DDColorMatch(IDirectDrawSurface* pdds, COLORREF rgb);
HRESULT DDSetColorKey(IDirectDrawSurface* pdds, COLORREF rgb);
