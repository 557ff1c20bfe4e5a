// ZTextUtils: construction, setters, the banner's scroll and pulse, and the teletype, through
// the calls it makes on its context and through the pixels they draw.

#include <gtest/gtest.h>

#include <owl/dc.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <host/virtual_clock.h>
#include <raster/blit.h>
#include <raster/surface.h>
#include <win32/platform.h>

#include "owl_fixture.h"
#include "recording_dc.h"
#include "ztextutl.h"

namespace {

using Call = TRecordingDC::Call;

const COLORREF kGreen = RGB(0, 255, 0);
const char* const kBanner = "Under MOONRISE - By: NIGHT OWL LABS";
// The script as the teletype types it: lines 0 to 10 (the twelfth line is never shown).
const std::vector<std::string> kScript{
    "Testing AI INTERFACE",         "Activate Neuronic Scan",
    "MAX Tolerance 80fm res.",      "Automated Procedure Loaded",
    "Scanning............ EOL",     "Bio-Degeneration Detected",
    "Cell Structure Mutated",       "Analysis: Process Unavoidable",
    "Attempting Regeneration prc5", "Calculating..........................EOL",
    "Regeneration: Unsuccessful"};
// The call that draws the fade's first step: 15 intro calls, then per line a pause of 10 calls
// and one call per character.
constexpr int kFirstFadeCall = 411;

// A 900 x 700 window with a recording context on it.
class ZTextUtilsTest : public OwlTest {
  protected:
    void SetUp() override {
        OwlTest::SetUp();
        wnd_ = make_window(900, 700, "textfx");
        ASSERT_NE(wnd_, nullptr);
        dc_ = std::make_unique<TRecordingDC>(wnd_);
    }
    void TearDown() override {
        dc_.reset();
        OwlTest::TearDown();
    }

    // A text object bound to the recording context, the binding's own call dropped.
    std::unique_ptr<ZTextUtils> bound(int H, int V) {
        auto z = std::make_unique<ZTextUtils>(H, V);
        z->Set_ZDC(dc_.get());
        dc_->take();
        return z;
    }
    // One Scroll, and its two text outputs: the black overdraw and the text at its new place.
    std::vector<Call> scroll(ZTextUtils& z) {
        z.Scroll();
        return dc_->texts();
    }
    // The font description one Scroll selects.
    LOGFONT font(ZTextUtils& z) {
        z.Scroll();
        for (const Call& c : dc_->take())
            if (c.op == "SelectFont")
                return c.font;
        ADD_FAILURE() << "no font selected";
        return {};
    }
    // One Pulsate that shows the banner; the colour it drew in.
    COLORREF pulse(ZTextUtils& z, int PR, int PG, int PB) {
        z.Pulsate(PR, PG, PB, 1);
        const std::vector<Call> texts = dc_->texts();
        if (texts.size() != 1) {
            ADD_FAILURE() << texts.size() << " texts drawn";
            return CLR_INVALID;
        }
        return texts[0].color;
    }
    // The text outputs of the teletype's call number `call` (1 is the first), from a fresh start.
    std::vector<Call> teletype_call(ZTextUtils& z, int call) {
        for (int i = 1; i < call; ++i)
            z.AI_Interface();
        dc_->take();
        z.AI_Interface();
        return dc_->texts();
    }

    // The window's pixels as the platform holds them.
    raster::Surface& pixels() { return *win32::dc_surface(*dc_); }
    std::uint32_t raw(int x, int y) {
        std::uint32_t p = 0;
        raster::get_pixel(pixels(), x, y, p);
        return p;
    }
    static std::uint32_t raw_of(COLORREF c) {
        return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) |
               GetBValue(c);
    }

    HWND wnd_ = nullptr;
    std::unique_ptr<TRecordingDC> dc_;
};

// ---- Construction and setters ------------------------------------------------------------------

struct ConstructionCase {
    int H, V;
    int h_init, v_init;
};

class ConstructionTest : public ZTextUtilsTest,
                         public ::testing::WithParamInterface<ConstructionCase> {};

