#pragma once
// The host: what the platform needs of the machine it runs on. The backends, each a library of
// its own: the SDL host (host/sdl.h, real displays), the web host (host/web.h, a page's canvas),
// the host on a virtual clock (host/virtual_clock.h: the recorder, and the tests) and the headless
// host (host/headless.h, no display). Only the SDL host includes SDL headers.
//
// The start-up code or a test makes a host and hands it to the run of the program it shows,
// which owns it and ends it last; a run given none runs on the headless host.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "raster/surface.h"

namespace host {

using WindowId = std::uint32_t; // 0 is no window

enum class Button : std::uint8_t { Left, Right, Middle };

// What is held while a mouse event happens: its buttons and the shift and control keys, a bit
// each.
namespace held {
constexpr std::uint8_t kLeft = 0x1, kRight = 0x2, kMiddle = 0x4, kShift = 0x8, kControl = 0x10;
constexpr std::uint8_t of(Button b) {
    return std::uint8_t(1u << unsigned(b));
}
} // namespace held

struct Event {
    enum class Type : std::uint8_t {
        KeyDown,     // vk, alt
        KeyUp,       // vk, alt
        ButtonDown,  // button, x, y (client), held
        ButtonUp,    // button, x, y, held
        MouseMove,   // x, y, held
        FocusGained, // the window got the keyboard focus (the program becomes active)
        FocusLost,
        Resized,        // width, height: new client size (the framebuffer is already resized)
        Exposed,        // the window's contents must be drawn again
        CloseRequested, // the window manager asks to close the window
        Quit,           // the host is going away (the session ended); the program should end
        EndRequested,   // the process was asked to end (a signal): the program closes its
                        // top-level windows as if the user had (window 0)
    };
    Type type = Type::Quit;
    WindowId window = 0;
    int vk = 0;       // virtual-key code (VK_ESCAPE 0x1B, VK_F1 0x70.., 'A'..'Z', '0'..'9', ...)
    bool alt = false; // Alt held (for Alt+F4)
    Button button = Button::Left;
    int x = 0, y = 0;
    std::uint8_t held = 0; // what is held after the event (host::held bits)
    int width = 0, height = 0;
};

// Each call says who calls it and when. Callers: the win32 layer (USER, GDI, KERNEL and its
// message loop) and ddraw (the exclusive mode and its flips); the programs never see a Host.
class Host {
  public:
    virtual ~Host() = default;

    // Size of the primary screen in pixels; where the program is shown in a window (the SDL
    // host's placements), that window's size, which follows it when it is resized. win32:
    // GetSystemMetrics(SM_CXSCREEN, ...) and CreateWindowExA with CW_USEDEFAULT, as often as
    // the program asks.
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;

    // Milliseconds since an arbitrary start, monotonic; the virtual-clock host starts it wherever
    // the test wants (just below 2^32 included). win32: GetTickCount, and the message loop for
    // timer deadlines (SetTimer, every peek and block).
    virtual std::uint64_t now_ms() const = 0;

    // win32 CreateWindowExA, once per top-level window: a borderless window at (x, y) of w x h
    // client pixels, hidden; 0 when it cannot (CreateWindowExA then fails). Its framebuffer is
    // XRGB8888 of the client size, initially black.
    virtual WindowId create_window(int x, int y, int w, int h, std::string_view title) = 0;
    // win32 DestroyWindow, and the end of the platform context, which drops every window.
    virtual void destroy_window(WindowId window) = 0;
    // win32 ShowWindow, when the window's visibility changes. A window shown shows its whole
    // framebuffer, together with the first drawing marked after this (its first paint) or at the
    // next wait, whichever comes first: never black before it is painted.
    virtual void show_window(WindowId window, bool shown) = 0;
    // win32, once per window and again after each Resized event: the client pixels, valid until
    // the window is destroyed or the next Resized event.
    virtual raster::Surface* framebuffer(WindowId window) = 0;
    // win32 GDI, each time it has drawn into a window's framebuffer: the rectangle it changed.
    // Kept until it is shown, which is never before the next present() or wait. Ignored for a
    // window in exclusive mode, which shows only its exclusive frames.
    virtual void mark_changed(WindowId window, const raster::Rect& rect) = 0;
    // win32, after each dispatched message and before a message box: the drawing marked so far
    // is complete. The host keeps one frame clock for all its windows and shows what is marked
    // at most once per display refresh: now when nothing has been shown in this refresh yet,
    // else at the next refresh, while the caller waits (wait_event) or at a later present().
    virtual void present() = 0;

    // ddraw SetDisplayMode: the window covers the screen (a window that is the screen stays as
    // it is) and frames of w x h are shown scaled with sharp pixels, the aspect kept, centred
    // on black. False refuses the mode.
    virtual bool enter_exclusive(WindowId window, int w, int h) = 0;
    // ddraw RestoreDisplayMode, SetCooperativeLevel giving up exclusive mode, and the release of
    // the DirectDraw object that holds the mode.
    virtual void leave_exclusive(WindowId window) = 0;
    // ddraw, whenever the primary's front changes while in the mode: each Flip, and a blit, lock
    // or GetDC on the primary itself once it is unlocked or released. One w x h frame (any raster
    // format, 8-bit through its colour table). Paced by the display: returns after the frame was
    // handed over, at the next refresh of the host's frame clock, so a program that flips in a
    // loop draws as many frames a second as the display refreshes.
    virtual void present_exclusive(WindowId window, const raster::Surface& frame) = 0;

    // win32 ShowCursor and SetCursor, when the pointer's visibility changes.
    virtual void set_cursor_visible(bool visible) = 0;
    // win32 GetCursorPos: screen coordinates.
    virtual void cursor_position(int& x, int& y) const = 0;

    // win32 MessageBoxA: a modal box with an OK button; returns when dismissed. The SDL host
    // writes it to standard error as "CAPTION: TEXT" when it cannot show one; the headless host
    // always does; the virtual-clock host records it.
    virtual void message_box(std::string_view caption, std::string_view text) = 0;

    // win32 OutputDebugStringA: debugger output, never shown to the user. The virtual-clock host
    // records it.
    virtual void debug_output(std::string_view text) = 0;

    // win32's message loop: the next input or window event. timeout_ms 0 polls (PeekMessage,
    // and GetMessage before it blocks); -1 waits without limit, else at most that long
    // (GetMessage and WaitMessage, until the program's next timer; the virtual-clock host advances
    // its virtual clock instead of sleeping). A wait shows what is marked and not yet shown when
    // its refresh comes (a poll shows nothing). False when nothing arrived in time.
    virtual bool wait_event(Event& event, int timeout_ms) = 0;

    // win32 SetTimer: whether timers may be handed out (a test's host can refuse them).
    virtual bool timers_available() const { return true; }
};

} // namespace host
