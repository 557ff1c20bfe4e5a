/*
 * Works on the X connection and window that SDL made: x11_window_of digs both out of SDL, and the
 * functions given an SDL window do nothing when it finds none. server_accepts turns Xlib's
 * asynchronous errors into a yes or no by swapping the error handler around a request. For screen
 * size changes, watch_screen_size has to run first, since it selects the events that
 * screen_resized later recognises.
 */
#include "x11.h"

#include <poll.h>
#include <SDL_syswm.h>
#include <unistd.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

namespace host::sdl {
namespace {

// Written before the connection can be lost: the handler only writes it and ends.
char g_lost_line[512];
// Zero until end_on_lost_connection has filled the line, and the handler writes nothing while it
// is not positive.
int g_lost_length = 0;

int lost_connection(Display*) {
    if (g_lost_length > 0 && write(STDERR_FILENO, g_lost_line, std::size_t(g_lost_length)) < 0) {
    }
    _exit(1);
}

bool g_refused = false;

// Xlib ignores the value returned here; replacing its default handler is what keeps a refused
// request from ending the process.
int note_refusal(Display*, XErrorEvent*) {
    g_refused = true;
    return 0;
}

} // namespace

bool x11_window_of(SDL_Window* window, Display*& display, unsigned long& xid) {
    SDL_SysWMinfo info;
    // SDL reads the version to learn which layout of the struct the caller has, so it must be set
    // before the call.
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
    // One flag for the process, so request must not itself call server_accepts: the inner call
    // would clear what the outer one had noted.
    g_refused = false;
    const XErrorHandler previous = XSetErrorHandler(note_refusal);
    request();
    // Errors arrive only as the connection is read, so the answer must be in before the previous
    // handler returns.
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_refused;
}

namespace x11 {

void end_on_lost_connection(std::string_view display) {
    const int n = std::snprintf(g_lost_line, sizeof g_lost_line,
                                "%s: display connection lost (X11 display \"%.*s\")\n",
                                program_invocation_short_name, int(display.size()), display.data());
    // snprintf returns the length it wanted, not what it stored: for a 600-byte line n is 600, but
    // the buffer holds 511 bytes and the terminator.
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

void enter_fullscreen_state(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long xid = 0;
    if (!x11_window_of(window, display, xid))
        return;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, xid, &a))
        return;
    if (a.map_state == IsUnmapped) {
        // Read by the window manager as it maps the window; what SDL put there stays.
        Atom* atoms = nullptr;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        // Xlib hands back format 32 items as longs, the size of an Atom, hence the cast below. A
        // window without the property gives type None, so atoms stays null and the state is
        // appended.
        if (XGetWindowProperty(display, xid, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                               &left, &data) == Success &&
            type == XA_ATOM && format == 32)
            atoms = reinterpret_cast<Atom*>(data);
        const bool there = atoms && std::find(atoms, atoms + count, fullscreen) != atoms + count;
        if (data)
            XFree(data);
        if (!there)
            XChangeProperty(display, xid, state, XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    } else {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xid;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // _NET_WM_STATE_ADD
        e.xclient.data.l[1] = long(fullscreen);
        e.xclient.data.l[3] = 1; // from an application
        // Sent to the root with these masks, the message reaches the window manager, which selects
        // substructure redirection there.
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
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
    // XSelectInput replaces this client's whole mask on the window, so leaving out the present one
    // would silence events already asked for.
    XSelectInput(display, root, a.your_event_mask | StructureNotifyMask);
    // SDL leaves this event type off by default, and screen_resized would never see one.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool screen_resized(const SDL_Event& e, int& w, int& h) {
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    // A ConfigureNotify of an ordinary window also comes through here; only the root's carries the
    // screen's size.
    if (x.type != ConfigureNotify || x.xconfigure.window != DefaultRootWindow(x.xany.display))
        return false;
    w = x.xconfigure.width;
    h = x.xconfigure.height;
    return true;
}

} // namespace x11

} // namespace host::sdl
