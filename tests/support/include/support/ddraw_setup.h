#pragma once
// The set-up every DirectDraw client here starts with, as glimmer's own does it: a shown pop-up
// window, the exclusive full-screen mode, and the primary with one back buffer. Each step that can
// fail returns the first failing result, so callers assert or bail out as they need.

#include <cstring>

#include <ddraw.h>

#include "win32/platform.h"

namespace ddraw_setup {

inline LRESULT CALLBACK plain_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

// A shown WS_POPUP window of class `name`, registered here with the default procedure; null
// when it could not be made.
inline HWND plain_window(const char* name, const char* title, int w, int h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_proc;
    wc.hInstance = win32::instance();
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    HWND wnd = CreateWindowExA(0, name, title, WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                               win32::instance(), nullptr);
    if (wnd) {
        ShowWindow(wnd, SW_SHOWNORMAL);
    }
    return wnd;
}

inline DDSURFACEDESC blank_desc() {
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    return d;
}

// An off-screen plain surface of w x h, in the display's format when bits is 0.
inline DDSURFACEDESC offscreen_desc(DWORD w, DWORD h, DWORD bits) {
    DDSURFACEDESC d = blank_desc();
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (bits ? DDSD_PIXELFORMAT : 0);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
    d.ddpfPixelFormat.dwRGBBitCount = bits;
    return d;
}

// The raw pixel at x, y through Lock; false when the surface would not lock.
inline bool read_pixel(IDirectDrawSurface* s, int x, int y, DWORD& v) {
    DDSURFACEDESC d = blank_desc();
    if (s->Lock(nullptr, &d, 0, nullptr) != DD_OK) {
        return false;
    }
    const int bytes = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
    v = 0;
    std::memcpy(&v, static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, bytes);
    s->Unlock(nullptr);
    return true;
}

// The DirectDraw object, exclusive and full screen on wnd, in the mode w x h x bits.
inline HRESULT open_exclusive(IDirectDraw** dd, HWND wnd, DWORD w, DWORD h, DWORD bits) {
    HRESULT hr = DirectDrawCreate(nullptr, dd, nullptr);
    if (hr == DD_OK) {
        hr = (*dd)->SetCooperativeLevel(wnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    }
    if (hr == DD_OK) {
        hr = (*dd)->SetDisplayMode(w, h, bits);
    }
    return hr;
}

// The primary surface with one back buffer.
inline HRESULT flip_chain(IDirectDraw* dd, IDirectDrawSurface** primary,
                          IDirectDrawSurface** back) {
    DDSURFACEDESC d = blank_desc();
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 1;
    HRESULT hr = dd->CreateSurface(&d, primary, nullptr);
    if (hr == DD_OK) {
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        hr = (*primary)->GetAttachedSurface(&caps, back);
    }
    return hr;
}

} // namespace ddraw_setup
