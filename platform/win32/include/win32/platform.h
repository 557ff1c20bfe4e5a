#pragma once
// What the layers above win32 (ddraw, owl) and the tests need beyond the public Win32 face.

#include <functional>
#include <optional>

#include "host/host.h"
#include "raster/surface.h"
#include "win32.h"

namespace win32 {

// The process's host: host::current() when one is installed, else a headless stand-in that
// refuses windows (create_window gives 0), writes message boxes to standard error and keeps
// real time.
host::Host& host();

// The program's module handle (what GetModuleHandleA(NULL) returns and WinMain receives).
HINSTANCE instance();

// A device context drawing into a surface owned elsewhere (DirectDraw's GetDC). on_change is told
// of every rectangle drawn (already clipped to the surface). Released with DeleteDC; the surface
// must outlive the context.
HDC create_surface_dc(raster::Surface* target, std::function<void(const raster::Rect&)> on_change);

// The pixels behind a bitmap or a device context; null for an invalid handle (or a context with
// no pixels, such as the screen context of GetDC(NULL)). A window context gives the window's
// framebuffer.
raster::Surface* bitmap_surface(HBITMAP bitmap);
raster::Surface* dc_surface(HDC dc);

// The host window behind a window; 0 for an invalid handle.
host::WindowId host_window(HWND window);
// The window behind a host window; null when there is none.
HWND window_from_host(host::WindowId id);

// Told when the program gains (true) or loses (false) the activation, before the window gets its
// WM_ACTIVATEAPP. One hook: a later call replaces it, an empty function removes it. It survives
// reset_for_tests().
void on_activation(std::function<void(HWND, bool)> hook);

// While set, srand seeds with this value whatever it is given.
void fix_random_seed(std::optional<unsigned> seed);

// Drops every window, class, timer, GDI object, DC, open file and queued message, and the cursor
// and activation state, so one test binary can run a program several times.
void reset_for_tests();

} // namespace win32
