// The web host: windows and glimmer's exclusive frames on the page's canvas, input from the
// page's listeners, and waits that give the page's thread back to the browser until input, a
// timer or the display's next frame comes.

#include <emscripten.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

#include "canvas.h"
#include "host/refresh.h"
#include "host/web.h"
#include "raster/blit.h"
#include "raster/scale.h"

extern "C" {
// web_host.js. The waits return to the browser until they are woken (Asyncify imports).
void starfall_page_open(int* size);
int starfall_next_event(int* fields);
void starfall_wait(int timeout_ms, int at_deadline);
void starfall_wait_frame();
void starfall_message_box(const char* caption, int caption_len, const char* text, int text_len);
void starfall_cursor(int visible);
void starfall_debug(const char* text, int len);
}

namespace host {
namespace {

using raster::Rect;
using raster::Surface;

// The page's event codes (web_host.js).
enum PageEvent {
    kKeyDown = 1,
    kKeyUp,
    kButtonDown,
    kButtonUp,
    kMouseMove,
    kFocusGained,
    kFocusLost,
    kResized,
};

constexpr int kRefreshHz = 60;

class WebHost final : public Host {
  public:
    explicit WebHost(raster::ScaleMode scale)
        : scale_(scale),
          pending_(kRefreshHz, now_ms(), [this](WindowId id, std::span<const Rect> rects) {
              show(windows_.at(id), rects);
          }) {
        int size[2] = {0, 0};
        starfall_page_open(size);
        canvas_.resize(std::max(size[0], 1), std::max(size[1], 1));
    }

    int screen_width() const override { return canvas_.width(); }
    int screen_height() const override { return canvas_.height(); }
    std::uint64_t now_ms() const override { return std::uint64_t(emscripten_get_now()); }

    WindowId create_window(int x, int y, int w, int h, std::string_view) override {
        Surface fb = Surface::create(std::max(w, 1), std::max(h, 1), raster::PixelFormat::Xrgb8888);
        if (fb.empty())
            return 0;
        const WindowId id = next_id_++;
        Window& win = windows_[id];
        win.x = x;
        win.y = y;
        win.framebuffer = std::move(fb);
        pending_.add_window(id, false);
        win.changes = pending_.find(id);
        return id;
    }

    void destroy_window(WindowId window) override {
        if (Window* w = find(window)) {
            if (w->shown)
                canvas_.clear(placed(*w));
            windows_.erase(window);
            pending_.remove_window(window);
        }
    }

    void show_window(WindowId window, bool shown) override {
        Window* w = find(window);
        if (!w || w->shown == shown)
            return;
        w->shown = shown;
        w->changes->set_shown(shown);
        if (!shown)
            canvas_.clear(placed(*w));
        else if (!w->exclusive)
            w->changes->restart(w->framebuffer.bounds());
    }

    raster::Surface* framebuffer(WindowId window) override {
        Window* w = find(window);
        return w ? &w->framebuffer : nullptr;
    }

    void mark_changed(WindowId window, const Rect& rect) override {
        Window* w = find(window);
        if (w && !w->exclusive)
            w->changes->mark(rect, w->framebuffer.bounds());
    }

    void present() override { pending_.present(now_ms()); }

    bool enter_exclusive(WindowId window, int w, int h) override {
        Window* win = find(window);
        if (!win || w <= 0 || h <= 0)
            return false;
        win->exclusive = true;
        win->changes->clear();
        cover_screen(window, *win);
        fit_ = {};
        return true;
    }

    void leave_exclusive(WindowId window) override {
        Window* win = find(window);
        if (!win || !win->exclusive)
            return;
        win->exclusive = false;
        canvas_.clear({0, 0, canvas_.width(), canvas_.height()});
        win->changes->restart(win->framebuffer.bounds());
    }

    void present_exclusive(WindowId window, const Surface& frame) override {
        Window* win = find(window);
        if (!win || !win->exclusive)
            return;
        if (win->shown && !frame.empty()) {
            const Rect fit = raster::fit(frame.width(), frame.height(), canvas_.width(),
                                         canvas_.height(), scale_);
            const bool kept = fit == fit_ && screen_.width() == canvas_.width() &&
                              screen_.height() == canvas_.height();
            if (!kept) {
                // A new place for the frame: the border around it goes black, once.
                screen_ = Surface::create(canvas_.width(), canvas_.height(),
                                          raster::PixelFormat::Xrgb8888);
                canvas_.clear({0, 0, canvas_.width(), canvas_.height()});
                fit_ = fit;
            }
            if (!screen_.empty())
                for (const Rect& r : scaler_.scale(screen_, fit, frame, scale_, kept))
                    canvas_.put(screen_, r, r.x, r.y);
        }
        // Paced by the display: the browser shows it at its next frame.
        starfall_wait_frame();
    }

    void set_cursor_visible(bool visible) override { starfall_cursor(visible ? 1 : 0); }
    void cursor_position(int& x, int& y) const override {
        x = cursor_x_;
        y = cursor_y_;
    }

    void message_box(std::string_view caption, std::string_view text) override {
        starfall_message_box(caption.data(), int(caption.size()), text.data(), int(text.size()));
    }
    void debug_output(std::string_view text) override {
        starfall_debug(text.data(), int(text.size()));
    }

