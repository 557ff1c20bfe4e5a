// The SDL host: its windows, their events and the exclusive mode, over parts chosen once: the
// presenter kind each window is shown through (present.h), the waiter (wait.h), and the end
// pipe. Opening the display is display.cpp's, input events are events.cpp's, and what is done on
// X11 itself is behind x11_parts.h.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "box_watch.h"
#include "display.h"
#include "events.h"
#include "host/host.h"
#include "host/notify.h"
#include "host/refresh.h"
#include "host/screenshot.h"
#include "host/sdl.h"
#include "icon.h"
#include "present.h"
#include "raster/blit.h"
#include "wait.h"
#include "x11_parts.h"

namespace host {
namespace {

using raster::Rect;

constexpr int kVkSnapshot = 0x2C; // Print Screen

class SdlHost final : public Host {
  public:
    explicit SdlHost(const SdlConfig& config) : config_(config), end_(config.end_fd) {}

    ~SdlHost() override {
        for (auto& [id, w] : windows_)
            release(w);
        windows_.clear();
        if (foreign_)
            SDL_DestroyWindow(foreign_); // never handed out; SDL leaves the X window alone
        if (foreign())
            sdl::x11::settle_foreign_errors();
        waiter_.reset();
        if (icon_)
            SDL_FreeSurface(icon_);
        if (initialised_)
            sdl::close_display();
    }

    bool init(std::string& why_not) {
        if (foreign()) {
            why_not = foreign_placement_refused();
            if (!why_not.empty()) {
                why_not = "drawing into an existing window " + why_not;
                return false;
            }
        }
        sdl::DisplayInfo display;
        if (!config_.app_id.empty()) {
            // SDL names the windows' class after this (X11's WM_CLASS, Wayland's app id) when
            // its video starts; one the user gave is kept.
            setenv("SDL_VIDEO_X11_WMCLASS", config_.app_id.c_str(), 0);
            setenv("SDL_VIDEO_WAYLAND_WMCLASS", config_.app_id.c_str(), 0);
        }
        if (!sdl::open_display(display, why_not, config_.placement == Placement::Window))
            return false;
        initialised_ = true;
        // A full-screen program covers one monitor; the others are placed on the whole screen.
        sdl::Monitor shown{0, 0, display.width, display.height, true};
        if (config_.placement == Placement::Screen) {
            const int i = sdl::pick_monitor(display.monitors, config_.monitor);
            if (i < 0) {
                const std::size_t n = display.monitors.size();
                why_not = "no monitor " + std::to_string(config_.monitor) + ": the display has " +
                          (n == 1 ? std::string("one, 0")
                                  : std::to_string(n) + ", 0 to " + std::to_string(n - 1));
                refusal_ = SdlRefusal::NoSuchMonitor;
                return false;
            }
            shown = display.monitors[std::size_t(i)];
        }
        display_x_ = shown.x;
        display_y_ = shown.y;
        display_w_ = shown.w;
        display_h_ = shown.h;
        // A high-density display gives the program a screen of its points, not its pixels, and
        // shows each of the program's pixels as scale_ of its own, as desktops do for programs
        // that know nothing of scaling.
        scale_ = config_.pixel_scale > 0 ? config_.pixel_scale : display.scale;
        unit_ = display.unit;
        screen_w_ = to_program(display_w_);
        screen_h_ = to_program(display_h_);
        if (config_.placement == Placement::Window) {
            screen_w_ = config_.window_w;
            screen_h_ = config_.window_h;
        } else if (foreign()) {
            // Wrapped at once: its size is the screen's before the program asks.
            int fw = 0, fh = 0;
            foreign_ = sdl::x11::open_foreign(config_.placement == Placement::RootWindow,
                                              config_.existing_window, fw, fh, why_not);
            if (!foreign_)
                return false;
            screen_w_ = to_program(fw);
            screen_h_ = to_program(fh);
        }
        pending_.clock() = FrameClock(display.refresh_hz, SDL_GetTicks64());
        kind_ = choose_presenter();
        icon_ = sdl::icon_from_png(config_.icon_png);
        waiter_ = sdl::make_sdl_waiter();
        return true;
    }

