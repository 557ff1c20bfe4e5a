/*
 * Checks a host whose time moves only when a test advances it, a wait passes or an exclusive frame
 * is presented. Tests script input with at, after, queue or click, and wait_event delivers it in
 * time order. Drawing takes another path: pixels go into the framebuffer, mark_changed records
 * where, and present copies the marked parts to the screen at most once per refresh. What is still
 * pending is shown by a later wait or present, so the order of these calls decides what the screen
 * holds.
 */
#include "host/virtual_clock.h"
#include "support/test_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using host::Button;
using host::Event;
using host::VirtualClockConfig;
using host::VirtualClockHost;
using Type = host::Event::Type;
namespace script = host::script;

// A failed read is recorded as a test failure, but the test goes on.
std::uint32_t pixel_at(const raster::Surface& s, int x, int y) {
    std::uint32_t p = 0;
    EXPECT_TRUE(raster::get_pixel(s, x, y, p));
    return p;
}

// This writes pixels only; the caller must still mark the area as changed for present to show it.
void paint(raster::Surface& s, const raster::Rect& r, std::uint32_t colour) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            raster::set_pixel(s, x, y, colour);
}

class ClockStart : public testing::TestWithParam<std::uint64_t> {};

TEST_P(ClockStart, AdvancesFromWhereverItStarts) {
    VirtualClockHost h(VirtualClockConfig{.start_ms = GetParam()});
    EXPECT_EQ(h.now_ms(), GetParam());
    h.advance(7);
    EXPECT_EQ(h.now_ms(), GetParam() + 7);
    Event e;
    // With nothing scripted, a wait of 10 uses up its whole timeout and moves the clock by exactly
    // that.
    EXPECT_FALSE(h.wait_event(e, 10));
    EXPECT_EQ(h.now_ms(), GetParam() + 17);
}

// The last start lies 5 below 2^32, so advancing by 7 crosses it and would expose a time held in
// 32 bits.
INSTANTIATE_TEST_SUITE_P(Starts, ClockStart,
                         testing::Values(0u, 12345u, (std::uint64_t(1) << 32) - 5));

TEST(VirtualClockHost, DeliversEventsInTimeThenScriptOrder) {
    VirtualClockHost h(VirtualClockConfig{.start_ms = 1000});
    h.at(1050, script::key_down('B'));
    h.at(1020, script::key_down('A'));
    h.at(1050, script::key_down('C'));
    // A queued event is due at once, at 1000, so it comes before the scripted ones although they
    // were added earlier.
    h.queue(script::key_down('N'));
    h.after(20, script::key_down('D')); // same time as 'A', scripted later

    Event e;
    ASSERT_TRUE(h.wait_event(e, 0));
    EXPECT_EQ(e.vk, 'N');
    EXPECT_FALSE(h.wait_event(e, 0)) << "a future event must not arrive on a poll";
    EXPECT_EQ(h.now_ms(), 1000u);

    std::string order;
    std::vector<std::uint64_t> times;
    // A wait without limit jumps straight to the next event's time; for the second of two events
    // at the same time the clock stands still.
    while (h.pending_events() > 0) {
        ASSERT_TRUE(h.wait_event(e, -1));
        order += char(e.vk);
        times.push_back(h.now_ms());
    }
    EXPECT_EQ(order, "ADBC");
    EXPECT_EQ(times, (std::vector<std::uint64_t>{1020, 1020, 1050, 1050}));
}

TEST(VirtualClockHost, TimeoutAdvancesToTheEarlierOfDeadlineAndNextEvent) {
    VirtualClockHost h(VirtualClockConfig{.start_ms = 500});
    h.at(530, script::mouse_move(3, 4));
    Event e;
    // The deadline, 510, comes before the event at 530, so the wait ends empty and the event stays
    // scripted.
    EXPECT_FALSE(h.wait_event(e, 10));
    EXPECT_EQ(h.now_ms(), 510u);
    ASSERT_TRUE(h.wait_event(e, 100));
    EXPECT_EQ(e.type, Type::MouseMove);
    EXPECT_EQ(h.now_ms(), 530u);
    // An event due exactly at the deadline still comes.
    h.at(540, script::key_down('X'));
    ASSERT_TRUE(h.wait_event(e, 10));
    EXPECT_EQ(e.vk, 'X');
    EXPECT_EQ(h.now_ms(), 540u);
}

