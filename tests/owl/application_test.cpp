// The application's run: the main window from its attributes, set-up before showing, painting,
// and the ways a run ends.

#include <owl/applicat.h>
#include <owl/framewin.h>

#include <string>
#include <vector>

#include "owl_fixture.h"

namespace {

// The log lives outside the frame so that the entry written by its destructor can still be read
// after the frame is gone.
std::vector<std::string> events;

// A frame that logs its callbacks in events, so tests can compare their order. Its click handler
// ends the run through CmExit, through a posted WM_CLOSE, or not at all, as OnClick says.
class TTestFrame : public TFrameWindow {
  public:
    enum class Click { Exit, PostClose, Nothing };

    TTestFrame(Click click) : TFrameWindow(0, "Test frame"), OnClick(click) {
        Attr.Style = WS_POPUP;
        Attr.X = 10;
        Attr.Y = 20;
        Attr.W = 300;
        Attr.H = 200;
    }
    ~TTestFrame() { events.push_back("destroyed"); }

    // The base class sets up first. The entry records whether the window already exists and is
    // still hidden, which pins this call between creation and showing.
    void SetupWindow() {
        TFrameWindow::SetupWindow();
        events.push_back(std::string("setup, window ") + (HWindow ? "exists" : "missing") +
                         (::IsWindowVisible(HWindow) ? ", visible" : ", hidden"));
        // The flag is read here, so it must be set before the window is created.
        if (WithTimer)
            SetTimer(HWindow, 1, 10, NULL);
    }
    // The entry notes whether the device context is the one for WM_PAINT, and the size of the
    // rectangle to repaint. The coloured pixel lets a test check that drawing reaches the window.
    void Paint(TDC& dc, bool, TRect& rect) {
        events.push_back(std::string("paint ") + (dynamic_cast<TPaintDC*>(&dc) ? "TPaintDC " : "") +
                         std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()));
        dc.SetPixel(3, 4, TColor(10, 20, 30));
    }
    bool CanClose() {
        events.push_back("can close");
        return AllowClose;
    }

    void EvTimer(uint) { ++Ticks; }
    void EvLButtonDown(uint, TPoint&) {
        events.push_back("click");
        if (OnClick == Click::Exit)
            CmExit();
        else if (OnClick == Click::PostClose) {
            // Posting only queues the message, so the window must still exist when the next entry
            // is written; a direct send would close it first.
            PostMessage(HWindow, WM_CLOSE, 0, 0);
            events.push_back(std::string("posted, window ") +
                             (::IsWindow(HWindow) ? "exists" : "gone"));
        }
    }
    void EvSize(uint sizeType, TSize& size) {
        TFrameWindow::EvSize(sizeType, size);
        events.push_back("size " + std::to_string(size.cx) + "x" + std::to_string(size.cy));
    }

    Click OnClick;
    bool WithTimer = false;
    bool AllowClose = true;
    int Ticks = 0;

    // The timer, click and size handlers are reached through the entries of this table, while
    // SetupWindow, Paint and CanClose are overrides.
    DECLARE_RESPONSE_TABLE(TTestFrame);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TTestFrame, TFrameWindow)
  EV_WM_TIMER,
  EV_WM_LBUTTONDOWN,
  EV_WM_SIZE,
END_RESPONSE_TABLE;
// clang-format on

class TTestApp : public TApplication {
  public:
    TTestApp(TTestFrame::Click click = TTestFrame::Click::Nothing)
        : TApplication(0, ::Module, 0), OnClick(click) {}
    // The switches are copied before the window is created because SetupWindow reads WithTimer.
    // Once assigned to MainWindow, the frame belongs to the application, which deletes it.
    void InitMainWindow() {
        Frame = new TTestFrame(OnClick);
        Frame->WithTimer = WithTimer;
        Frame->AllowClose = AllowClose;
        MainWindow = Frame;
    }
    TTestFrame::Click OnClick;
    TTestFrame* Frame = 0;
    bool WithTimer = false;
    bool AllowClose = true;
};

class ApplicationTest : public OwlTest {
  protected:
    void SetUp() override {
        OwlTest::SetUp();
        // The log is shared by the tests in this process, so entries from the one before must go.
        events.clear();
    }
};

TEST_F(ApplicationTest, RunCreatesSetsUpShowsAndPaintsTheMainWindow) {
    {
        // The inner scope destroys the application before the log is compared, so "destroyed" is
        // in it and Module is null again.
        TTestApp app;
        EXPECT_EQ(::Module, &app);
        EXPECT_EQ(app.Run(), 0); // the script ran out: the host asked to quit
        ASSERT_NE(app.Frame, nullptr);
        HWND wnd = app.Frame->HWindow;
        const auto* state = host_->window(win32::host_window(wnd));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->title, "Test frame");
        EXPECT_TRUE(state->shown);
        EXPECT_EQ(state->x, 10);
        EXPECT_EQ(state->y, 20);
        EXPECT_EQ(state->w, 300);
        EXPECT_EQ(state->h, 200);
        EXPECT_EQ(pixel(wnd, 3, 4), RGB(10, 20, 30));
    }
    std::vector<std::string> expected{"setup, window exists, hidden", "size 300x200",
                                      "paint TPaintDC 300x200", "destroyed"};
    // Comparing the whole list fixes the order and also rules out an extra paint or size message.
    EXPECT_EQ(events, expected);
    EXPECT_EQ(::Module, nullptr);
    EXPECT_TRUE(host_->windows().empty());
}

