// USER on the virtual-clock host: windows, the message queue's order, timers, painting, input,
// activation, cursor and metrics.

#include <gmock/gmock.h>

#include "fixture.h"

namespace {

using testing::ElementsAre;
using w32test::Win32Test;
namespace script = host::script;

// Drives windows through the message loop and checks which messages reach the window procedure, in
// what order and with what parameters. The procedure's calls are kept in seen_, and handler_ lets
// a test answer a message itself or return nullopt to leave it to the default. Input is queued on
// the host as script events, then step() takes one message and drain() runs until the loop has
// nothing more to do. drain() reports what came off the queue, while messages() also includes what
// was sent directly, such as WM_ERASEBKGND. Pixels are checked in two places, the window's own
// surface and the host's screen, because drawing appears on the latter only after a present.
class User : public Win32Test {};

TEST_F(User, CreateSendsCreateAndMakesAHiddenHostWindow) {
    HWND w = make_window(300, 200);
    ASSERT_NE(w, nullptr);
    EXPECT_THAT(messages(), ElementsAre(WM_CREATE));
    const auto* hw = host_->window(win32::host_window(w));
    ASSERT_NE(hw, nullptr);
    EXPECT_EQ(hw->w, 300);
    EXPECT_EQ(hw->h, 200);
    EXPECT_FALSE(hw->shown);
    RECT rc;
    ASSERT_TRUE(GetClientRect(w, &rc));
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 200);
    // The mapping has to work both ways: window to host window above, and host identifier back to
    // the same window here.
    EXPECT_EQ(win32::window_from_host(hw->id), w);
}

TEST_F(User, CreateFailsWithoutAHostWindowOrClass) {
    register_class();
    host_->set_create_window_fails(true);
    // The class is registered by now, so the host's refusal is the only reason left to fail. The
    // next call reverses this, with a willing host and an unknown class.
    EXPECT_EQ(CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              win32::instance(), nullptr),
              nullptr);
    host_->set_create_window_fails(false);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              win32::instance(), nullptr),
              nullptr);
    // Neither failed attempt may have called the window procedure, not even with WM_CREATE.
    EXPECT_TRUE(seen_.empty());
    EXPECT_NE(CreateWindowExA(0, "tEST", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              win32::instance(), nullptr),
              nullptr)
        << "class names ignore case";
}

TEST_F(User, CreateReturningMinusOneDestroysTheWindow) {
    handler_ = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // -1 is the answer by which a window refuses its own creation. The procedure still gets
        // WM_DESTROY, so it can release what it set up, and the host window goes as well.
        if (m == WM_CREATE)
            return -1;
        return std::nullopt;
    };
    EXPECT_EQ(make_window(), nullptr);
    EXPECT_THAT(messages(), ElementsAre(WM_CREATE, WM_DESTROY));
    EXPECT_TRUE(host_->windows().empty());
}

TEST_F(User, FirstShowActivatesSizesAndInvalidates) {
    std::vector<std::pair<HWND, bool>> hook;
    win32::on_activation([&](HWND h, bool a) { hook.emplace_back(h, a); });
    HWND w = make_window(320, 240);
    seen_.clear();
    // ShowWindow returns whether the window was visible before, not whether the call worked: false
    // on this first show, true on the second one below.
    EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL));
    EXPECT_THAT(messages({WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE}),
                ElementsAre(WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE));
    EXPECT_EQ(seen(WM_ACTIVATEAPP)[0].wp, WPARAM(TRUE));
    EXPECT_EQ(seen(WM_SIZE)[0].wp, WPARAM(SIZE_RESTORED));
    // The client size is packed with the width in the low word and the height in the high word:
    // 240 * 65536 + 320.
    EXPECT_EQ(seen(WM_SIZE)[0].lp, MAKELPARAM(320, 240));
    EXPECT_THAT(hook, ElementsAre(std::pair(w, true)));
    EXPECT_TRUE(host_->window(win32::host_window(w))->shown);
    EXPECT_TRUE(IsWindowVisible(w));

    // The invalidation brings a paint, with the background erased first.
    seen_.clear();
    EXPECT_THAT(drain(), ElementsAre(WM_PAINT));
    // Only WM_PAINT came off the queue. The erase is sent while the paint is being handled, so it
    // is recorded second.
    EXPECT_THAT(messages(), ElementsAre(WM_PAINT, WM_ERASEBKGND));

    // A second show sends no second size and no second activation.
    seen_.clear();
    EXPECT_TRUE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(seen(WM_SIZE).empty());
    EXPECT_TRUE(seen(WM_ACTIVATEAPP).empty());
}

TEST_F(User, FocusChangesGiveActivateAppAndTheHook) {
    std::vector<bool> hook;
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    // The hook is installed after the show, so the first activation isn't counted and the list
    // starts with the loss of focus.
    win32::on_activation([&](HWND, bool a) { hook.push_back(a); });
    seen_.clear();
    host_->queue(script::focus_lost());
    host_->queue(script::focus_gained());
    host_->queue(script::focus_gained()); // already active: nothing more
    drain();
    std::vector<WPARAM> app;
    for (auto& s : seen(WM_ACTIVATEAPP))
        app.push_back(s.wp);
    EXPECT_THAT(app, ElementsAre(WPARAM(FALSE), WPARAM(TRUE)));
    EXPECT_THAT(hook, ElementsAre(false, true));
    EXPECT_EQ(seen(WM_ACTIVATE)[0].wp, WPARAM(WA_INACTIVE));
}

