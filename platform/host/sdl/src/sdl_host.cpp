// The SDL host: its windows and what they show (the dirty-rectangle and exclusive-frame paths),
// waits and the clock. Opening the display is display.cpp's, input events are events.cpp's.

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "display.h"
#include "events.h"
#include "host/host.h"
#include "host/refresh.h"
#include "host/screenshot.h"
#include "host/sdl.h"
#include "pixels.h"
#include "raster/blit.h"
#if STARFALL_HOST_X11
#include "foreign.h"
#include "x11.h"
#include "x11_image.h"
#endif

namespace host {
namespace {

using raster::Rect;

constexpr int kVkSnapshot = 0x2C; // Print Screen

SDL_Rect sdl_rect(const Rect& r) {
    return SDL_Rect{r.x, r.y, r.w, r.h};
}

class SdlHost final : public Host {
  public:
    SdlHost(PresentPath path, const SdlConfig& config) : path_(path), config_(config) {}

    ~SdlHost() override {
        for (auto& [id, w] : windows_)
            release(w);
        windows_.clear();
        if (foreign_)
            SDL_DestroyWindow(foreign_); // never handed out; SDL leaves the X window alone
#if STARFALL_HOST_X11
        if (foreign())
            sdl::settle_foreign_errors();
#endif
        if (initialised_)
            sdl::close_display();
    }

    bool init(std::string& why_not) {
        sdl::DisplayInfo display;
        if (!sdl::open_display(display, why_not, config_.placement == Placement::Window))
            return false;
        initialised_ = true;
        screen_w_ = display.width;
        screen_h_ = display.height;
        if (config_.placement == Placement::Window) {
            screen_w_ = config_.window_w;
            screen_h_ = config_.window_h;
        } else if (foreign() && !open_foreign(why_not)) {
            return false;
        }
        pending_.clock() = FrameClock(display.refresh_hz, SDL_GetTicks64());
        if (path_ == PresentPath::Auto) {
            const char* env = std::getenv("STARFALL_PRESENT");
            const std::string_view named = env ? env : "";
            if (named == "texture")
                path_ = PresentPath::StreamingTexture;
            else if (named == "gpu")
                path_ = PresentPath::Gpu;
            // Someone else's window, a window on a desktop, or a window program keeps the
            // surface.
            else if (named.empty() && config_.placement == Placement::Screen &&
                     config_.exclusive_frames && gpu_renderer())
                path_ = PresentPath::Gpu;
            else
                path_ = PresentPath::WindowSurface;
        }
        return true;
    }

    int screen_width() const override {
        return screen_w_;
    }
    int screen_height() const override {
        return screen_h_;
    }
    std::uint64_t now_ms() const override {
        return SDL_GetTicks64();
    }

    WindowId create_window(int x, int y, int w, int h, std::string_view title) override {
        Window win;
        const bool named = config_.placement == Placement::Window && !config_.title.empty();
        const std::string name(named ? config_.title : title);
        if (foreign_) {
            // The first top-level window is the foreign one, of the size it has.
            win.sdl = std::exchange(foreign_, nullptr);
            win.foreign = true;
            SDL_GetWindowSize(win.sdl, &w, &h);
        } else if (config_.placement == Placement::Window) {
            win.sdl =
                SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w,
                                 h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        } else {
            win.sdl = SDL_CreateWindow(name.c_str(), x, y, w, h,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN |
                                           sdl::covering_flags(x, y, w, h, screen_w_, screen_h_));
        }
        if (!win.sdl) {
            std::fprintf(stderr, "host: cannot create a window: %s\n", SDL_GetError());
            return 0;
        }
        // A window whose surface SDL cannot give still works through a renderer, drawing into a
        // framebuffer of its own.
        const bool surface = path_ == PresentPath::WindowSurface && attach_surface(win);
        if (!surface) {
            win.framebuffer = raster::Surface::create(w, h, raster::PixelFormat::Xrgb8888);
            if (win.framebuffer.empty() || !make_renderer(win)) {
                release(win);
                return 0;
            }
        }
#if STARFALL_HOST_X11
        // The X11 connection SDL draws through, once a window exists; otherwise waits are SDL's.
        if (!x11_)
            x11_ = sdl::X11Wait::attach(win.sdl);
#endif
        const WindowId id = next_id_++;
        by_sdl_id_[SDL_GetWindowID(win.sdl)] = id;
        // In a window, or a window of someone else's, the program's first window is its screen.
        if (config_.placement != Placement::Screen && !screen_window_)
            screen_window_ = id;
        if (win.foreign)
            input_.set_keys_target(id);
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
                w->changes->restart(w->framebuffer.bounds());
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
                w->changes->restart(w->framebuffer.bounds());
        } else {
            SDL_HideWindow(w->sdl);
        }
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

