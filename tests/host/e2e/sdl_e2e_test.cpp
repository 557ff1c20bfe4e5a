// The SDL host on a private Xvfb: what it presents is on the screen, real input arrives.

#include <gtest/gtest.h>
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/sdl.h"
#include "raster/blit.h"
#include "raster/scale.h"
#include "support/xvfb.h"

namespace {

using host::Event;
using host::PresentPath;
using Type = host::Event::Type;

// Upper bound for the polling loops in these tests. A wait that succeeds returns at once, so a
// generous value costs time only when something fails.
constexpr auto kPatience = std::chrono::seconds(15);

// The rectangle is half-open: {10, 10, 40, 20} covers x 10 to 49 and y 10 to 29. The colour is
// written as a raw pixel value, so it has to suit the surface's format: 0xFF0000 is red in a
// 32-bit framebuffer, 0xF800 is red in an Rgb565 frame.
void paint(raster::Surface& s, const raster::Rect& r, std::uint32_t colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            raster::set_pixel(s, x, y, colour);
}

// Keeps the host's events flowing and what is marked going out until check() holds after a wait
// that brought nothing: each wait lasts longer than a refresh, so what was marked before it, or
// by the events before it (an exposure shows the whole window again), has been shown after it.
bool settle(host::Host& h, const std::function<bool()>& check) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        Event e;
        bool quiet = true;
        while (h.wait_event(e, 0))
            quiet = false;
        if (h.wait_event(e, 50))
            quiet = false;
        if (quiet && check())
            return true;
    }
    return false;
}

// The whole framebuffer of a shown window marked and presented.
void present_all(host::Host& h, host::WindowId w) {
    h.mark_changed(w, h.framebuffer(w)->bounds());
    h.present();
}

// The SDL host presenting one way, or null with the reason as a test failure.
std::unique_ptr<host::Host> sdl_host(PresentPath path) {
    host::SdlConfig config;
    config.present = path;
    std::string why;
    auto h = host::make_sdl_host(config, why);
    if (!h)
        ADD_FAILURE() << why;
    return h;
}

// Waits for an event that matches, skipping the rest.
bool next_matching(host::Host& h, Event& out, const std::function<bool(const Event&)>& match) {
    // Events that do not match are consumed, so a test must ask for events in the order they
    // arrive: ButtonDown first, then ButtonUp. After a false return, out holds no match.
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        // Waiting in slices of 100 ms brings control back to the deadline test even when no event
        // comes.
        if (h.wait_event(out, 100) && match(out))
            return true;
    }
    return false;
}

// One way of presenting to run the whole fixture with. The name becomes the last part of the
// test's name.
struct Case {
    PresentPath path;
    const char* name;
};

class SdlHostOnXvfb : public testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        h_ = sdl_host(GetParam().path);
        ASSERT_NE(h_, nullptr);
    }

    // The shot can come back empty, so callers test rgb.empty() before they read a pixel.
    xtest::Shot shot() const { return xtest::screenshot(x_.width(), x_.height()); }

    // A shown window covering the screen, its framebuffer painted by fill and all presented.
    host::WindowId covering_window(const std::function<void(raster::Surface&)>& fill) {
        const host::WindowId w =
            h_->create_window(0, 0, h_->screen_width(), h_->screen_height(), "test");
        EXPECT_NE(w, 0u);
        if (w == 0)
            return 0;
        fill(*h_->framebuffer(w));
        h_->show_window(w, true);
        present_all(*h_, w);
        return w;
    }

    xtest::Xvfb x_{1024, 768};
    std::unique_ptr<host::Host> h_;
};

TEST_P(SdlHostOnXvfb, ReportsTheScreen) {
    EXPECT_EQ(h_->screen_width(), 1024);
    EXPECT_EQ(h_->screen_height(), 768);
    const auto t0 = h_->now_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(h_->now_ms(), t0 + 20);
}