// The banner stands at (h_init, v_init) and is 35 characters long; a scroll past x 800 brings it
// back to h_init; the teletype's fade starts at v_init.
TEST_P(ConstructionTest, PositionsFollowHAndV) {
    const ConstructionCase c = GetParam();
    auto z = bound(c.H, c.V);
    std::vector<Call> first = scroll(*z);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].x, c.h_init);
    EXPECT_EQ(first[0].y, c.v_init);
    EXPECT_EQ(first[0].text.size(), 35u);
    EXPECT_EQ(first[1].x, c.h_init + 1);
    EXPECT_EQ(first[1].y, c.v_init);
    z->Set_HPos(800);
    std::vector<Call> wrapped = scroll(*z);
    ASSERT_EQ(wrapped.size(), 2u);
    EXPECT_EQ(wrapped[1].x, c.h_init);

    auto teletype = bound(c.H, c.V);
    std::vector<Call> fade = teletype_call(*teletype, kFirstFadeCall);
    ASSERT_EQ(fade.size(), 11u);
    EXPECT_EQ(fade[0].y, c.v_init);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstructionTest,
                         ::testing::Values(ConstructionCase{0, 550, -210, 550},  // the banner
                                           ConstructionCase{550, 320, 550, 320}, // the teletype
                                           ConstructionCase{-40, 12, -40, 12},
                                           ConstructionCase{7, 0, 7, 0},
                                           ConstructionCase{0, -30, -210, -30}));

TEST_F(ZTextUtilsTest, EveryFieldStartsAsDescribed) {
    auto z = bound(550, 320);
    z->Scroll();
    std::vector<Call> calls = dc_->take();
    ASSERT_EQ(calls.size(), 8u);
    const LOGFONT f = calls[1].font;
    EXPECT_EQ(f.lfHeight, 12);
    EXPECT_EQ(f.lfWidth, 6);
    EXPECT_EQ(f.lfEscapement, 0);
    EXPECT_EQ(f.lfOrientation, 0);
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfItalic + f.lfUnderline + f.lfStrikeOut, 0);
    EXPECT_EQ(f.lfCharSet, 0);
    EXPECT_EQ(f.lfOutPrecision, 0);
    EXPECT_EQ(f.lfClipPrecision, 0);
    EXPECT_EQ(f.lfQuality, 2);
    EXPECT_EQ(f.lfPitchAndFamily, 0x52);
    EXPECT_STREQ(f.lfFaceName, "Times New Roman");
    // The overdraw in black, then the banner text one pixel on (speed 1) in the starting green.
    EXPECT_EQ(calls[3].text, kBanner);
    EXPECT_EQ(calls[3].color, RGB(0, 0, 0));
    EXPECT_EQ(calls[5].text, kBanner);
    EXPECT_EQ(calls[5].color, kGreen);
    EXPECT_EQ(calls[5].x, calls[3].x + 1);

    // Every channel starts at 0 and steps by 3.
    EXPECT_EQ(pulse(*bound(0, 550), 1, 0, 0), RGB(3, 0, 0));
    EXPECT_EQ(pulse(*bound(0, 550), 0, 1, 0), RGB(0, 3, 0));
    EXPECT_EQ(pulse(*bound(0, 550), 0, 0, 1), RGB(0, 0, 3));

    // The teletype: 15 calls of intro that touch nothing, then line 0's pause, in green.
    auto teletype = bound(550, 320);
    for (int call = 1; call <= 15; ++call) {
        teletype->AI_Interface();
        EXPECT_TRUE(dc_->take().empty()) << "call " << call;
    }
    teletype->AI_Interface();
    EXPECT_EQ(dc_->take().size(), 4u);
    // Its script, whole, as the first fade step draws it.
    std::vector<Call> fade = teletype_call(*bound(550, 320), kFirstFadeCall);
    std::vector<std::string> lines;
    for (const Call& c : fade)
        lines.push_back(c.text);
    EXPECT_EQ(lines, kScript);
}

