// The web host: its windows and glimmer's exclusive frames on the page's canvas, over the parts a
// page has one of: the canvas presenter (canvas.h), the waiter that hands the page's thread back
// to the browser (wait.h), and the page's input (events.h).

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "canvas.h"
#include "events.h"
#include "host/refresh.h"
#include "host/web.h"
#include "raster/blit.h"
#include "wait.h"

extern "C" {
// web_host.js. The message box waits until it is dismissed (an Asyncify import).
void starfall_page_open(int* size);
void starfall_message_box(const char* caption, int caption_len, const char* text, int text_len);
void starfall_cursor(int visible);
void starfall_debug(const char* text, int len);
}

namespace host {
namespace {

using raster::Rect;
using raster::Surface;

// The browser draws at the display's refresh; 60 a second is what a page can count on.
constexpr int kRefreshHz = 60;
// The page gives its pixel scale in quarters: 4 is one device pixel to each of the program's.
constexpr int kWholeQuarters = 4;

class WebHost final : public Host {
  public:
    explicit WebHost(raster::ScaleMode scale)
        : scale_(scale),
          pending_(kRefreshHz, now_ms(), [this](WindowId id, std::span<const Rect> rects) {
              show(windows_.at(id), rects);
          }) {
        int size[3] = {0, 0, kWholeQuarters};
        starfall_page_open(size);
        set_screen(size[0], size[1], size[2]);
    }

    int screen_width() const override { return screen_w_; }
    int screen_height() const override { return screen_h_; }
    std::uint64_t now_ms() const override { return std::uint64_t(emscripten_get_now()); }

    WindowId create_window(int x, int y, int w, int h, std::string_view) override {
        Surface fb = Surface::create(std::max(w, 1), std::max(h, 1), raster::PixelFormat::Xrgb8888);
        if (fb.empty())
            return 0;
        Window placed;
        placed.x = x;
        placed.y = y;
        placed.framebuffer = std::move(fb);
        if (!place(placed))
            return 0; // too large to be scaled onto the canvas
        const WindowId id = next_id_++;
        Window& win = windows_[id] = std::move(placed);
        pending_.add_window(id, false);
        win.changes = pending_.find(id);
        return id;
    }

    void destroy_window(WindowId window) override {
        if (Window* w = find(window)) {
            if (w->changes->shown())
                canvas_.clear(w->on_canvas);
            windows_.erase(window);
            pending_.remove_window(window);
        }
    }

    void show_window(WindowId window, bool shown) override {
        Window* w = find(window);
        if (!w || w->changes->shown() == shown)
            return;
        w->changes->set_shown(shown);
        if (!shown)
            canvas_.clear(w->on_canvas);
        else if (!w->exclusive)
            w->changes->restart(w->framebuffer.bounds());
    }

    raster::Surface* framebuffer(WindowId window) override {
        Window* w = find(window);
        return w ? &w->framebuffer : nullptr;
    }

    void mark_changed(WindowId window, const Rect& rect) override {
        Window* w = find(window);
        if (w && !w->exclusive) // an exclusive window shows only its exclusive frames
            w->changes->mark(rect, w->framebuffer.bounds());
    }

    void present() override { pending_.present(now_ms()); }

    bool enter_exclusive(WindowId window, int w, int h) override {
        Window* win = find(window);
        if (!win || w <= 0 || h <= 0)
            return false;
        win->exclusive = true;
        win->afresh = true;
        win->changes->clear();
        cover_screen(window, *win);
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
        if (win->changes->shown() && !frame.empty())
            canvas_.show_frame(frame, scale_, std::exchange(win->afresh, false));
        // Paced by the display: the browser shows it at its next frame.
        waiter_.next_frame();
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
            waiter_.until(now, wake, wake == deadline);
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
        bool exclusive = false;
        bool afresh = false;              // what surrounds the exclusive frame is to be drawn
        WindowChanges* changes = nullptr; // in pending_
        raster::Rect on_canvas{};         // where it lies on the canvas, in device pixels
        // Where the page's pixels are denser than the program's: the window scaled to its place
        // on the canvas, and the scaler that rewrites only what was drawn.
        Surface scaled;
        std::unique_ptr<raster::FrameScaler> scaler;
    };

    Window* find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }

    // The program's screen is the canvas divided by the page's pixel scale (devicePixelRatio
    // to a quarter, 1 to 4, as the page reckons it): on a phone or a high-density display the
    // program draws what it would on an ordinary one, and its pixels are scaled sharply.
    void set_screen(int device_w, int device_h, int quarters) {
        quarters_ = std::clamp(quarters, kWholeQuarters, 4 * kWholeQuarters);
        canvas_.resize(std::max(device_w, 1), std::max(device_h, 1));
        screen_w_ =
            std::max(1, int(std::lround(double(canvas_.width()) * kWholeQuarters / quarters_)));
        screen_h_ =
            std::max(1, int(std::lround(double(canvas_.height()) * kWholeQuarters / quarters_)));
    }