TEST_P(SdlHostOnXvfb, CoveringWindowShowsWhatWasPresentedAndOnlyThat) {
    const host::WindowId w = covering_window([](raster::Surface& fb) {
        paint(fb, {0, 0, 512, 384}, 0xFF0000);
        paint(fb, {512, 0, 512, 384}, 0x00FF00);
        paint(fb, {0, 384, 512, 384}, 0x0000FF);
        paint(fb, {512, 384, 512, 384}, 0xFFFFFF);
        paint(fb, {100, 100, 3, 3}, 0x123456);
    });
    ASSERT_NE(w, 0u);
    xtest::Shot s;
    ASSERT_TRUE(settle(*h_, [&] {
        s = shot();
        return !s.rgb.empty() && s.pixel(511, 383) == 0xFF0000 && s.pixel(1023, 767) == 0xFFFFFF;
    })) << "the presented frame never reached the screen";
    EXPECT_EQ(s.pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(s.pixel(512, 0), 0x00FF00u);
    EXPECT_EQ(s.pixel(0, 767), 0x0000FFu);
    EXPECT_EQ(s.pixel(101, 101), 0x123456u);
    EXPECT_EQ(s.pixel(103, 103), 0xFF0000u);
    // Drawn into the display's memory on this path, 1024 pixels wide: rows exactly 4 KiB apart
    // would share cache sets.
    if (GetParam().path == PresentPath::WindowSurface) {
        EXPECT_NE(h_->framebuffer(w)->stride() % 4096, 0u);
    }

    // Two changes, one handed over: only that one may reach the screen.
    raster::Surface& fb = *h_->framebuffer(w);
    paint(fb, {10, 10, 40, 20}, 0xABCDEF);
    paint(fb, {600, 600, 40, 20}, 0xABCDEF);
    const raster::Rect changed{10, 10, 40, 20};
    h_->mark_changed(w, changed);
    h_->present();
    ASSERT_TRUE(settle(*h_, [&] {
        s = shot();
        return !s.rgb.empty() && s.pixel(49, 29) == 0xABCDEF;
    }));
    EXPECT_EQ(s.pixel(10, 10), 0xABCDEFu);
    EXPECT_EQ(s.pixel(50, 30), 0xFF0000u);
    EXPECT_EQ(s.pixel(600, 600), 0xFFFFFFu) << "a rectangle never handed over was shown";
}

TEST_P(SdlHostOnXvfb, ExclusiveFramesAreScaledSharpAndCentred) {
    const host::WindowId w = covering_window([](raster::Surface&) {});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(h_->enter_exclusive(w, 320, 200));
    // 320 x 200 on 1024 x 768: three times, 960 x 600, centred at (32, 84).
    raster::Surface frame = raster::Surface::create(320, 200, raster::PixelFormat::Rgb565);
    paint(frame, {0, 0, 160, 200}, 0xF800);   // red
    paint(frame, {160, 0, 160, 200}, 0x001F); // blue
    raster::set_pixel(frame, 0, 0, 0x07E0);   // green
    xtest::Shot s;
    ASSERT_TRUE(settle(*h_, [&] {
        // The frame is handed over again in each round, so the test does not depend on the very
        // first one being shown.
        h_->present_exclusive(w, frame);
        s = shot();
        return !s.rgb.empty() && s.pixel(34, 86) == 0x00FF00 && s.pixel(500, 400) == 0xFF0000;
    })) << "the exclusive frame never reached the screen";
    // Column 0 of the frame covers x 32 to 34 and row 0 covers y 84 to 86. The wait looked at the
    // block's last pixel (34, 86); x 35 and y 87 already belong to red neighbours.
    EXPECT_EQ(s.pixel(32, 84), 0x00FF00u) << "frame pixel (0,0) is a sharp 3 x 3 block";
    EXPECT_EQ(s.pixel(35, 84), 0xFF0000u);
    EXPECT_EQ(s.pixel(34, 87), 0xFF0000u);
    EXPECT_EQ(s.pixel(511, 300), 0xFF0000u);
    // Blue starts at frame column 160, which is 32 + 160 * 3 = 512 on the screen. The last frame
    // pixel ends at 32 + 960 - 1 = 991 and 84 + 600 - 1 = 683.
    EXPECT_EQ(s.pixel(512, 300), 0x0000FFu);
    EXPECT_EQ(s.pixel(991, 683), 0x0000FFu);
    // One point just outside each edge, left, right, above and below, and then the screen's
    // corner. An image one pixel too large or shifted by one would colour one of them.
    for (auto [x, y] : {std::pair{31, 300}, {992, 300}, {500, 83}, {500, 684}, {0, 0}})
        EXPECT_EQ(s.pixel(x, y), 0u) << "border at " << x << "," << y;
}

// 640 x 480 on 1024 x 768 is 1.6x: what reaches the screen is the scaler's sharp pixels, on
// either path.
TEST_P(SdlHostOnXvfb, ExclusiveFramesAtAFractionalFactorAreTheScalersSharpPixels) {
    const host::WindowId w = covering_window([](raster::Surface&) {});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(h_->enter_exclusive(w, 640, 480));
    raster::Surface frame = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    std::uint32_t seed = 11;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // One-pixel columns and rows of colour over a noisy ground.
            const std::uint32_t p = x % 7 == 0 ? 0xFFE0 : y % 5 == 0 ? 0x07FF : seed >> 16;
            raster::set_pixel(frame, x, y, p);
        }
    raster::Surface expected = raster::Surface::create(1024, 768, raster::PixelFormat::Xrgb8888);
    raster::scale_frame(expected, expected.bounds(), frame, raster::ScaleMode::Sharp);
    const auto differing = [&](const xtest::Shot& s) {
        std::size_t n = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                std::uint32_t want = 0;
                raster::get_pixel(expected, x, y, want);
                n += s.pixel(x, y) != (want & 0xFFFFFF);
            }
        return n;
    };
    xtest::Shot s;
    ASSERT_TRUE(settle(*h_, [&] {
        h_->present_exclusive(w, frame);
        s = shot();
        return !s.rgb.empty() && s.pixel(0, 0) == 0xFFFF00 && s.pixel(1023, 767) != 0;
    })) << "the exclusive frame never reached the screen";
    EXPECT_EQ(differing(s), 0u);

    // The next frame changes a little: only that is written and sent, and the screen is the
    // scaler's pixels of the new frame.
    paint(frame, {300, 200, 21, 13}, 0xF800);
    raster::set_pixel(frame, 639, 479, 0x001F);
    raster::scale_frame(expected, expected.bounds(), frame, raster::ScaleMode::Sharp);
    ASSERT_TRUE(settle(*h_, [&] {
        h_->present_exclusive(w, frame);
        s = shot();
        return !s.rgb.empty() && s.pixel(1023, 767) == 0x0000FF && s.pixel(500, 330) == 0xFF0000;
    })) << "the changed frame never reached the screen";
    EXPECT_EQ(differing(s), 0u);
}