TEST_F(User, PostedAndInputBeforePaintBeforeTimer) {
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    ASSERT_NE(SetTimer(w, 1, 10, nullptr), 0u);
    // At 15 ms the 10 ms timer is already due, and the window becomes invalid next. Timer and
    // paint are thus both ready before anything is posted, yet both must come last.
    host_->advance(15);
    InvalidateRect(w, nullptr, FALSE);
    PostMessageA(w, WM_USER, 1, 0);
    host_->queue(script::key_down('A'));
    PostMessageA(w, WM_USER, 2, 0);
    std::vector<UINT> order;
    for (int i = 0; i < 5; ++i) {
        MSG m;
        ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
        order.push_back(m.message);
        DispatchMessageA(&m);
    }
    // Posted messages already queued come first; the key arrives when the host is next asked.
    EXPECT_THAT(order, ElementsAre(WM_USER, WM_USER, WM_KEYDOWN, WM_PAINT, WM_TIMER));
    EXPECT_EQ(seen(WM_USER)[0].wp, 1u);
    EXPECT_EQ(seen(WM_USER)[1].wp, 2u);
}

TEST_F(User, QuitComesAfterPostedMessagesAndEndsGetMessage) {
    HWND w = make_window();
    // The quit request is made first but has to wait: it is delivered only once the posted message
    // has been taken. Its code, 7, travels in wParam.
    PostQuitMessage(7);
    PostMessageA(w, WM_USER, 0, 0);
    MSG m;
    EXPECT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_USER));
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

TEST_F(User, PeekWithoutRemoveLeavesTheMessage) {
    HWND w = make_window();
    PostMessageA(w, WM_USER, 5, 0);
    MSG m;
    // Peeking without removal must not use the message up, so the next call finds the same one
    // with wParam 5, and only the third finds an empty queue.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, HostQuitEndsTheLoop) {
    make_window();
    host_->queue(script::quit());
    MSG m;
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
}

TEST_F(User, TimerTicksOnItsGridAndCoalescesLateTicks) {
    HWND w = make_window();
    const std::uint64_t t0 = host_->now_ms();
    ASSERT_EQ(SetTimer(w, 3, 10, nullptr), 3u);
    int ticks = 0;
    handler_ = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            EXPECT_EQ(wp, 3u);
            if (++ticks == 1)
                host_->advance(35); // a slow handler: three and a half periods
        }
        return std::nullopt;
    };
    // The window is never shown, so no paint comes between and each step is one tick.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step());
    auto t = seen(WM_TIMER);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].time - t0, 10u);
    // The three missed ticks collapse into one at 45. The next is due at 50, not 55, because the
    // period is counted from when the timer was set and not from the last delivery.
    EXPECT_EQ(t[1].time - t0, 45u) << "one tick for the missed ones, at once";
    EXPECT_EQ(t[2].time - t0, 50u) << "then back on the 10 ms grid";
}

TEST_F(User, KillTimerStopsTicks) {
    HWND w = make_window();
    ASSERT_NE(SetTimer(w, 1, 10, nullptr), 0u);
    ASSERT_TRUE(step());
    // The first call removes the timer, so the second finds nothing to stop and reports failure.
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 0)) << "an identifier that was never set does nothing";
    MSG m;
    // Nothing else is scripted: the virtual-clock host ends the loop instead of a tick coming.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(seen(WM_TIMER).size(), 1u);
}

TEST_F(User, SetTimerFailsWhenTheHostRefuses) {
    HWND w = make_window();
    host_->set_timers_available(false);
    // Zero is the failure value. Once the host agrees again, the same call returns the identifier
    // that was asked for.
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 0u);
    host_->set_timers_available(true);
    EXPECT_EQ(SetTimer(w, 1, 10, nullptr), 1u);
}

TEST_F(User, TimerProcIsCalledInsteadOfTheWindow) {
    // A timer procedure is a plain function pointer, so the lambda can't capture and needs a
    // static counter. It is reset here because a static keeps its value when the test is repeated
    // in one process.
    static int calls = 0;
    calls = 0;
    HWND w = make_window();
    ASSERT_NE(SetTimer(w, 9, 20,
                       [](HWND, UINT m, UINT_PTR id, DWORD) {
                           EXPECT_EQ(m, UINT(WM_TIMER));
                           EXPECT_EQ(id, 9u);
                           ++calls;
                       }),
              0u);
    ASSERT_TRUE(step());
    EXPECT_EQ(calls, 1);
    // With a procedure given, the tick goes to it alone and the window sees no WM_TIMER.
    EXPECT_TRUE(seen(WM_TIMER).empty());
}

