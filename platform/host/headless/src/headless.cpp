/*
 * Implements a Host without a display: window and drawing calls do nothing or report failure,
 * while the clock, message boxes and timed waits really work.
 */
#include "host/headless.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace host {
namespace {

class HeadlessHost final : public Host {
  public:
    int screen_width() const override { return 0; }
    int screen_height() const override { return 0; }
    // The steady clock does not jump when the system time is set, so timer deadlines computed from
    // it hold.
    std::uint64_t now_ms() const override {
        using namespace std::chrono;
        return std::uint64_t(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    WindowId create_window(int, int, int, int, std::string_view) override { return 0; }
    void destroy_window(WindowId) override {}
    void show_window(WindowId, bool) override {}
    raster::Surface* framebuffer(WindowId) override { return nullptr; }
    void mark_changed(WindowId, const raster::Rect&) override {}
    void present() override {}
    // Refuses every mode, so no exclusive frame is expected to follow.
    bool enter_exclusive(WindowId, int, int) override { return false; }
    void leave_exclusive(WindowId) override {}
    void present_exclusive(WindowId, const raster::Surface&) override {}
    void set_cursor_visible(bool) override {}
    void cursor_position(int& x, int& y) const override { x = y = 0; }
    // The views need not end in a zero byte, so their lengths are passed as precisions.
    void message_box(std::string_view caption, std::string_view text) override {
        std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data());
    }
    void debug_output(std::string_view) override {}
    // A negative timeout returns Quit at once, 0 returns false at once, and 50 sleeps for about 50
    // ms and then returns false. The event is written only when the result is true.
    bool wait_event(Event& event, int timeout_ms) override {
        if (timeout_ms < 0) {
            // Nothing can ever arrive: end the program's loop instead of hanging.
            event = Event{};
            event.type = Event::Type::Quit;
            return true;
        }
        if (timeout_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        return false;
    }
};

} // namespace

std::unique_ptr<Host> make_headless() {
    return std::make_unique<HeadlessHost>();
}

} // namespace host