TEST_P(SdlHostOnXvfb, ExclusiveModeCoversTheScreenAndLeavingItRestoresTheWindow) {
    const host::WindowId w = h_->create_window(0, 0, 200, 100, "small");
    ASSERT_NE(w, 0u);
    paint(*h_->framebuffer(w), {0, 0, 200, 100}, 0x336699);
    h_->show_window(w, true);
    xtest::Shot s;
    ASSERT_TRUE(settle(*h_, [&] {
        s = shot();
        return !s.rgb.empty() && s.pixel(199, 99) == 0x336699;
    }));

    ASSERT_TRUE(h_->enter_exclusive(w, 320, 200));
    Event e;
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::Resized; }));
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.width, 1024);
    EXPECT_EQ(e.height, 768);
    raster::Surface* fb = h_->framebuffer(w);
    ASSERT_EQ(fb->width(), 1024);
    ASSERT_EQ(fb->height(), 768);
    std::uint32_t p = 0;
    ASSERT_TRUE(raster::get_pixel(*fb, 199, 99, p));
    EXPECT_EQ(p & 0xFFFFFF, 0x336699u) << "the resize keeps what fits";

    raster::Surface frame = raster::Surface::create(320, 200, raster::PixelFormat::Xrgb8888);
    paint(frame, frame.bounds(), 0xFF0000);
    ASSERT_TRUE(settle(*h_, [&] {
        h_->present_exclusive(w, frame);
        s = shot();
        return !s.rgb.empty() && s.pixel(500, 400) == 0xFF0000;
    }));

    // Leaving the mode exposes the window, as a display repaints its windows after a mode
    // change; what the program then draws is what it shows, with no exclusive frame left.
    h_->leave_exclusive(w);
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::Exposed; }))
        << "leaving the mode did not ask for a repaint";
    EXPECT_EQ(e.window, w);
    fb = h_->framebuffer(w);
    ASSERT_TRUE(raster::get_pixel(*fb, 500, 400, p));
    EXPECT_EQ(p & 0xFFFFFF, 0u) << "an exclusive frame left in the window's drawing";
    paint(*fb, {0, 0, 200, 100}, 0x336699);
    const raster::Rect repainted{0, 0, 200, 100};
    h_->mark_changed(w, repainted);
    h_->present();
    ASSERT_TRUE(settle(*h_, [&] {
        s = shot();
        return !s.rgb.empty() && s.pixel(10, 10) == 0x336699 && s.pixel(500, 400) == 0;
    })) << "the window's repainted contents did not come back";
}