TEST_F(User, PaintClipsToTheInvalidRectangle) {
    HWND w = make_window(100, 100);
    ShowWindow(w, SW_SHOWNORMAL);
    drain(); // first paint: erased to the class brush (black)
    const RECT part{10, 20, 30, 50};
    // Declared outside the handler so that the paint rectangle can be examined after the paint is
    // over.
    PAINTSTRUCT ps{};
    handler_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        HDC dc = BeginPaint(h, &ps);
        // Fills the full client area on purpose. Only the clip that BeginPaint set up, x 10 to 29
        // and y 20 to 49, may turn white.
        const RECT all{0, 0, 100, 100};
        HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        FillRect(dc, &all, white);
        EndPaint(h, &ps);
        return 0;
    };
    seen_.clear();
    InvalidateRect(w, &part, FALSE);
    EXPECT_THAT(drain(), ElementsAre(WM_PAINT));
    // The rectangle was invalidated with FALSE, so no erase is asked for.
    EXPECT_TRUE(seen(WM_ERASEBKGND).empty());
    EXPECT_EQ(ps.rcPaint.left, 10);
    EXPECT_EQ(ps.rcPaint.top, 20);
    EXPECT_EQ(ps.rcPaint.right, 30);
    EXPECT_EQ(ps.rcPaint.bottom, 50);
    const raster::Surface* fb = win32::dc_surface(GetDC(w));
    ASSERT_NE(fb, nullptr);
    std::uint32_t in = 0, out = 0;
    // (15, 25) lies inside the invalid rectangle and (5, 25) to the left of it, on the same row.
    // The second must keep the black of the first paint.
    raster::get_pixel(*fb, 15, 25, in);
    raster::get_pixel(*fb, 5, 25, out);
    EXPECT_EQ(in & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(out & 0xFFFFFF, 0u);
    // Both were painted together and handed to the host after the handler.
    host_->show_pending();
    const raster::Surface* screen = host_->screen(win32::host_window(w));
    std::uint32_t shown = 0;
    raster::get_pixel(*screen, 15, 25, shown);
    EXPECT_EQ(shown & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(User, EraseFillsWithTheClassBrushAndInvalidateUnites) {
    register_class(CreateSolidBrush(RGB(10, 20, 30)));
    HWND w = CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr,
                             win32::instance(), nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    PAINTSTRUCT ps{};
    handler_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    };
    drain();
    // fErase tells the painter that the background still needs erasing. It is false because the
    // default handling of WM_ERASEBKGND has already filled it with the class brush.
    EXPECT_FALSE(ps.fErase) << "the default erase did it";
    EXPECT_EQ(ps.rcPaint.right, 50);
    EXPECT_EQ(ps.rcPaint.bottom, 40);
    HDC dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 49, 39), RGB(10, 20, 30));
    ReleaseDC(w, dc);

    const RECT a{1, 2, 3, 4}, b{10, 12, 20, 22};
    // The two rectangles don't touch, and the paint covers the box around both: left and top from
    // the first, right and bottom from the second, so (1, 2) to (20, 22). One request for an erase
    // is enough for the whole update, although the other passed FALSE.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, TRUE);
    seen_.clear();
    drain();
    EXPECT_THAT(messages(), ElementsAre(WM_PAINT, WM_ERASEBKGND));
    EXPECT_EQ(ps.rcPaint.left, 1);
    EXPECT_EQ(ps.rcPaint.top, 2);
    EXPECT_EQ(ps.rcPaint.right, 20);
    EXPECT_EQ(ps.rcPaint.bottom, 22);
}

TEST_F(User, UpdateWindowPaintsAtOnce) {
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    seen_.clear();
    // The paint is sent straight to the procedure without a trip through the queue. It also makes
    // the window valid, so the second call has nothing to send and the peek at the end finds no
    // paint left.
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_THAT(messages(), ElementsAre(WM_PAINT, WM_ERASEBKGND));
    seen_.clear();
    EXPECT_TRUE(UpdateWindow(w));
    EXPECT_TRUE(seen_.empty()) << "nothing invalid, nothing sent";
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, DestroyWindowSendsDestroyAndDropsEverything) {
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    // Fetched now because the window handle no longer names anything after the destruction, and
    // the check on the host side needs the identifier.
    const auto hid = win32::host_window(w);
    // Gives the window something of each kind to leave behind: a timer, a posted message and a
    // device context, on top of the paint still due from the show. None of them may turn up
    // afterwards.
    SetTimer(w, 1, 10, nullptr);
    PostMessageA(w, WM_USER, 0, 0);
    HDC dc = GetDC(w);
    seen_.clear();
    EXPECT_TRUE(DestroyWindow(w));
    EXPECT_THAT(messages(), ElementsAre(WM_DESTROY));
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(host_->window(hid), nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID) << "its device contexts went with it";
    EXPECT_FALSE(DestroyWindow(w));
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(User, CloseByDefaultDestroys) {
    HWND w = make_window();
    handler_ = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY)
            PostQuitMessage(3);
        return std::nullopt;
    };
    PostMessageA(w, WM_CLOSE, 0, 0);
    // The default answer to WM_CLOSE destroys the window, WM_DESTROY posts the quit, and step()
    // then returns false. If any link were missing, the loop wouldn't end this way.
    while (step()) {
    }
    EXPECT_THAT(messages(), ElementsAre(WM_CREATE, WM_CLOSE, WM_DESTROY));
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(User, AltF4ClosesAndTheWindowManagerCloseToo) {
    // Both routes must meet in WM_CLOSE. The key goes through WM_SYSKEYDOWN and its default
    // handling, while the close request comes from the host. Each pass destroys its window, so the
    // next one makes its own.
    for (bool alt_f4 : {true, false}) {
        SCOPED_TRACE(alt_f4 ? "Alt+F4" : "close request");
        seen_.clear();
        HWND w = make_window();
        ShowWindow(w, SW_SHOWNORMAL);
        if (alt_f4)
            host_->key_press(VK_F4, true);
        else
            host_->queue(script::close_requested());
        drain();
        EXPECT_FALSE(IsWindow(w));
        if (alt_f4) {
            ASSERT_FALSE(seen(WM_SYSKEYDOWN).empty());
            EXPECT_EQ(seen(WM_SYSKEYDOWN)[0].wp, WPARAM(VK_F4));
        }
        // Exactly one of each: a close that was handled twice would show up here.
        EXPECT_EQ(seen(WM_CLOSE).size(), 1u);
        EXPECT_EQ(seen(WM_DESTROY).size(), 1u);
    }
}