TEST(VirtualClockHost, ExhaustedScriptEndsTheProgramWithQuit) {
    VirtualClockHost h;
    h.after(40, script::key_down(0x1B));
    Event e;
    ASSERT_TRUE(h.wait_event(e, -1));
    EXPECT_EQ(e.vk, 0x1B);
    EXPECT_EQ(h.now_ms(), 40u);
    // The script is empty here, but it counts as exhausted only once a wait finds nothing left.
    EXPECT_FALSE(h.script_exhausted());
    // A wait without limit on an empty script could not end, so the host answers with Quit, again
    // on each further wait, and time stays at 40.
    for (int i = 1; i <= 2; ++i) {
        ASSERT_TRUE(h.wait_event(e, -1));
        EXPECT_EQ(e.type, Type::Quit);
        EXPECT_EQ(h.script_exhausted_count(), i);
    }
    EXPECT_EQ(h.now_ms(), 40u);
}

TEST(VirtualClockHost, WindowZeroMeansNewestAndDeadWindowsLoseTheirEvents) {
    VirtualClockHost h;
    const auto a = h.create_window(0, 0, 10, 10, "a");
    const auto b = h.create_window(0, 0, 10, 10, "b");
    h.queue(script::key_down('1', false, b));
    h.queue(script::key_down('2', false, a));
    // At this point b is the newest window, so resolving window 0 now would lose this event
    // together with '1'.
    h.queue(script::key_down('3'));
    h.destroy_window(b);
    Event e;
    ASSERT_TRUE(h.wait_event(e, 0));
    EXPECT_EQ(e.vk, '2');
    EXPECT_EQ(e.window, a);
    ASSERT_TRUE(h.wait_event(e, 0));
    EXPECT_EQ(e.vk, '3');
    EXPECT_EQ(e.window, a) << "window 0 resolves when delivered, after b is gone";
    EXPECT_FALSE(h.wait_event(e, 0));
}

TEST(VirtualClockHost, ResizeReallocatesTheFramebufferBeforeTheEvent) {
    VirtualClockHost h;
    const auto w = h.create_window(0, 0, 4, 4, "w");
    paint(*h.framebuffer(w), {0, 0, 4, 4}, 0x123456);
    h.queue(script::resized(6, 2));
    Event e;
    ASSERT_TRUE(h.wait_event(e, 0));
    EXPECT_EQ(e.type, Type::Resized);
    EXPECT_EQ(e.width, 6);
    EXPECT_EQ(e.height, 2);
    // The surface is fetched again because the resize replaced its storage.
    raster::Surface* fb = h.framebuffer(w);
    ASSERT_EQ(fb->width(), 6);
    ASSERT_EQ(fb->height(), 2);
    // Column 3 lay inside the old 4x4 area and keeps its colour; column 5 is new and starts at 0.
    EXPECT_EQ(pixel_at(*fb, 3, 1), 0x123456u);
    EXPECT_EQ(pixel_at(*fb, 5, 1), 0u);
    EXPECT_EQ(h.window(w)->w, 6);
    EXPECT_EQ(h.screen(w)->width(), 6);
}

TEST(VirtualClockHost, ClickCarriesItsButtonFlagOnlyWhilePressedAndMovesTheCursor) {
    VirtualClockHost h;
    const auto w = h.create_window(100, 50, 64, 64, "w");
    // The click is in window coordinates while the cursor is on the screen: 100 + 5 and 50 + 6.
    h.click(Button::Right, 5, 6, host::held::kShift);
    Event down, up;
    ASSERT_TRUE(h.wait_event(down, 0));
    ASSERT_TRUE(h.wait_event(up, 0));
    EXPECT_EQ(down.type, Type::ButtonDown);
    EXPECT_EQ(down.held, host::held::kShift | host::held::kRight);
    EXPECT_EQ(up.type, Type::ButtonUp);
    EXPECT_EQ(up.held, host::held::kShift);
    EXPECT_EQ(up.window, w);
    int x = 0, y = 0;
    h.cursor_position(x, y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 56);
}