TEST_P(SdlHostOnXvfb, WindowManagerEventsBecomeHostEvents) {
    const host::WindowId w = covering_window([](raster::Surface&) {});
    ASSERT_NE(w, 0u);
    // The check holds at once, so this only flushes and drains. Exposures and focus changes from
    // showing the window should not be mistaken for the events pushed below.
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    SDL_Window* sdl = nullptr;
    // SDL numbers its windows from 1. The id is searched for because the host's WindowId need not
    // be the same number, and the events below must carry SDL's.
    for (Uint32 id = 1; id < 64 && !sdl; ++id)
        sdl = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl, nullptr);

    const std::pair<Uint8, Type> cases[] = {
        {SDL_WINDOWEVENT_CLOSE, Type::CloseRequested},
        {SDL_WINDOWEVENT_EXPOSED, Type::Exposed},
        {SDL_WINDOWEVENT_FOCUS_LOST, Type::FocusLost},
        {SDL_WINDOWEVENT_FOCUS_GAINED, Type::FocusGained},
    };
    for (const auto& c : cases) {
        const Uint8 sdl_event = c.first;
        const Type type = c.second;
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = sdl_event;
        e.window.windowID = SDL_GetWindowID(sdl);
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on an error.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Event got;
        ASSERT_TRUE(next_matching(*h_, got, [&](const Event& ev) { return ev.type == type; }))
            << int(sdl_event);
        // The event went in with SDL's window id and must come out with the host's.
        EXPECT_EQ(got.window, w);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    Event got;
    EXPECT_TRUE(next_matching(*h_, got, [](const Event& ev) { return ev.type == Type::Quit; }));
}

TEST_P(SdlHostOnXvfb, MessageBoxWaitsUntilDismissed) {
    std::atomic<bool> done{false};
    // message_box blocks its caller, so it gets a thread and the test's own thread plays the user.
    // The flag is atomic because one thread sets it while the other polls it.
    std::thread box([&] {
        h_->message_box("Starfall probe", "Press Return");
        done = true;
    });
    // The box is a window of its own, found by its caption; with no window manager the
    // keyboard follows the pointer, so point at it and press Return.
    const char* press = R"(sh -c 'g=$(xwininfo -root -tree | grep "\"Starfall probe\"" |
        grep -o "[0-9]*x[0-9]*+[0-9]*+[0-9]*" | head -1); [ -n "$g" ] || exit 1;
        w=${g%%x*}; r=${g#*x}; h=${r%%+*}; r=${r#*+}; x=${r%%+*}; y=${r#*+};
        xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.1 key Return')";
    bool seen = false; // the box was on the screen while message_box had not returned
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (!done && std::chrono::steady_clock::now() < end) {
        // The script cuts a geometry such as 300x120+362+324 into width, height, x and y, and
        // points at the centre, here (512, 384). It exits with 1 while no window has the caption,
        // so a result of 0 means the box was found and Return was sent.
        if (xtest::run(press) == 0)
            seen = true; // pressed; if the box was not listening yet, the next round presses again
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Joining would hang, and destroying a thread that was not joined calls std::terminate. _Exit
    // ends the process without running destructors, after the message has said why.
    if (!done) {
        // The box still blocks its thread; nothing can end it from here.
        std::fprintf(stderr, "message box never dismissed\n");
        std::_Exit(1);
    }
    box.join();
    EXPECT_TRUE(seen) << "message_box returned without showing a box";
}

// The vk values of letters are those of the capitals, whatever character the key would type.
struct KeyCase {
    const char* keys; // xdotool key names
    int vk;
    bool alt;
};

TEST_P(SdlHostOnXvfb, RealKeysArriveAsVirtualKeys) {
    const host::WindowId w = covering_window([](raster::Surface&) {});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    // Without a window manager the keyboard goes to the window under the pointer, so the pointer
    // has to be on the window before a key is sent.
    xtest::run("xdotool mousemove 200 200");
    const KeyCase cases[] = {
        {"Escape", 0x1B, false}, {"F1", 0x70, false},    {"F12", 0x7B, false},
        {"a", 'A', false},       {"Z", 'Z', false},      {"7", '7', false},
        {"Left", 0x25, false},   {"Down", 0x28, false},  {"Return", 0x0D, false},
        {"space", 0x20, false},  {"Tab", 0x09, false},   {"BackSpace", 0x08, false},
        {"alt+F4", 0x73, true},  {"ctrl+c", 'C', false},
    };
    // A chord such as alt+F4 also sends the modifier's own KeyDown, and each earlier key leaves
    // its release behind. Matching on type and vk together skips both. For ctrl+c the alt flag
    // must stay false.
    for (const KeyCase& c : cases) {
        ASSERT_EQ(xtest::run(std::string("xdotool key ") + c.keys), 0);
        Event e;
        ASSERT_TRUE(next_matching(*h_, e, [&](const Event& ev) {
            return ev.type == Type::KeyDown && ev.vk == c.vk;
        })) << c.keys;
        EXPECT_EQ(e.window, w) << c.keys;
        EXPECT_EQ(e.alt, c.alt) << c.keys;
    }
}

TEST_P(SdlHostOnXvfb, RealClicksCarryClientCoordinatesAndKeyFlags) {
    const host::WindowId w = h_->create_window(100, 50, 300, 200, "small");
    ASSERT_NE(w, 0u);
    h_->show_window(w, true);
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    ASSERT_EQ(xtest::run("xdotool mousemove 130 90 click 1"), 0);
    Event e;
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::ButtonDown; }));
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.button, host::Button::Left);
    EXPECT_EQ(e.x, 30);
    EXPECT_EQ(e.y, 40);
    EXPECT_EQ(e.held, host::held::kLeft);
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::ButtonUp; }));
    EXPECT_EQ(e.held, 0u);

    ASSERT_EQ(xtest::run("xdotool mousemove 140 95 keydown shift click 3 keyup shift"), 0);
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::ButtonDown; }));
    EXPECT_EQ(e.button, host::Button::Right);
    EXPECT_EQ(e.x, 40);
    EXPECT_EQ(e.y, 45);
    EXPECT_EQ(e.held, host::held::kRight | host::held::kShift);

    int x = 0, y = 0;
    h_->cursor_position(x, y);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 95);
}