    void present() override {
        pending_.present(SDL_GetTicks64());
    }

    bool enter_exclusive(WindowId window, int w, int h) override {
        Window* win = find(window);
        if (!win || w <= 0 || h <= 0)
            return false;
        win->exclusive = true;
        win->exclusive_w = w;
        win->exclusive_h = h;
        win->borders_stale = true;
        win->changes->clear();
        // Elsewhere the mode is shown in the window as it is, as on a screen of that size.
        if (config_.placement == Placement::Screen) {
            SDL_SetWindowPosition(win->sdl, 0, 0);
            SDL_SetWindowSize(win->sdl, screen_w_, screen_h_);
            sdl::cover_screen(win->sdl);
            SDL_RaiseWindow(win->sdl);
        }
        if (win->renderer)
            SDL_RenderSetVSync(win->renderer, 1);
        return true;
    }

    void leave_exclusive(WindowId window) override {
        Window* win = find(window);
        if (!win || !win->exclusive)
            return;
        win->exclusive = false;
        // Frames overwrote a view's pixels. Rather than keep a copy of the screen all through the
        // mode, the window is exposed, as a display repaints its windows after a mode change.
        if (win->view)
            raster::fill(win->framebuffer, win->framebuffer.bounds(), 0);
        SDL_Event exposed{};
        exposed.type = SDL_WINDOWEVENT;
        exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
        exposed.window.windowID = SDL_GetWindowID(win->sdl);
        SDL_PushEvent(&exposed);
        if (win->renderer)
            SDL_RenderSetVSync(win->renderer, 0);
        for (SDL_Texture** t : {&win->frame_texture, &win->frame_target}) {
            if (*t)
                SDL_DestroyTexture(*t);
            *t = nullptr;
        }
        win->changes->restart(win->framebuffer.bounds());
    }

    void present_exclusive(WindowId window, const raster::Surface& frame) override {
        Window* win = find(window);
        if (!win || !win->exclusive || frame.empty())
            return;
        if (win->renderer && path_ == PresentPath::Gpu)
            show_frame_gpu(*win, frame);
        else if (win->renderer)
            show_frame_rendered(*win, frame);
        else
            show_frame_surface(*win, frame);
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
    }

    void message_box(std::string_view caption, std::string_view text) override {
        const std::string c(caption), t(text);
        // Where no box can be shown (SDL's X11 box needs the X core fonts), the text still
        // reaches the user, with the reason.
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, c.c_str(), t.c_str(), nullptr) !=
            0)
            std::fprintf(stderr, "%s: %s (no message box could be shown: %s)\n", c.c_str(),
                         t.c_str(), SDL_GetError());
    }

    void debug_output(std::string_view) override {}

    bool wait_event(Event& event, int timeout_ms) override {
        if (end_requested(event))
            return true;
#if STARFALL_HOST_X11
        if (x11_)
            return wait_event_x11(event, timeout_ms);
#endif
        return wait_event_sdl(event, timeout_ms);
    }