TEST_F(ZTextUtilsTest, EachSetterChangesItsFieldOnly) {
    auto z = bound(0, 550);
    z->Set_Text("0123456789");
    std::vector<Call> texts = scroll(*z);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "0123456789");
    EXPECT_EQ(texts[0].x, -210);
    z->Set_HPos(800);
    texts = scroll(*z);
    EXPECT_EQ(texts[1].x, -210); // h_init is computed once, from the construction text

    z->Set_Color(1, 2, 3);
    EXPECT_EQ(scroll(*z)[1].color, 0x030201u);
    EXPECT_EQ(pulse(*z, 1, 0, 0), RGB(3, 0, 0)); // the channels were left at 0
    z->Set_Color(TColor(9, 8, 7));
    EXPECT_EQ(scroll(*z)[1].color, RGB(9, 8, 7));

    z->Set_ZFont(13, 8, "Stop");
    LOGFONT f = font(*z);
    EXPECT_EQ(f.lfHeight, 13);
    EXPECT_EQ(f.lfWidth, 8);
    EXPECT_STREQ(f.lfFaceName, "Stop");
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfQuality, 2);
    EXPECT_EQ(f.lfPitchAndFamily, 0x52);
    z->Set_HPos(800);
    EXPECT_EQ(scroll(*z)[1].x, -210);

    z->Set_HPos(77);
    z->Set_VPos(88);
    z->Set_Speed(-4);
    z->Set_ColorDir(-5);
    texts = scroll(*z);
    EXPECT_EQ(texts[0].x, 77);
    EXPECT_EQ(texts[0].y, 88);
    EXPECT_EQ(texts[1].x, 73);
    EXPECT_EQ(pulse(*z, 1, 0, 0), RGB(254, 0, 0)); // red 3 stepped by -5, in eight bits
    // The teletype types from the position set, but its fade starts at v_init still.
    std::vector<Call> fade = teletype_call(*z, kFirstFadeCall);
    ASSERT_EQ(fade.size(), 11u);
    EXPECT_EQ(fade[0].y, 550);
}

TEST_F(ZTextUtilsTest, LongTextsAreCutToFit) {
    auto z = bound(0, 0);
    std::string text(100, 'x');
    z->Set_Text(text.c_str());
    std::vector<Call> texts = scroll(*z);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, std::string(79, 'x'));
    std::string face(40, 'f');
    z->Set_ZFont(10, 5, face.c_str());
    EXPECT_EQ(std::string(font(*z).lfFaceName), std::string(31, 'f'));
}

// ---- Pulsate -----------------------------------------------------------------------------------

// Values of a channel after numbered calls (1 is the first), from 0 with a given step.
struct PulseCase {
    int step;
    std::vector<std::pair<int, int>> callAndValue;
};

class PulseTest : public ZTextUtilsTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(PulseTest, AChannelWalksAndBouncesWithEightBitSteps) {
    auto z = bound(0, 550);
    z->Set_ColorDir(GetParam().step);
    int call = 0;
    for (auto [at, value] : GetParam().callAndValue) {
        while (call < at - 1) {
            z->Pulsate(1, 0, 0, 0);
            ++call;
        }
        EXPECT_EQ(pulse(*z, 1, 0, 0), RGB(value, 0, 0)) << "call " << at;
        ++call;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PulseTest,
    ::testing::Values(
        PulseCase{3,
                  {{1, 3},
                   {2, 6},
                   {84, 252},
                   {85, 255},
                   {86, 252},
                   {169, 3},
                   {170, 0},
                   {171, 3},
                   {255, 255},
                   {340, 0}}},
        PulseCase{5, {{1, 5}, {50, 250}, {51, 255}, {52, 250}, {101, 5}, {102, 0}, {103, 5}}},
        PulseCase{1, {{1, 1}, {255, 255}, {256, 254}, {509, 1}, {510, 0}, {511, 1}}},
        // 4 does not divide 255: the channel wraps from 252 to 0, and that bounces.
        PulseCase{4, {{62, 248}, {63, 252}, {64, 0}, {65, 252}, {66, 248}}}));

TEST_F(ZTextUtilsTest, TheFirstPulseReplacesTheConstructionGreen) {
    EXPECT_EQ(pulse(*bound(0, 550), 1, 0, 0), RGB(3, 0, 0));

    auto none = bound(0, 550);
    EXPECT_EQ(pulse(*none, 0, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(pulse(*none, 1, 0, 0), RGB(3, 0, 0)); // the step is still 3
}

TEST_F(ZTextUtilsTest, AZeroStepNeverMoves) {
    auto z = bound(0, 550);
    z->Set_ColorDir(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pulse(*z, 1, 1, 1), RGB(0, 0, 0)) << "call " << i + 1;
}

TEST_F(ZTextUtilsTest, ChannelsShareOneDirection) {
    auto z = bound(0, 550);
    z->Set_ColorDir(5);
    for (int i = 0; i < 10; ++i)
        z->Pulsate(1, 0, 0, 0); // red 50, green 0
    for (int i = 0; i < 40; ++i)
        z->Pulsate(1, 1, 0, 0);
    // Red reaches 255, green 205: one bounce for both.
    EXPECT_EQ(pulse(*z, 1, 1, 0), RGB(255, 205, 0));
    EXPECT_EQ(pulse(*z, 1, 1, 0), RGB(250, 200, 0)); // blue, not selected, untouched
}

TEST_F(ZTextUtilsTest, PulsateDrawsOnlyWhenAskedWhereTheBannerStands) {
    auto z = bound(100, 200);
    z->Pulsate(0, 1, 0, 0);
    EXPECT_TRUE(dc_->take().empty());
    z->Pulsate(0, 1, 0, 1);
    std::vector<Call> calls = dc_->take();
    std::vector<std::string> ops;
    for (auto& c : calls)
        ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"SaveDC", "SetTextColor", "SelectFont", "TextOut",
                                             "RestoreFont", "RestoreDC"}));
    EXPECT_EQ(calls[1].color, RGB(0, 6, 0));
    EXPECT_EQ(calls[3].x, 100);
    EXPECT_EQ(calls[3].y, 200);
    EXPECT_EQ(calls[3].text, kBanner);
    EXPECT_EQ(calls[3].value, TRANSPARENT);
    EXPECT_EQ(calls[5].value, -1);
    EXPECT_TRUE(calls[5].fontAlive);
    EXPECT_EQ(scroll(*z)[0].x, 100); // showing did not move it
}