TEST_F(User, KeysBecomeKeyMessages) {
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    seen_.clear();
    host_->key_press(VK_ESCAPE);
    drain();
    // Escape produces a character as well, and it falls between the press and the release.
    EXPECT_THAT(messages(), ElementsAre(WM_KEYDOWN, WM_CHAR, WM_KEYUP));
    EXPECT_EQ(seen(WM_KEYDOWN)[0].wp, WPARAM(VK_ESCAPE));
    // Bit 31 of lParam marks a key going up, which tells a release from a press.
    EXPECT_EQ(seen(WM_KEYUP)[0].lp & (LPARAM(1) << 31), LPARAM(1) << 31);
}

TEST_F(User, ButtonsComeWithSetCursorFlagsAndClientPosition) {
    struct Case {
        host::Button button;
        UINT down, up;
        WPARAM flag;
    };
    for (auto c : {Case{host::Button::Left, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                   Case{host::Button::Right, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                   Case{host::Button::Middle, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}}) {
        // Each case begins a new run with its own host, so host_ has to be pointed at it before
        // the helpers are used. Button state and clock don't carry over from the previous case.
        host_ = &test_run::begin<support::TestHost>(platform_, config());
        seen_.clear();
        HWND w = make_window();
        ShowWindow(w, SW_SHOWNORMAL);
        drain();
        seen_.clear();
        host_->click(c.button, 37, 211, host::held::kShift);
        drain();
        // One click gives four records: cursor query, press, cursor query, release. The indices 0,
        // 1 and 3 below refer to this order.
        ASSERT_THAT(messages(), ElementsAre(WM_SETCURSOR, c.down, WM_SETCURSOR, c.up));
        const auto& sc = seen_[0];
        EXPECT_EQ(sc.wp, reinterpret_cast<WPARAM>(w));
        EXPECT_EQ(LOWORD(sc.lp), HTCLIENT);
        // The low word of WM_SETCURSOR's lParam is the part of the window that was hit, the high
        // word the mouse message that caused the query.
        EXPECT_EQ(HIWORD(sc.lp), c.down);
        // The flags describe the state after the event. A left press with Shift therefore carries
        // MK_LBUTTON and MK_SHIFT, 1 + 4 = 5, while the release carries only Shift because the
        // button is already up.
        EXPECT_EQ(seen_[1].wp, c.flag | MK_SHIFT);
        EXPECT_EQ(GET_X_LPARAM(seen_[1].lp), 37);
        EXPECT_EQ(GET_Y_LPARAM(seen_[1].lp), 211);
        EXPECT_EQ(seen_[3].wp, WPARAM(MK_SHIFT));
    }
}

TEST_F(User, SetCursorHandlerHidesThePointer) {
    HWND w = make_window();
    handler_ = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_SETCURSOR) {
            SetCursor(nullptr);
            // TRUE says the cursor has been dealt with. If the message went on to the default
            // handling, that would put the class cursor back.
            return TRUE;
        }
        return std::nullopt;
    };
    ShowWindow(w, SW_SHOWNORMAL);
    host_->queue(script::mouse_move(5, 5));
    drain();
    EXPECT_FALSE(host_->cursor_visible());
    // Without the handler the class cursor comes back.
    handler_ = nullptr;
    host_->queue(script::mouse_move(6, 6));
    drain();
    EXPECT_TRUE(host_->cursor_visible());
}

TEST_F(User, ShowCursorCounts) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // The call returns the new count, which starts at 0, and the pointer shows while the count is
    // at least 0. Two hides therefore need two shows: -1, -2, -1, 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(host_->cursor_visible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(host_->cursor_visible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(host_->cursor_visible());
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(SetCursor(wait), arrow);
    // A null cursor hides the pointer too, even with the count at 0. Count and shape are separate
    // conditions, and the pointer needs both. SetCursor returns the previous shape each time, null
    // included.
    EXPECT_EQ(SetCursor(nullptr), wait);
    EXPECT_FALSE(host_->cursor_visible());
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_TRUE(host_->cursor_visible());
    EXPECT_EQ(LoadCursorA(win32::instance(), IDC_ARROW), nullptr) << "no cursor resources";
}