  private:
    struct Window {
        SDL_Window* sdl = nullptr;
        // Surface path: the window's pixels, in the host's own image on X11 where one can be
        // made, else SDL's window surface. The framebuffer is a view of them when the formats
        // agree, so presenting only names the changed rectangles, which the display reads as it
        // takes the update in (a pixel drawn meanwhile is in the next one). Never made again
        // except on a resize: that frees the old pixels.
        SDL_Surface* surface = nullptr;
        bool view = false;
#if STARFALL_HOST_X11
        std::unique_ptr<sdl::X11Image> image; // surface then wraps its pixels
        SDL_Surface* image_surface = nullptr;
#endif
        SDL_Renderer* renderer = nullptr;
        SDL_Texture* texture = nullptr;       // the framebuffer's copy (texture path)
        SDL_Texture* frame_texture = nullptr; // exclusive frames (texture path)
        SDL_Texture* frame_target = nullptr;  // a frame enlarged by a whole factor (GPU path)
        int frame_w = 0, frame_h = 0;
        raster::Surface framebuffer;
        WindowChanges* changes = nullptr; // in pending_
        bool exclusive = false;
        bool foreign = false; // someone else's X window, wrapped by SDL_CreateWindowFrom
        bool borders_stale = false;
        int exclusive_w = 0, exclusive_h = 0;
    };

    bool wait_event_sdl(Event& event, int timeout_ms) {
        // One wait on SDL's own millisecond clock (the one now_ms reads), so a caller that
        // computed the timeout from now_ms() wakes once, not once more for a rounding rest.
        const std::uint64_t deadline =
            timeout_ms < 0 ? UINT64_MAX : SDL_GetTicks64() + std::uint64_t(timeout_ms);
        for (;;) {
            SDL_Event e;
            int got;
            const std::uint64_t wake =
                timeout_ms == 0 ? deadline : pending_.waiting(SDL_GetTicks64(), deadline);
            // SDL's own wait does not see the end pipe: with one, it waits in slices.
            const bool sliced = config_.end_fd >= 0;
            if (wake == UINT64_MAX) {
                got = sliced ? SDL_WaitEventTimeout(&e, kEndSliceMs) : SDL_WaitEvent(&e);
            } else {
                const std::uint64_t now = SDL_GetTicks64();
                int wait = int(std::min<std::uint64_t>(wake > now ? wake - now : 0, INT_MAX));
                if (sliced)
                    wait = std::min(wait, kEndSliceMs);
                got = now < wake ? SDL_WaitEventTimeout(&e, wait) : SDL_PollEvent(&e);
            }
            if (!got) {
                if (end_requested(event))
                    return true;
                if (SDL_GetTicks64() < deadline)
                    continue; // a slice or the sleep before a refresh ended, or SDL_WaitEvent
                              // failed: waiting on is all a caller can want
                return false;
            }
            if (translate(e, event))
                return true;
            if (SDL_GetTicks64() >= deadline && !SDL_PollEvent(nullptr))
                return false;
        }
    }

#if STARFALL_HOST_X11
    bool wait_event_x11(Event& event, int timeout_ms) {
        const std::uint64_t deadline =
            timeout_ms < 0 ? UINT64_MAX : SDL_GetTicks64() + std::uint64_t(timeout_ms);
        for (;;) {
            SDL_Event e;
            while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
                if (translate(e, event))
                    return true;
            // A signal cuts the poll short (the start-up code has it taken on this thread).
            if (end_requested(event))
                return true;
            const std::uint64_t wake =
                timeout_ms == 0 ? deadline : pending_.waiting(SDL_GetTicks64(), deadline);
            sdl::X11Wait::WakeSeen seen;
            const bool pump = x11_->until_pump(wake, config_.end_fd, &seen);
            // A poll that found the end pipe empty stands for a read of it.
            if (seen.woken)
                end_pipe_ready_ = true;
            else if (seen.looked)
                next_end_check_ = SDL_GetTicks64() + kEndCheckMs;
            if (!pump) {
                if (SDL_GetTicks64() < deadline)
                    continue; // the refresh that shows what is ready
                return false; // the caller's deadline, with nothing from the display
            }
            SDL_PumpEvents();
            x11_->pumped();
        }
    }
#endif

