#include "foreign.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "x11.h"

namespace host::sdl {
namespace {

// Xlib's error handler is one for the process; what it looks at is here.
XID g_window = 0;             // the foreign window, once watched
Display* g_display = nullptr; // SDL's connection, which watches it
bool g_gone = false;          // the window is gone
XErrorHandler g_previous = nullptr;

int on_error(Display* display, XErrorEvent* e) {
    if (g_window != 0 && e->resourceid == g_window) {
        // Drawing into a window its owner has just destroyed, as a screen saver does before
        // it ends its display program: the program is ended instead.
        if (e->error_code == BadWindow || e->error_code == BadDrawable)
            g_gone = true;
        return 0;
    }
    // What SDL made on the window when it was already gone (a GC, a shared image) fails in
    // turn, up to the last free.
    if (g_gone)
        return 0;
    return g_previous ? g_previous(display, e) : 0;
}

void install_handler() {
    const XErrorHandler old = XSetErrorHandler(on_error);
    if (old != on_error)
        g_previous = old;
}

} // namespace

bool find_foreign_window(bool root, std::uint64_t id, ForeignWindow& out, std::string& why_not) {
    const char* name = std::getenv("DISPLAY");
    const std::string display_name = std::string("X11 display \"") + (name ? name : "") + "\"";
    Display* display = XOpenDisplay(name);
    if (!display) {
        why_not = "cannot open " + display_name;
        return false;
    }
    install_handler();
    const XID window = root ? DefaultRootWindow(display) : XID(id);
    XWindowAttributes attributes{};
    Status status = 0;
    const bool answered = server_accepts(
        display, [&] { status = XGetWindowAttributes(display, window, &attributes); });
    XCloseDisplay(display);
    if (!answered || !status || attributes.width <= 0 || attributes.height <= 0) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(window));
        why_not = std::string("no window ") + hex + " on " + display_name;
        return false;
    }
    out.id = window;
    out.width = attributes.width;
    out.height = attributes.height;
    return true;
}

void watch_foreign_window(SDL_Window* window, std::uint64_t id) {
    Display* display = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, display, xid))
        return;
    install_handler();
    g_window = XID(id);
    g_display = display;
    // Adds to what the owner and others select; SDL selects nothing on a window it did not make.
    // Only one client may hear a window's clicks: that selection alone may be refused.
    const long mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask;
    server_accepts(display, [&] { XSelectInput(display, g_window, mask); });
    server_accepts(display, [&] {
        XSelectInput(display, g_window, mask | ButtonPressMask | ButtonReleaseMask);
    });
}

namespace x11 {

SDL_Window* open_foreign(bool root, std::uint64_t id, int& w, int& h, std::string& why_not) {
    ForeignWindow found;
    if (!find_foreign_window(root, id, found, why_not))
        return nullptr;
    SDL_Window* window =
        SDL_CreateWindowFrom(reinterpret_cast<const void*>(std::uintptr_t(found.id)));
    if (!window) {
        why_not = std::string("cannot draw into the window: ") + SDL_GetError();
        return nullptr;
    }
    watch_foreign_window(window, found.id);
    SDL_GetWindowSize(window, &w, &h);
    return window;
}

bool foreign_gone() {
    return g_gone;
}

// Once the window is gone, destroying SDL's window frees what could not be made on it: the
// errors that gives are taken in while they are still harmless.
void settle_foreign_errors() {
    if (g_display)
        XSync(g_display, False);
}

} // namespace x11
} // namespace host::sdl
