#include "x11.h"

#include <poll.h>
#include <SDL_syswm.h>
#include <unistd.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace host::sdl {
namespace {

// Written before the connection can be lost: the handler only writes it and ends.
char g_lost_line[512];
int g_lost_length = 0;

int lost_connection(Display*) {
    if (g_lost_length > 0 && write(STDERR_FILENO, g_lost_line, std::size_t(g_lost_length)) < 0) {
    }
    _exit(1);
}

bool g_refused = false;

int note_refusal(Display*, XErrorEvent*) {
    g_refused = true;
    return 0;
}

} // namespace

bool x11_window_of(SDL_Window* window, Display*& display, unsigned long& xid) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    xid = info.info.x11.window;
    return true;
}

bool server_accepts(Display* display, const std::function<void()>& request) {
    XSync(display, False);
    g_refused = false;
    const XErrorHandler previous = XSetErrorHandler(note_refusal);
    request();
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_refused;
}

namespace x11 {

void end_on_lost_connection(std::string_view display) {
    const int n = std::snprintf(g_lost_line, sizeof g_lost_line,
                                "%s: display connection lost (X11 display \"%.*s\")\n",
                                program_invocation_short_name, int(display.size()), display.data());
    g_lost_length = std::min(n, int(sizeof g_lost_line) - 1);
    XSetIOErrorHandler(lost_connection);
}

void resume_screen_saver(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long xid = 0;
    int event = 0, error = 0;
    if (!x11_window_of(window, display, xid) ||
        !XScreenSaverQueryExtension(display, &event, &error))
        return;
    XScreenSaverSuspend(display, False);
    XFlush(display);
}

void watch_screen_size(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, display, xid))
        return;
    // Added to what this connection selects on the root already (SDL's own).
    const ::Window root = DefaultRootWindow(display);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, root, &a))
        return;
    XSelectInput(display, root, a.your_event_mask | StructureNotifyMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool screen_resized(const SDL_Event& e, int& w, int& h) {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    if (x.type != ConfigureNotify || x.xconfigure.window != DefaultRootWindow(x.xany.display))
        return false;
    w = x.xconfigure.width;
    h = x.xconfigure.height;
    return true;
}

double xft_dpi(std::string_view display) {
    const std::string name(display);
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return 0;
    double dpi = 0;
    if (const char* resources = XResourceManagerString(d)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
                char* end = nullptr;
                dpi = std::strtod(value.addr, &end);
                if (end == value.addr || !std::isfinite(dpi) || dpi < 0)
                    dpi = 0;
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(d);
    return dpi;
}

int default_depth(std::string_view display) {
    const std::string name(display);
    Display* d = XOpenDisplay(name.c_str());
    if (!d)
        return 0;
    const int depth = DefaultDepth(d, DefaultScreen(d));
    XCloseDisplay(d);
    return depth;
}

} // namespace x11

} // namespace host::sdl
