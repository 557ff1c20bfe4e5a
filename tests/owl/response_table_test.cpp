// Response tables: what Find finds, in the window's own table and in its bases', and the
// arguments each entry cracks out of wParam and lParam.

#include <owl/applicat.h>
#include <owl/framewin.h>

#include <string>

#include "owl_fixture.h"

namespace {

// Each handler overwrites Last with its own name and the arguments it was given, so one string
// comparison shows which entry ran and how wParam and lParam were split.
class TTableWindow : public TFrameWindow {
  public:
    TTableWindow() : TFrameWindow(0, "table") {
        // A pop-up without a border at (0, 0) has client coordinates equal to screen coordinates,
        // so the host click at 17,29 arrives as 17,29.
        Attr.Style = WS_POPUP;
        Attr.X = Attr.Y = 0;
        Attr.W = Attr.H = 100;
    }

    std::string Last;

  private:
    void EvTimer(uint timerId) { Last = "timer " + std::to_string(timerId); }
    void EvLButtonDown(uint modKeys, TPoint& point) {
        Last = "lbutton " + std::to_string(modKeys) + " " + std::to_string(point.x) + "," +
               std::to_string(point.y);
    }
    void EvSize(uint sizeType, TSize& size) {
        // The base handles the message first and Last is written afterwards, so nothing recorded
        // during the base's work can replace this text.
        TFrameWindow::EvSize(sizeType, size);
        Last = "size " + std::to_string(sizeType) + " " + std::to_string(size.cx) + "x" +
               std::to_string(size.cy);
    }

    DECLARE_RESPONSE_TABLE(TTableWindow);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TTableWindow, TFrameWindow)
  EV_WM_TIMER,
  EV_WM_LBUTTONDOWN,
  EV_WM_SIZE,
END_RESPONSE_TABLE;
// clang-format on

struct FindCase {
    uint msg;
    uint id;
    // The value Find has to return; 1 also means that info.Entry must be set, 0 that it must stay
    // null.
    int found;
};

class FindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindTest, SearchesOwnTableThenTheBases) {
    TTableWindow window;
    TEventInfo info(GetParam().msg, GetParam().id);
    EXPECT_EQ(window.Find(info), GetParam().found);
    EXPECT_EQ(info.Entry != nullptr, GetParam().found == 1);
}

// CM_EXIT is found and CM_EXIT + 1 is not, so for WM_COMMAND the id takes part in the match as
// well as the message.
INSTANTIATE_TEST_SUITE_P(
    Messages, FindTest,
    ::testing::Values(FindCase{WM_TIMER, 0, 1},       // own
                      FindCase{WM_LBUTTONDOWN, 0, 1}, // own
                      FindCase{WM_SIZE, 0, 1},        // own (and the base's)
                      FindCase{WM_PAINT, 0, 1},       // TFrameWindow's
                      FindCase{WM_CLOSE, 0, 1},       // TWindow's, via it
                      FindCase{WM_DESTROY, 0, 1}, FindCase{WM_COMMAND, CM_EXIT, 1},
                      FindCase{WM_COMMAND, CM_EXIT + 1, 0}, FindCase{WM_RBUTTONDOWN, 0, 0},
                      FindCase{WM_KEYDOWN, 0, 0}, FindCase{WM_MOUSEMOVE, 0, 0}));

TEST(ResponseTableTest, TheOwnEntryWinsOverTheBases) {
    TTableWindow window;
    TEventInfo info(WM_SIZE);
    ASSERT_EQ(window.Find(info), 1);
    // Dispatch runs the entry that Find left in info. MAKELPARAM(30, 40) puts 30 in the low word,
    // which becomes cx, and 40 in the high word, which becomes cy.
    window.Dispatch(info, SIZE_RESTORED, MAKELPARAM(30, 40));
    EXPECT_EQ(window.Last, "size 0 30x40");

    TFrameWindow frame(0, "plain");
    TEventInfo baseInfo(WM_SIZE);
    EXPECT_EQ(frame.Find(baseInfo), 1);
    EXPECT_NE(baseInfo.Entry, info.Entry);
}

TEST(ResponseTableTest, AnEqualOperatorChoosesTheEntry) {
    TTableWindow window;
    TEventInfo info(WM_NULL);
    // Looks at the entry's message alone and ignores info, whose WM_NULL would not lead to the
    // timer entry.
    auto timer_entry = [](const TGenericTableEntry& entry, TEventInfo&) {
        return entry.Msg == WM_TIMER;
    };
    ASSERT_EQ(window.Find(info, timer_entry), 1);
    window.Dispatch(info, 3, 0);
    EXPECT_EQ(window.Last, "timer 3");
}

struct CrackCase {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* handled;
};

class CrackTest : public OwlTest, public ::testing::WithParamInterface<CrackCase> {};

TEST_P(CrackTest, MessagesReachTheHandlersWithTheirArguments) {
    TApplication app;
    TTableWindow window;
    ASSERT_TRUE(window.Create());
    ::SendMessageA(window.HWindow, GetParam().msg, GetParam().wParam, GetParam().lParam);
    EXPECT_EQ(window.Last, GetParam().handled);
}

// 4000000000 is above INT_MAX, so the timer id has to stay unsigned. The modifiers add up as 1 + 4
// + 8 = 13, and -5,-1 needs each 16-bit half of lParam sign-extended. WM_RBUTTONDOWN has no
// recording handler, so Last must still be empty after Create.
INSTANTIATE_TEST_SUITE_P(
    Messages, CrackTest,
    ::testing::Values(CrackCase{WM_TIMER, 1, 0, "timer 1"},
                      CrackCase{WM_TIMER, 4000000000u, 0, "timer 4000000000"},
                      CrackCase{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, 34), "lbutton 1 12,34"},
                      CrackCase{WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT | MK_CONTROL,
                                MAKELPARAM(-5, -1), "lbutton 13 -5,-1"},
                      CrackCase{WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768), "size 2 1024x768"},
                      CrackCase{WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 0), "size 0 0x0"},
                      CrackCase{WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1), ""}));

TEST_F(OwlTest, AHostClickArrivesCracked) {
    TApplication app;
    TTableWindow window;
    ASSERT_TRUE(window.Create());
    window.Show(SW_SHOW);
    host_->click(host::Button::Left, 17, 29, host::held::kShift);
    MSG msg;
    // Other messages may come first, so the loop dispatches until Last starts with "lbutton". A
    // GetMessageA result of 0 or -1 ends it too, and the comparison below then fails.
    while (window.Last.rfind("lbutton", 0) != 0 && ::GetMessageA(&msg, 0, 0, 0) > 0)
        ::DispatchMessageA(&msg);
    // MK_LBUTTON (1) and MK_SHIFT (4) give 5.
    EXPECT_EQ(window.Last, "lbutton 5 17,29");
}

} // namespace