TEST(VirtualClockHost, ChangesAreShownAtMostOncePerRefreshAndAWaitStopsForThem) {
    VirtualClockHost h(VirtualClockConfig{.refresh_hz = 50, .start_ms = 100}); // slots every 20 ms
    std::vector<std::pair<std::uint64_t, std::uint64_t>> moves;
    // Each move of the clock gives one pair, so a wait that stops for a refresh on its way shows
    // up as two.
    h.on_clock = [&](std::uint64_t from, std::uint64_t to) { moves.emplace_back(from, to); };
    const auto w = h.create_window(0, 0, 8, 8, "w");
    h.show_window(w, true);
    h.mark_changed(w, {0, 0, 8, 8});
    // This uses up the slot at 100; without the advance to 120, the next present would have to
    // wait.
    h.present(); // black, at 100
    h.advance(20);
    raster::Surface& fb = *h.framebuffer(w);
    paint(fb, {0, 0, 8, 8}, 0xFF0000);
    h.mark_changed(w, {0, 0, 2, 2});
    h.present();
    EXPECT_EQ(pixel_at(*h.screen(w), 1, 1), 0xFF0000u) << "the first present of a slot shows";
    EXPECT_EQ(pixel_at(*h.screen(w), 2, 2), 0u) << "only the marked rectangle";

    h.advance(5);
    h.mark_changed(w, {4, 4, 20, 20}); // clipped to the window
    // At 125 the slot that began at 120 has already been used, so the change waits for 140.
    h.present();
    EXPECT_TRUE(h.present_pending());
    EXPECT_EQ(pixel_at(*h.screen(w), 5, 5), 0u);
    Event e;
    EXPECT_FALSE(h.wait_event(e, 5)) << "a wait that ends before the refresh";
    EXPECT_TRUE(h.present_pending());
    moves.clear();
    // The wait runs from 130 to 230 and breaks off at 140 to show the pending change, then goes on
    // to its deadline.
    EXPECT_FALSE(h.wait_event(e, 100));
    EXPECT_EQ(moves, (decltype(moves){{130, 140}, {140, 230}})) << "stopped at the refresh";
    EXPECT_FALSE(h.present_pending());
    EXPECT_EQ(pixel_at(*h.screen(w), 7, 7), 0xFF0000u);
    EXPECT_EQ(h.window(w)->present_count, 3);
    EXPECT_EQ(h.window(w)->last_shown, (std::vector<raster::Rect>{{4, 4, 4, 4}}));

    // A refresh less than half one before the wait's end leaves the showing to the present
    // after it, with the drawing of the handler it wakes for.
    h.mark_changed(w, {0, 0, 1, 1});
    // The time is 230, and nothing has been shown since the refresh at 220, so this goes out at
    // once; the next one must wait for 240.
    h.present();
    EXPECT_EQ(h.window(w)->present_count, 4) << "a new slot: shown at once";
    h.mark_changed(w, {0, 0, 1, 1});
    h.present();
    EXPECT_TRUE(h.present_pending());
    moves.clear();
    // The refresh comes 5 ms before the end, less than half of the 20 ms period, so the clock
    // moves in one step and the change is still pending.
    EXPECT_FALSE(h.wait_event(e, 15)); // the refresh at 240, the end at 245
    EXPECT_EQ(moves, (decltype(moves){{230, 245}}));
    EXPECT_TRUE(h.present_pending());
    h.present();
    EXPECT_FALSE(h.present_pending());
    EXPECT_EQ(h.window(w)->present_count, 5);
}

TEST(VirtualClockHost, AWindowJustShownWaitsForItsFirstDrawingOrAWait) {
    // Both ways of ending the hold are tried: a first drawing, and a wait that gives the window up
    // as it is.
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "drawn" : "never drawn");
        VirtualClockHost h;
        const auto w = h.create_window(0, 0, 4, 4, "w");
        paint(*h.framebuffer(w), {0, 0, 4, 4}, 0x00FF00); // drawn while hidden
        h.mark_changed(w, {0, 0, 1, 1});
        h.present();
        EXPECT_EQ(h.window(w)->present_count, 0) << "hidden";
        h.show_window(w, true);
        h.present();
        EXPECT_EQ(h.window(w)->present_count, 0) << "not before its first paint";
        Event e;
        if (drawn) {
            // Only one corner is marked, yet the whole window must appear, including what was
            // painted while it was hidden.
            h.mark_changed(w, {3, 3, 1, 1});
            h.present();
        } else {
            EXPECT_FALSE(h.wait_event(e, 1));
        }
        EXPECT_EQ(h.window(w)->present_count, 1);
        EXPECT_EQ(h.window(w)->last_shown, (std::vector<raster::Rect>{{0, 0, 4, 4}}))
            << "the whole window";
        // This pixel lies outside both marked rectangles, so its colour proves that the full
        // content was copied.
        EXPECT_EQ(pixel_at(*h.screen(w), 2, 2), 0x00FF00u);
    }
}

TEST(VirtualClockHost, ShowPendingPushesOutWhatWaitsWithoutMovingTime) {
    VirtualClockHost h;
    const auto w = h.create_window(0, 0, 4, 4, "w");
    h.show_window(w, true);
    const raster::Rect all{0, 0, 4, 4};
    h.mark_changed(w, all);
    h.present();
    paint(*h.framebuffer(w), all, 0x00FF00);
    h.mark_changed(w, all);
    // The first present took the refresh at time 0, so this one stays pending until show_pending
    // overrides the limit.
    h.present();
    EXPECT_EQ(pixel_at(*h.screen(w), 0, 0), 0u);
    h.show_pending();
    EXPECT_EQ(pixel_at(*h.screen(w), 0, 0), 0x00FF00u);
    EXPECT_EQ(h.now_ms(), 0u);
}

