// USER: window classes, windows, painting, cursors, message boxes and system metrics.

#include <algorithm>
#include <cstring>
#include <utility>

#include "gdi_state.h"
#include "res/res.h"
#include "user_state.h"
#include "win32/platform.h"

using namespace win32::detail;

namespace {

constexpr int kCaptionHeight = 23; // the classic caption height

raster::Rect client_rect(const Window& w) {
    return {0, 0, w.w, w.h};
}

// The cursor shows while the count is 0 or more and a cursor is set, so one ShowCursor(FALSE) from
// the initial 0 gives -1 and hides it. cursor_shown starts empty and so differs from both true and
// false: the first call reaches the host, later ones only on a change.
void apply_cursor() {
    auto& u = user();
    const bool visible = u.cursor_count >= 0 && u.current_cursor != nullptr;
    if (u.cursor_shown != visible) {
        u.cursor_shown = visible;
        win32::host().set_cursor_visible(visible);
    }
}

} // namespace

namespace win32::detail {

// A null rect means the whole client area. A rect wholly outside it changes nothing, not even the
// erase flag. Otherwise the pending area grows to the bounding rectangle: {0,0,10,10} and
// {20,20,10,10} give {0,0,30,30}. An erase request stays pending until BeginPaint takes it.
void invalidate(Window& window, const raster::Rect* rect, bool erase) {
    const raster::Rect r =
        rect ? raster::intersect(*rect, client_rect(window)) : client_rect(window);
    if (r.empty())
        return;
    window.invalid = window.invalid.empty() ? r : raster::unite(window.invalid, r);
    window.erase_pending = window.erase_pending || erase;
}

void set_active(HWND hwnd, bool active) {
    auto& u = user();
    // A switch between windows while the program is already active only records the new window; no
    // hook or message runs.
    if (u.active == active) {
        if (active)
            u.active_window = hwnd;
        return;
    }
    // The state changes before the hook and the messages, so a handler that asks for the same
    // state again takes the early return above instead of recursing.
    u.active = active;
    u.active_window = active ? hwnd : nullptr;
    if (auto& hook = u.activation_hook)
        hook(hwnd, active);
    // Handlers may create or destroy windows, which would upset a walk over u.windows, so the
    // handles are collected first. SendMessageA returns 0 for one destroyed in the meantime.
    std::vector<HWND> all;
    for (auto& [h, w] : u.windows)
        if (!w->destroying)
            all.push_back(w->handle);
    if (active) {
        for (HWND w : all)
            SendMessageA(w, WM_ACTIVATEAPP, TRUE, 0);
        if (IsWindow(hwnd)) {
            SendMessageA(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
            SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
        }
    } else {
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
        for (HWND w : all)
            SendMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
        if (IsWindow(hwnd))
            SendMessageA(hwnd, WM_KILLFOCUS, 0, 0);
    }
}

} // namespace win32::detail

// ---- Classes and windows ----------------------------------------------------------------------

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
    // A class name must be text here, since the class map is keyed by the lower-case name; atoms
    // are refused.
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    auto& u = user();
    const std::string key = lower(wc->lpszClassName);
    if (u.classes.count(key))
        return 0; // already registered, as on Windows
    WindowClass cls;
    cls.wc = *wc;
    cls.name = wc->lpszClassName;
    if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName))
        cls.menu_name = wc->lpszMenuName;
    // The entry is moved into the map first and its pointers are set afterwards. They must point
    // into the stored strings, as the caller's text may go away and moving a short string can
    // change where its characters lie. Map entries keep their address when other classes are
    // added.
    auto& stored = u.classes[key] = std::move(cls);
    stored.wc.lpszClassName = stored.name.c_str();
    stored.wc.lpszMenuName = stored.menu_name.empty() ? nullptr : stored.menu_name.c_str();
    // The size already counts the new class, so the first one registered gets 0xC001.
    return ATOM(0xC000 + u.classes.size());
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE inst, LPVOID param) {
    auto& u = user();
    if (!class_name || IS_INTRESOURCE(class_name))
        return nullptr;
    auto cls = u.classes.find(lower(class_name));
    if (cls == u.classes.end())
        return nullptr;
    // Only top-level windows: each is a host window.
    if ((style & WS_CHILD) || (parent && !find_window(parent)))
        return nullptr;
    auto& host = win32::host();
    // CW_USEDEFAULT in x decides for both coordinates, and in width for both sizes: y and height
    // are then ignored. A default size is the whole screen.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = host.screen_width();
        height = host.screen_height();
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    const std::string title = window_name ? window_name : "";
    const host::WindowId hid = host.create_window(x, y, width, height, title);
    // Nothing has been entered in the tables yet, so a host failure leaves nothing to undo.
    if (hid == 0)
        return nullptr;

    auto w = std::make_unique<Window>();
    const auto hv = new_handle();
    w->handle = handle_of<HWND>(hv);
    // The class's values are copied into the window, so messages and painting need no class
    // lookup.
    w->proc = cls->second.wc.lpfnWndProc;
    w->class_key = cls->first;
    w->class_style = cls->second.wc.style;
    w->class_cursor = cls->second.wc.hCursor;
    w->class_brush = cls->second.wc.hbrBackground;
    w->style = style;
    w->ex_style = ex_style;
    w->x = x;
    w->y = y;
    w->w = width;
    w->h = height;
    w->title = title;
    w->host_id = hid;
    w->framebuffer = host.framebuffer(hid);
    w->order = u.window_order++;
    HWND hwnd = w->handle;
    // The window must be in the table before WM_CREATE is sent: SendMessageA finds the procedure
    // through it, and the handler may already use the handle. w is empty after the move, which is
    // why hwnd was taken before.
    u.windows[hv] = std::move(w);

    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = inst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = LONG(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    // A handler that returns -1 refuses the creation. The window is then destroyed in the normal
    // way, so the program also gets WM_DESTROY.
    if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The handler may have destroyed the window itself; the pointer use below relies on this
    // check.
    if (!IsWindow(hwnd))
        return nullptr;
    if (style & WS_VISIBLE) {
        // The style was stored with WS_VISIBLE although the window is not shown yet. Clearing the
        // bit keeps style and visible in step until ShowWindow sets both.
        find_window(hwnd)->style &= ~DWORD(WS_VISIBLE);
        ShowWindow(hwnd, SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// The result is whether the window was visible before, not whether the call worked: showing a
// hidden window returns FALSE.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    Window* w = find_window(hwnd);
    if (!w || w->destroying)
        return FALSE;
    const bool was_visible = w->visible;
    auto& host = win32::host();
    if (cmd == SW_HIDE) {
        if (was_visible) {
            w->visible = false;
            w->style &= ~DWORD(WS_VISIBLE);
            host.show_window(w->host_id, false);
            SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
        }
        return was_visible;
    }
    if (!was_visible) {
        w->visible = true;
        w->style |= WS_VISIBLE;
        host.show_window(w->host_id, true);
        SendMessageA(hwnd, WM_SHOWWINDOW, TRUE, 0);
    }
    const bool activate = cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA && cmd != SW_SHOWMINNOACTIVE;
    if (activate && IsWindow(hwnd))
        set_active(hwnd, true);
    // Any of the messages above may have destroyed the window, so the pointer is looked up again
    // after each send before it is used.
    w = find_window(hwnd);
    // The first show reports the size once. If a Resized event has already sent WM_SIZE,
    // sized_once is set and nothing is sent here.
    if (w && !w->sized_once) {
        w->sized_once = true;
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->w, w->h));
    }
    w = find_window(hwnd);
    if (w && !was_visible)
        invalidate(*w, nullptr, true);
    return was_visible;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w)
        return FALSE;
    // WM_PAINT goes straight to the window procedure, ahead of whatever is queued, and only when
    // there is something to paint.
    if (w->visible && !w->invalid.empty())
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* w = find_window(hwnd);
    if (!w)
        return FALSE;
    // A handler that calls DestroyWindow again during WM_DESTROY ends here, so the clean-up below
    // runs once.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    // WM_DESTROY is sent while the window is still in the table, so its handler can use the handle
    // and read the user data.
    SendMessageA(hwnd, WM_DESTROY, 0, 0);

    auto& u = user();
    // Timers and messages go only after the handler has run, since it may have set or posted new
    // ones. Otherwise a message for a dead handle could still be retrieved.
    std::erase_if(u.timers, [&](const Timer& t) { return t.window == hwnd; });
    std::erase_if(u.queue, [&](const MSG& m) { return m.hwnd == hwnd; });
    release_window_dcs(hwnd);
    w = find_window(hwnd);
    if (w && w->host_id != 0)
        win32::host().destroy_window(w->host_id);
    // This frees the Window, so w must not be used from here on.
    u.windows.erase(key(hwnd));
    if (u.active_window == hwnd) {
        u.active_window = nullptr;
        if (u.windows.empty())
            u.active = false;
    }
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    return find_window(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Window* w = find_window(hwnd);
    return w && w->visible ? TRUE : FALSE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = find_window(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->w, w->h};
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
    Window* w = find_window(hwnd);
    if (!w || index != GWLP_USERDATA)
        return 0;
    return w->user_data;
}

// The old value is returned, so 0 can mean either a refused call or a previous value of 0.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* w = find_window(hwnd);
    if (!w || index != GWLP_USERDATA)
        return 0;
    return std::exchange(w->user_data, value);
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_CLOSE:
        // The window is normally gone after this call, so w must not be touched before returning.
        DestroyWindow(hwnd);
        return 0;
    // Even with nothing to draw, BeginPaint has to run: it empties the invalid area. If the area
    // stayed, the message loop would produce WM_PAINT for this window again and again.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps))
            EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        Brush* brush = find_brush(w->class_brush);
        Dc* dc = find_dc(reinterpret_cast<HDC>(wparam));
        // Returning 0 says that the background was not erased; BeginPaint passes that on to the
        // program as fErase.
        if (!brush || brush->hollow || !dc)
            return 0;
        fill_rect(*dc, client_rect(*w), brush->colour);
        return 1;
    }
    case WM_SETCURSOR:
        // The low word of lparam is the hit-test result. Without a class cursor the current one
        // stays and FALSE is returned.
        if (LOWORD(lparam) == HTCLIENT && w->class_cursor) {
            SetCursor(w->class_cursor);
            return TRUE;
        }
        return FALSE;
    // Alt+F4 is posted, not sent, so the close waits its turn behind messages already queued.
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4)
            PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off before comparing: 0xF063 still counts as SC_CLOSE,
        // 0xF060.
        if ((wparam & 0xFFF0) == SC_CLOSE)
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

