// The SDL host as a desktop sees it, on a private Xvfb: whether it holds off the screen saver.

#include <gtest/gtest.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/sdl.h"
#include "support/xvfb.h"

namespace {

using host::Placement;

// The X server's own screen saver state (ScreenSaverOn, ScreenSaverOff, ScreenSaverDisabled).
int saver_state() {
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    int state = -1;
    if (XScreenSaverInfo* info = XScreenSaverAllocInfo()) {
        if (XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
            state = info->state;
        XFree(info);
    }
    XCloseDisplay(d);
    return state;
}

// The server's saver starts after a second without input. A full-screen window with the focus
// holds it off, as a video player's does; a window on a desktop never does.
TEST(SdlHostOnADesktop, OnlyAFullScreenProgramInFrontHoldsOffTheScreenSaver) {
    for (const Placement placement : {Placement::Screen, Placement::Window}) {
        const bool full = placement == Placement::Screen;
        SCOPED_TRACE(full ? "full screen" : "in a window");
        xtest::Xvfb x(640, 480, xtest::Xvfb::Reset::Never);
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        ASSERT_EQ(xtest::run("xset s 1 0"), 0);
        host::SdlConfig config;
        config.placement = placement;
        config.window_w = 320;
        config.window_h = 240;
        std::string why;
        auto h = host::make_sdl_host(config, why);
        ASSERT_NE(h, nullptr) << why;
        const host::WindowId w =
            h->create_window(0, 0, h->screen_width(), h->screen_height(), "saver");
        ASSERT_NE(w, 0u);
        h->show_window(w, true);
        h->mark_changed(w, h->framebuffer(w)->bounds());
        h->present();
        bool focused = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
        while (std::chrono::steady_clock::now() < end) {
            host::Event e;
            if (h->wait_event(e, 50) && e.type == host::Event::Type::FocusGained)
                focused = true;
        }
        EXPECT_TRUE(focused);
        EXPECT_EQ(saver_state(), full ? ScreenSaverOff : ScreenSaverOn);
        h->destroy_window(w);
        if (full) {
            // Gone from the front, it holds nothing off any more.
            const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
            while (std::chrono::steady_clock::now() < later) {
                host::Event e;
                h->wait_event(e, 50);
            }
            EXPECT_EQ(saver_state(), ScreenSaverOn);
        }
    }
}

} // namespace
