/*
 * Runs a program against a clock that is only a number and a script that is a sorted queue, and
 * keeps what the program shows in memory. Drawing goes to a window's framebuffer; marked
 * rectangles wait in PendingChanges, whose callback copies them to the window's screen surface
 * when a refresh allows. wait_event() drives it all: it hands out due events, and otherwise moves
 * the clock from refresh to refresh until an event or the timeout comes. Each clock movement
 * passes through move_clock(), so on_clock sees every interval.
 */
#include "host/virtual_clock.h"

#include <algorithm>
#include <map>

#include "host/refresh.h"
#include "raster/blit.h"

namespace host {

namespace script {
namespace {
Event make(Event::Type type, WindowId window) {
    Event e;
    e.type = type;
    e.window = window;
    return e;
}
Event key(Event::Type type, int vk, bool alt, WindowId window) {
    Event e = make(type, window);
    e.vk = vk;
    e.alt = alt;
    return e;
}
Event mouse(Event::Type type, Button button, int x, int y, std::uint8_t held, WindowId window) {
    Event e = make(type, window);
    e.button = button;
    e.x = x;
    e.y = y;
    e.held = held;
    return e;
}
} // namespace

Event key_down(int vk, bool alt, WindowId window) {
    return key(Event::Type::KeyDown, vk, alt, window);
}
Event key_up(int vk, bool alt, WindowId window) {
    return key(Event::Type::KeyUp, vk, alt, window);
}
Event button_down(Button button, int x, int y, std::uint8_t held, WindowId window) {
    return mouse(Event::Type::ButtonDown, button, x, y, held, window);
}
Event button_up(Button button, int x, int y, std::uint8_t held, WindowId window) {
    return mouse(Event::Type::ButtonUp, button, x, y, held, window);
}
Event mouse_move(int x, int y, std::uint8_t held, WindowId window) {
    // Left only fills the button field, as a move has no button of its own; the pressed ones
    // travel in held.
    return mouse(Event::Type::MouseMove, Button::Left, x, y, held, window);
}
Event focus_gained(WindowId window) {
    return make(Event::Type::FocusGained, window);
}
Event focus_lost(WindowId window) {
    return make(Event::Type::FocusLost, window);
}
Event resized(int w, int h, WindowId window) {
    Event e = make(Event::Type::Resized, window);
    e.width = w;
    e.height = h;
    return e;
}
Event exposed(WindowId window) {
    return make(Event::Type::Exposed, window);
}
Event close_requested(WindowId window) {
    return make(Event::Type::CloseRequested, window);
}
Event quit() {
    return make(Event::Type::Quit, 0);
}
} // namespace script

struct VirtualClockHost::State {
    // The callback captures this, so a State must stay at one address for life; the host keeps it
    // behind a unique_ptr.
    explicit State(const VirtualClockConfig& c)
        : config(c), now(c.start_ms),
          pending(c.refresh_hz, c.start_ms,
                  [this](WindowId id, std::span<const raster::Rect> rects) { show(id, rects); }) {}

    VirtualClockConfig config;
    std::uint64_t now = 0;
    PendingChanges pending;

    struct Window {
        WindowState info;
        raster::Surface framebuffer;
        raster::Surface screen;
        // Set by create_window() and valid only while the id is registered there, so the window
        // and its entry have to be removed together.
        WindowChanges* changes = nullptr; // in `pending`
        raster::Rect bounds() const { return framebuffer.bounds(); }
    };
    std::map<WindowId, Window> windows; // ids grow, so this is creation order
    // Starts at 1 because 0 means "no window" as a result and "the newest window" in a scripted
    // event.
    WindowId next_id = 1;
    int created = 0;

    // Scripted events keyed by (due time, order of scripting).
    std::multimap<std::pair<std::uint64_t, std::uint64_t>, Event> script;
    std::uint64_t sequence = 0;
    int exhausted = 0;

    int exclusive_frames = 0;
    raster::Surface last_frame;
    std::vector<MessageBoxRecord> boxes;
    std::vector<std::string> debug;
    bool cursor_visible = true;
    std::vector<bool> cursor_calls;
    int cursor_x = 0, cursor_y = 0;