// ---- Painting ---------------------------------------------------------------------------------

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    std::optional<raster::Rect> r;
    // Edges become position and size: left 10, top 20, right 110, bottom 70 gives {10, 20, 100,
    // 50}.
    if (rect)
        r = raster::Rect{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    // A null handle invalidates every window in the table, hidden ones included; those are painted
    // once they become visible.
    if (!hwnd) {
        for (auto& [h, w] : user().windows)
            invalidate(*w, r ? &*r : nullptr, erase != FALSE);
        return TRUE;
    }
    Window* w = find_window(hwnd);
    if (!w)
        return FALSE;
    invalidate(*w, r ? &*r : nullptr, erase != FALSE);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    Window* w = find_window(hwnd);
    if (!w || !ps)
        return nullptr;
    // The pending area is taken and cleared before WM_ERASEBKGND is sent, so whatever a handler
    // invalidates during this paint is kept for the next WM_PAINT. With nothing invalid the caller
    // still gets a DC, with an empty clip.
    const raster::Rect area = w->invalid;
    const bool erase = w->erase_pending;
    w->invalid = {};
    w->erase_pending = false;
    Dc dc;
    dc.kind = Dc::Kind::Paint;
    dc.window = hwnd;
    dc.clip = area;
    HDC hdc = new_dc(std::move(dc));
    std::memset(ps, 0, sizeof *ps);
    ps->hdc = hdc;
    ps->rcPaint = RECT{area.x, area.y, area.x + std::max(area.w, 0), area.y + std::max(area.h, 0)};
    ps->fErase = FALSE;
    // A result of 0 means the handler did not erase, so fErase becomes TRUE and the program has to
    // do it. Without a pending erase no message is sent and fErase stays FALSE.
    if (erase)
        ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) == 0;
    return hdc;
}

