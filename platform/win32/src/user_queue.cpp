// USER: the message queue, input from the host, and timers.
//
// Retrieval order: posted and input messages in arrival order (the host is polled only when
// none is queued, so input is turned into messages in the order it happened), then WM_QUIT, then
// WM_PAINT for an invalid visible window, then WM_TIMER. A timer keeps an absolute deadline and
// produces at most one message per expiry however late it is retrieved.

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "user_state.h"
#include "win32/platform.h"

using namespace win32::detail;

namespace {

bool is_mouse_message(UINT m) {
    return m >= WM_MOUSEMOVE && m <= WM_MBUTTONUP;
}

bool matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (filter && m.hwnd != filter)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, DWORD time) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    m.time = time;
    // Asking the host for the pointer costs a display round trip: the last mouse event's
    // position serves instead.
    m.pt = user().cursor;
    return m;
}

MSG make_msg(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return make_msg(hwnd, message, wparam, lparam, GetTickCount());
}

UINT button_message(host::Button b, bool down) {
    switch (b) {
    case host::Button::Left:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case host::Button::Right:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case host::Button::Middle:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
    return WM_NULL;
}

// The key flags of a mouse message, from what the host says is held.
WPARAM key_flags(std::uint8_t held) {
    WPARAM flags = 0;
    for (const auto& [bit, mk] : {std::pair{host::held::kLeft, MK_LBUTTON},
                                  {host::held::kRight, MK_RBUTTON},
                                  {host::held::kMiddle, MK_MBUTTON},
                                  {host::held::kShift, MK_SHIFT},
                                  {host::held::kControl, MK_CONTROL}})
        if (held & bit)
            flags |= WPARAM(mk);
    return flags;
}

LPARAM point_lparam(int x, int y) {
    return MAKELPARAM(WORD(std::int16_t(x)), WORD(std::int16_t(y)));
}

// Turns one host event into messages: input is queued, window-state changes are sent at once.
void translate(const host::Event& ev) {
    using T = host::Event::Type;
    auto& u = user();
    if (ev.type == T::Quit) {
        PostQuitMessage(0);
        return;
    }
    if (ev.type == T::EndRequested) {
        // Each top-level window is closed as the user would close it, so the program ends
        // through its own close path; one that has no window left to close just quits.
        std::vector<const Window*> open;
        for (auto& [h, w] : u.windows)
            if (!w->destroying)
                open.push_back(w.get());
        std::sort(open.begin(), open.end(),
                  [](const Window* a, const Window* b) { return a->order < b->order; });
        for (const Window* w : open)
            u.queue.push_back(make_msg(w->handle, WM_CLOSE, 0, 0));
        if (open.empty())
            PostQuitMessage(0);
        return;
    }
    HWND hwnd = win32::window_from_host(ev.window);
    if (!hwnd)
        return;
    if (ev.type == T::ButtonDown || ev.type == T::ButtonUp || ev.type == T::MouseMove)
        if (Window* w = find_window(hwnd))
            u.cursor = POINT{w->x + ev.x, w->y + ev.y};
    switch (ev.type) {
    case T::KeyDown: {
        const LPARAM lp = 1 | (ev.alt ? (1 << 29) : 0);
        u.queue.push_back(make_msg(hwnd, ev.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, WPARAM(ev.vk), lp));
        break;
    }
    case T::KeyUp: {
        const LPARAM lp = LPARAM(1 | (ev.alt ? (1u << 29) : 0u) | (1u << 30) | (1u << 31));
        u.queue.push_back(make_msg(hwnd, ev.alt ? WM_SYSKEYUP : WM_KEYUP, WPARAM(ev.vk), lp));
        break;
    }
    case T::ButtonDown:
    case T::ButtonUp: {
        const bool down = ev.type == T::ButtonDown;
        const std::uint8_t bit = host::held::of(ev.button);
        const WPARAM flags =
            key_flags(down ? std::uint8_t(ev.held | bit) : std::uint8_t(ev.held & ~bit));
        u.queue.push_back(
            make_msg(hwnd, button_message(ev.button, down), flags, point_lparam(ev.x, ev.y)));
        break;
    }
    case T::MouseMove: {
        MSG m = make_msg(hwnd, WM_MOUSEMOVE, key_flags(ev.held), point_lparam(ev.x, ev.y));
        // Moves are coalesced, as on Windows: only the latest position waits in the queue.
        if (!u.queue.empty() && u.queue.back().message == WM_MOUSEMOVE &&
            u.queue.back().hwnd == hwnd)
            u.queue.back() = m;
        else
            u.queue.push_back(m);
        break;
    }
    case T::FocusGained:
        set_active(hwnd, true);
        break;
    case T::FocusLost:
        set_active(hwnd, false);
        break;
    case T::Resized: {
        Window* w = find_window(hwnd);
        if (!w)
            break;
        w->w = std::max(ev.width, 0);
        w->h = std::max(ev.height, 0);
        w->framebuffer = win32::host().framebuffer(w->host_id);
        w->sized_once = true;
        if (!w->invalid.empty())
            w->invalid = raster::intersect(w->invalid, {0, 0, w->w, w->h});
        SendMessageA(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->w, w->h));
        if ((w = find_window(hwnd)))
            invalidate(*w, nullptr, true);
        break;
    }
    case T::Exposed:
        if (Window* w = find_window(hwnd))
            invalidate(*w, nullptr, true);
        break;
    case T::CloseRequested:
        u.queue.push_back(make_msg(hwnd, WM_CLOSE, 0, 0));
        break;
    case T::Quit:
    case T::EndRequested:
        break;
    }
}