TEST_F(User, MetricsFollowTheScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 768 - 23);
    // The full-screen height leaves out the caption, 768 - 23 = 745. Adding the caption back gives
    // a window that covers the whole 1024 by 768 screen.
    HWND w = make_window(GetSystemMetrics(SM_CXFULLSCREEN),
                         GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION));
    const auto* hw = host_->window(win32::host_window(w));
    EXPECT_EQ(hw->w, 1024);
    EXPECT_EQ(hw->h, 768);
    host_->set_cursor_position(12, 34);
    POINT p{};
    EXPECT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 12);
    EXPECT_EQ(p.y, 34);
}

TEST_F(User, MessageBoxGoesToTheHost) {
    // The call returns IDOK at once without waiting for anyone, and the host keeps the caption and
    // the text for inspection.
    EXPECT_EQ(MessageBoxA(nullptr, "NO TIMERS T1", "Error", MB_OK), IDOK);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].caption, "Error");
    EXPECT_EQ(host_->message_boxes()[0].text, "NO TIMERS T1");
}

TEST_F(User, HandlerDrawingReachesTheScreenTogether) {
    HWND w = make_window(64, 64);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    host_->show_pending();
    const auto hid = win32::host_window(w);
    bool checked = false;
    handler_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER)
            return std::nullopt;
        HDC dc = GetDC(h);
        const RECT r{0, 0, 8, 8};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(h, dc);
        // Time passes inside the handler so that refreshes occur between the drawing and its end.
        // The screen must still be black, since drawing is presented only after the handler has
        // returned.
        host_->advance(100); // refreshes pass while the handler draws on
        std::uint32_t p = 0;
        raster::get_pixel(*host_->screen(hid), 1, 1, p);
        EXPECT_EQ(p & 0xFFFFFF, 0u) << "not shown while the handler is still drawing";
        checked = true;
        return 0;
    };
    // Lets time pass since the last picture, so the new one can go out as soon as the handler is
    // done.
    host_->advance(100);
    PostMessageA(w, WM_USER, 0, 0);
    drain();
    ASSERT_TRUE(checked);
    std::uint32_t p = 0;
    raster::get_pixel(*host_->screen(hid), 1, 1, p);
    EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(User, ResizeAndExposeRepaint) {
    HWND w = make_window(100, 80);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    seen_.clear();
    // A new size brings WM_SIZE with the new dimensions and then a paint. Being exposed, tested
    // below, changes no size and only needs the paint.
    host_->queue(script::resized(120, 90));
    drain();
    EXPECT_THAT(messages({WM_SIZE, WM_PAINT}), ElementsAre(WM_SIZE, WM_PAINT));
    EXPECT_EQ(seen(WM_SIZE)[0].lp, MAKELPARAM(120, 90));
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 120);
    seen_.clear();
    host_->queue(script::exposed());
    drain();
    EXPECT_THAT(messages({WM_PAINT}), ElementsAre(WM_PAINT));
}

TEST_F(User, WaitMessageReturnsWhenSomethingArrives) {
    HWND w = make_window();
    host_->after(500, script::key_down('X'));
    const auto t0 = host_->now_ms();
    // Waiting moves the virtual clock forward to the scheduled key, so exactly 500 ms pass without
    // any real delay. The message isn't taken: the peek below still finds it.
    EXPECT_TRUE(WaitMessage());
    EXPECT_EQ(host_->now_ms() - t0, 500u);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, w, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
}

TEST_F(User, WaitingFlushesPendingPresentsBeforeTheNextTimer) {
    HWND w = make_window(64, 64);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    const auto hid = win32::host_window(w);
    host_->advance(100); // a fresh refresh slot
    // Draws one white pixel in the window's own surface, which by itself puts nothing on the
    // screen.
    auto dot = [&](int x) {
        HDC dc = GetDC(w);
        SetPixel(dc, x, 0, RGB(255, 255, 255));
        ReleaseDC(w, dc);
    };
    // Reads the host's screen instead of the window's surface, so it tells what has been shown and
    // not merely drawn.
    auto shown = [&](int x) {
        std::uint32_t p = 0;
        raster::get_pixel(*host_->screen(hid), x, 0, p);
        return (p & 0xFFFFFF) == 0xFFFFFF;
    };
    bool checked = false;
    handler_ = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            // wParam carries the column to draw in, so each posted message leaves its own mark.
            dot(int(wp));
            return 0;
        }
        if (m == WM_TIMER) {
            EXPECT_TRUE(shown(1));
            EXPECT_TRUE(shown(2)) << "the second present waited for a refresh, not the timer";
            EXPECT_FALSE(host_->present_pending());
            checked = true;
            KillTimer(w, 1);
            return 0;
        }
        return std::nullopt;
    };
    PostMessageA(w, WM_USER, 1, 0);
    PostMessageA(w, WM_USER, 2, 0);
    // The timer is far longer than a refresh interval, so a present held back until the tick would
    // be late by many refreshes.
    SetTimer(w, 1, 1000, nullptr);
    // The first step uses the free refresh slot for column 1. The second draws column 2, but its
    // present must wait for the next refresh. The third step waits for the timer, and the
    // held-back picture has to go out during that wait.
    ASSERT_TRUE(step());
    ASSERT_TRUE(step());
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(2)) << "one refresh slot shows one present";
    ASSERT_TRUE(step());
    EXPECT_TRUE(checked);
}