BOOL WINAPI EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    Dc* dc = find_dc(ps->hdc);
    // The kind keeps the two pairs apart: EndPaint drops only DCs from BeginPaint, ReleaseDC only
    // those from GetDC.
    if (dc && dc->kind == Dc::Kind::Paint)
        gdi().dcs.erase(key(ps->hdc));
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    Dc dc;
    if (hwnd) {
        if (!find_window(hwnd))
            return nullptr;
        dc.kind = Dc::Kind::Window;
        dc.window = hwnd;
    } else {
        dc.kind = Dc::Kind::Screen;
    }
    return new_dc(std::move(dc));
}

int WINAPI ReleaseDC(HWND, HDC hdc) {
    Dc* dc = find_dc(hdc);
    if (!dc || (dc->kind != Dc::Kind::Window && dc->kind != Dc::Kind::Screen))
        return 0;
    gdi().dcs.erase(key(hdc));
    return 1;
}

// ---- Cursor, icons, message boxes, metrics -----------------------------------------------------

HCURSOR WINAPI LoadCursorA(HINSTANCE inst, LPCSTR name) {
    // The program carries no cursor resources: only the system's cursors exist.
    if (inst || !IS_INTRESOURCE(name))
        return nullptr;
    // The pointer's value is itself the cursor number, such as 32512 for the arrow. An unknown
    // number gives null.
    auto& m = user().system_cursors;
    auto it = m.find(int(reinterpret_cast<std::uintptr_t>(name)));
    return it == m.end() ? nullptr : it->second;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    auto& u = user();
    // Null is accepted and hides the cursor; a handle not in the table changes nothing. Both a
    // refusal and having had no cursor before return null.
    if (cursor && !u.cursors.count(key(cursor)))
        return nullptr;
    HCURSOR previous = std::exchange(u.current_cursor, cursor);
    apply_cursor();
    return previous;
}

