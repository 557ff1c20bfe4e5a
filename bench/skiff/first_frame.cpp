// The program (skiff or reel, linked in) started as its platform start-up does, on the SDL host
// seen through a thin wrapper that notes when the window is made and when its first frame is
// handed to the display. Prints, in ms after the moment in STARFALL_T0_NS (CLOCK_MONOTONIC
// nanoseconds, set by whoever started it): main, window created, first present, first frame
// with the picture shown; then ends.
//
// With --all-slots it runs on instead: once its window is shown, the program's own DoCreate
// fills every slot, so that the whole-process CPU can be measured with all slots in play from
// the first seconds on, and it ends as the program does (a left click).

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <owl/applicat.h>

#include <host/sdl.h>
#include <startup/signals.h>
#include <win32.h>
#include <win32/platform.h>

#include "common/process.h"
#include "sprites/spritewin.h"
#include "window_view.h"

#ifndef FIRST_FRAME_SLOTS
#error "FIRST_FRAME_SLOTS: the program's slot capacity"
#endif

namespace {

using bench::ms_since_start;

class NotingHost : public host::Host {
  public:
    NotingHost(std::unique_ptr<host::Host> inner, double main_ms, bool all_slots)
        : inner_(std::move(inner)), main_ms_(main_ms), all_slots_(all_slots) {}

    int screen_width() const override { return inner_->screen_width(); }
    int screen_height() const override { return inner_->screen_height(); }
    int refresh_hz() const override { return inner_->refresh_hz(); }
    std::uint64_t now_ms() const override { return inner_->now_ms(); }
    host::WindowId create_window(int x, int y, int w, int h, std::string_view title) override {
        created_ms_ = ms_since_start();
        return inner_->create_window(x, y, w, h, title);
    }
    void destroy_window(host::WindowId window) override { inner_->destroy_window(window); }
    void show_window(host::WindowId window, bool shown) override {
        inner_->show_window(window, shown);
    }
    raster::Surface* framebuffer(host::WindowId window) override {
        return inner_->framebuffer(window);
    }
    // The window is first handed over as it is when shown (black); the frame that counts is the
    // first one with the painted picture in it.
    void present(host::WindowId window, std::span<const raster::Rect> dirty) override {
        inner_->present(window, dirty);
        if (first_ms_ < 0)
            first_ms_ = ms_since_start();
        if (all_slots_ || !painted(window))
            return;
        // Until the display has it all.
        for (int wait = inner_->flush_presents(); wait >= 0; wait = inner_->flush_presents())
            usleep(useconds_t(wait) * 1000);
        std::printf("main %.1f ms, window %.1f ms, first present %.1f ms, first picture %.1f ms\n",
                    main_ms_, created_ms_, first_ms_, ms_since_start());
        std::fflush(stdout);
        _exit(0);
    }
    int flush_presents() override { return inner_->flush_presents(); }
    bool enter_exclusive(host::WindowId window, int w, int h) override {
        return inner_->enter_exclusive(window, w, h);
    }
    void leave_exclusive(host::WindowId window) override { inner_->leave_exclusive(window); }
    void present_exclusive(host::WindowId window, const raster::Surface& frame) override {
        inner_->present_exclusive(window, frame);
    }
    void set_cursor_visible(bool visible) override { inner_->set_cursor_visible(visible); }
    void cursor_position(int& x, int& y) const override { inner_->cursor_position(x, y); }
    void message_box(std::string_view caption, std::string_view text) override {
        inner_->message_box(caption, text);
    }
    void debug_output(std::string_view text) override { inner_->debug_output(text); }
    bool wait_event(host::Event& event, int timeout_ms) override {
        if (all_slots_ && !filled_)
            fill_slots();
        return inner_->wait_event(event, timeout_ms);
    }
    bool timers_available() const override { return inner_->timers_available(); }

  private:
    using Window = TZSpriteWindow<FIRST_FRAME_SLOTS>;

    void fill_slots() {
        auto* app = dynamic_cast<TApplication*>(::Module);
        Window* w =
            app && app->GetMainWindow() ? dynamic_cast<Window*>(app->GetMainWindow()) : nullptr;
        if (!w || !w->HWindow || !IsWindowVisible(w->HWindow))
            return;
        auto& t = TZSpriteWindowProbe::table(*w);
        while (t.NUM_SPRITES < FIRST_FRAME_SLOTS)
            w->DoCreate(t.NUM_SPRITES);
        filled_ = true;
    }

    bool painted(host::WindowId window) {
        const raster::Surface* s = inner_->framebuffer(window);
        if (!s)
            return false;
        for (int y = 0; y < s->height(); y += 7)
            for (int x = 0; x < s->width(); x += 7) {
                std::uint32_t p;
                std::memcpy(&p, s->row(y) + 4 * x, 4);
                if (p & 0xFFFFFF)
                    return true;
            }
        return false;
    }

    std::unique_ptr<host::Host> inner_;
    double main_ms_ = 0, created_ms_ = 0, first_ms_ = -1;
    bool all_slots_ = false, filled_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const double main_ms = ms_since_start();
    const bool all_slots = argc > 1 && std::strcmp(argv[1], "--all-slots") == 0;
    std::string why_not;
    // With the start-up code's end signals, so that its waits are the real program's.
    host::SdlConfig config;
    config.end_fd = startup::install_end_signals();
    auto sdl = host::make_sdl_host(config, why_not);
    if (!sdl) {
        std::fprintf(stderr, "host: %s\n", why_not.c_str());
        return 1;
    }
    host::set_current(std::make_unique<NotingHost>(std::move(sdl), main_ms, all_slots));
    const int status = WinMain(win32::instance(), nullptr, const_cast<char*>(""), SW_SHOWNORMAL);
    return all_slots ? status : 2; // else it ended without showing a frame
}
