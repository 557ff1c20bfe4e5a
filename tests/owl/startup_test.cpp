// The framework's WinMain: OwlMain's result is the exit status, and an exception nothing caught
// is reported by the last-resort handler.

#include <owl/applicat.h>
#include <owl/except.h>
#include <owl/gdiobjec.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <res/res.h>

#include "owl_fixture.h"

namespace {

// Runs the framework's WinMain inside the test process and judges it by the returned status and
// the message boxes the scripted host recorded. OwlMain, at the end, forwards to this variable, so
// a test stores its program here and then calls win_main. It has to be set first, because calling
// an empty std::function throws. The programs return a status, throw directly, or fail while a
// main window is built or handles a timer.
std::function<int(int, char**)> owl_main;

class StartupTest : public OwlTest {
  protected:
    void TearDown() override {
        // The stored lambda may refer to locals of the finished test, so it is dropped here.
        owl_main = nullptr;
        OwlTest::TearDown();
    }
    int win_main(const char* cmdLine = "") {
        return WinMain(win32::instance(), 0, const_cast<char*>(cmdLine), SW_SHOWNORMAL);
    }
};

TEST_F(StartupTest, OwlMainGetsTheArgumentsAndGivesTheStatus) {
    std::vector<std::string> args;
    owl_main = [&](int argc, char** argv) {
        // argv[0] is skipped, as the command line holds just the arguments.
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        EXPECT_EQ(argv[argc], nullptr);
        return 7;
    };
    // Quotes keep "two three" together, and the double blank yields no empty argument.
    EXPECT_EQ(win_main("one \"two three\"  four"), 7);
    EXPECT_EQ(args, (std::vector<std::string>{"one", "two three", "four"}));
    EXPECT_TRUE(host_->message_boxes().empty());
}

TEST_F(StartupTest, AnUncaughtFrameworkExceptionShowsOneBoxAndFails) {
    res::clear();
    // As a program whose main window loads its pictures in its constructor.
    struct TPictureFrame : TFrameWindow {
        // With the table empty, new TBitmap throws inside the initializer list, so the frame is
        // never complete and its destructor does not run.
        TPictureFrame() : TFrameWindow(0, "pictures"), Picture(new TBitmap(*GetModule(), 3)) {}
        ~TPictureFrame() { delete Picture; }
        TBitmap* Picture;
    };
    struct TApp : TApplication {
        TApp() : TApplication(0, ::Module, 0) {}
        void InitMainWindow() { MainWindow = new TPictureFrame; }
    };
    owl_main = [](int, char**) {
        TApp app;
        return app.Run();
    };
    EXPECT_NE(win_main(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    // Called without a caption: the platform titles such a box "Error".
    EXPECT_EQ(host_->message_boxes()[0].caption, "Error");
    EXPECT_EQ(host_->message_boxes()[0].text, "GDI failure: bitmap resource 3 could not be loaded");
}

class TTickingFrame : public TFrameWindow {
  public:
    TTickingFrame() : TFrameWindow(0, "x") {
        Attr.Style = WS_POPUP;
        Attr.W = Attr.H = 40;
    }
    // The first tick throws from inside message dispatch, after the window exists, unlike the
    // constructor failure above.
    void SetupWindow() { SetTimer(HWindow, 1, 10, NULL); }
    void EvTimer(uint) { throw TXGdi("GDI failure: in a tick"); }
    DECLARE_RESPONSE_TABLE(TTickingFrame);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TTickingFrame, TFrameWindow)
  EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

TEST_F(StartupTest, AnExceptionFromAHandlerEndsTheProgramTheSameWay) {
    struct TApp : TApplication {
        void InitMainWindow() { MainWindow = new TTickingFrame; }
    };
    owl_main = [](int, char**) {
        TApp app;
        return app.Run();
    };
    EXPECT_NE(win_main(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].text, "GDI failure: in a tick");
    // The window was already open when the handler threw, so it has to be destroyed on the way
    // out.
    EXPECT_TRUE(host_->windows().empty());
}

TEST_F(StartupTest, OtherExceptionsAreReportedToo) {
    // The return type is spelled out because a body that just throws would deduce void, which does
    // not convert to a function returning int.
    owl_main = [](int, char**) -> int { throw std::runtime_error("out of luck"); };
    EXPECT_NE(win_main(), 0);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].text, "out of luck");
}

TEST_F(StartupTest, HandleGlobalExceptionAddsTheResumeQuestion) {
    TXOwl x("Something broke");
    EXPECT_EQ(HandleGlobalException(x, "Caption", "Go on?"), -1);
    ASSERT_EQ(host_->message_boxes().size(), 1u);
    EXPECT_EQ(host_->message_boxes()[0].caption, "Caption");
    EXPECT_EQ(host_->message_boxes()[0].text, "Something broke\n\nGo on?");
}

} // namespace

// Defined outside the unnamed namespace so that the framework's WinMain can link to it.
int OwlMain(int argc, char* argv[]) {
    return owl_main(argc, argv);
}
