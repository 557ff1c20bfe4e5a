#pragma once
// The one platform context: every window, class, timer, GDI object, device context and open file
// of the process, as the real platform keeps them, and the state of the layers above it (slots).
// Handles are numbers from one counter that never repeats, looked up in per-kind tables, so a
// stale or made-up handle finds nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "raster/surface.h"
#include "text/text.h"
#include "win32.h"
#include "win32/platform.h"

namespace res {
struct Entry;
}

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

struct Bitmap {
    raster::Surface surface;
    bool dib = false;   // a DIB section: keeps its own depth and colour table, has bits
    bool stock = false; // the 1 x 1 monochrome bitmap every new memory DC holds
    HDC selected_in = nullptr;
};

struct Font {
    LOGFONTA logfont{};
    bool stock = false;
    mutable std::shared_ptr<const text::Font> matched; // resolved at first use
};

struct Brush {
    COLORREF colour = 0;
    bool hollow = false;
    bool stock = false;
};

struct DcState {
    HBITMAP bitmap = nullptr;
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    COLORREF text_colour = 0x000000;
    COLORREF bk_colour = 0xFFFFFF;
    int bk_mode = OPAQUE;
};

struct Dc {
    enum class Kind : std::uint8_t { Window, Paint, Memory, Surface, Screen };
    Kind kind = Kind::Memory;
    HWND window = nullptr;                              // Window, Paint
    raster::Surface* target = nullptr;                  // Surface
    std::function<void(const raster::Rect&)> on_change; // Surface
    std::optional<raster::Rect> clip; // Paint: the invalid rectangle at BeginPaint
    DcState state;
    std::vector<DcState> saved;
};

struct OpenFile {
    int fd = -1;
};

struct Context {
    explicit Context(std::uintptr_t first_handle);
    ~Context();

    // Handles.
    std::uintptr_t new_handle() { return next_handle++; }
    std::uintptr_t next_handle;

    // host::current(), else a headless stand-in of this context's own.
    host::Host& host();
    std::unique_ptr<host::Host> headless;

    // The layers above, in the order they were first asked for.
    std::vector<std::pair<const void*, std::unique_ptr<SlotBase>>> slots;

    std::map<std::string, WindowClass> classes; // key: lower-case name
    std::unordered_map<std::uintptr_t, std::unique_ptr<Window>> windows;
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

    std::unordered_map<std::uintptr_t, std::unique_ptr<Bitmap>> bitmaps;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Font>> fonts;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Brush>> brushes;
    std::unordered_map<std::uintptr_t, std::unique_ptr<Dc>> dcs;
    std::map<int, HGDIOBJ> stock_objects;
    HBITMAP stock_bitmap = nullptr;
    HFONT default_font = nullptr;

    std::map<int, HCURSOR> system_cursors;           // by IDC_ number
    std::map<int, HICON> system_icons;               // by IDI_ number
    std::unordered_map<std::uintptr_t, int> cursors; // handle -> IDC_ number
    std::unordered_map<std::uintptr_t, int> icons;
    HCURSOR current_cursor = nullptr;
    int cursor_count = 0;
    std::optional<bool> cursor_shown; // what the host was last told

    std::unordered_map<std::uintptr_t, const void*> resource_infos; // HRSRC -> res::Entry
    std::unordered_map<std::uintptr_t, const void*> resource_data;  // HGLOBAL -> res::Entry
    std::map<const void*, std::uintptr_t> info_of_entry, data_of_entry;

    std::map<int, OpenFile> files;
    int next_file = 1;

    std::uint64_t random_state = 0;
    std::optional<unsigned> fixed_seed;

    std::function<void(HWND, bool)> activation_hook;

    text::FontCache font_cache;
};

// The current context; a call made outside any (see PlatformContext) begins one.
Context& ctx();
// The only two places a context begins and ends.
void begin_context();
void end_context();

inline std::uintptr_t key(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
template <class T> T handle_of(std::uintptr_t value) {
    return reinterpret_cast<T>(value);
}

Window* find_window(HWND hwnd);
Dc* find_dc(HDC hdc);
Bitmap* find_bitmap(HGDIOBJ h);
Font* find_font(HGDIOBJ h);
Brush* find_brush(HGDIOBJ h);

// USER internals other parts call.
void invalidate(Window& window, const raster::Rect* rect, bool erase);
void release_window_dcs(HWND hwnd);
void set_active(HWND hwnd, bool active);

// GDI internals.
raster::Surface* surface_of(Dc& dc);
raster::Rect clip_of(Dc& dc, const raster::Surface& surface);
void touched(Dc& dc, const raster::Rect& rect);
HDC new_dc(Dc dc);
void fill_rect(Dc& dc, raster::Rect rect, COLORREF colour);
std::string lower(std::string_view s);

// KERNEL internals.
// The program's resource of a numbered type, named by MAKEINTRESOURCE, "#123" or a text.
const res::Entry* find_resource(LPCSTR name, std::uint16_t type);

} // namespace win32::detail
