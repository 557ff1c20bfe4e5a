#include "display.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "host/notify.h"
#include "probe.h"
#include "wayland.h"
#include "x11_parts.h"

namespace host::sdl {
namespace {

// Long enough for a loaded machine's server to answer, short enough to fail before a person
// wonders whether the program started.
constexpr int kProbeMs = 3000;

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string video_driver() {
    std::string named(env("SDL_VIDEODRIVER")); // SDL reads driver names in any case
    std::transform(named.begin(), named.end(), named.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return named;
}

struct Choice {
    std::string driver; // SDL's name
    std::string what;   // the display, as the failure line names it
};

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// An empty SDL_VIDEODRIVER counts as unset: SDL would take it as leave to fall back on a driver
// that shows nothing.
bool choose(Choice& choice, std::string& why_not, ProbeConnection& probe) {
    const std::string named = video_driver();
    const std::string_view x11 = env("DISPLAY"), wayland = env("WAYLAND_DISPLAY");
    if (named.empty() ? !x11.empty() : named == "x11") {
        choice = {"x11", "X11 display " + quoted(x11)};
    } else if (named.empty() ? !wayland.empty() : named == "wayland") {
        choice = {"wayland", "Wayland display " + quoted(wayland.empty() ? "wayland-0" : wayland)};
        // libwayland would say so on standard error itself.
        if (!wayland.starts_with('/') && env("XDG_RUNTIME_DIR").empty()) {
            why_not = choice.what + ": XDG_RUNTIME_DIR is not set";
            return false;
        }
        // A socket handed over in WAYLAND_SOCKET is SDL's to take, and can be taken only once.
        if (env("WAYLAND_SOCKET").empty()) {
            why_not = probe_wayland(wayland.empty() ? "wayland-0" : wayland, env("XDG_RUNTIME_DIR"),
                                    kProbeMs);
            if (!why_not.empty()) {
                why_not = choice.what + ": " + why_not;
                return false;
            }
        }
    } else if (!named.empty()) {
        choice = {named, "video driver " + quoted(named)};
    } else {
        why_not = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (choice.driver == "x11") {
        if (x11.empty()) {
            why_not = choice.what + ": DISPLAY is not set";
            return false;
        }
        switch (probe_x_server(x11, kProbeMs, probe)) {
        case XProbe::NoServer:
            why_not = choice.what + ": no X server there";
            return false;
        case XProbe::Silent:
            why_not = choice.what + ": the X server does not answer";
            return false;
        case XProbe::Answers:
        case XProbe::Unknown:
            break;
        }
    }
    return true;
}

void drop_log(void*, int, SDL_LogPriority, const char*) {}

// The scale GTK and Qt take on X11 for a program that knows nothing of it.
double x11_desktop_scale(double xft_dpi) {
    int whole = 0;
    const std::string_view gdk = env("GDK_SCALE");
    const auto [end, ec] = std::from_chars(gdk.data(), gdk.data() + gdk.size(), whole);
    if (!gdk.empty() && ec == std::errc() && end == gdk.data() + gdk.size() && whole >= 1)
        return std::min(whole, 4);
    return xft_dpi > 96 ? std::clamp(std::round(xft_dpi / 96 * 4) / 4, 1.0, 4.0) : 1.0;
}

bool on_wayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "wayland";
}

bool on_x11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::string_view(driver) == "x11";
}

// SDL's displays, as SDL places them.
std::vector<Monitor> sdl_displays() {
    std::vector<Monitor> all;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
            all.push_back({r.x, r.y, r.w, r.h, i == 0});
    }
    return all;
}

// Without monitors of its own, the screen of w x h is one.
std::vector<Monitor> or_whole(std::vector<Monitor> monitors, int w, int h) {
    if (monitors.empty())
        monitors.push_back({0, 0, w, h, true});
    return monitors;
}

// Display pixels to each of SDL's units on Wayland: the scale of the outputs, which SDL gives a
// high-DPI window before it is shown.
int wayland_unit() {
    SDL_Window* probe =
        SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!probe)
        return 1;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(probe, &w, &h);
    SDL_GetWindowSizeInPixels(probe, &pw, &ph);
    SDL_DestroyWindow(probe);
    return w > 0 && pw > w ? std::clamp(pw / w, 1, 4) : 1;
}

} // namespace