bool poll_host() {
    if (std::exchange(user().host_drained, false))
        return false;
    host::Event ev;
    if (!win32::host().wait_event(ev, 0))
        return false;
    translate(ev);
    return true;
}

Window* paint_candidate(HWND filter) {
    Window* best = nullptr;
    for (auto& [h, w] : user().windows) {
        if (!w->visible || w->destroying || w->invalid.empty())
            continue;
        if (filter && w->handle != filter)
            continue;
        if (!best || w->order < best->order)
            best = w.get();
    }
    return best;
}

Timer* due_timer(HWND filter, std::uint64_t now) {
    Timer* best = nullptr;
    for (auto& t : user().timers) {
        if (t.deadline > now)
            continue;
        if (filter && t.window != filter)
            continue;
        if (!best || t.deadline < best->deadline)
            best = &t;
    }
    return best;
}

bool range_has(UINT lo, UINT hi, UINT m) {
    return (lo == 0 && hi == 0) || (m >= lo && m <= hi);
}

// Whether the retrieval has an answer of its own beside the host's: WM_QUIT, a WM_PAINT or a
// WM_TIMER it would return.
bool ready_without_host(HWND filter, UINT lo, UINT hi) {
    auto& u = user();
    if (u.quit_pending && range_has(lo, hi, WM_QUIT))
        return true;
    if (range_has(lo, hi, WM_PAINT) && paint_candidate(filter))
        return true;
    return range_has(lo, hi, WM_TIMER) && !u.timers.empty() &&
           due_timer(filter, win32::host().now_ms());
}

// then_blocks: the caller waits on the host next when nothing is found. The host is then asked
// only when something else is ready too (its input comes first); otherwise that wait asks it,
// and a poll of its own would only cost one more round of system calls per wake-up. Just after a
// wait that timed out the host is not asked either way, so that needs no check.
bool peek(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool then_blocks = false) {
    auto& u = user();
    for (;;) {
        for (auto it = u.queue.begin(); it != u.queue.end(); ++it) {
            if (!matches(*it, filter, lo, hi))
                continue;
            MSG m = *it;
            if (remove) {
                u.queue.erase(it);
                // Windows asks the window for its cursor before it gets a mouse message.
                if (is_mouse_message(m.message) && IsWindow(m.hwnd))
                    SendMessageA(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
                                 MAKELPARAM(HTCLIENT, m.message));
            }
            *out = m;
            return true;
        }
        if (then_blocks && !u.host_drained && !ready_without_host(filter, lo, hi))
            return false;
        if (!poll_host())
            break;
    }
    if (u.quit_pending && range_has(lo, hi, WM_QUIT)) {
        if (remove)
            u.quit_pending = false;
        *out = make_msg(nullptr, WM_QUIT, WPARAM(u.quit_code), 0);
        return true;
    }
    if (range_has(lo, hi, WM_PAINT))
        if (Window* w = paint_candidate(filter)) {
            *out = make_msg(w->handle, WM_PAINT, 0, 0);
            return true;
        }
    if (range_has(lo, hi, WM_TIMER)) {
        const std::uint64_t now = win32::host().now_ms();
        if (Timer* t = due_timer(filter, now)) {
            *out =
                make_msg(t->window, WM_TIMER, t->id, reinterpret_cast<LPARAM>(t->proc), DWORD(now));
            if (remove) {
                // The next deadline stays on the timer's own grid; expiries missed while the
                // program was busy are dropped, not queued.
                const std::uint64_t p = std::max<UINT>(t->period, 1);
                t->deadline += p;
                if (t->deadline <= now)
                    t->deadline += ((now - t->deadline) / p + 1) * p;
            }
            return true;
        }
    }
    return false;
}

