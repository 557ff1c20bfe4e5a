#pragma once
// A host on a virtual clock: the program runs as fast as the machine allows, with scripted input,
// and what it shows is captured. The recorder films programs on it, and tests run them on it
// (with the switches only tests need, in their TestHost). Nothing here touches a display or
// sleeps.
//
// - Time is virtual: it moves only when the caller calls advance(), when wait_event() waits with a
//   timeout or for the next scripted event (stopping at the refresh that shows what is marked),
//   and when present_exclusive() waits for a refresh.
// - Input is a script: events queued now or at virtual times, delivered by wait_event() in time
//   order (events due at the same time in the order they were scripted).
// - What reaches the "display" is captured: each window's framebuffer, a screen copy of what was
//   last presented, exclusive frames, message boxes, debug output and cursor visibility.
//
// Refreshes: the display refreshes at virtual times start + floor(k * 1000 / refresh_hz) for
// k = 0, 1, 2... (start = the clock's start; host::FrameClock). Everything that is "once per
// refresh" counts these slots, so a 60 Hz loop sees exactly 60 refreshes per virtual second.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "raster/surface.h"

namespace host {

struct VirtualClockConfig {
    int screen_width = 1024;
    int screen_height = 768;
    int refresh_hz = 60;        // 1..1000
    std::uint64_t start_ms = 0; // first reading of now_ms(); may sit just below 2^32
};

// Makers of scripted events. window 0 means "the newest window that exists when the event is
// delivered" (the one a test usually talks to); give an id to aim elsewhere.
namespace script {
Event key_down(int vk, bool alt = false, WindowId window = 0);
Event key_up(int vk, bool alt = false, WindowId window = 0);
// held as the event carries it: after a press the pressed button is held, after a release it is
// not (VirtualClockHost::click does this itself).
Event button_down(Button button, int x, int y, std::uint8_t held = 0, WindowId window = 0);
Event button_up(Button button, int x, int y, std::uint8_t held = 0, WindowId window = 0);
Event mouse_move(int x, int y, std::uint8_t held = 0, WindowId window = 0);
Event focus_gained(WindowId window = 0);
Event focus_lost(WindowId window = 0);
// On delivery the window's framebuffer is reallocated to w x h (the overlapping pixels kept, the
// rest black) before the event is returned, as a real resize does.
Event resized(int w, int h, WindowId window = 0);
Event exposed(WindowId window = 0);
Event close_requested(WindowId window = 0);
Event quit();
} // namespace script

class VirtualClockHost : public Host {
  public:
    explicit VirtualClockHost(VirtualClockConfig config = {});
    ~VirtualClockHost() override;

    // ---- Virtual time -------------------------------------------------------------------------
    // Moves the clock forward by ms. Scripted events that become due stay queued for wait_event;
    // marked changes are not shown (present() and waits do that, as on a real display).
    void advance(std::uint64_t ms);
    std::uint64_t start_ms() const;

    // ---- Script --------------------------------------------------------------------------------
    // Queues an event due now (after every event already due).
    void queue(const Event& event);
    // Queues an event due at an absolute virtual time (a time already past means "due now").
    void at(std::uint64_t time_ms, const Event& event);
    // Queues an event due delay_ms after now.
    void after(std::uint64_t delay_ms, const Event& event);
    // Conveniences, all due now: a key press (KeyDown then KeyUp); a click (ButtonDown with the
    // button added to held, then ButtonUp without it) at client (x, y).
    void key_press(int vk, bool alt = false, WindowId window = 0);
    void click(Button button, int x, int y, std::uint8_t held = 0, WindowId window = 0);
    // Scripted events not yet delivered.
    std::size_t pending_events() const;
    // Times wait_event(-1) found nothing scripted and returned Quit instead (see wait_event).
    int script_exhausted_count() const;
    bool script_exhausted() const { return script_exhausted_count() > 0; }

    // Called when the program is about to wait (wait_event with a timeout other than 0), before
    // anything is delivered: the moment a test looks at the program between two messages.
    std::function<void()> on_wait;
    // Called just before the clock moves forward from `from` to `to`: what the screen shows at
    // that moment is what it shows all through [from, to). The recorder takes its frames here.
    std::function<void(std::uint64_t from, std::uint64_t to)> on_clock;