TEST_F(ApplicationTest, CreationReadsTheAttributes) {
    TTestApp app;
    TTestFrame frame(TTestFrame::Click::Nothing);
    frame.Attr.Style = WS_CHILD; // the platform has no child windows: the creation fails
    EXPECT_THROW(frame.Create(), TXWindow);
    frame.Attr.Style = WS_POPUP;
    frame.Attr.W = 123;
    // After the failed attempt the same object can be created once its attributes are put right.
    EXPECT_TRUE(frame.Create());
    EXPECT_EQ(host_->window(win32::host_window(frame.HWindow))->w, 123);
}

TEST_F(ApplicationTest, InvalidateAsksForAnotherPaint) {
    TTestApp app;
    TTestFrame frame(TTestFrame::Click::Nothing);
    frame.Create();
    frame.Show(SW_SHOW);
    // This dispatches until the queue is empty and does not wait, so it returns when no paint is
    // due.
    auto pump = [] {
        MSG msg;
        while (::PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    };
    // The first round takes up the paint caused by showing the window; the second must find
    // nothing, or painting would be triggering itself.
    pump();
    events.clear();
    pump();
    EXPECT_TRUE(events.empty());
    frame.Invalidate(false);
    pump();
    EXPECT_EQ(events, (std::vector<std::string>{"paint TPaintDC 300x200"}));
}

TEST_F(ApplicationTest, CmExitClosesTheMainWindowAndEndsTheRun) {
    TTestApp app(TTestFrame::Click::Exit);
    app.WithTimer = true;
    // The click at 100 ms gives the 10 ms timer about ten ticks first; the bounds of 9 and 11
    // leave room for one at either edge.
    host_->at(100, host::script::button_down(host::Button::Left, 5, 5, host::held::kLeft));
    EXPECT_EQ(app.Run(), 0);
    // An unused end of script proves that CmExit ended the run, not the host's own Quit.
    EXPECT_FALSE(host_->script_exhausted());
    EXPECT_EQ(app.Frame->HWindow, nullptr);
    EXPECT_TRUE(host_->windows().empty());
    EXPECT_GE(app.Frame->Ticks, 9);
    EXPECT_LE(app.Frame->Ticks, 11);
    EXPECT_EQ(events.back(), "can close");
}

TEST_F(ApplicationTest, PostedCloseEndsTheRunAfterTheCurrentMessage) {
    TTestApp app(TTestFrame::Click::PostClose);
    host_->click(host::Button::Left, 5, 5);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(host_->script_exhausted());
    EXPECT_TRUE(host_->windows().empty());
    // The application is still alive, so "destroyed" is not among the last entries yet.
    std::vector<std::string> tail(events.end() - 3, events.end());
    std::vector<std::string> expected{"click", "posted, window exists", "can close"};
    EXPECT_EQ(tail, expected);
}

TEST_F(ApplicationTest, CloseIsRefusedWhenCanCloseSaysNo) {
    TTestApp app(TTestFrame::Click::PostClose);
    app.AllowClose = false;
    host_->click(host::Button::Left, 5, 5);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(host_->script_exhausted()); // only the end of the script stopped it
    // The refusal must leave the window open as well as keep the run going.
    EXPECT_NE(app.Frame->HWindow, nullptr);
    EXPECT_EQ(host_->windows().size(), 1u);
}

TEST_F(ApplicationTest, TheApplicationDeletesItsMainWindow) {
    // Allocating the application lets the test choose when it is deleted and look at the log on
    // both sides of that moment.
    auto* app = new TTestApp;
    app->Run();
    EXPECT_NE(events.back(), "destroyed");
    delete app;
    EXPECT_EQ(events.back(), "destroyed");
    EXPECT_TRUE(host_->windows().empty());
}

TEST_F(ApplicationTest, AHandlersExceptionComesOutOfRun) {
    struct TThrowingFrame : TFrameWindow {
        TThrowingFrame() : TFrameWindow(0, "x") { Attr.Style = WS_POPUP, Attr.W = Attr.H = 50; }
        // The exception has to pass through the message dispatch and arrive in Run's caller with
        // its type and text intact.
        void Paint(TDC&, bool, TRect&) { throw TXGdi("GDI failure: from Paint"); }
    };
    struct TThrowingApp : TApplication {
        void InitMainWindow() { MainWindow = new TThrowingFrame; }
    } app;
    try {
        app.Run();
        // Without this line, a Run that swallowed the exception would let the test pass.
        ADD_FAILURE() << "Run returned";
    } catch (TXGdi& x) {
        EXPECT_EQ(x.why(), "GDI failure: from Paint");
    }
}

TEST_F(ApplicationTest, ASetupExceptionComesOutOfCreate) {
    struct TFailingSetup : TFrameWindow {
        TFailingSetup() : TFrameWindow(0, "x") { Attr.Style = WS_POPUP, Attr.W = Attr.H = 50; }
        void SetupWindow() { throw TXGdi("GDI failure: from SetupWindow"); }
    };
    TTestApp app;
    TFailingSetup frame;
    EXPECT_THROW(frame.Create(), TXGdi);
    // Create must undo the half-made window when set-up throws: no handle is left in the object
    // and no window in the host.
    EXPECT_EQ(frame.HWindow, nullptr);
    EXPECT_TRUE(host_->windows().empty());
}

TEST_F(ApplicationTest, AClientWindowIsRefused) {
    TTestApp app;
    // The third argument is the client window; the attributes are otherwise valid, so it alone
    // causes the refusal.
    TFrameWindow frame(0, "x", new TWindow(0, "client"));
    frame.Attr.Style = WS_POPUP;
    frame.Attr.W = frame.Attr.H = 50;
    EXPECT_THROW(frame.Create(), TXWindow);
}

} // namespace