    SdlRefusal refusal() const { return refusal_; }

    int screen_width() const override { return screen_w_; }
    int screen_height() const override { return screen_h_; }
    std::uint64_t now_ms() const override { return SDL_GetTicks64(); }

    WindowId create_window(int x, int y, int w, int h, std::string_view title) override {
        Window win;
        const bool named = config_.placement == Placement::Window && !config_.title.empty();
        const std::string name(named ? config_.title : title);
        // The program's coordinates are its screen's; SDL's are scale_ / unit_ times them.
        if (foreign_) {
            // The first top-level window is the foreign one, of the size it has.
            win.sdl = std::exchange(foreign_, nullptr);
            win.foreign = true;
            SDL_GetWindowSize(win.sdl, &w, &h);
            w = to_program(w);
            h = to_program(h);
        } else if (config_.placement == Placement::Window) {
            // The window fits the work area, centred in it; a program's screen larger than that
            // is shown scaled down. Once shown, its frame is known and counted too.
            SDL_Rect place{SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, to_sdl(w), to_sdl(h)};
            SDL_Rect area;
            if (SDL_GetDisplayUsableBounds(0, &area) == 0)
                place = fit_into(place.w, place.h, area, {});
            win.sdl =
                SDL_CreateWindow(name.c_str(), place.x, place.y, place.w, place.h,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | sdl::density_flags());
            win.fit_pending = true;
        } else {
            // A window the size of the program's screen covers the monitor.
            const bool covers = x == 0 && y == 0 && w == screen_w_ && h == screen_h_;
            const int px = display_x_ + to_sdl(x), py = display_y_ + to_sdl(y);
            const int pw = covers ? display_w_ : to_sdl(w), ph = covers ? display_h_ : to_sdl(h);
            win.sdl =
                SDL_CreateWindow(name.c_str(), px, py, pw, ph,
                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | sdl::density_flags() |
                                     (covers ? sdl::covering_flags() : 0));
            if (win.sdl && covers)
                sdl::cover_screen(win.sdl);
        }
        if (!win.sdl) {
            std::fprintf(stderr, "host: cannot create a window: %s\n", SDL_GetError());
            return 0;
        }
        // The waiter is chosen with the first window, through whose connection it waits; SDL's
        // waits until then.
        // A full-screen window follows the display when its size changes (xrandr -s).
        if (config_.placement == Placement::Screen && !screen_watched_) {
            screen_watched_ = true;
            sdl::x11::watch_screen_size(win.sdl);
        }
        if (!waiter_chosen_) {
            waiter_chosen_ = true;
            if (auto x11 = sdl::x11::make_waiter(win.sdl))
                waiter_ = std::move(x11);
        }
        win.view = make_presenter(win.sdl, w, h);
        if (!win.view) {
            release(win);
            return 0;
        }
        const WindowId id = next_id_++;
        by_sdl_id_[SDL_GetWindowID(win.sdl)] = id;
        if (win.foreign)
            input_.set_keys_target(id);
        else if (icon_)
            SDL_SetWindowIcon(win.sdl, icon_);
        pending_.add_window(id, win.foreign);
        win.changes = pending_.find(id);
        windows_.emplace(id, std::move(win));
        return id;
    }

    void destroy_window(WindowId window) override {
        auto it = windows_.find(window);
        if (it == windows_.end())
            return;
        by_sdl_id_.erase(SDL_GetWindowID(it->second.sdl));
        if (saver_holder_ == window)
            hold_off_screen_saver(0);
        release(it->second);
        windows_.erase(it);
        pending_.remove_window(window);
    }