// A window the display makes larger or smaller (a user dragging its edge, a window manager)
// keeps the program's screen and shows it scaled sharply into the window, the aspect kept,
// centred on black: the scaler's pixels, changes included; a click lands where it falls on the
// program's screen.
TEST_P(SdlHostOnXvfb, AWindowOfAnotherSizeShowsTheProgramsScreenScaled) {
    const host::WindowId w = h_->create_window(0, 0, 320, 240, "grown");
    ASSERT_NE(w, 0u);
    raster::Surface& fb = *h_->framebuffer(w);
    std::uint32_t seed = 3;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            seed = seed * 1664525u + 1013904223u;
            raster::set_pixel(fb, x, y, seed >> 8);
        }
    h_->show_window(w, true);
    present_all(*h_, w);
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    SDL_Window* sdl = nullptr;
    for (Uint32 id = 1; id < 64 && !sdl; ++id)
        sdl = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl, nullptr);
    const auto differing = [&](int ww, int wh) {
        raster::Surface want = raster::Surface::create(ww, wh, raster::PixelFormat::Xrgb8888);
        raster::scale_frame(want, raster::fit(320, 240, ww, wh), fb);
        const xtest::Shot s = shot();
        if (s.rgb.empty())
            return std::size_t(-1);
        std::size_t n = 0;
        for (int y = 0; y < wh; ++y)
            for (int x = 0; x < ww; ++x) {
                std::uint32_t p = 0;
                raster::get_pixel(want, x, y, p);
                n += s.pixel(x, y) != (p & 0xFFFFFF);
            }
        return n;
    };
    for (const auto& size : {std::pair{1000, 700}, {200, 150}, {640, 480}, {512, 600}}) {
        const int ww = size.first, wh = size.second; // clang 14 captures no structured binding
        SCOPED_TRACE(testing::Message() << ww << "x" << wh);
        SDL_SetWindowSize(sdl, ww, wh);
        std::size_t differ = 0;
        EXPECT_TRUE(settle(*h_, [&] { return (differ = differing(ww, wh)) == 0; }))
            << differ << " pixels unlike the program's screen scaled";
        EXPECT_EQ(h_->framebuffer(w)->width(), 320) << "the program's screen keeps its size";
    }
    // 320 x 240 in 512 x 600 is 1.6x, 512 x 384 from y 108.
    paint(fb, {100, 100, 7, 5}, 0xFF00FF);
    h_->mark_changed(w, {100, 100, 7, 5});
    h_->present();
    std::size_t differ = 0;
    EXPECT_TRUE(settle(*h_, [&] { return (differ = differing(512, 600)) == 0; }))
        << differ << " pixels unlike the changed screen scaled";
    ASSERT_EQ(xtest::run("xdotool mousemove 256 300 click 1"), 0);
    Event e;
    ASSERT_TRUE(next_matching(*h_, e, [](const Event& ev) { return ev.type == Type::ButtonDown; }));
    EXPECT_EQ(e.x, 160);
    EXPECT_EQ(e.y, 120);
}