    // ---- What the test can look at -------------------------------------------------------------
    struct WindowState {
        WindowId id = 0;
        int x = 0, y = 0, w = 0, h = 0; // client position on the screen and client size
        std::string title;
        bool shown = false;
        bool exclusive = false;
        int exclusive_w = 0, exclusive_h = 0; // logical size of the exclusive mode
        int present_count = 0;                // refreshes at which something of it was shown
        std::vector<raster::Rect> last_shown; // rectangles shown at the latest such refresh
    };
    // The window, or null when it does not exist (never created or destroyed).
    const WindowState* window(WindowId id) const;
    // Live windows, oldest first; newest_window() is 0 when there is none.
    std::vector<WindowId> windows() const;
    WindowId newest_window() const;
    int windows_created() const; // successful create_window calls so far

    // What the screen shows of a window's client area: XRGB8888 of the client size, black until
    // presented, updated from the framebuffer by the presents that were shown. Null for no window.
    const raster::Surface* screen(WindowId id) const;
    // Whether marked rectangles of a shown window are waiting to be shown.
    bool present_pending() const;
    // Shows every marked change of the shown windows now, as if a refresh had come after a wait
    // (tests call it before reading screen() after a program has stopped; it does not move the
    // clock).
    void show_pending();

    // Exclusive frames: how many present_exclusive calls were made, and a copy (same format and
    // size) of the last frame. last_exclusive_frame() is empty before the first.
    int exclusive_frame_count() const;
    const raster::Surface& last_exclusive_frame() const;

    struct MessageBoxRecord {
        std::string caption, text;
        friend bool operator==(const MessageBoxRecord&, const MessageBoxRecord&) = default;
    };
    const std::vector<MessageBoxRecord>& message_boxes() const;
    const std::vector<std::string>& debug_lines() const;

    bool cursor_visible() const;
    // Every set_cursor_visible argument, in call order.
    const std::vector<bool>& cursor_calls() const;

    // ---- Host ----------------------------------------------------------------------------------
    int screen_width() const override;
    int screen_height() const override;
    std::uint64_t now_ms() const override;

    WindowId create_window(int x, int y, int w, int h, std::string_view title) override;
    void destroy_window(WindowId window) override;
    void show_window(WindowId window, bool shown) override;
    raster::Surface* framebuffer(WindowId window) override;
    // The rectangle (clipped to the client area) joins the window's changes. Ignored for a window
    // in exclusive mode, which shows only its exclusive frames (as on the SDL host).
    void mark_changed(WindowId window, const raster::Rect& rect) override;
    // Shows the changes of the shown windows when nothing has been shown yet in the current
    // refresh slot; otherwise a later present() or wait_event shows them.
    void present() override;

    // enter_exclusive makes the window cover the screen (position 0,0, screen size; when that
    // changes the client size, the framebuffer is reallocated and a Resized event queued, as a
    // real window manager would); false for an unknown window or a size that is not positive.
    // leave_exclusive keeps the window's current placement.
    bool enter_exclusive(WindowId window, int w, int h) override;
    void leave_exclusive(WindowId window) override;
    // Records the frame and advances the clock to the next refresh slot (strictly after now), so
    // a flip loop runs at the configuration's refresh_hz frames per virtual second. Ignored (not
    // counted, no waiting) for a window that is not in exclusive mode.
    void present_exclusive(WindowId window, const raster::Surface& frame) override;

    void set_cursor_visible(bool visible) override;
    void cursor_position(int& x, int& y) const override;
    // Recorded, never shown; returns at once.
    void message_box(std::string_view caption, std::string_view text) override;
    void debug_output(std::string_view text) override;

    // Returns the earliest scripted event that is due. When none is due:
    // - timeout 0: returns false at once;
    // - timeout > 0: advances the clock to the earlier of now + timeout and the next scripted
    //   event; returns that event, or false when the timeout came first;
    // - timeout -1: advances to the next scripted event and returns it; when nothing at all is
    //   scripted, returns a Quit event (window 0) and counts the script as exhausted, so the
    //   program's loop ends instead of waiting for input that never comes. Every further such
    //   wait returns Quit again.
    // A wait other than a poll first shows marked changes when their refresh comes before the
    // wait ends (FrameClock::show_at), the clock stopping there. Events aimed at a window that
    // no longer exists are dropped.
    bool wait_event(Event& event, int timeout_ms) override;

  private:
    void move_clock(std::uint64_t to);

    struct State;
    std::unique_ptr<State> s_;
};

} // namespace host
