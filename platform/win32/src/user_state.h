#pragma once
// USER's part of the platform context: window classes, windows, the message queue and timers,
// the activation and its hook, the cursor, and the system's cursors and icons.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "handles.h"
#include "host/host.h"
#include "raster/surface.h"
#include "win32.h"

namespace win32::detail {

struct WindowClass {
    WNDCLASSA wc{};
    std::string name; // as registered; lookups ignore case
    std::string menu_name;
};

struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    std::string class_key;
    UINT class_style = 0;
    HCURSOR class_cursor = nullptr;
    HBRUSH class_brush = nullptr;
    DWORD style = 0, ex_style = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::string title;
    host::WindowId host_id = 0;
    raster::Surface* framebuffer = nullptr; // the host's, asked again after each Resized event
    bool visible = false;
    bool sized_once = false;
    bool destroying = false;
    raster::Rect invalid; // bounding rectangle of what must be painted
    bool erase_pending = false;
    LONG_PTR user_data = 0;
    std::uint64_t order = 0; // creation order, for the paint scan
};

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    std::uint64_t deadline = 0;
    TIMERPROC proc = nullptr;
};

struct UserState {
    UserState();
    UserState(const UserState&) = delete;
    UserState& operator=(const UserState&) = delete;

    std::map<std::string, WindowClass> classes; // key: lower-case name
    Table<Window> windows;
    std::uint64_t window_order = 0;

    std::deque<MSG> queue;
    bool quit_pending = false;
    int quit_code = 0;
    std::vector<Timer> timers;
    std::uintptr_t next_thread_timer = 0x7F00;

    bool host_drained = false; // the last host wait timed out: nothing to poll for yet
    POINT cursor{};            // screen position of the last mouse event, for MSG.pt

    bool active = false;
    HWND active_window = nullptr;
    std::function<void(HWND, bool)> activation_hook;

    std::map<int, HCURSOR> system_cursors;           // by IDC_ number
    std::map<int, HICON> system_icons;               // by IDI_ number
    std::unordered_map<std::uintptr_t, int> cursors; // handle -> IDC_ number
    std::unordered_map<std::uintptr_t, int> icons;
    HCURSOR current_cursor = nullptr;
    int cursor_count = 0;
    std::optional<bool> cursor_shown; // what the host was last told
};

// USER's state in the current context.
UserState& user();

Window* find_window(HWND hwnd);
// Class names are looked up without regard to case.
std::string lower(std::string_view s);

// USER internals other parts call.
void invalidate(Window& window, const raster::Rect* rect, bool erase);
void set_active(HWND hwnd, bool active);

} // namespace win32::detail