// A wait sleeps until its deadline when nothing comes, and a click ends a long wait at once.
TEST_P(SdlHostOnXvfb, AWaitLastsItsTimeoutUnlessInputArrives) {
    const host::WindowId w = h_->create_window(0, 0, 200, 200, "wait");
    ASSERT_NE(w, 0u);
    h_->show_window(w, true);
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    Event e;
    // Reads on until 300 ms pass without an event. A late one from showing the window would
    // otherwise end the timed wait below and fail it.
    while (h_->wait_event(e, 300)) {
    }

    using Clock = std::chrono::steady_clock;
    const std::uint64_t before = h_->now_ms();
    EXPECT_FALSE(h_->wait_event(e, 250));
    EXPECT_GE(h_->now_ms() - before, 250u);

    std::atomic<bool> clicked{false};
    std::thread clicker([&] {
        // The pause lets the long wait begin first, so that the click has to wake a thread already
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        clicked = xtest::run("xdotool mousemove 50 50 click 1") == 0;
    });
    const auto start = Clock::now();
    bool down = false;
    // The pointer's motion can end a wait as well, so the loop goes on until the button event. The
    // time limit is looked at only between waits.
    while (!down && Clock::now() - start < kPatience)
        down = h_->wait_event(e, 60000) && e.type == Type::ButtonDown;
    const auto waited = Clock::now() - start;
    clicker.join();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(down);
    // Far below the 60 seconds of a single wait, so the click must have ended it and not the
    // timeout.
    EXPECT_LT(waited, std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlHostOnXvfb,
                         testing::Values(Case{PresentPath::WindowSurface, "WindowSurface"},
                                         Case{PresentPath::StreamingTexture, "StreamingTexture"}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a screen of 16 or 15 bits: the window's pixels and exclusive frames reach it in its own
// pixels, what a 24-bit screen shows of them reduced to its bits. A 565 frame at a whole factor
// on a 16-bit screen is its own pixels, unconverted.
TEST(SdlHostOnAScreenOfFewerBits, ShowsWindowsAndFramesInTheScreensOwnPixels) {
    struct Case {
        int depth, w, h;
        raster::PixelFormat format;
    };
    for (const Case c : {Case{16, 1280, 960, raster::PixelFormat::Rgb565},
                         Case{16, 1024, 768, raster::PixelFormat::Rgb565},
                         Case{15, 1024, 768, raster::PixelFormat::Rgb555}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.depth);
        xtest::Xvfb x(c.w, c.h, xtest::Xvfb::Reset::Never, {}, c.depth);
        ASSERT_TRUE(x.ok()) << "Xvfb did not start";
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        auto h = sdl_host(PresentPath::WindowSurface);
        ASSERT_NE(h, nullptr);
        const auto shot_as = [&](raster::PixelFormat format) {
            const xtest::Shot s = xtest::screenshot(c.w, c.h);
            raster::Surface out = raster::Surface::create(c.w, c.h, format);
            for (int y = 0; y < c.h && !s.rgb.empty(); ++y)
                for (int px = 0; px < c.w; ++px) {
                    const std::uint32_t v = s.pixel(px, y);
                    raster::set_pixel(
                        out, px, y,
                        raster::pixel_from_rgb(
                            out, {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}));
                }
            return out;
        };
        const auto differing = [&](const raster::Surface& want) {
            const raster::Surface got = shot_as(want.format());
            std::size_t n = 0;
            for (int y = 0; y < c.h; ++y)
                for (int px = 0; px < c.w; ++px) {
                    std::uint32_t a = 0, b = 0;
                    raster::get_pixel(got, px, y, a);
                    raster::get_pixel(want, px, y, b);
                    n += a != b;
                }
            return n;
        };

        const host::WindowId w = h->create_window(0, 0, c.w, c.h, "test");
        ASSERT_NE(w, 0u);
        raster::Surface& fb = *h->framebuffer(w);
        std::uint32_t seed = 5;
        for (int y = 0; y < c.h; ++y)
            for (int px = 0; px < c.w; ++px) {
                seed = seed * 1664525u + 1013904223u;
                raster::set_pixel(fb, px, y, seed >> 8);
            }
        h->show_window(w, true);
        present_all(*h, w);
        const raster::Surface window = raster::convert(fb, c.format);
        EXPECT_TRUE(settle(*h, [&] { return differing(window) == 0; }))
            << differing(window) << " pixels unlike the window's";

        ASSERT_TRUE(h->enter_exclusive(w, 640, 480));
        raster::Surface frame = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
        for (int y = 0; y < 480; ++y)
            for (int px = 0; px < 640; ++px) {
                seed = seed * 1664525u + 1013904223u;
                raster::set_pixel(frame, px, y, seed >> 16);
            }
        raster::Surface wide = raster::Surface::create(c.w, c.h, raster::PixelFormat::Xrgb8888);
        raster::scale_frame(wide, raster::fit(640, 480, c.w, c.h), frame);
        const raster::Surface shown = raster::convert(wide, c.format);
        EXPECT_TRUE(settle(*h,
                           [&] {
                               h->present_exclusive(w, frame);
                               return differing(shown) == 0;
                           }))
            << differing(shown) << " pixels unlike the frame's";
        if (c.w == 1280 && c.depth == 16) {
            const raster::Surface got = shot_as(raster::PixelFormat::Rgb565);
            std::uint32_t a = 0, b = 0;
            raster::get_pixel(got, 2 * 321 + 1, 2 * 123, a);
            raster::get_pixel(frame, 321, 123, b);
            EXPECT_EQ(a, b) << "the frame's own pixel";
        }
        h->destroy_window(w);
    }
}

// A server without shared memory (as over a network): the window's pixels are SDL's, and what
// is presented still reaches the screen.
TEST(SdlHostWithoutSharedMemory, ShowsWhatWasPresented) {
    xtest::Xvfb x(1024, 768, xtest::Xvfb::Reset::WhenLastClientLeaves, {"-extension", "MIT-SHM"});
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    auto h = sdl_host(PresentPath::WindowSurface);
    ASSERT_NE(h, nullptr);
    const host::WindowId w = h->create_window(0, 0, 1024, 768, "test");
    ASSERT_NE(w, 0u);
    raster::Surface& fb = *h->framebuffer(w);
    EXPECT_EQ(fb.stride(), 4096u) << "SDL's window surface, rows as SDL lays them out";
    paint(fb, fb.bounds(), 0x204060);
    paint(fb, {1000, 700, 24, 68}, 0xFFEE00);
    h->show_window(w, true);
    present_all(*h, w);
    xtest::Shot s;
    EXPECT_TRUE(settle(*h, [&] {
        s = xtest::screenshot(1024, 768);
        return !s.rgb.empty() && s.pixel(0, 0) == 0x204060 && s.pixel(1023, 767) == 0xFFEE00;
    })) << "the presented frame never reached the screen";
}

// Whether the memory at p is mapped from a System V shared segment, as /proc/self/maps says.
bool in_shared_segment(const void* p) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%zx-%zx", &from, &to) == 2 && from <= at && at < to)
            return line.find("/SYSV") != std::string::npos;
    }
    return false;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
long status_kb(const char* name) {
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(name) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// On X11 the window's pixels start in memory of the host's own and move into shared memory
// soon after the first frame, at the same address: what was drawn before the move and shown
// only after it reaches the screen as drawn. The two copies are never both whole: the peak of
// the process's memory grows across the move by far less than the image.
TEST(SdlHostOnX11, ThePixelsMoveIntoSharedMemoryWhereTheyAre) {
    xtest::Xvfb x(1024, 768);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    auto h = sdl_host(PresentPath::WindowSurface);
    ASSERT_NE(h, nullptr);
    const host::WindowId w = h->create_window(0, 0, 1024, 768, "test");
    ASSERT_NE(w, 0u);
    raster::Surface& fb = *h->framebuffer(w);
    const std::uint8_t* pixels = fb.data();
    EXPECT_FALSE(in_shared_segment(pixels)) << "the first frame waited for shared memory";
    paint(fb, fb.bounds(), 0x204060);
    h->show_window(w, true);
    present_all(*h, w);
    paint(fb, {900, 600, 50, 40}, 0xFFEE00); // drawn now, shown only after the move
    // Writing 5 there starts the peak afresh from what is in memory now.
    const bool peak_reset = bool(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    const long before_kb = status_kb("VmRSS");
    std::uint32_t tick = 0x010101;
    const bool moved = settle(*h, [&] {
        paint(fb, {0, 0, 8, 8}, tick += 0x010101);
        h->mark_changed(w, {0, 0, 8, 8});
        h->present();
        return in_shared_segment(pixels);
    });
    ASSERT_TRUE(moved) << "the pixels never moved into shared memory";
    EXPECT_EQ(fb.data(), pixels);
    if (peak_reset && before_kb > 0) {
        const long image_kb = 1024 * 768 * 4 / 1024;
        EXPECT_LT(status_kb("VmHWM") - before_kb, image_kb / 2)
            << "the pixels were in memory twice as they moved";
    }
    h->mark_changed(w, {900, 600, 50, 40});
    h->present();
    xtest::Shot s;
    EXPECT_TRUE(settle(*h, [&] {
        s = xtest::screenshot(1024, 768);
        return !s.rgb.empty() && s.pixel(949, 639) == 0xFFEE00;
    })) << "what was drawn before the move is not what the screen shows after it";
    EXPECT_EQ(s.pixel(900, 600), 0xFFEE00u);
    EXPECT_EQ(s.pixel(950, 640), 0x204060u);
    EXPECT_EQ(s.pixel(1023, 767), 0x204060u);
}

// The GPU path forced onto llvmpipe: the frame goes up at its own size and the renderer scales
// it. Read back from the renderer: at a whole factor exactly the scaler's blocks, at 1.6x sharp
// blocks whose edges only are blended, close to the scaler's pixels.
class GpuPathOnXvfb : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        h_ = sdl_host(PresentPath::Gpu);
        ASSERT_NE(h_, nullptr);
    }

    // The frame presented, then the renderer's pixels read back (XRGB8888, 1024 x 768).
    std::vector<std::uint32_t> shown(host::WindowId w, const raster::Surface& frame) {
        h_->present_exclusive(w, frame);
        SDL_Renderer* r = nullptr;
        for (Uint32 id = 1; id < 64 && !r; ++id)
            if (SDL_Window* sdl = SDL_GetWindowFromID(id))
                r = SDL_GetRenderer(sdl);
        std::vector<std::uint32_t> px(1024 * 768);
        if (!r || SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB888, px.data(), 1024 * 4))
            px.clear();
        return px;
    }

    xtest::Xvfb x_{1024, 768};
    std::unique_ptr<host::Host> h_;
};

TEST_F(GpuPathOnXvfb, TheRendererScalesTheFrameWithTheSharpLook) {
    const host::WindowId w = h_->create_window(0, 0, 1024, 768, "gpu");
    ASSERT_NE(w, 0u);
    h_->show_window(w, true);
    ASSERT_TRUE(settle(*h_, [] { return true; }));
    std::uint32_t seed = 5;
    const auto noisy = [&](int fw, int fh) {
        raster::Surface f = raster::Surface::create(fw, fh, raster::PixelFormat::Rgb565);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                seed = seed * 1664525u + 1013904223u;
                raster::set_pixel(f, x, y, x % 7 == 0 ? 0xFFE0 : y % 5 == 0 ? 0x07FF : seed >> 16);
            }
        return f;
    };
    const auto expected = [](const raster::Surface& f) {
        std::vector<std::uint32_t> px(1024 * 768);
        raster::Surface out =
            raster::Surface::view(reinterpret_cast<std::uint8_t*>(px.data()), 1024, 768, 1024 * 4,
                                  raster::PixelFormat::Xrgb8888);
        raster::scale_frame(out, raster::fit(f.width(), f.height(), 1024, 768), f);
        return px;
    };
    const auto channel_gap = [](std::uint32_t a, std::uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
        return most;
    };

    // 320 x 200 is three times whole on 1024 x 768: nearest neighbour, the scaler's own blocks.
    ASSERT_TRUE(h_->enter_exclusive(w, 320, 200));
    const raster::Surface small = noisy(320, 200);
    std::vector<std::uint32_t> got = shown(w, small);
    ASSERT_FALSE(got.empty()) << SDL_GetError();
    const std::vector<std::uint32_t> want_small = expected(small);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        differ += (got[i] & 0xFFFFFF) != (want_small[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0u) << "pixels unlike the scaler's at a whole factor";
    h_->leave_exclusive(w);

    // 640 x 480 at 1.6x: enlarged twice, then down. The scaler weighs each screen pixel by the
    // source pixels it covers, the renderer samples linearly: close, not the same. Nearest
    // neighbour alone, or a frame a pixel off, would be far from it where the ground is noisy.
    ASSERT_TRUE(h_->enter_exclusive(w, 640, 480));
    const raster::Surface big = noisy(640, 480);
    got = shown(w, big);
    ASSERT_FALSE(got.empty()) << SDL_GetError();
    const std::vector<std::uint32_t> want = expected(big);
    int widest = 0;
    double sum = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const int gap = channel_gap(got[i], want[i]);
        widest = std::max(widest, gap);
        sum += gap;
    }
    EXPECT_LE(widest, 48) << "a pixel far from the scaler's";
    EXPECT_LE(sum / double(got.size()), 8.0) << "the mean gap to the scaler's pixels";
}