// ---- Scroll ------------------------------------------------------------------------------------

TEST_F(ZTextUtilsTest, ScrollOverdrawsInBlackThenDrawsOnePixelOn) {
    ZTextUtils z(0, 550);
    z.Set_ZDC(dc_.get());
    std::vector<Call> bind = dc_->take();
    ASSERT_EQ(bind.size(), 1u);
    EXPECT_EQ(bind[0].op, "SetBkMode");
    EXPECT_EQ(bind[0].value, TRANSPARENT);

    z.Scroll();
    std::vector<Call> calls = dc_->take();
    std::vector<std::string> ops;
    for (auto& c : calls)
        ops.push_back(c.op);
    EXPECT_EQ(ops,
              (std::vector<std::string>{"SaveDC", "SelectFont", "SetTextColor", "TextOut",
                                        "SetTextColor", "TextOut", "RestoreFont", "RestoreDC"}));
    EXPECT_EQ(calls[1].font.lfHeight, 12);
    EXPECT_EQ(calls[1].font.lfWidth, 6);
    EXPECT_STREQ(calls[1].font.lfFaceName, "Times New Roman");
    EXPECT_EQ(calls[3].color, RGB(0, 0, 0));
    EXPECT_EQ(calls[3].x, -210);
    EXPECT_EQ(calls[3].y, 550);
    EXPECT_EQ(calls[3].text.size(), 35u);
    EXPECT_EQ(calls[5].color, kGreen);
    EXPECT_EQ(calls[5].x, -209);
    EXPECT_TRUE(calls[7].fontAlive);
    // The font was deleted once out of the context.
    LOGFONT lf;
    EXPECT_EQ(::GetObjectA(HGDIOBJ(dc_->Selected), sizeof lf, &lf), 0);
}

TEST_F(ZTextUtilsTest, TheBannerCyclesEvery1011CallsAndWrapsPast800) {
    ZTextUtils z(0, 550);
    z.Set_ZDC(dc_.get());
    std::vector<int> drawnAt;
    for (int call = 1; call <= 2 * 1011 + 1; ++call) {
        z.Scroll();
        std::vector<Call> texts = dc_->texts();
        ASSERT_EQ(texts.size(), 2u);
        if (call > 1) {
            EXPECT_EQ(texts[0].x, drawnAt.back()) << "call " << call; // overdraws the last place
        }
        drawnAt.push_back(texts[1].x);
    }
    EXPECT_EQ(drawnAt[0], -209);
    EXPECT_EQ(drawnAt[1], -208);
    EXPECT_EQ(drawnAt[1009], 800);  // call 1010: the strict bound still draws at 800
    EXPECT_EQ(drawnAt[1010], -210); // call 1011 wraps to h_init
    EXPECT_EQ(drawnAt[1011], -209);
    EXPECT_EQ(drawnAt[2020], 800);
    EXPECT_EQ(drawnAt[2021], -210);
}