// A 10 ms timer on a 60 Hz display: a present that falls due shortly before the next tick goes
// out with that tick's drawing, so the loop wakes once per tick and no refresh is missed.
TEST_F(User, APresentDueJustBeforeATimerWaitsForIt) {
    HWND w = make_window(64, 64);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    const auto hid = win32::host_window(w);
    host_->advance(100);
    int ticks = 0, waits = 0;
    handler_ = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_TIMER)
            return std::nullopt;
        HDC dc = GetDC(w);
        SetPixel(dc, ticks % 64, 0, RGB(255, 255, 255));
        ReleaseDC(w, dc);
        ++ticks;
        return 0;
    };
    SetTimer(w, 1, 10, nullptr);
    // Taken after set-up, so that only presents made while the timer runs are counted.
    const int presents = host_->window(hid)->present_count;
    host_->on_wait = [&] { ++waits; };
    // A hundred ticks of 10 ms are one second, in which a 60 Hz display refreshes 60 times. That
    // is where the lower bound for presents comes from.
    while (ticks < 100)
        ASSERT_TRUE(step());
    // The callback refers to a local counter, so it is taken off the host before that counter goes
    // out of scope.
    host_->on_wait = nullptr;
    EXPECT_EQ(waits, ticks) << "one wake-up per tick";
    EXPECT_GE(host_->window(hid)->present_count - presents, 60) << "a present at every refresh";
    KillTimer(w, 1);
}

// A window just shown is black until its first WM_PAINT. That black must not take the refresh
// slot: the painted picture is shown at once, whether the paint comes first or after input that
// the display sent as the window appeared.
TEST_F(User, AWindowJustShownIsFirstShownPainted) {
    for (const bool input_first : {false, true}) {
        SCOPED_TRACE(input_first ? "a mouse move first" : "the paint first");
        HWND w = make_window(64, 64);
        handler_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(h, &ps);
            const RECT all{0, 0, 64, 64};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            EndPaint(h, &ps);
            return 0;
        };
        host_->advance(100); // a fresh refresh slot
        // The handler is in place before the show, so the first WM_PAINT already paints white. Any
        // black pixel on the screen can then only come from a picture sent before that paint.
        ShowWindow(w, SW_SHOWNORMAL);
        if (input_first)
            host_->queue(script::mouse_move(5, 5));
        seen_.clear();
        MSG m{};
        // Stops right after the paint has been dispatched. Running on would give a late present
        // time to go out and hide the delay this test looks for.
        do
            ASSERT_TRUE(step(&m));
        while (m.message != WM_PAINT);
        EXPECT_EQ(messages({WM_MOUSEMOVE}).size(), input_first ? 1u : 0u);
        const auto* state = host_->window(win32::host_window(w));
        // One present in total: had the black window been sent first, the count would be 2 or the
        // painted picture would still be pending.
        EXPECT_EQ(state->present_count, 1);
        EXPECT_FALSE(host_->present_pending());
        std::uint32_t p = 0;
        raster::get_pixel(*host_->screen(win32::host_window(w)), 32, 32, p);
        EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
        handler_ = nullptr;
        DestroyWindow(w);
    }
}

// An idle loop with a timer waits on the host once per tick and asks it nothing more: the wait
// itself sees what the display sent.
TEST_F(User, AnIdleLoopAsksTheHostOncePerTick) {
    // Counts the calls and passes them on unchanged, so the loop behaves as it does with the plain
    // test host. A timeout of 0 only looks for events and counts as a poll, any other value as a
    // wait.
    struct CountingHost : support::TestHost {
        int waits = 0, polls = 0;
        bool wait_event(host::Event& event, int timeout_ms) override {
            ++(timeout_ms == 0 ? polls : waits);
            return TestHost::wait_event(event, timeout_ms);
        }
    };
    CountingHost& counting = test_run::begin<CountingHost>(platform_);
    // The fixture's helpers work through host_, so it must refer to the counting host before the
    // window is made.
    host_ = &counting;
    HWND w = make_window(64, 64);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    int ticks = 0;
    handler_ = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_TIMER)
            return std::nullopt;
        ++ticks;
        return 0;
    };
    SetTimer(w, 1, 10, nullptr);
    // Creating, showing and the first paint also ask the host. Starting from 0 here leaves only
    // the idle loop to be measured.
    counting.waits = counting.polls = 0;
    while (ticks < 50)
        ASSERT_TRUE(step());
    EXPECT_EQ(counting.waits, 50);
    EXPECT_EQ(counting.polls, 0);
    // Input that came meanwhile still comes before a timer that is due.
    counting.advance(20);
    // The timer has been due since the advance, and the mouse move arrives after that. It must
    // still be delivered first, which means the loop has to look at the host before it hands out a
    // tick.
    counting.queue(script::mouse_move(5, 5));
    MSG m{};
    ASSERT_TRUE(step(&m));
    EXPECT_EQ(m.message, UINT(WM_MOUSEMOVE));
    ASSERT_TRUE(step(&m));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    KillTimer(w, 1);
}