int WINAPI ShowCursor(BOOL show) {
    auto& u = user();
    // Calls are counted, so two hides need two shows before the cursor is back.
    u.cursor_count += show ? 1 : -1;
    apply_cursor();
    return u.cursor_count;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point)
        return FALSE;
    int x = 0, y = 0;
    // This asks the host for the position at this moment, while MSG.pt holds that of the last
    // mouse event.
    win32::host().cursor_position(x, y);
    point->x = x;
    point->y = y;
    return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE inst, LPCSTR name) {
    auto& u = user();
    if (!name)
        return nullptr;
    if (!inst) {
        if (!IS_INTRESOURCE(name))
            return nullptr;
        auto it = u.system_icons.find(int(reinterpret_cast<std::uintptr_t>(name)));
        return it == u.system_icons.end() ? nullptr : it->second;
    }
    // Without a module the system icons are searched; with one it must be the program itself,
    // whose icons come from its resources by number or by text.
    if (inst != win32::instance())
        return nullptr;
    constexpr std::uint16_t kGroupIcon = 14;
    const res::Entry* e =
        IS_INTRESOURCE(name)
            ? res::find(std::uint16_t(reinterpret_cast<std::uintptr_t>(name)), kGroupIcon)
            : res::find(std::string_view(name), kGroupIcon);
    if (!e)
        return nullptr;
    // Each successful call makes a new handle, even for the same icon. It is stored with 0 in
    // place of a system icon number.
    auto h = new_handle();
    u.icons[h] = 0;
    return handle_of<HICON>(h);
}

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    // What the program drew before it asked is shown behind the box.
    win32::host().present();
    // A missing caption becomes "Error" and a missing text an empty one. The result is IDOK
    // whatever buttons were asked for.
    win32::host().message_box(caption ? caption : "Error", text ? text : "");
    return IDOK;
}

int WINAPI GetSystemMetrics(int index) {
    auto& host = win32::host();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return host.screen_width();
    case SM_CYSCREEN:
        return host.screen_height();
    case SM_CYFULLSCREEN:
        // On a screen 600 high this gives 577; a screen lower than the caption gives 0, not a
        // negative height.
        return std::max(host.screen_height() - kCaptionHeight, 0);
    case SM_CYCAPTION:
        return kCaptionHeight;
    default:
        return 0;
    }
}