TEST_F(ZTextUtilsTest, AScrollFrom800WrapsToHInit) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    z.Set_HPos(800);
    z.Scroll();
    std::vector<Call> texts = dc_->texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].x, 800);
    EXPECT_EQ(texts[1].x, 550);
}

TEST_F(ZTextUtilsTest, ANegativeSpeedNeverWraps) {
    ZTextUtils z(0, 550);
    z.Set_ZDC(dc_.get());
    z.Set_Speed(-7);
    int expected = -210;
    for (int call = 0; call < 3000; ++call) {
        z.Scroll();
        expected -= 7;
        std::vector<Call> texts = dc_->texts();
        ASSERT_EQ(texts[1].x, expected);
    }
}

TEST_F(ZTextUtilsTest, TheOverdrawUsesTheTextCurrentAtTheCall) {
    ZTextUtils z(0, 550);
    z.Set_ZDC(dc_.get());
    z.Scroll();
    dc_->take();
    z.Set_Text("new text");
    z.Scroll();
    std::vector<Call> texts = dc_->texts();
    EXPECT_EQ(texts[0].text, "new text");
    EXPECT_EQ(texts[0].x, -209);
    EXPECT_EQ(texts[1].text, "new text");
    EXPECT_EQ(texts[1].x, -208);
}

// ---- The teletype ------------------------------------------------------------------------------

struct Cycle {
    std::vector<int> results;             // per call
    std::vector<std::vector<Call>> calls; // per call: everything done on the context
    std::vector<std::vector<Call>> texts; // per call: the text outputs
};

Cycle run_teletype(ZTextUtils& z, TRecordingDC& dc, int calls) {
    Cycle cycle;
    for (int i = 0; i < calls; ++i) {
        cycle.results.push_back(z.AI_Interface());
        cycle.calls.push_back(dc.take());
        std::vector<Call> texts;
        for (auto& c : cycle.calls.back())
            if (c.op == "TextOut")
                texts.push_back(c);
        cycle.texts.push_back(texts);
    }
    return cycle;
}