// Without a display that shows something: null, one line naming what was tried, and nothing of
// SDL's or the host's own on standard error.
TEST(SdlHostWithoutDisplay, IsNullWithOneLine) {
    struct Case {
        const char* display;      // null: unset
        const char* video_driver; // null: unset
        const char* named;        // what the line names
    };
    for (const Case& c :
         {Case{nullptr, nullptr, "neither DISPLAY nor WAYLAND_DISPLAY"},
          Case{":65000", nullptr, "\":65000\""},
          Case{nullptr, "", "neither DISPLAY nor WAYLAND_DISPLAY"},
          Case{":65000", "", "\":65000\""}, Case{nullptr, "x11", "DISPLAY is not set"}}) {
        unsetenv("WAYLAND_DISPLAY");
        c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
        c.video_driver ? setenv("SDL_VIDEODRIVER", c.video_driver, 1) : unsetenv("SDL_VIDEODRIVER");
        const std::string label =
            std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
            " SDL_VIDEODRIVER=" + (c.video_driver ? c.video_driver : "(unset)");
        std::string why;
        testing::internal::CaptureStderr();
        EXPECT_EQ(host::make_sdl_host({}, why), nullptr) << label;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << label;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_EQ(why.rfind("no usable display (", 0), 0u) << why;
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
    }
}

// A driver that shows nothing is there when asked for by name.
TEST(SdlHostWithoutDisplay, TheDummyDriverWhenNamed) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string why;
    EXPECT_NE(host::make_sdl_host({}, why), nullptr) << why;
}

} // namespace