    void show_window(WindowId window, bool shown) override {
        Window* w = find(window);
        if (!w)
            return;
        if (w->foreign) {
            // Shown by its owner, not by us: only what it shows starts afresh.
            if (shown && !w->exclusive)
                w->changes->restart(bounds(*w));
            return;
        }
        if (shown == w->changes->shown())
            return;
        w->changes->set_shown(shown);
        if (shown) {
            SDL_ShowWindow(w->sdl);
            SDL_RaiseWindow(w->sdl);
            SDL_SetWindowInputFocus(w->sdl);
            if (!w->exclusive)
                w->changes->restart(bounds(*w));
        } else {
            SDL_HideWindow(w->sdl);
            if (saver_holder_ == window)
                hold_off_screen_saver(0);
        }
    }

    raster::Surface* framebuffer(WindowId window) override {
        Window* w = find(window);
        return w ? &w->view->framebuffer() : nullptr;
    }

    void mark_changed(WindowId window, const Rect& rect) override {
        Window* w = find(window);
        if (w && !w->exclusive) // an exclusive window shows only its exclusive frames
            w->changes->mark(rect, bounds(*w));
    }

    void present() override { pending_.present(SDL_GetTicks64()); }

    bool enter_exclusive(WindowId window, int w, int h) override {
        Window* win = find(window);
        if (!win || w <= 0 || h <= 0)
            return false;
        win->exclusive = true;
        win->afresh = true;
        win->changes->clear();
        // Elsewhere the mode is shown in the window as it is, as on a screen of that size.
        if (config_.placement == Placement::Screen) {
            win->cover_w = display_w_;
            win->cover_h = display_h_;
            SDL_SetWindowPosition(win->sdl, display_x_, display_y_);
            SDL_SetWindowSize(win->sdl, display_w_, display_h_);
            sdl::cover_screen(win->sdl);
            SDL_RaiseWindow(win->sdl);
        }
        return true;
    }

    void leave_exclusive(WindowId window) override {
        Window* win = find(window);
        if (!win || !win->exclusive)
            return;
        win->exclusive = false;
        win->view->end_frames();
        // The window is exposed, as a display repaints its windows after a mode change.
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = SDL_GetWindowID(win->sdl);
        SDL_PushEvent(&exposed);
        win->changes->restart(bounds(*win));
    }

    void present_exclusive(WindowId window, const raster::Surface& frame) override {
        Window* win = find(window);
        if (!win || !win->exclusive || frame.empty())
            return;
        win->view->show_frame(frame, config_.scale, std::exchange(win->afresh, false));
        pace_frame();
    }

    void set_cursor_visible(bool visible) override {
        // SDL would set the cursor of every window it knows, a foreign one's too, and the root
        // window's would outlive us.
        if (!foreign())
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void cursor_position(int& x, int& y) const override {
        SDL_GetGlobalMouseState(&x, &y);
        x = to_program(x - display_x_);
        y = to_program(y - display_y_);
    }

    void message_box(std::string_view caption, std::string_view text) override {
        const std::string c(caption);
        std::string t(text);
        // A display program started by a screensaver shows nothing over the saver: the box's
        // text is one line on standard error, and the program goes on as after the box.
        if (foreign()) {
            for (char& ch : t)
                if (ch == '\n' || ch == '\r')
                    ch = ' ';
            std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
            return;
        }
        // Asked to end while it is up, the box goes away and the program goes on to its end;
        // where no box can be shown (SDL's X11 box needs the X core fonts), the text still
        // reaches the user, with the reason.
        const sdl::BoxWatch watch(end_.fd());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), nullptr) ==
            0)
            return;
        if (watch.ended())
            std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        else
            std::fprintf(stderr, "%s: %s (no message box could be shown: %s)\n", c.c_str(),
                         t.c_str(), SDL_GetError());
    }

    void debug_output(std::string_view) override {}