TEST_F(ZTextUtilsTest, TheTeletypeCycleTakes426Calls) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    dc_->take();
    Cycle c = run_teletype(z, *dc_, 2 * 426);
    auto at = [&](int call) -> const std::vector<Call>& { return c.texts[call - 1]; };

    for (int call = 1; call <= 2 * 426; ++call) {
        int expected = call % 426 == 0 ? 1 : 0;
        ASSERT_EQ(c.results[call - 1], expected) << "call " << call;
    }
    // Intro pauses touch no context; line pauses open and close the bracket only.
    for (int call : {1, 15, 427, 441})
        EXPECT_TRUE(c.calls[call - 1].empty()) << "call " << call;
    for (int call : {16, 25}) {
        EXPECT_EQ(c.calls[call - 1].size(), 4u) << "call " << call;
        EXPECT_TRUE(at(call).empty()) << "call " << call;
    }

    ASSERT_EQ(at(26).size(), 1u);
    EXPECT_EQ(at(26)[0].text, "T");
    EXPECT_EQ(at(26)[0].x, 550);
    EXPECT_EQ(at(26)[0].y, 320);
    EXPECT_EQ(at(26)[0].color, kGreen);
    ASSERT_EQ(at(45).size(), 1u);
    EXPECT_EQ(at(45)[0].text, "Testing AI INTERFACE");
    EXPECT_TRUE(at(46).empty());
    ASSERT_EQ(at(410).size(), 1u);
    EXPECT_EQ(at(410)[0].text, "Regeneration: Unsuccessful");
    EXPECT_EQ(at(410)[0].y, 470);
    EXPECT_TRUE(at(426).empty());
    EXPECT_EQ(c.calls[426 - 1].size(), 4u); // the bracket, nothing drawn

    // Typing draws each line at its own y, all from x 550; line 11 never shows.
    std::set<int> ys;
    int typed = 0;
    for (int call = 1; call <= 410; ++call)
        for (auto& t : at(call)) {
            ys.insert(t.y);
            EXPECT_EQ(t.x, 550);
            EXPECT_EQ(t.color, kGreen);
            ++typed;
        }
    EXPECT_EQ(typed, 285);
    EXPECT_EQ(ys, (std::set<int>{320, 335, 350, 365, 380, 395, 410, 425, 440, 455, 470}));
    for (auto& texts : c.texts)
        for (auto& t : texts)
            EXPECT_EQ(t.text.find("Subject"), std::string::npos);

    // Fade steps: the whole block, one green step darker each; first cycle from 0, then 255.
    for (int cycle = 0; cycle < 2; ++cycle)
        for (int step = 1; step <= 15; ++step) {
            const auto& texts = at(cycle * 426 + 410 + step);
            ASSERT_EQ(texts.size(), 11u);
            int green = cycle == 0 ? 256 - 15 * step : 255 - 15 * step;
            for (int j = 0; j < 11; ++j) {
                EXPECT_EQ(texts[j].y, 320 + 15 * j);
                EXPECT_EQ(texts[j].x, 550);
                EXPECT_EQ(texts[j].color, RGB(0, green, 0)) << "cycle " << cycle;
                EXPECT_EQ(int(texts[j].text.size()), int(kScript[j].size()));
            }
        }
    // The second cycle types in the green that completion left, from call 452.
    EXPECT_TRUE(at(451).empty());
    ASSERT_EQ(at(452).size(), 1u);
    EXPECT_EQ(at(452)[0].text, "T");
    EXPECT_EQ(at(452)[0].color, kGreen);
    EXPECT_EQ(at(452)[0].y, 320);
}

TEST_F(ZTextUtilsTest, SetVPosDuringTypingMovesTheRestOfTheCycleOnly) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    Cycle before = run_teletype(z, *dc_, 30); // "Testi" typed at 320
    ASSERT_EQ(before.texts[29][0].text, "Testi");
    z.Set_VPos(400);
    Cycle after = run_teletype(z, *dc_, 426 - 30 + 26);
    auto at = [&](int call) -> const std::vector<Call>& { return after.texts[call - 31]; };
    EXPECT_EQ(at(31)[0].text, "Testin");
    EXPECT_EQ(at(31)[0].y, 400);
    EXPECT_EQ(at(56)[0].text, "A"); // line 1: 10 pause calls after line 0 ended at call 45
    EXPECT_EQ(at(56)[0].y, 415);
    EXPECT_EQ(at(411)[0].y, 320); // the fade starts from v_init again
    EXPECT_EQ(at(452)[0].y, 320); // and so does the next cycle
}

TEST_F(ZTextUtilsTest, SetHPosMovesTypingAndFade) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    run_teletype(z, *dc_, 30);
    z.Set_HPos(600);
    Cycle after = run_teletype(z, *dc_, 396);
    for (auto& texts : after.texts)
        for (auto& t : texts)
            ASSERT_EQ(t.x, 600);
}

TEST_F(ZTextUtilsTest, SetColorDuringTypingRecoloursTheCurrentLineOnly) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    run_teletype(z, *dc_, 30);
    z.Set_Color(200, 100, 50);
    Cycle after = run_teletype(z, *dc_, 396);
    EXPECT_EQ(after.texts[0][0].text, "Testin");
    EXPECT_EQ(after.texts[0][0].color, RGB(200, 100, 50));
    EXPECT_EQ(after.texts[410 - 31][0].color, RGB(200, 100, 50));
    // The fade recomputes from the channels (red and blue 0), not from the set colour.
    EXPECT_EQ(after.texts[411 - 31][0].color, RGB(0, 241, 0));
}

// ---- Pixels ------------------------------------------------------------------------------------