    Window* find(WindowId id) {
        auto it = windows.find(id);
        return it == windows.end() ? nullptr : &it->second;
    }
    // Runs inside PendingChanges::show_now(), once per ready window, so present_count rises by one
    // however many rectangles come. The id must still be in windows, or at() throws.
    void show(WindowId id, std::span<const raster::Rect> rects) {
        Window& w = windows.at(id);
        w.info.last_shown.assign(rects.begin(), rects.end());
        for (const raster::Rect& r : rects)
            raster::blit(w.screen, r.x, r.y, w.framebuffer, r, raster::Rop::SrcCopy);
        ++w.info.present_count;
    }

    // The framebuffer is replaced first because bounds() reads its size. A window in exclusive
    // mode ends with no changes; any other has its whole new area marked and held.
    void resize(Window& w, int width, int height) {
        w.framebuffer = raster::resized(w.framebuffer, width, height);
        w.screen = raster::resized(w.screen, width, height);
        w.info.w = width;
        w.info.h = height;
        if (w.info.exclusive)
            w.changes->clear();
        else
            w.changes->restart(w.bounds());
    }

    // The sequence number breaks ties: two events scripted for time 100 get keys such as (100, 4)
    // and (100, 5) and come out in that order.
    void push(std::uint64_t t, const Event& e) { script.emplace(std::pair{t, sequence++}, e); }

    // Takes the earliest due event, resolving its window; false when none is due.
    bool take_due(Event& out) {
        while (!script.empty() && script.begin()->first.first <= now) {
            Event e = script.begin()->second;
            script.erase(script.begin());
            // Window 0 is resolved here, not when scripted, so an event may be queued before its
            // window is created. With no windows it stays 0 and is still delivered, while an event
            // for a destroyed window is dropped and the loop tries the next.
            if (e.type != Event::Type::Quit) {
                if (e.window == 0 && !windows.empty())
                    e.window = windows.rbegin()->first;
                else if (e.window != 0 && !find(e.window))
                    continue;
            }
            // Effects on the host come before the event is returned, so the program handling a
            // Resized already finds the new framebuffer.
            deliver(e);
            out = e;
            return true;
        }
        return false;
    }