    bool attach_surface(Window& w) {
        SDL_Surface* s = nullptr;
#if STARFALL_HOST_X11
        drop_image(w);
        int width = 0, height = 0;
        SDL_GetWindowSize(w.sdl, &width, &height);
        w.image = sdl::X11Image::create(w.sdl, width, height);
        if (w.image) {
            w.image_surface =
                SDL_CreateRGBSurfaceWithFormatFrom(w.image->pixels(), width, height, 32,
                                                   int(w.image->pitch()), SDL_PIXELFORMAT_RGB888);
            if (!w.image_surface)
                w.image.reset();
            s = w.image_surface;
        }
#endif
        if (!s)
            s = SDL_GetWindowSurface(w.sdl);
        if (!s || s->w <= 0 || s->h <= 0)
            return false;
        w.surface = s;
        w.view = s->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(s);
        if (w.view) {
            for (int y = 0; y < s->h; ++y)
                std::memset(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch, 0,
                            std::size_t(s->w) * 4);
            w.framebuffer =
                raster::Surface::view(static_cast<std::uint8_t*>(s->pixels), s->w, s->h,
                                      std::size_t(s->pitch), raster::PixelFormat::Xrgb8888);
            w.framebuffer.set_display_memory(true); // the display server reads it, we write it
        } else {
            w.framebuffer = raster::Surface::create(s->w, s->h, raster::PixelFormat::Xrgb8888);
        }
        return !w.framebuffer.empty();
    }

    bool make_renderer(Window& w) {
        w.renderer = SDL_CreateRenderer(w.sdl, -1, 0);
        if (!w.renderer) {
            std::fprintf(stderr, "host: cannot create a renderer: %s\n", SDL_GetError());
            return false;
        }
        return make_texture(w);
    }

    bool make_texture(Window& w) {
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        w.texture =
            SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                              w.framebuffer.width(), w.framebuffer.height());
        if (!w.texture) {
            std::fprintf(stderr, "host: cannot create a texture: %s\n", SDL_GetError());
            return false;
        }
        SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
        return true;
    }

    bool foreign() const {
        return config_.placement == Placement::RootWindow ||
               config_.placement == Placement::ExistingWindow;
    }

    // The foreign window is wrapped at once: its size is the screen's before the program asks.
    bool open_foreign(std::string& why_not) {
#if STARFALL_HOST_X11
        if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") {
            why_not = std::string("drawing into an existing window needs an X11 display, not ") +
                      SDL_GetCurrentVideoDriver();
            return false;
        }
        sdl::ForeignWindow found;
        if (!sdl::find_foreign_window(config_.placement == Placement::RootWindow,
                                      config_.existing_window, found, why_not))
            return false;
        foreign_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(std::uintptr_t(found.id)));
        if (!foreign_) {
            why_not = std::string("cannot draw into the window: ") + SDL_GetError();
            return false;
        }
        sdl::watch_foreign_window(foreign_, found.id);
        SDL_GetWindowSize(foreign_, &screen_w_, &screen_h_);
        return true;
#else
        why_not = "drawing into an existing window needs X11, which this build lacks";
        return false;
#endif
    }

    // A byte in the end pipe, or the foreign window gone: the program is asked to end. The pipe
    // is read when a wait saw it readable or was cut short by a signal, else once kEndCheckMs
    // have passed without a read or a wait's look at it: a program that waits between its ticks
    // reads it only when it has something, one that never waits still hears of its end at once,
    // for a person.
    bool end_requested(Event& event) {
        bool end = false;
        if (config_.end_fd >= 0) {
            const std::uint64_t now = SDL_GetTicks64();
            if (end_pipe_ready_ || now >= next_end_check_) {
                end_pipe_ready_ = false;
                next_end_check_ = now + kEndCheckMs;
                char byte;
                end = read(config_.end_fd, &byte, 1) == 1;
            }
        }
#if STARFALL_HOST_X11
        if (!end && sdl::window_gone() && !gone_reported_)
            end = gone_reported_ = true;
#endif
        if (!end)
            return false;
        event = Event{};
        event.type = Event::Type::EndRequested;
        return true;
    }

#if STARFALL_HOST_X11
    static void drop_image(Window& w) {
        if (w.image_surface)
            SDL_FreeSurface(w.image_surface);
        w.image_surface = nullptr;
        w.image.reset();
    }