    bool wait_event(Event& event, int timeout_ms) override {
        const std::uint64_t deadline =
            timeout_ms < 0 ? UINT64_MAX : SDL_GetTicks64() + std::uint64_t(timeout_ms);
        for (;;) {
            if (end_requested(event))
                return true;
            // A wait that is not a poll stops at the refresh that shows what is ready.
            const std::uint64_t wake =
                timeout_ms == 0 ? deadline : pending_.waiting(SDL_GetTicks64(), deadline);
            SDL_Event e;
            if (waiter_->next(e, wake, end_)) {
                if (translate(e, event))
                    return true;
                if (SDL_GetTicks64() >= deadline &&
                    SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0)
                    return false;
            } else if (SDL_GetTicks64() >= deadline) {
                return false;
            }
        }
    }

  private:
    struct Window {
        SDL_Window* sdl = nullptr;
        std::unique_ptr<sdl::Presenter> view;
        WindowChanges* changes = nullptr; // in pending_
        bool exclusive = false;
        bool foreign = false; // someone else's X window, wrapped by SDL_CreateWindowFrom
        bool afresh = false;  // what surrounds the exclusive frame is to be drawn again
        // The size the program asked the window to take (an exclusive mode covering the screen),
        // with which its framebuffer takes the screen's.
        int cover_w = 0, cover_h = 0;
        bool fit_pending = false; // a window on a desktop, to fit the work area once shown
    };

    // What the configuration names; where it leaves it to the host, the GPU for a program of
    // exclusive frames on the whole screen where the renderer is a real GPU. Someone else's
    // window, a window on a desktop, or a window program keeps the surface.
    PresentPath choose_presenter() const {
        if (config_.present != PresentPath::Auto)
            return config_.present;
        if (config_.placement == Placement::Screen && config_.exclusive_frames &&
            sdl::has_gpu_renderer())
            return PresentPath::Gpu;
        // SDL's window surface on a Wayland output of a scale above 1 is of the window's units,
        // which SDL enlarges to the output's pixels: sharp only where those units are the
        // program's pixels.
        if (unit_ != 1 && unit_ != scale_)
            return PresentPath::StreamingTexture;
        return PresentPath::WindowSurface;
    }

    // A window whose surface SDL cannot give still works through a renderer, drawing into a
    // framebuffer of its own.
    std::unique_ptr<sdl::Presenter> make_presenter(SDL_Window* window, int w, int h) {
        if (kind_ == PresentPath::Gpu)
            if (auto p = sdl::make_gpu_presenter(window, w, h))
                return p;
        if (kind_ == PresentPath::WindowSurface) {
            sdl::Waiter* waiter = waiter_.get();
            auto pixels = [window, waiter]() -> std::unique_ptr<sdl::DisplayPixels> {
                int ww = 0, wh = 0;
                SDL_GetWindowSize(window, &ww, &wh);
                if (auto image = sdl::x11::make_image(window, ww, wh, waiter))
                    return image;
                return sdl::sdl_window_surface(window);
            };
            if (auto p = sdl::make_surface_presenter(pixels, w, h))
                return p;
        }
        return sdl::make_texture_presenter(window, w, h);
    }

    static Rect bounds(Window& w) { return w.view->framebuffer().bounds(); }

    // SDL's sizes and places in the program's screen's, and back.
    int to_program(int v) const { return std::max(1, int(std::lround(v * unit_ / scale_))); }
    int to_sdl(int v) const { return int(std::lround(v * scale_ / unit_)); }

    bool foreign() const {
        return config_.placement == Placement::RootWindow ||
               config_.placement == Placement::ExistingWindow;
    }

    // A window of w x h (its frame's edges `frame`: top, left, bottom, right) placed in area: as it
    // is where it fits, else made smaller with the aspect kept, centred either way.
    static SDL_Rect fit_into(int w, int h, const SDL_Rect& area, const std::array<int, 4>& frame) {
        const int room_w = area.w - frame[1] - frame[3], room_h = area.h - frame[0] - frame[2];
        if (room_w <= 0 || room_h <= 0 || w <= 0 || h <= 0)
            return {SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h};
        if (w > room_w || h > room_h) {
            if (std::int64_t(room_w) * h <= std::int64_t(room_h) * w) {
                h = std::max(1, int(std::int64_t(h) * room_w / w));
                w = room_w;
            } else {
                w = std::max(1, int(std::int64_t(w) * room_h / h));
                h = room_h;
            }
        }
        return {area.x + frame[1] + (room_w - w) / 2, area.y + frame[0] + (room_h - h) / 2, w, h};
    }