TEST_F(ZTextUtilsTest, TransparentTextChangesOnlyGlyphPixels) {
    // A patterned background that never holds the text colour.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x)
            ::SetPixel(*dc_, x, y, RGB((x * 7) % 200, 40 + (y * 3) % 100, 90));
    raster::Surface before = pixels();

    ZTextUtils z(10, 10);
    z.Set_ZDC(dc_.get());
    z.Set_ZFont(20, 0, "DejaVu Sans");
    z.Pulsate(0, 1, 0, 1); // draws in green 3
    int glyph = 0, other = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint32_t was = 0, now = raw(x, y);
            raster::get_pixel(before, x, y, was);
            if (now == raw_of(RGB(0, 3, 0)))
                ++glyph;
            else if (now != was)
                ++other;
        }
    EXPECT_GT(glyph, 100);
    EXPECT_EQ(other, 0);

    // The same drawing with an opaque background does change pixels between the glyphs.
    dc_->SetBkMode(OPAQUE);
    z.Pulsate(0, 1, 0, 1);
    other = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint32_t was = 0, now = raw(x, y);
            raster::get_pixel(before, x, y, was);
            other += now != was && now != raw_of(RGB(0, 6, 0)) && now != raw_of(RGB(0, 3, 0));
        }
    EXPECT_GT(other, 0);
}

TEST_F(ZTextUtilsTest, ScrollLeavesABlackBackgroundAsItWas) {
    // A second window shows what the banner alone at its place looks like, drawn in the font
    // and at the place the object's own calls name.
    HWND refWnd = make_window(900, 700, "ref");
    ASSERT_NE(refWnd, nullptr);
    TClientDC ref(refWnd);
    raster::Surface& refPixels = *win32::dc_surface(ref);
    ref.SetBkMode(TRANSPARENT);
    ref.SetTextColor(TColor(0, 255, 0));
    std::unique_ptr<TFont> font;

    auto z = bound(20, 40);
    z->Set_ZFont(13, 8, "DejaVu Serif");
    z->Set_Speed(3);
    for (int call = 1; call <= 40; ++call) {
        z->Scroll();
        const std::vector<Call> calls = dc_->take();
        ASSERT_EQ(calls.size(), 8u);
        if (!font) {
            LOGFONT lf = calls[1].font;
            font = std::make_unique<TFont>(&lf);
            ref.SelectObject(*font);
        }
        raster::fill(refPixels, refPixels.bounds(), 0);
        ref.TextOut(calls[5].x, 40, kBanner);
        int differing = 0, lit = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 900; ++x) {
                std::uint32_t want = 0;
                raster::get_pixel(refPixels, x, y, want);
                differing += raw(x, y) != want;
                lit += want != 0;
            }
        ASSERT_GT(lit, 0);
        ASSERT_EQ(differing, 0) << "call " << call;
    }
    ref.RestoreFont();
}

TEST_F(ZTextUtilsTest, TypedTextIsGreenAndTheFadeDarkensIt) {
    ZTextUtils z(550, 320);
    z.Set_ZDC(dc_.get());
    z.Set_ZFont(16, 0, "DejaVu Sans");
    auto count = [&](COLORREF c) {
        int n = 0;
        for (int y = 300; y < 500; ++y)
            for (int x = 540; x < 900; ++x)
                n += raw(x, y) == raw_of(c);
        return n;
    };
    for (int i = 0; i < 45; ++i)
        z.AI_Interface();
    int typed = count(kGreen);
    EXPECT_GT(typed, 50);
    for (int i = 45; i < 411; ++i)
        z.AI_Interface();
    EXPECT_EQ(count(kGreen), 0); // the first fade step covered every typed glyph
    EXPECT_GT(count(RGB(0, 241, 0)), typed);
}

TEST_F(ZTextUtilsTest, TheBoundContextOutlivesTheObject) {
    {
        ZTextUtils z(0, 0);
        z.Set_ZDC(dc_.get());
        z.Scroll();
    }
    EXPECT_EQ(dc_->GetBkMode(), TRANSPARENT);
    dc_->SetTextColor(TColor(255, 255, 255));
    LOGFONT lf{};
    lf.lfHeight = 20;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    TFont font(&lf);
    dc_->SelectObject(font);
    EXPECT_TRUE(dc_->TextOut(300, 300, "still here", 10));
    int white = 0;
    for (int y = 300; y < 330; ++y)
        for (int x = 300; x < 420; ++x)
            white += raw(x, y) == 0xFFFFFFu;
    EXPECT_GT(white, 0);
    dc_->RestoreFont();
}

} // namespace