// The window's pixels are asked for once, and again only after a resize; the drawing of each
// dispatched message is presented once, after its handler, and nothing else presents.
TEST_F(User, AskTheHostForPixelsOnlyAfterAResizeAndPresentOncePerMessage) {
    // Counts how often the pixels are asked for and how often a picture is presented, and leaves
    // the work itself to the test host.
    struct CountingHost : support::TestHost {
        int framebuffers = 0, presents = 0;
        raster::Surface* framebuffer(host::WindowId window) override {
            ++framebuffers;
            return TestHost::framebuffer(window);
        }
        void present() override {
            ++presents;
            TestHost::present();
        }
    };
    CountingHost& counting = test_run::begin<CountingHost>(platform_);
    host_ = &counting;
    HWND w = make_window(64, 64);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    const auto hid = win32::host_window(w);
    auto dot = [&](int x, int y) {
        HDC dc = GetDC(w);
        SetPixel(dc, x, y, RGB(255, 255, 255));
        ReleaseDC(w, dc);
    };
    handler_ = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER)
            return std::nullopt;
        // Ten separate calls, each getting and releasing a device context, make up one message's
        // drawing. They must lead to a single present.
        for (int i = 0; i < 10; ++i)
            dot(int(wp), i);
        return 0;
    };
    // Set-up has already fetched the pixels once, so a count that stays at 0 means that surface is
    // being reused.
    counting.framebuffers = counting.presents = 0;
    for (int x = 0; x < 3; ++x)
        PostMessageA(w, WM_USER, WPARAM(x), 0);
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    // The messages are only looked at here. No handler has run, so there is no drawing to present.
    EXPECT_EQ(counting.presents, 0) << "a peek presents nothing";
    EXPECT_EQ(drain().size(), 3u);
    // Three messages with ten pixels each give three presents, one per handler and not one per
    // pixel.
    EXPECT_EQ(counting.presents, 3);
    EXPECT_EQ(counting.framebuffers, 0) << "thirty pixels drawn on the pixels asked for once";

    counting.queue(script::resized(120, 90));
    drain();
    EXPECT_EQ(counting.framebuffers, 1);
    // Column 110 lies beyond the old width of 64, so the pixel can only land if drawing uses the
    // surface fetched after the resize.
    PostMessageA(w, WM_USER, 110, 0);
    drain();
    EXPECT_EQ(counting.framebuffers, 1);
    std::uint32_t p = 0;
    // This call goes through the counting override and raises the count itself, so it comes after
    // the last check of that number.
    raster::get_pixel(*counting.framebuffer(hid), 110, 5, p);
    EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu) << "drawn into the resized pixels";
}

TEST_F(User, VisibleStyleShowsAtCreation) {
    HWND w = make_window(50, 50, WS_POPUP | WS_VISIBLE);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(host_->window(win32::host_window(w))->shown);
    // The window is shown as part of its creation, but only after WM_CREATE, so the procedure can
    // set itself up before it hears of activation and size.
    EXPECT_THAT(messages({WM_CREATE, WM_ACTIVATEAPP, WM_SIZE}),
                ElementsAre(WM_CREATE, WM_ACTIVATEAPP, WM_SIZE));
}

TEST(UserWithoutHost, WindowsCannotBeMadeAndBoxesGoToStandardError) {
    // Doesn't use the fixture, so this platform object runs with no host behind it. Calls that
    // need a display must fail or fall back instead of relying on one.
    win32::Platform platform;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Lonely";
    RegisterClassA(&wc);
    EXPECT_EQ(CreateWindowExA(0, "Lonely", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                              win32::instance(), nullptr),
              nullptr);
    // Capturing has to start before the box is raised. The fallback writes the caption, a colon
    // and the text on one line and still answers IDOK, so callers go on as if the box had been
    // closed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "DirectDraw Init FAILED", "Starfall Crew", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Starfall Crew: DirectDraw Init FAILED\n");
    MSG m;
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0)) << "nothing can arrive: the loop ends";
}