    int to_device(int v) const { return int(std::lround(double(v) * quarters_ / kWholeQuarters)); }
    int to_program(int v) const { return int(std::floor(double(v) * kWholeQuarters / quarters_)); }

    // Where the window lies on the canvas, and what scales it there; false where the scaled
    // window is too large to be made.
    bool place(Window& w) {
        const int x0 = to_device(w.x), y0 = to_device(w.y);
        w.on_canvas = {x0, y0, to_device(w.x + w.framebuffer.width()) - x0,
                       to_device(w.y + w.framebuffer.height()) - y0};
        if (quarters_ == kWholeQuarters) {
            w.scaled = Surface{};
            w.scaler.reset();
            return true;
        }
        if (w.scaled.width() != w.on_canvas.w || w.scaled.height() != w.on_canvas.h)
            w.scaled = Surface::create(std::max(w.on_canvas.w, 1), std::max(w.on_canvas.h, 1),
                                       raster::PixelFormat::Xrgb8888);
        w.scaler = std::make_unique<raster::FrameScaler>();
        return !w.scaled.empty();
    }

    void show(Window& w, std::span<const Rect> rects) {
        if (!w.scaler) {
            for (const Rect& r : rects)
                canvas_.show(w.framebuffer, r, w.x + r.x, w.y + r.y);
            return;
        }
        if (w.scaled.empty())
            return;
        for (const Rect& r : w.scaler->scale_changed(w.scaled, w.scaled.bounds(), w.framebuffer,
                                                     raster::ScaleMode::Sharp, rects))
            canvas_.show(w.scaled, r, w.on_canvas.x + r.x, w.on_canvas.y + r.y);
    }

    // The window takes the whole screen; a change of its size reaches the program as a resize
    // does.
    void cover_screen(WindowId id, Window& w) {
        w.x = w.y = 0;
        if (w.framebuffer.width() == screen_w_ && w.framebuffer.height() == screen_h_) {
            place(w);
            return;
        }
        w.framebuffer = raster::resized(w.framebuffer, screen_w_, screen_h_);
        place(w);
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

    // The canvas took a new size or scale: windows that covered the screen follow it, each told
    // by a Resized event, and the canvas shows the windows again at once.
    void resize_screen(int w, int h, int quarters) {
        const int old_w = screen_w_, old_h = screen_h_;
        set_screen(w, h, quarters);
        for (auto& [id, win] : windows_) {
            const bool covered = win.x == 0 && win.y == 0 && win.framebuffer.width() == old_w &&
                                 win.framebuffer.height() == old_h;
            win.afresh = true;
            if ((covered || win.exclusive) &&
                (win.framebuffer.width() != screen_w_ || win.framebuffer.height() != screen_h_)) {
                win.x = win.y = 0;
                win.framebuffer = raster::resized(win.framebuffer, screen_w_, screen_h_);
                queued_.push_back(resized_event(id, win));
            }
            place(win);
            if (!win.exclusive)
                win.changes->mark_all(win.framebuffer.bounds());
        }
        pending_.show_now(now_ms());
    }

    // Input goes to the newest window, as the page shows only that one.
    bool next_event(Event& event) {
        for (;;) {
            if (!queued_.empty()) {
                event = queued_.front();
                queued_.erase(queued_.begin());
                return true;
            }
            int quarters = quarters_;
            if (!web::next_page_event(event, quarters))
                return false;
            if (event.type == Event::Type::Resized) {
                if (event.width != canvas_.width() || event.height != canvas_.height() ||
                    quarters != quarters_)
                    resize_screen(event.width, event.height, quarters);
                continue;
            }
            if (windows_.empty())
                continue;
            const auto& [id, w] = *windows_.rbegin();
            event.window = id;
            if (event.type == Event::Type::ButtonDown || event.type == Event::Type::ButtonUp ||
                event.type == Event::Type::MouseMove) {
                event.x = to_program(event.x);
                event.y = to_program(event.y);
                cursor_x_ = event.x;
                cursor_y_ = event.y;
                event.x -= w.x;
                event.y -= w.y;
            }
            return true;
        }
    }

    raster::ScaleMode scale_;
    web::Canvas canvas_;
    int quarters_ = kWholeQuarters;
    int screen_w_ = 1, screen_h_ = 1;
    web::Waiter waiter_;
    std::map<WindowId, Window> windows_;
    PendingChanges pending_;
    WindowId next_id_ = 1;
    std::vector<Event> queued_;
    int cursor_x_ = 0, cursor_y_ = 0;
};

} // namespace

std::unique_ptr<Host> make_web_host(raster::ScaleMode scale) {
    return std::make_unique<WebHost>(scale);
}

} // namespace host
