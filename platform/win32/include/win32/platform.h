#pragma once
// What the layers above win32 (ddraw, owl) and the tests need beyond the public Win32 face.

#include <functional>
#include <memory>
#include <optional>

#include "host/host.h"
#include "raster/surface.h"
#include "win32.h"

namespace win32 {

namespace detail {
struct Context;
struct SlotBase {
    virtual ~SlotBase() = default;
};
template <class T> struct Slot final : SlotBase { T value; };
template <class T> inline constexpr char slot_key = 0;
SlotBase* find_slot(const void* key);
SlotBase& keep_slot(const void* key, std::unique_ptr<SlotBase> slot);
} // namespace detail

// One run of the platform: the host the program is shown on, and the platform context begun on
// it, which every call of the layer works in: every window, class, timer, GDI object, device
// context, open file and queued message, the cursor and activation state, the fonts matched, the
// activation hook, the fixed seed, and the state the layers above keep in it (context_slot).
// The start-up code makes one around the program, a test one around each run of what it tests;
// a call of the layer outside every run ends the process with one line saying so.
//
// Ending it ends the context first (the layers above, newest first, then the windows, which close
// their host windows, then GDI's objects and KERNEL's files) and the host after it. A run begun
// while another is on is the current one until it ends. Handles never repeat within the
// process, so one kept from an ended run names nothing in a later one.
class Platform {
  public:
    // A run on host; with none, on the headless host, which refuses windows (create_window
    // gives 0), writes message boxes to standard error and keeps real time.
    explicit Platform(std::unique_ptr<host::Host> host = nullptr);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    host::Host& host() const { return *host_; }

  private:
    std::unique_ptr<host::Host> host_; // declared first: it outlives the context
    std::unique_ptr<detail::Context> context_;
    detail::Context* outer_ = nullptr;
};

// A layer's state of type T in the current context: made at the layer's first call in it,
// destroyed when the context ends, the slots in the reverse order they were made and all before
// win32's own objects.
template <class T> T& context_slot() {
    detail::SlotBase* slot = detail::find_slot(&detail::slot_key<T>);
    if (!slot)
        slot = &detail::keep_slot(&detail::slot_key<T>, std::make_unique<detail::Slot<T>>());
    return static_cast<detail::Slot<T>*>(slot)->value;
}

// The current run's host.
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
// WM_ACTIVATEAPP. One hook per context: a later call replaces it, an empty function removes it.
void on_activation(std::function<void(HWND, bool)> hook);

// While set, srand seeds with this value whatever it is given; for the current context.
void fix_random_seed(std::optional<unsigned> seed);

} // namespace win32