    // A window on a desktop fits the work area with its frame, once the window manager has put
    // one round it: 1024 x 768 under a title bar would run off a 1366 x 768 laptop.
    static void fit_work_area(Window& w) {
        SDL_Rect area;
        if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(w.sdl), 0), &area) != 0)
            return;
        std::array<int, 4> frame{};
        if (SDL_GetWindowBordersSize(w.sdl, &frame[0], &frame[1], &frame[2], &frame[3]) != 0)
            frame = {};
        int cw = 0, ch = 0, x = 0, y = 0;
        SDL_GetWindowSize(w.sdl, &cw, &ch);
        SDL_GetWindowPosition(w.sdl, &x, &y);
        const SDL_Rect fit = fit_into(cw, ch, area, frame);
        const bool inside = x - frame[1] >= area.x && y - frame[0] >= area.y &&
                            x + cw + frame[3] <= area.x + area.w &&
                            y + ch + frame[2] <= area.y + area.h;
        if (fit.w == cw && fit.h == ch && inside)
            return;
        SDL_SetWindowSize(w.sdl, fit.w, fit.h);
        SDL_SetWindowPosition(w.sdl, fit.x, fit.y);
    }

    // Only a full-screen program in front holds off the screen saver, as a video player does: one
    // in a window on a desktop, or in a screen saver's own window, never does.
    // `holder`: the full-screen window in front, 0 for none.
    void hold_off_screen_saver(WindowId holder) {
        if (holder && !saver_holder_) {
            SDL_DisableScreenSaver();
        } else if (!holder && saver_holder_) {
            SDL_EnableScreenSaver();
            if (Window* w = find(saver_holder_))
                sdl::x11::resume_screen_saver(w->sdl);
        }
        saver_holder_ = holder;
    }

    // A byte in the end pipe, or the foreign window gone: the program is asked to end.
    bool end_requested(Event& event) {
        bool end = end_.requested();
        if (!end && sdl::x11::foreign_gone() && !gone_reported_)
            end = gone_reported_ = true;
        if (!end)
            return false;
        event = Event{};
        event.type = Event::Type::EndRequested;
        return true;
    }

    static void release(Window& w) {
        w.view.reset();
        if (w.sdl)
            SDL_DestroyWindow(w.sdl);
        w = Window{};
    }

    Window* find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }

    void show(Window& w, std::span<const Rect> rects) { w.view->show(rects); }

    // After a frame, to the next refresh of the frame clock. A present that really waits for
    // vsync leaves that refresh behind it (or close enough); one that came back at once (no
    // vsync, or a driver that only claims it, as software GL does) sleeps to it, so a flip loop
    // idles instead of spinning. A frame slower than a refresh does not sleep at all: no burst
    // follows it. Measuring the present instead would be fooled by a slow software renderer.
    void pace_frame() {
        FrameClock& clock = pending_.clock();
        clock.shown(SDL_GetTicks64());
        const std::uint64_t next = clock.next_refresh();
        // Until SDL's clock says so: its milliseconds are not all as long, and a sleep measured
        // from one late in a second can end a millisecond short, still in the refresh just shown.
        for (std::uint64_t now = SDL_GetTicks64(); now < next; now = SDL_GetTicks64())
            SDL_Delay(Uint32(next - now));
    }

    // Saves what the program shows at its own resolution: the client area, or the exclusive
    // mode's last frame.
    void take_screenshot(WindowId id) {
        Window* w = find(id);
        if (!w && !windows_.empty())
            w = &windows_.begin()->second;
        if (!w)
            return;
        const raster::Surface& picture =
            w->exclusive ? w->view->last_frame() : w->view->framebuffer();
        if (picture.empty())
            return;
        const ScreenshotResult r = save_screenshot(picture, program_invocation_short_name,
                                                   pictures_folder(), std::time(nullptr));
        std::fprintf(stderr, "%s\n", r.message.c_str());
        // Started from the menu, a program has no terminal to show that line.
        const char* program = program_invocation_short_name;
        notify(program, program, r.saved ? "Screenshot saved" : "Screenshot not saved",
               r.saved ? r.path : r.message);
    }

    // The screen took another size (w x h): the windows that covered the program's monitor cover
    // it again as it is now, showing the program's screen (which keeps its size) scaled into
    // them.
    void screen_resized(int w, int h) {
        sdl::Monitor m{0, 0, w, h, true};
        if (config_.placement == Placement::Screen) {
            const std::vector<sdl::Monitor> monitors = sdl::monitors_now(w, h);
            const int i = sdl::pick_monitor(monitors, config_.monitor);
            if (i < 0)
                return; // gone: the windows stay where they are
            m = monitors[std::size_t(i)];
        }
        if (m.x == display_x_ && m.y == display_y_ && m.w == display_w_ && m.h == display_h_)
            return;
        for (auto& [id, win] : windows_) {
            if (win.foreign)
                continue;
            int x = 0, y = 0, cw = 0, ch = 0;
            SDL_GetWindowPosition(win.sdl, &x, &y);
            SDL_GetWindowSize(win.sdl, &cw, &ch);
            if (x != display_x_ || y != display_y_ || cw != display_w_ || ch != display_h_)
                continue;
            SDL_SetWindowPosition(win.sdl, m.x, m.y);
            SDL_SetWindowSize(win.sdl, m.w, m.h);
            sdl::cover_screen(win.sdl);
        }
        display_x_ = m.x;
        display_y_ = m.y;
        display_w_ = m.w;
        display_h_ = m.h;
    }

    bool translate(const SDL_Event& e, Event& out) {
        int nw = 0, nh = 0;
        if (sdl::x11::screen_resized(e, nw, nh)) {
            screen_resized(nw, nh);
            return false;
        }
        switch (input_.translate(e, out)) {
        case sdl::InputEvents::Result::Event:
            // The screenshot key belongs to the platform; the programs never see it. One picture
            // a press: a held key's repeats are not presses.
            if ((out.type == Event::Type::KeyDown || out.type == Event::Type::KeyUp) &&
                out.vk == kVkSnapshot) {
                if (out.type == Event::Type::KeyDown && e.key.repeat == 0)
                    take_screenshot(out.window);
                return false;
            }
            // The mouse over a window that shows the program's screen scaled: where on that
            // screen it is.
            if (out.type == Event::Type::ButtonDown || out.type == Event::Type::ButtonUp ||
                out.type == Event::Type::MouseMove)
                if (Window* w = find(out.window))
                    w->view->to_framebuffer(out.x, out.y);
            return true;
        case sdl::InputEvents::Result::Dropped:
            return false;
        case sdl::InputEvents::Result::NotInput:
            break;
        }
        out = Event{};
        return e.type == SDL_WINDOWEVENT && translate_window(e.window, out);
    }

    bool translate_window(const SDL_WindowEvent& e, Event& out) {
        out.window = input_.window_of(e.windowID);
        Window* w = find(out.window);
        if (!w)
            return false;
        switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            input_.focus_gained();
            hold_off_screen_saver(config_.placement == Placement::Screen ? out.window : 0);
            out.type = Event::Type::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (saver_holder_ == out.window)
                hold_off_screen_saver(0);
            out.type = Event::Type::FocusLost;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            if (std::exchange(w->fit_pending, false))
                fit_work_area(*w);
            out.type = Event::Type::Exposed;
            // The display lost what it showed; the framebuffer still holds it.
            w->afresh = true;
            w->view->exposed();
            if (!w->exclusive)
                w->changes->mark_all(bounds(*w));
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            out.type = Event::Type::CloseRequested;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return resize(*w, e.data1, e.data2, out);
        default:
            return false;
        }
    }

    // The window's size changed, or SDL invalidated its surface. The program's screen keeps
    // its size and its picture, shown again whole (scaled into the window where the sizes
    // differ), unless the program itself asked for the size (an exclusive mode covering the
    // screen): its framebuffer then takes it. The program hears of it when its framebuffer
    // changed size or had to move, to a renderer's.
    bool resize(Window& w, int nw, int nh, Event& out) {
        const bool asked = nw == w.cover_w && nh == w.cover_h;
        w.cover_w = w.cover_h = 0;
        const int old_w = bounds(w).w, old_h = bounds(w).h;
        switch (w.view->resize(nw, nh, asked ? screen_w_ : old_w, asked ? screen_h_ : old_h)) {
        case sdl::Presenter::Resize::Unchanged:
            return false;
        case sdl::Presenter::Resize::Done:
            w.afresh = true;
            if (bounds(w).w == old_w && bounds(w).h == old_h) {
                if (!w.exclusive)
                    w.changes->mark_all(bounds(w));
                return false;
            }
            return resized(w, out);
        case sdl::Presenter::Resize::Failed:
            break;
        }
        // The window's surface is gone: it goes on through a renderer, with what it held.
        const raster::Surface& old = w.view->framebuffer();
        auto rendered = sdl::make_texture_presenter(w.sdl, old.width(), old.height());
        if (!rendered)
            return false;
        raster::blit(rendered->framebuffer(), 0, 0, old, old.bounds(), raster::Rop::SrcCopy);
        w.view = std::move(rendered);
        w.afresh = true;
        return resized(w, out);
    }

    // The window's framebuffer has a new size: its changes start over at it, and the program
    // hears of it.
    bool resized(Window& w, Event& out) {
        if (!w.exclusive)
            w.changes->restart(bounds(w));
        out.type = Event::Type::Resized;
        out.width = bounds(w).w;
        out.height = bounds(w).h;
        return true;
    }

    SdlConfig config_;
    sdl::EndPipe end_;
    PresentPath kind_ = PresentPath::WindowSurface;
    std::unique_ptr<sdl::Waiter> waiter_;
    bool waiter_chosen_ = false;
    SDL_Window* foreign_ = nullptr; // the foreign window until the program's first window takes it
    bool gone_reported_ = false;
    WindowId saver_holder_ = 0;
    int screen_w_ = 0, screen_h_ = 0; // the program's screen, fixed when it starts
    double scale_ = 1;                // display pixels to each of the program's
    int unit_ = 1;                    // display pixels to each of SDL's
    // The monitor the program's screen is shown on, as it is now (the whole display where it is
    // one), in SDL's units.
    int display_x_ = 0, display_y_ = 0, display_w_ = 0, display_h_ = 0;
    bool screen_watched_ = false;
    SdlRefusal refusal_ = SdlRefusal::NoDisplay;
    SDL_Surface* icon_ = nullptr; // the windows' icon
    std::map<WindowId, Window> windows_;
    std::map<Uint32, WindowId> by_sdl_id_;
    WindowId next_id_ = 1;
    sdl::InputEvents input_{by_sdl_id_};
    bool initialised_ = false;
    PendingChanges pending_{60, 0, [this](WindowId id, std::span<const Rect> rects) {
                                if (Window* w = find(id))
                                    show(*w, rects);
                            }};
};

} // namespace

std::unique_ptr<Host> make_sdl_host(const SdlConfig& config, std::string& why_not,
                                    SdlRefusal& refusal) {
    // Signals are the start-up code's, which ends the program through its close path; SDL's
    // handlers would turn SIGINT and SIGTERM into a quit that bypasses it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto host = std::make_unique<SdlHost>(config);
    if (!host->init(why_not)) {
        refusal = host->refusal();
        return nullptr;
    }
    return host;
}

std::unique_ptr<Host> make_sdl_host(const SdlConfig& config, std::string& why_not) {
    SdlRefusal refusal;
    return make_sdl_host(config, why_not, refusal);
}

} // namespace host