    void deliver(const Event& e) {
        Window* w = find(e.window);
        switch (e.type) {
        case Event::Type::Resized:
            if (w && e.width > 0 && e.height > 0)
                resize(*w, e.width, e.height);
            break;
        case Event::Type::MouseMove:
        case Event::Type::ButtonDown:
        case Event::Type::ButtonUp:
            // Mouse events carry client coordinates and the cursor is kept in screen ones: (10,
            // 20) in a window at (100, 50) puts it at (110, 70). Without a window they count as
            // screen coordinates.
            cursor_x = (w ? w->info.x : 0) + e.x;
            cursor_y = (w ? w->info.y : 0) + e.y;
            break;
        default:
            break;
        }
    }
};

namespace {
// The same range as FrameClock's own clamp, so the stored configuration agrees with the clock
// built from it.
VirtualClockConfig clamped(VirtualClockConfig config) {
    config.refresh_hz = std::clamp(config.refresh_hz, 1, 1000);
    return config;
}
} // namespace

VirtualClockHost::VirtualClockHost(VirtualClockConfig config)
    : s_(std::make_unique<State>(clamped(config))) {}

VirtualClockHost::~VirtualClockHost() = default;

void VirtualClockHost::advance(std::uint64_t ms) {
    move_clock(s_->now + ms);
}

// on_clock runs while now still holds the old time, so a callback that reads now_ms() gets from. A
// time in the past leaves the clock alone; it never runs backwards.
void VirtualClockHost::move_clock(std::uint64_t to) {
    if (to > s_->now && on_clock)
        on_clock(s_->now, to);
    s_->now = std::max(s_->now, to);
}
std::uint64_t VirtualClockHost::start_ms() const {
    return s_->config.start_ms;
}

void VirtualClockHost::queue(const Event& event) {
    s_->push(s_->now, event);
}
void VirtualClockHost::at(std::uint64_t time_ms, const Event& event) {
    // Raising a past time to now keeps the event behind those already due: with the clock at 500,
    // at(200) is keyed 500 and follows earlier events keyed 500.
    s_->push(std::max(time_ms, s_->now), event);
}
void VirtualClockHost::after(std::uint64_t delay_ms, const Event& event) {
    s_->push(s_->now + delay_ms, event);
}
void VirtualClockHost::key_press(int vk, bool alt, WindowId window) {
    queue(script::key_down(vk, alt, window));
    queue(script::key_up(vk, alt, window));
}
void VirtualClockHost::click(Button button, int x, int y, std::uint8_t held, WindowId window) {
    // The parameter held does not hide the namespace here, since a name before :: is looked up
    // only among namespaces, types and templates.
    const std::uint8_t bit = held::of(button);
    queue(script::button_down(button, x, y, std::uint8_t(held | bit), window));
    queue(script::button_up(button, x, y, std::uint8_t(held & ~bit), window));
}
std::size_t VirtualClockHost::pending_events() const {
    return s_->script.size();
}
int VirtualClockHost::script_exhausted_count() const {
    return s_->exhausted;
}

const VirtualClockHost::WindowState* VirtualClockHost::window(WindowId id) const {
    auto it = s_->windows.find(id);
    return it == s_->windows.end() ? nullptr : &it->second.info;
}
std::vector<WindowId> VirtualClockHost::windows() const {
    std::vector<WindowId> ids;
    for (const auto& w : s_->windows)
        ids.push_back(w.first);
    return ids;
}
WindowId VirtualClockHost::newest_window() const {
    return s_->windows.empty() ? 0 : s_->windows.rbegin()->first;
}
int VirtualClockHost::windows_created() const {
    return s_->created;
}

const raster::Surface* VirtualClockHost::screen(WindowId id) const {
    auto it = s_->windows.find(id);
    return it == s_->windows.end() ? nullptr : &it->second.screen;
}
bool VirtualClockHost::present_pending() const {
    return s_->pending.any_pending();
}
void VirtualClockHost::show_pending() {
    // With the deadline equal to now, waiting() shows nothing and only releases held changes.
    // show_now() then ignores the refresh slot but marks it used, so a present() in the same slot
    // shows nothing more.
    s_->pending.waiting(s_->now, s_->now);
    if (s_->pending.any_ready())
        s_->pending.show_now(s_->now);
}

int VirtualClockHost::exclusive_frame_count() const {
    return s_->exclusive_frames;
}
const raster::Surface& VirtualClockHost::last_exclusive_frame() const {
    return s_->last_frame;
}
const std::vector<VirtualClockHost::MessageBoxRecord>& VirtualClockHost::message_boxes() const {
    return s_->boxes;
}
const std::vector<std::string>& VirtualClockHost::debug_lines() const {
    return s_->debug;
}
bool VirtualClockHost::cursor_visible() const {
    return s_->cursor_visible;
}
const std::vector<bool>& VirtualClockHost::cursor_calls() const {
    return s_->cursor_calls;
}

int VirtualClockHost::screen_width() const {
    return s_->config.screen_width;
}
int VirtualClockHost::screen_height() const {
    return s_->config.screen_height;
}
std::uint64_t VirtualClockHost::now_ms() const {
    return s_->now;
}

WindowId VirtualClockHost::create_window(int x, int y, int w, int h, std::string_view title) {
    State::Window win;
    win.framebuffer = raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
    // Failing before next_id and created are touched means a refused window uses up no id and is
    // not counted.
    if (win.framebuffer.empty())
        return 0;
    win.screen = raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
    const WindowId id = s_->next_id++;
    win.info.id = id;
    win.info.x = x;
    win.info.y = y;
    win.info.w = w;
    win.info.h = h;
    win.info.title = std::string(title);
    s_->pending.add_window(id, false);
    // The entry must be added before find() can return it. It lives in pending, so moving win into
    // the map below leaves the pointer good.
    win.changes = s_->pending.find(id);
    s_->windows.emplace(id, std::move(win));
    ++s_->created;
    return id;
}

// Scripted events aimed at the window stay queued and still count in pending_events() until
// take_due() reaches and drops them.
void VirtualClockHost::destroy_window(WindowId window) {
    s_->windows.erase(window);
    s_->pending.remove_window(window);
}

void VirtualClockHost::show_window(WindowId window, bool shown) {
    State::Window* w = s_->find(window);
    // Showing a window that is already shown must not restart it, which would mark its whole area
    // again.
    if (!w || w->info.shown == shown)
        return;
    w->info.shown = shown;
    w->changes->set_shown(shown);
    if (shown && !w->info.exclusive)
        w->changes->restart(w->bounds());
}

// The pointer stays good until destroy_window(), as map entries do not move, but a resize assigns
// a new surface to it: read the size and pixels afresh after each event.
raster::Surface* VirtualClockHost::framebuffer(WindowId window) {
    State::Window* w = s_->find(window);
    return w ? &w->framebuffer : nullptr;
}

void VirtualClockHost::mark_changed(WindowId window, const raster::Rect& rect) {
    State::Window* w = s_->find(window);
    if (w && !w->info.exclusive)
        w->changes->mark(rect, w->bounds());
}

// Unlike a wait, this does not release held changes first, and it never moves the clock.
void VirtualClockHost::present() {
    s_->pending.present(s_->now);
}

bool VirtualClockHost::enter_exclusive(WindowId window, int w, int h) {
    State::Window* win = s_->find(window);
    if (!win || w <= 0 || h <= 0)
        return false;
    // Set before resize() below, which looks at the flag to drop the window's changes instead of
    // marking everything.
    win->info.exclusive = true;
    win->changes->clear();
    win->info.exclusive_w = w;
    win->info.exclusive_h = h;
    win->info.x = 0;
    win->info.y = 0;
    const int sw = s_->config.screen_width, sh = s_->config.screen_height;
    if (win->info.w != sw || win->info.h != sh) {
        s_->resize(*win, sw, sh);
        queue(script::resized(sw, sh, window));
    }
    return true;
}

void VirtualClockHost::leave_exclusive(WindowId window) {
    State::Window* w = s_->find(window);
    if (!w || !w->info.exclusive)
        return;
    w->info.exclusive = false;
    w->info.exclusive_w = w->info.exclusive_h = 0;
    // Marks were ignored during exclusive mode, so the whole client area has to be shown again.
    w->changes->restart(w->bounds());
}

void VirtualClockHost::present_exclusive(WindowId window, const raster::Surface& frame) {
    State::Window* w = s_->find(window);
    if (!w || !w->info.exclusive)
        return;
    s_->last_frame = raster::convert(frame, frame.format());
    ++s_->exclusive_frames;
    // The frame is stored before the clock moves, so on_clock sees it for the interval it covers.
    // From 0 at 60 Hz, successive calls land on 16, 33 and 50.
    move_clock(s_->pending.clock().refresh_after(s_->now));
}

void VirtualClockHost::set_cursor_visible(bool visible) {
    s_->cursor_visible = visible;
    s_->cursor_calls.push_back(visible);
}

// Follows delivered mouse events only; a scripted move still in the queue has no effect yet.
void VirtualClockHost::cursor_position(int& x, int& y) const {
    x = s_->cursor_x;
    y = s_->cursor_y;
}

void VirtualClockHost::message_box(std::string_view caption, std::string_view text) {
    s_->boxes.push_back({std::string(caption), std::string(text)});
}

void VirtualClockHost::debug_output(std::string_view text) {
    s_->debug.emplace_back(text);
}

bool VirtualClockHost::wait_event(Event& event, int timeout_ms) {
    // Runs before the queue is looked at, so an event the callback queues can be returned by this
    // same wait.
    if (timeout_ms != 0 && on_wait)
        on_wait();
    if (s_->take_due(event))
        return true;
    if (timeout_ms == 0)
        return false;
    const bool limited = timeout_ms > 0;
    // Fixed once, so stops at refreshes do not lengthen the wait. UINT64_MAX stands for "no limit"
    // here and for "no event" in next.
    const std::uint64_t deadline = limited ? s_->now + std::uint64_t(timeout_ms) : UINT64_MAX;
    for (;;) {
        const std::uint64_t next =
            s_->script.empty() ? UINT64_MAX : s_->script.begin()->first.first;
        const std::uint64_t wake = s_->pending.waiting(s_->now, deadline);
        // Say 60 Hz from 0, a show and then a mark at 5, a timeout of 100 and an event at 40.
        // waiting() returns 16 and the clock stops there; the next pass shows the changes and
        // returns 105, so the clock goes on to 40. An event due exactly at the refresh is
        // delivered first.
        if (wake < std::min(deadline, next)) {
            move_clock(wake); // the refresh that shows what is ready
            continue;
        }
        // Reached only after ready changes have been shown, because their refresh would have been
        // an earlier wake.
        if (next == UINT64_MAX && !limited) {
            ++s_->exhausted;
            event = script::quit();
            return true;
        }
        // Strictly later: an event due exactly at the deadline is still delivered instead of a
        // timeout.
        if (next > deadline) {
            move_clock(deadline);
            return false;
        }
        move_clock(next);
        if (s_->take_due(event))
            return true;
        // Everything due then was aimed at destroyed windows; keep waiting.
    }
}

} // namespace host