bool open_display(DisplayInfo& info, std::string& why_not, bool decorations) {
    why_not.clear();
    // Failures reach the user as one line from the start-up code, not as SDL's log.
    SDL_LogSetOutputFunction(drop_log, nullptr);
    Choice choice;
    ProbeConnection probe;
    if (!choose(choice, why_not, probe)) {
        why_not = "no usable display (" + why_not + ")";
        return false;
    }
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL would hold off the screen saver for as long as a window exists; the host holds it off
    // itself, and only for a full-screen program in front.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Over the environment, which SDL would otherwise prefer to a hint.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, choice.driver.c_str(), SDL_HINT_OVERRIDE);
    if (choice.driver == "x11") {
        // The programs read keys, never composed text, so the X input method need not parse the
        // locale's compose table, a sixth of every start. A compose file the user chose is kept.
        // Not on Wayland, where xkbcommon would complain that /dev/null is no compose file.
        setenv("XCOMPOSEFILE", "/dev/null", 0);
        x11::end_on_lost_connection(env("DISPLAY"));
        // X11 has a native window framebuffer (shared memory, updated by rectangle). SDL would
        // rather emulate it with a full-window texture upload per update, which under a
        // software GL costs some sixty times the CPU for a few changed rectangles.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // SDL asks the session bus about input methods and the screensaver, and libdbus starts a bus
    // (dbus-launch --autolaunch) where there is none: starting a program starts no other process.
    if (session_bus_address().empty())
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // libdecor only draws decorations, and without a plugin for them says so on standard error.
    if (choice.driver == "wayland" && !decorations)
        SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // Only once the environment is as SDL will see it: the thread reads it (the display and its
    // authority), and a setenv beside a reader can leave the reader with a freed list.
    if (choice.driver == "x11")
        x11::read_desktop_ahead(std::string(env("DISPLAY")));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why_not = "no usable display (" + choice.what + ": " + SDL_GetError() + ")";
        return false;
    }
    const x11::Desktop desktop = x11::desktop_read();
    if (choice.driver == "x11")
        x11::end_on_lost_connection(env("DISPLAY")); // SDL may have put its own handler in
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        why_not =
            "no usable display (" + choice.what + ": no display mode: " + SDL_GetError() + ")";
        close_display();
        return false;
    }
    // The windows are XRGB8888, which SDL converts to 15 bits and more, not to a palette.
    int bits = int(SDL_BITSPERPIXEL(mode.format));
    if (SDL_ISPIXELFORMAT_INDEXED(mode.format) || bits < 15) {
        close_display();
        if (bits == 0 && choice.driver == "x11")
            bits = desktop.depth; // SDL has no format for it
        why_not = "no usable display (" + choice.what + ": " +
                  (bits > 0 ? "a screen depth of " + std::to_string(bits) + " bits"
                            : std::string("its screen depth")) +
                  " is not supported; 15, 16, 24 or 32 bits are)";
        return false;
    }
    info.refresh_hz = mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    info.width = mode.w;
    info.height = mode.h;
    info.monitors =
        or_whole(choice.driver == "x11" ? desktop.monitors : sdl_displays(), mode.w, mode.h);
    if (choice.driver == "wayland") {
        info.unit = wayland_unit();
        info.scale = info.unit;
    } else if (choice.driver == "x11") {
        info.scale = x11_desktop_scale(desktop.xft_dpi);
    }
    return true;
}

} // namespace host::sdl

namespace host {

std::string foreign_placement_refused() {
    if (sdl::env("DISPLAY").empty())
        return "needs an X11 display, and DISPLAY is not set";
    const std::string driver = sdl::video_driver();
    if (!driver.empty() && driver != "x11")
        return "needs an X11 display, and SDL_VIDEODRIVER is " +
               std::string(sdl::env("SDL_VIDEODRIVER"));
    return {};
}

} // namespace host

namespace host::sdl {

void close_display() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int pick_monitor(const std::vector<Monitor>& monitors, int wanted) {
    if (wanted >= 0)
        return wanted < int(monitors.size()) ? wanted : -1;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].primary)
            return int(i);
    return monitors.empty() ? -1 : 0;
}

std::vector<Monitor> monitors_now(int w, int h) {
    return or_whole(
        on_x11() ? x11::read_desktop(std::string(env("DISPLAY"))).monitors : sdl_displays(), w, h);
}

std::uint32_t covering_flags() {
    return on_wayland() ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
}

void cover_screen(SDL_Window* window) {
    if (on_wayland())
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    else
        x11::enter_fullscreen_state(window);
}

std::uint32_t density_flags() {
    return on_wayland() ? SDL_WINDOW_ALLOW_HIGHDPI : 0;
}

} // namespace host::sdl