// Every function given a handle that names nothing fails as Windows does, without a crash.
TEST_F(User, InvalidHandlesFail) {
    HWND w = make_window();
    // A handle that was valid once and has been deleted, in contrast to the made-up values below.
    // Both kinds have to be recognised as dead.
    HDC gone = CreateCompatibleDC(nullptr);
    DeleteDC(gone);
    HWND bad_w = reinterpret_cast<HWND>(std::uintptr_t(0xDEAD));
    HDC bad_dc = reinterpret_cast<HDC>(std::uintptr_t(0xBEEF));
    HGDIOBJ bad_obj = reinterpret_cast<HGDIOBJ>(std::uintptr_t(0xF00D));
    RECT rc{0, 0, 1, 1};
    PAINTSTRUCT ps{};
    MSG m{};
    BITMAP bm;
    char buf[4];
    // Each entry pairs a name with a check that yields true when the call reports failure in its
    // own way: 0, null, CLR_INVALID or HFILE_ERROR. GetMessageA must give -1 and not 0, because 0
    // would look like a quit to a message loop.
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"ShowWindow", [&] { return !ShowWindow(bad_w, SW_SHOW); }},
        {"UpdateWindow", [&] { return !UpdateWindow(bad_w); }},
        {"DestroyWindow", [&] { return !DestroyWindow(bad_w); }},
        {"IsWindow", [&] { return !IsWindow(bad_w); }},
        {"GetClientRect", [&] { return !GetClientRect(bad_w, &rc); }},
        {"SendMessageA", [&] { return SendMessageA(bad_w, WM_USER, 0, 0) == 0; }},
        {"PostMessageA", [&] { return !PostMessageA(bad_w, WM_USER, 0, 0); }},
        {"GetMessageA", [&] { return GetMessageA(&m, bad_w, 0, 0) == -1; }},
        {"DispatchMessageA",
         [&] {
             // Built by hand, since a message for a window that doesn't exist can't be obtained
             // from the queue.
             MSG x{bad_w, WM_USER, 0, 0, 0, {}};
             return DispatchMessageA(&x) == 0;
         }},
        {"SetTimer", [&] { return SetTimer(bad_w, 1, 10, nullptr) == 0; }},
        {"KillTimer", [&] { return !KillTimer(bad_w, 1); }},
        {"InvalidateRect", [&] { return !InvalidateRect(bad_w, nullptr, TRUE); }},
        {"BeginPaint", [&] { return BeginPaint(bad_w, &ps) == nullptr; }},
        {"GetDC", [&] { return GetDC(bad_w) == nullptr; }},
        {"ReleaseDC", [&] { return ReleaseDC(w, bad_dc) == 0; }},
        {"SetCursor", [&] { return SetCursor(reinterpret_cast<HCURSOR>(bad_obj)) == nullptr; }},
        {"DefWindowProcA", [&] { return DefWindowProcA(bad_w, WM_CLOSE, 0, 0) == 0; }},
        {"CreateCompatibleDC", [&] { return CreateCompatibleDC(bad_dc) == nullptr; }},
        {"DeleteDC", [&] { return !DeleteDC(bad_dc) && !DeleteDC(gone); }},
        {"SelectObject",
         [&] {
             // Two separate failures: a bad context with a good object, then a good context with a
             // bad object.
             return SelectObject(bad_dc, GetStockObject(SYSTEM_FONT)) == nullptr &&
                    SelectObject(CreateCompatibleDC(nullptr), bad_obj) == nullptr;
         }},
        {"DeleteObject", [&] { return !DeleteObject(bad_obj); }},
        {"GetObjectA", [&] { return GetObjectA(bad_obj, sizeof bm, &bm) == 0; }},
        {"CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(bad_dc, 4, 4) == nullptr; }},
        {"BitBlt", [&] { return !BitBlt(bad_dc, 0, 0, 1, 1, gone, 0, 0, SRCCOPY); }},
        {"StretchBlt", [&] { return !StretchBlt(bad_dc, 0, 0, 2, 2, gone, 0, 0, 1, 1, SRCCOPY); }},
        {"GetPixel", [&] { return GetPixel(bad_dc, 0, 0) == CLR_INVALID; }},
        {"SetPixel", [&] { return SetPixel(gone, 0, 0, 0) == CLR_INVALID; }},
        {"SetBkMode", [&] { return SetBkMode(bad_dc, TRANSPARENT) == 0; }},
        {"SetTextColor", [&] { return SetTextColor(bad_dc, 0) == CLR_INVALID; }},
        {"SaveDC", [&] { return SaveDC(bad_dc) == 0; }},
        {"RestoreDC", [&] { return !RestoreDC(bad_dc, -1); }},
        {"TextOutA", [&] { return !TextOutA(bad_dc, 0, 0, "x", 1); }},
        {"FillRect",
         [&] {
             return FillRect(bad_dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) == 0;
         }},
        {"LoadResource",
         [&] { return LoadResource(nullptr, reinterpret_cast<HRSRC>(bad_obj)) == nullptr; }},
        {"LockResource", [&] { return LockResource(bad_obj) == nullptr; }},
        {"SizeofResource",
         [&] { return SizeofResource(nullptr, reinterpret_cast<HRSRC>(bad_obj)) == 0; }},
        {"_lread", [&] { return _lread(4711, buf, 4) == UINT(HFILE_ERROR); }},
        {"_lclose", [&] { return _lclose(4711) == HFILE_ERROR; }},
    };
    // A failed expectation doesn't stop the loop, so one run names every function that behaves
    // differently.
    for (auto& [name, fails] : cases)
        EXPECT_TRUE(fails()) << name;
}

} // namespace