    bool wait_event(Event& event, int timeout_ms) override {
        if (next_event(event))
            return true;
        if (timeout_ms == 0)
            return false;
        const std::uint64_t deadline =
            timeout_ms < 0 ? UINT64_MAX : now_ms() + std::uint64_t(timeout_ms);
        for (;;) {
            // The refresh that shows what is ready, then on to the caller's deadline.
            const std::uint64_t now = now_ms(), wake = pending_.waiting(now, deadline);
            if (wake <= now)
                return false;
            starfall_wait(wake == UINT64_MAX ? -1
                                             : int(std::min<std::uint64_t>(wake - now, INT_MAX)),
                          wake == deadline ? 1 : 0);
            if (next_event(event))
                return true;
            if (now_ms() >= deadline)
                return false;
        }
    }

  private:
    struct Window {
        int x = 0, y = 0;
        Surface framebuffer;
        bool shown = false, exclusive = false;
        WindowChanges* changes = nullptr; // in pending_
    };

    Window* find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }

    Rect placed(const Window& w) const {
        return {w.x, w.y, w.framebuffer.width(), w.framebuffer.height()};
    }

    void show(const Window& w, std::span<const Rect> rects) {
        for (const Rect& r : rects)
            canvas_.put(w.framebuffer, r, w.x + r.x, w.y + r.y);
    }

    // The window takes the whole screen; a change of its size reaches the program as a resize
    // does.
    void cover_screen(WindowId id, Window& w) {
        w.x = w.y = 0;
        if (w.framebuffer.width() == canvas_.width() && w.framebuffer.height() == canvas_.height())
            return;
        w.framebuffer = raster::resized(w.framebuffer, canvas_.width(), canvas_.height());
        queued_.push_back(resized_event(id, w));
    }

    static Event resized_event(WindowId id, const Window& w) {
        Event r;
        r.type = Event::Type::Resized;
        r.window = id;
        r.width = w.framebuffer.width();
        r.height = w.framebuffer.height();
        return r;
    }

    // The canvas took a new size: windows that covered the screen follow it.
    void resize_screen(int w, int h, std::vector<WindowId>& followed) {
        const int old_w = canvas_.width(), old_h = canvas_.height();
        canvas_.resize(std::max(w, 1), std::max(h, 1));
        fit_ = {};
        for (auto& [id, win] : windows_) {
            const bool covered = win.x == 0 && win.y == 0 && win.framebuffer.width() == old_w &&
                                 win.framebuffer.height() == old_h;
            if (covered || win.exclusive) {
                win.x = win.y = 0;
                win.framebuffer =
                    raster::resized(win.framebuffer, canvas_.width(), canvas_.height());
                followed.push_back(id);
            }
            if (!win.exclusive)
                win.changes->mark_all(win.framebuffer.bounds());
        }
        // The canvas lost what it showed: it is shown again at once.
        pending_.show_now(now_ms());
    }

    WindowId newest() const { return windows_.empty() ? 0 : windows_.rbegin()->first; }

    bool next_event(Event& event) {
        if (!queued_.empty()) {
            event = queued_.front();
            queued_.erase(queued_.begin());
            return true;
        }
        int f[9] = {};
        while (starfall_next_event(f)) {
            const WindowId window = newest();
            if (!window)
                continue;
            event = Event{};
            event.window = window;
            switch (f[0]) {
            case kKeyDown:
            case kKeyUp:
                event.type = f[0] == kKeyDown ? Event::Type::KeyDown : Event::Type::KeyUp;
                event.vk = f[1];
                event.alt = f[2] != 0;
                return true;
            case kButtonDown:
            case kButtonUp:
            case kMouseMove: {
                const Window& w = windows_[window];
                event.type = f[0] == kButtonDown ? Event::Type::ButtonDown
                             : f[0] == kButtonUp ? Event::Type::ButtonUp
                                                 : Event::Type::MouseMove;
                event.button = f[3] == 2   ? Button::Right
                               : f[3] == 1 ? Button::Middle
                                           : Button::Left;
                cursor_x_ = f[4];
                cursor_y_ = f[5];
                event.x = f[4] - w.x;
                event.y = f[5] - w.y;
                event.held = std::uint8_t(f[6]);
                return true;
            }
            case kFocusGained:
            case kFocusLost:
                event.type =
                    f[0] == kFocusGained ? Event::Type::FocusGained : Event::Type::FocusLost;
                return true;
            case kResized: {
                if (f[7] == canvas_.width() && f[8] == canvas_.height())
                    continue;
                std::vector<WindowId> followed;
                resize_screen(f[7], f[8], followed);
                for (const WindowId id : followed)
                    queued_.push_back(resized_event(id, windows_[id]));
                if (!queued_.empty())
                    return next_event(event);
                continue;
            }
            default:
                continue;
            }
        }
        return false;
    }

    raster::ScaleMode scale_;
    web::Canvas canvas_;
    std::map<WindowId, Window> windows_;
    PendingChanges pending_;
    WindowId next_id_ = 1;
    std::vector<Event> queued_;
    int cursor_x_ = 0, cursor_y_ = 0;
    // Exclusive frames: scaled into the screen's pixels, then the changed parts to the canvas.
    raster::FrameScaler scaler_;
    Surface screen_;
    Rect fit_{};
};

} // namespace

std::unique_ptr<Host> make_web_host(raster::ScaleMode scale) {
    return std::make_unique<WebHost>(scale);
}

} // namespace host