bool anything_ready() {
    auto& u = user();
    if (!u.queue.empty() || u.quit_pending || paint_candidate(nullptr))
        return true;
    return due_timer(nullptr, win32::host().now_ms()) != nullptr;
}

// Blocks until the host delivers something or the nearest timer is due; the host shows what was
// drawn meanwhile when its refresh comes.
void block() {
    auto& u = user();
    auto& host = win32::host();
    int timeout = -1;
    if (!u.timers.empty()) {
        const std::uint64_t now = host.now_ms();
        std::uint64_t next = UINT64_MAX;
        for (auto& t : u.timers)
            next = std::min(next, t.deadline);
        timeout = int(std::min<std::uint64_t>(next > now ? next - now : 0, INT_MAX));
    }
    host::Event ev;
    const bool got = host.wait_event(ev, timeout);
    u.host_drained = !got;
    if (got)
        translate(ev);
}

} // namespace

BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
    if (!msg)
        return FALSE;
    return peek(msg, hwnd, lo, hi, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
    if (!msg || (hwnd && !IsWindow(hwnd)))
        return -1;
    while (!peek(msg, hwnd, lo, hi, true, true))
        block();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI WaitMessage() {
    while (!anything_ready()) {
        if (poll_host())
            continue;
        block();
    }
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    const int vk = int(msg->wParam);
    char ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = char(vk - 'A' + 'a'); // no shift state reaches us: lower case
    else if ((vk >= '0' && vk <= '9') || vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE ||
             vk == VK_BACK || vk == VK_TAB)
        ch = char(vk);
    if (!ch)
        return FALSE;
    const UINT m = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character follows its key at once, ahead of anything queued meanwhile.
    user().queue.push_front(make_msg(msg->hwnd, m, WPARAM(std::uint8_t(ch)), msg->lParam));
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg)
        return 0;
    LRESULT result = 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a proc that a live timer names is called.
        TIMERPROC proc = nullptr;
        for (auto& t : user().timers)
            if (t.window == msg->hwnd && t.id == msg->wParam &&
                reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                proc = t.proc;
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    } else if (Window* w = find_window(msg->hwnd)) {
        result = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    }
    // The handler's drawing is complete: the host shows it at its next refresh.
    win32::host().present();
    return result;
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (hwnd && !find_window(hwnd))
        return FALSE;
    user().queue.push_back(make_msg(hwnd, message, wparam, lparam));
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = find_window(hwnd);
    if (!w)
        return 0;
    return w->proc(hwnd, message, wparam, lparam);
}

void WINAPI PostQuitMessage(int code) {
    auto& u = user();
    u.quit_pending = true;
    u.quit_code = code;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    auto& u = user();
    auto& host = win32::host();
    if (hwnd && !find_window(hwnd))
        return 0;
    if (!host.timers_available())
        return 0;
    // As on Windows: periods below 10 ms are raised to 10.
    elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
    const std::uint64_t deadline = host.now_ms() + elapse;
    if (!hwnd) {
        // A thread timer: a new identifier unless an existing one is named.
        for (auto& t : u.timers)
            if (!t.window && id != 0 && t.id == id) {
                t = Timer{nullptr, id, elapse, deadline, proc};
                return id;
            }
        const UINT_PTR nid = u.next_thread_timer++;
        u.timers.push_back(Timer{nullptr, nid, elapse, deadline, proc});
        return nid;
    }
    for (auto& t : u.timers)
        if (t.window == hwnd && t.id == id) {
            t = Timer{hwnd, id, elapse, deadline, proc};
            return id ? id : 1;
        }
    u.timers.push_back(Timer{hwnd, id, elapse, deadline, proc});
    return id ? id : 1;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
    auto& u = user();
    const auto before = u.timers.size();
    std::erase_if(u.timers, [&](const Timer& t) { return t.window == hwnd && t.id == id; });
    return u.timers.size() == before ? FALSE : TRUE;
}
