#pragma once
// The host: what the platform needs of the machine it runs on. Two implementations: the SDL host
// (real displays) and the scripted host (tests). Only this folder includes SDL headers.
//
// The win32 layer is the only caller. It owns one Host for the process (host::current()).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "raster/surface.h"

namespace host {

using WindowId = std::uint32_t; // 0 is no window

// Mouse buttons, as the platform numbers its messages' key flags.
enum class Button : std::uint8_t { Left, Right, Middle };

// Key flags of mouse messages (MK_*).
constexpr std::uint32_t kMkLButton = 0x1, kMkRButton = 0x2, kMkShift = 0x4, kMkControl = 0x8,
                        kMkMButton = 0x10;

struct Event {
    enum class Type : std::uint8_t {
        KeyDown,     // vk, alt
        KeyUp,       // vk, alt
        ButtonDown,  // button, x, y (client), key_flags
        ButtonUp,    // button, x, y, key_flags
        MouseMove,   // x, y, key_flags
        FocusGained, // the window got the keyboard focus (the program becomes active)
        FocusLost,
        Resized,        // width, height: new client size (the framebuffer is already resized)
        Exposed,        // the window's contents must be drawn again
        CloseRequested, // the window manager asks to close the window
        Quit,           // the host is going away (the session ended); the program should end
    };
    Type type = Type::Quit;
    WindowId window = 0;
    int vk = 0;       // virtual-key code (VK_ESCAPE 0x1B, VK_F1 0x70.., 'A'..'Z', '0'..'9', ...)
    bool alt = false; // Alt held (for Alt+F4)
    Button button = Button::Left;
    int x = 0, y = 0;
    std::uint32_t key_flags = 0;
    int width = 0, height = 0;
};

class Host {
  public:
    virtual ~Host() = default;

    // Display. Size of the primary screen in pixels, and its refresh rate (60 when unknown).
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
    virtual int refresh_hz() const = 0;

    // Clock: milliseconds since an arbitrary start, monotonic; the tick count derives from it.
    // The scripted host starts it wherever the test wants (just below 2^32 included).
    virtual std::uint64_t now_ms() const = 0;

    // Windows. create_window makes a borderless window at (x, y) of w x h client pixels, hidden;
    // 0 when it cannot. Its framebuffer is XRGB8888 of the client size, initially black, and stays
    // valid until the window is destroyed or a Resized event (after which the caller asks again).
    virtual WindowId create_window(int x, int y, int w, int h, std::string_view title) = 0;
    virtual void destroy_window(WindowId window) = 0;
    virtual void show_window(WindowId window, bool shown) = 0;
    virtual raster::Surface* framebuffer(WindowId window) = 0;
    // Hands over rectangles of the framebuffer that changed. The host shows them at most once per
    // display refresh and never half-drawn: call it after a message handler's drawing is complete.
    // Rectangles handed over between two refreshes are merged and shown together.
    virtual void present(WindowId window, std::span<const raster::Rect> dirty) = 0;
    // Shows what present() has been handed and not yet shown, if a refresh is due; returns the
    // milliseconds until the next refresh at which something is pending (-1 when nothing is).
    virtual int flush_presents() = 0;

    // Exclusive full-screen mode with a logical size: the window covers the screen and frames of
    // w x h are shown scaled with sharp pixels, the aspect kept, centred on black.
    virtual bool enter_exclusive(WindowId window, int w, int h) = 0;
    virtual void leave_exclusive(WindowId window) = 0;
    // Shows one w x h frame (any raster format) of the exclusive mode. Paced by the display:
    // returns after the frame was handed to the display at the next refresh (vsync, or a 60 Hz
    // frame clock), so a caller that flips in a loop draws about refresh_hz() frames a second.
    virtual void present_exclusive(WindowId window, const raster::Surface& frame) = 0;

    // Mouse pointer.
    virtual void set_cursor_visible(bool visible) = 0;
    virtual void cursor_position(int& x, int& y) const = 0; // screen coordinates

    // A modal message box with an OK button; returns when dismissed. Without a display it is
    // written to standard error as "CAPTION: TEXT".
    virtual void message_box(std::string_view caption, std::string_view text) = 0;

    // Debugger output: never shown to the user. The scripted host records it.
    virtual void debug_output(std::string_view text) = 0;

    // Next input or window event. timeout_ms: 0 polls, -1 waits without limit, else waits at most
    // that long (the scripted host advances its virtual clock instead of sleeping). False when
    // nothing arrived in time.
    virtual bool wait_event(Event& event, int timeout_ms) = 0;

    // Whether the platform may hand out timers (the scripted host can refuse them).
    virtual bool timers_available() const { return true; }
};

// The process's host. The platform's main installs one before calling the program: the SDL host,
// or null when there is no usable display (the program then fails as its code handles a failed
// window). Tests install a scripted host.
Host* current();
void set_current(std::unique_ptr<Host> host);
std::unique_ptr<Host> release_current();

} // namespace host