TEST(VirtualClockHost, ExclusiveFlipLoopRunsAtTheRefreshRate) {
    VirtualClockHost h(VirtualClockConfig{.screen_width = 800, .screen_height = 600});
    const auto w = h.create_window(10, 10, 100, 100, "w");
    ASSERT_TRUE(h.enter_exclusive(w, 640, 480));
    EXPECT_EQ(h.window(w)->x, 0);
    EXPECT_EQ(h.window(w)->w, 800);
    EXPECT_EQ(h.window(w)->exclusive_w, 640);
    Event e;
    // Entering exclusive mode stretched the window from 100x100 to the 800x600 screen, which
    // queued this event.
    ASSERT_TRUE(h.wait_event(e, 0));
    EXPECT_EQ(e.type, Type::Resized) << "covering the screen changed the client size";
    EXPECT_EQ(e.width, 800);

    raster::Surface frame = raster::Surface::create(640, 480, raster::PixelFormat::Rgb565);
    // Each present moves the clock on to the next refresh, so 60 frames take exactly one second.
    // The frame number in the first pixel tells later which frame was recorded.
    for (int i = 0; i < 60; ++i) {
        raster::set_pixel(frame, 0, 0, std::uint32_t(i));
        h.present_exclusive(w, frame);
    }
    EXPECT_EQ(h.exclusive_frame_count(), 60);
    EXPECT_EQ(h.now_ms(), 1000u);
    raster::set_pixel(frame, 0, 0, 0xFFFF);
    const raster::Surface& last = h.last_exclusive_frame();
    EXPECT_EQ(last.format(), raster::PixelFormat::Rgb565);
    EXPECT_EQ(pixel_at(last, 0, 0), 59u) << "the record is a copy";

    h.show_window(w, true);
    paint(*h.framebuffer(w), {0, 0, 1, 1}, 0xFFFFFF);
    h.mark_changed(w, {0, 0, 800, 600});
    h.present();
    EXPECT_FALSE(h.present_pending()) << "an exclusive window shows only its frames";
    EXPECT_EQ(pixel_at(*h.screen(w), 0, 0), 0u);

    // Once the window has left exclusive mode, a frame is neither counted nor waited for.
    h.leave_exclusive(w);
    h.present_exclusive(w, frame);
    EXPECT_EQ(h.exclusive_frame_count(), 60);
    EXPECT_EQ(h.now_ms(), 1000u);
}

TEST(VirtualClockHost, RecordsWhatARealHostWouldShow) {
    VirtualClockHost h;
    h.message_box("Error", "no display");
    h.message_box("Two", "");
    h.debug_output("one\n");
    h.set_cursor_visible(false);
    h.set_cursor_visible(true);
    h.set_cursor_visible(false);
    EXPECT_EQ(h.message_boxes(), (std::vector<VirtualClockHost::MessageBoxRecord>{
                                     {"Error", "no display"}, {"Two", ""}}));
    EXPECT_EQ(h.debug_lines(), std::vector<std::string>{"one\n"});
    EXPECT_FALSE(h.cursor_visible());
    // The full list of calls is kept as well as the last state, so a test can tell a steady cursor
    // from one switched back and forth.
    EXPECT_EQ(h.cursor_calls(), (std::vector<bool>{false, true, false}));
}

// The tests' own switches, beside what the host does without them.
TEST(TestHost, SwitchesRefuseWindowsAndTimersAndPutThePointer) {
    support::TestHost h;
    EXPECT_TRUE(h.timers_available());
    h.set_timers_available(false);
    EXPECT_FALSE(h.timers_available());
    h.set_create_window_fails(true);
    // A refused creation returns 0 instead of a window.
    EXPECT_EQ(h.create_window(0, 0, 10, 10, "x"), 0u);
    h.set_create_window_fails(false);
    // The switch is off again here; the host itself refuses a window without width.
    EXPECT_EQ(h.create_window(0, 0, 0, 10, "empty"), 0u);
    const auto w = h.create_window(1, 2, 3, 4, "ok");
    ASSERT_NE(w, 0u);
    // Neither refused creation is counted.
    EXPECT_EQ(h.windows_created(), 1);
    EXPECT_EQ(h.window(w)->title, "ok");
    // In a window 3 wide and 4 high this is the last pixel, so the buffer has its full size and
    // starts at 0.
    EXPECT_EQ(pixel_at(*h.framebuffer(w), 2, 3), 0u);
    h.set_cursor_position(7, 8);
    int x = 0, y = 0;
    h.cursor_position(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
}

} // namespace