#endif

    // Sends rectangles of the surface path's pixels to the display.
    void update_surface(Window& w, const SDL_Rect* rects, int count) {
#if STARFALL_HOST_X11
        if (w.image) {
            const unsigned long since = x11_ ? x11_->next_request() : 0;
            w.image->put(rects, count);
            if (x11_)
                x11_->sent_without_reply(since);
            return;
        }
#endif
        SDL_UpdateWindowSurfaceRects(w.sdl, rects, count);
    }

    static void release(Window& w) {
#if STARFALL_HOST_X11
        drop_image(w);
#endif
        if (w.frame_target)
            SDL_DestroyTexture(w.frame_target);
        if (w.frame_texture)
            SDL_DestroyTexture(w.frame_texture);
        if (w.texture)
            SDL_DestroyTexture(w.texture);
        if (w.renderer)
            SDL_DestroyRenderer(w.renderer);
        if (w.sdl)
            SDL_DestroyWindow(w.sdl);
        w = Window{};
    }

    Window* find(WindowId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : &it->second;
    }
    void show(Window& w, std::span<const Rect> rects) {
        if (w.renderer)
            show_rendered(w, rects);
        else
            show_surface(w, rects);
    }

    void show_surface(Window& w, std::span<const Rect> rects) {
        SDL_Surface* s = w.surface;
        rects_.clear();
        for (const Rect& pr : rects) {
            const Rect r = detail::clip(pr, s->w, s->h);
            if (r.empty())
                continue;
            if (!w.view) {
                auto* dst = static_cast<std::uint8_t*>(s->pixels) +
                            std::size_t(r.y) * std::size_t(s->pitch) +
                            std::size_t(r.x) * s->format->BytesPerPixel;
                const std::uint8_t* src = w.framebuffer.row(r.y) + std::size_t(r.x) * 4;
                const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
                SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, src,
                                  int(w.framebuffer.stride()), s->format->format, dst, s->pitch);
                if (locked)
                    SDL_UnlockSurface(s);
            }
            rects_.push_back(sdl_rect(r));
        }
        if (!rects_.empty())
            update_surface(w, rects_.data(), int(rects_.size()));
    }

    void show_rendered(Window& w, std::span<const Rect> rects) {
        for (const Rect& r : rects) {
            const SDL_Rect sr = sdl_rect(r);
            SDL_UpdateTexture(w.texture, &sr, w.framebuffer.row(r.y) + std::size_t(r.x) * 4,
                              int(w.framebuffer.stride()));
        }
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
        SDL_RenderPresent(w.renderer);
    }

    void show_frame_surface(Window& w, const raster::Surface& frame) {
        SDL_Surface* s = w.surface;
        const Rect fit =
            detail::fit_frame(frame.width(), frame.height(), s->w, s->h, config_.scale);
        const bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;
        const bool direct = s->format->format == SDL_PIXELFORMAT_RGB888;
        if (w.borders_stale || fit.w != w.frame_w || fit.h != w.frame_h) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            w.borders_stale = true;
        }
        rects_.assign(1, sdl_rect(fit));
        if (direct) {
            // The surface keeps what the last frame wrote: only what changed is written again.
            const auto& written =
                scaler_.scale(static_cast<std::uint8_t*>(s->pixels), std::size_t(s->pitch), fit,
                              frame, config_.scale, !w.borders_stale);
            rects_.clear();
            for (const Rect& r : written)
                rects_.push_back(sdl_rect(r));
        } else {
            staging_.resize(std::size_t(fit.w) * std::size_t(fit.h) * 4);
            scaler_.scale(staging_.data(), std::size_t(fit.w) * 4, {0, 0, fit.w, fit.h}, frame,
                          config_.scale);
            auto* dst = static_cast<std::uint8_t*>(s->pixels) + std::size_t(fit.y) * s->pitch +
                        std::size_t(fit.x) * s->format->BytesPerPixel;
            SDL_ConvertPixels(fit.w, fit.h, SDL_PIXELFORMAT_RGB888, staging_.data(), fit.w * 4,
                              s->format->format, dst, s->pitch);
        }
        if (locked)
            SDL_UnlockSurface(s);
        if (w.borders_stale) {
            const SDL_Rect all{0, 0, s->w, s->h};
            update_surface(w, &all, 1);
            w.borders_stale = false;
            w.frame_w = fit.w;
            w.frame_h = fit.h;
        } else if (!rects_.empty()) {
            update_surface(w, rects_.data(), int(rects_.size()));
        }
    }

    void show_frame_rendered(Window& w, const raster::Surface& frame) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
        const Rect fit = detail::fit_frame(frame.width(), frame.height(), ow, oh, config_.scale);
        // The renderer copies whole factors and nearest neighbour itself; other factors are
        // scaled here, into a texture of the screen's size.
        const bool here = config_.scale != ScaleMode::Nearest &&
                          (fit.w % frame.width() != 0 || fit.h % frame.height() != 0);
        const int tw = here ? fit.w : frame.width(), th = here ? fit.h : frame.height();
        if (!w.frame_texture || w.frame_w != tw || w.frame_h != th) {
            if (w.frame_texture)
                SDL_DestroyTexture(w.frame_texture);
            w.frame_texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                                SDL_TEXTUREACCESS_STREAMING, tw, th);
            if (!w.frame_texture)
                return;
            SDL_SetTextureScaleMode(w.frame_texture, SDL_ScaleModeNearest);
            w.frame_w = tw;
            w.frame_h = th;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(w.frame_texture, nullptr, &pixels, &pitch) != 0)
            return;
        scaler_.scale(static_cast<std::uint8_t*>(pixels), std::size_t(pitch), {0, 0, tw, th}, frame,
                      config_.scale);
        SDL_UnlockTexture(w.frame_texture);
        const SDL_Rect dst = sdl_rect(fit);
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        SDL_RenderCopy(w.renderer, w.frame_texture, nullptr, &dst);
        SDL_RenderPresent(w.renderer);
    }

    // The frame goes up at its own size and the renderer scales it: nearest neighbour at a whole
    // factor, else nearest to the whole factor above and linearly down to the fit, so that the
    // pixels stay sharp blocks with only their edges blended.
    void show_frame_gpu(Window& w, const raster::Surface& frame) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
        const Rect fit = detail::fit_frame(frame.width(), frame.height(), ow, oh, config_.scale);
        // Widened here as the scaler widens it (a GPU's 565 texture rounds some channels one
        // lower), and a colour table looked up, by the raster core. The screenshot key saves it.
        if (gpu_rgb_.width() != frame.width() || gpu_rgb_.height() != frame.height())
            gpu_rgb_ = raster::Surface::create(frame.width(), frame.height(),
                                               raster::PixelFormat::Xrgb8888);
        if (gpu_rgb_.empty())
            return;
        raster::blit(gpu_rgb_, 0, 0, frame, frame.bounds(), raster::Rop::SrcCopy);
        if (!w.frame_texture || w.frame_w != frame.width() || w.frame_h != frame.height()) {
            if (w.frame_texture)
                SDL_DestroyTexture(w.frame_texture);
            w.frame_texture =
                SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  frame.width(), frame.height());
            if (!w.frame_texture)
                return;
            SDL_SetTextureScaleMode(w.frame_texture, SDL_ScaleModeNearest);
            w.frame_w = frame.width();
            w.frame_h = frame.height();
        }
        SDL_UpdateTexture(w.frame_texture, nullptr, gpu_rgb_.row(0), int(gpu_rgb_.stride()));
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        const SDL_Rect dst = sdl_rect(fit);
        const int k = detail::gpu_prescale(frame.width(), frame.height(), fit, config_.scale);
        SDL_Texture* shown = w.frame_texture;
        if (k > 0) {
            const int tw = frame.width() * k, th = frame.height() * k;
            int have_w = 0, have_h = 0;
            if (w.frame_target)
                SDL_QueryTexture(w.frame_target, nullptr, nullptr, &have_w, &have_h);
            if (!w.frame_target || have_w != tw || have_h != th) {
                if (w.frame_target)
                    SDL_DestroyTexture(w.frame_target);
                w.frame_target = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888,
                                                   SDL_TEXTUREACCESS_TARGET, tw, th);
                if (w.frame_target)
                    SDL_SetTextureScaleMode(w.frame_target, SDL_ScaleModeLinear);
            }
            // Without render targets the frame is scaled linearly at once: softer, still whole.
            if (w.frame_target && SDL_SetRenderTarget(w.renderer, w.frame_target) == 0) {
                SDL_RenderCopy(w.renderer, w.frame_texture, nullptr, nullptr);
                SDL_SetRenderTarget(w.renderer, nullptr);
                shown = w.frame_target;
            } else {
                SDL_SetTextureScaleMode(w.frame_texture, SDL_ScaleModeLinear);
            }
        }
        SDL_RenderCopy(w.renderer, shown, nullptr, &dst);
        SDL_RenderPresent(w.renderer);
    }

    // Whether SDL's best renderer here is a real GPU, asked of a hidden window only where the
    // system has a GPU device at all: a software GL would cost more to load than to ask about.
    static bool gpu_renderer() {
        bool device = false;
        for (const char* path : {"/dev/dri/renderD128", "/dev/dri/card0", "/dev/nvidiactl"})
            device = device || access(path, R_OK | W_OK) == 0;
        if (!device)
            return false;
        SDL_Window* probe =
            SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
        if (!probe)
            return false;
        bool gpu = false;
        if (SDL_Renderer* r = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(r, &info);
            std::string gl;
            const std::string_view name = info.name ? info.name : "";
            if (name.substr(0, 6) == "opengl") {
                using GetString = const unsigned char* (*)(unsigned);
                constexpr unsigned kGlRenderer = 0x1F01;
                if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                    if (const unsigned char* s = get(kGlRenderer))
                        gl = reinterpret_cast<const char*>(s);
            }
            gpu = detail::scales_on_gpu({name, (info.flags & SDL_RENDERER_ACCELERATED) != 0, gl});
            SDL_DestroyRenderer(r);
        }
        SDL_DestroyWindow(probe);
        return gpu;
    }

    // After a frame, to the next refresh of the frame clock. A present that really waits for
    // vsync leaves that refresh behind it (or close enough); one that came back at once (no
    // vsync, or a driver that only claims it, as software GL does) sleeps to it, so a flip loop
    // idles instead of spinning. A frame slower than a refresh does not sleep at all: no burst
    // follows it. Measuring the present instead would be fooled by a slow software renderer.
    void pace_frame() {
        FrameClock& clock = pending_.clock();
        clock.shown(SDL_GetTicks64());
        const std::uint64_t next = clock.next_refresh(), now = SDL_GetTicks64();
        if (next > now)
            SDL_Delay(Uint32(next - now));
    }

    // Saves what the program shows at its own resolution: the client area, or the exclusive
    // mode's frame.
    void take_screenshot(WindowId id) {
        Window* w = find(id);
        if (!w && !windows_.empty())
            w = &windows_.begin()->second;
        if (!w)
            return;
        // An exclusive window's picture is its last frame, which the scaler keeps (or, where the
        // renderer scales, the frame as it went up).
        const raster::Surface& picture = !w->exclusive               ? w->framebuffer
                                         : path_ == PresentPath::Gpu ? gpu_rgb_
                                                                     : scaler_.last_frame();
        if (picture.empty())
            return;
        const ScreenshotResult r = save_screenshot(picture, program_invocation_short_name,
                                                   pictures_folder(), std::time(nullptr));
        std::fprintf(stderr, "%s\n", r.message.c_str());
    }

    bool translate(const SDL_Event& e, Event& out) {
        switch (input_.translate(e, out)) {
        case sdl::InputEvents::Result::Event:
            // The screenshot key belongs to the platform; the programs never see it.
            if ((out.type == Event::Type::KeyDown || out.type == Event::Type::KeyUp) &&
                out.vk == kVkSnapshot) {
                if (out.type == Event::Type::KeyDown)
                    take_screenshot(out.window);
                return false;
            }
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
            out.type = Event::Type::FocusGained;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.type = Event::Type::FocusLost;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            out.type = Event::Type::Exposed;
            // The display lost what it showed; the framebuffer still holds it.
            w->borders_stale = true;
            if (!w->exclusive)
                w->changes->mark_all(w->framebuffer.bounds());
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

    // SDL has invalidated the window surface (surface path) or the size changed: the
    // framebuffer is reallocated, keeping what fits, before the caller hears of it.
    bool resize(Window& w, int nw, int nh, Event& out) {
        if (nw <= 0 || nh <= 0)
            return false;
        const bool same = nw == w.framebuffer.width() && nh == w.framebuffer.height();
        if (same && !w.surface)
            return false;
        raster::Surface kept = detail::resized_copy(w.framebuffer, nw, nh);
        if (kept.empty())
            return false;
        if (w.surface) {
            // The old pixels are read into kept above; fetching the new surface frees them.
            if (!attach_surface(w)) {
                w.surface = nullptr;
                w.view = false;
                w.framebuffer = std::move(kept);
                if (!make_renderer(w))
                    return false;
            } else {
                detail::copy_rect(w.framebuffer, kept, kept.bounds());
            }
        } else {
            w.framebuffer = std::move(kept);
            make_texture(w);
        }
        if (!w.exclusive)
            w.changes->restart(w.framebuffer.bounds());
        w.borders_stale = true;
        if (out.window == screen_window_) {
            screen_w_ = w.framebuffer.width();
            screen_h_ = w.framebuffer.height();
        }
        out.type = Event::Type::Resized;
        out.width = w.framebuffer.width();
        out.height = w.framebuffer.height();
        return true;
    }

    static constexpr int kEndSliceMs = 50;
    static constexpr std::uint64_t kEndCheckMs = 20;
    bool end_pipe_ready_ = true;
    std::uint64_t next_end_check_ = 0;
    PresentPath path_;
    SdlConfig config_;
    SDL_Window* foreign_ = nullptr; // the foreign window until the program's first window takes it
    WindowId screen_window_ = 0;    // the window whose size is the screen's (not in Screen)
    bool gone_reported_ = false;
    int screen_w_ = 0, screen_h_ = 0;
    PendingChanges pending_{60, 0, [this](WindowId id, std::span<const Rect> rects) {
                                if (Window* w = find(id))
                                    show(*w, rects);
                            }};
    std::map<WindowId, Window> windows_;
    std::map<Uint32, WindowId> by_sdl_id_;
    WindowId next_id_ = 1;
    sdl::InputEvents input_{by_sdl_id_};
    bool initialised_ = false;
    std::vector<SDL_Rect> rects_;
    std::vector<std::uint8_t> staging_;
    detail::FrameScaler scaler_; // exclusive frames onto the screen
    raster::Surface gpu_rgb_;    // the last exclusive frame in XRGB8888, where the renderer
                                 // scales them
#if STARFALL_HOST_X11
    std::unique_ptr<sdl::X11Wait> x11_;
#endif
};

std::unique_ptr<Host> make_sdl_host_with(PresentPath path, const SdlConfig& config,
                                         std::string& why_not) {
    // Signals are the start-up code's, which ends the program through its close path; SDL's
    // handlers would turn SIGINT and SIGTERM into a quit that bypasses it.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto host = std::make_unique<SdlHost>(path, config);
    if (!host->init(why_not))
        return nullptr;
    return host;
}

} // namespace

std::unique_ptr<Host> make_sdl_host(PresentPath path, std::string& why_not) {
    return make_sdl_host_with(path, SdlConfig{}, why_not);
}

std::unique_ptr<Host> make_sdl_host(const SdlConfig& config, std::string& why_not) {
    return make_sdl_host_with(PresentPath::Auto, config, why_not);
}

std::unique_ptr<Host> make_sdl_host(std::string& why_not) {
    return make_sdl_host(PresentPath::Auto, why_not);
}

std::unique_ptr<Host> make_sdl_host(PresentPath path) {
    std::string why_not;
    auto host = make_sdl_host(path, why_not);
    if (!host)
        std::fprintf(stderr, "host: %s\n", why_not.c_str());
    return host;
}

std::unique_ptr<Host> make_sdl_host() {
    return make_sdl_host(PresentPath::Auto);
}

} // namespace host
