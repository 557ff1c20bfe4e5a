// ZTextUtils: construction, setters, the banner's scroll and pulse, and the teletype, through
// the calls it makes on its context and through the pixels they draw.

#include <gtest/gtest.h>

#include <owl/dc.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <host/scripted.h>
#include <raster/blit.h>
#include <raster/surface.h>
#include <win32/platform.h>

#include "ztextutl.h"
#include "ztextutl_probe.h"

namespace {

using State = ZTextUtilsProbe::State;
using Call = TRecordingDC::Call;

State state(const ZTextUtils& z) {
    return ZTextUtilsProbe::read(z);
}

const COLORREF kGreen = RGB(0, 255, 0);

class ZTextUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win32::reset_for_tests();
        host_ = &host::ScriptedHost::install();
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "TextFx";
        ::RegisterClassA(&wc);
        wnd_ = ::CreateWindowExA(0, "TextFx", "textfx", WS_POPUP, 0, 0, 900, 700, 0, 0, 0, 0);
        ASSERT_NE(wnd_, nullptr);
        dc_ = std::make_unique<TRecordingDC>(wnd_);
    }
    void TearDown() override {
        dc_.reset();
        win32::reset_for_tests();
        host::release_current();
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

    host::ScriptedHost* host_ = nullptr;
    HWND wnd_ = nullptr;
    std::unique_ptr<TRecordingDC> dc_;
};

// ---- Construction and setters ------------------------------------------------------------------

struct ConstructionCase {
    int H, V;
    int h_init, v_init;
};

class ConstructionTest : public ::testing::TestWithParam<ConstructionCase> {};

TEST_P(ConstructionTest, PositionsFollowHAndV) {
    ZTextUtils z(GetParam().H, GetParam().V);
    State s = state(z);
    EXPECT_EQ(s.TLen, 35);
    EXPECT_EQ(s.h_init, GetParam().h_init);
    EXPECT_EQ(s.horiz_pos, GetParam().h_init);
    EXPECT_EQ(s.v_init, GetParam().v_init);
    EXPECT_EQ(s.vert_pos, GetParam().v_init);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstructionTest,
                         ::testing::Values(ConstructionCase{0, 550, -210, 550},  // the banner
                                           ConstructionCase{550, 320, 550, 320}, // the teletype
                                           ConstructionCase{-40, 12, -40, 12},
                                           ConstructionCase{7, 0, 7, 0},
                                           ConstructionCase{0, -30, -210, -30}));

TEST(ZTextUtilsDefaults, EveryFieldStartsAsDescribed) {
    ZTextUtils z(550, 320);
    State s = state(z);
    EXPECT_EQ(s.TheFont.lfHeight, 12);
    EXPECT_EQ(s.TheFont.lfWidth, 6);
    EXPECT_EQ(s.TheFont.lfEscapement, 0);
    EXPECT_EQ(s.TheFont.lfOrientation, 0);
    EXPECT_EQ(s.TheFont.lfWeight, 400);
    EXPECT_EQ(s.TheFont.lfItalic + s.TheFont.lfUnderline + s.TheFont.lfStrikeOut, 0);
    EXPECT_EQ(s.TheFont.lfCharSet, 0);
    EXPECT_EQ(s.TheFont.lfOutPrecision, 0);
    EXPECT_EQ(s.TheFont.lfClipPrecision, 0);
    EXPECT_EQ(s.TheFont.lfQuality, 2);
    EXPECT_EQ(s.TheFont.lfPitchAndFamily, 0x52);
    EXPECT_STREQ(s.TheFont.lfFaceName, "Times New Roman");
    EXPECT_EQ(s.winDC, nullptr);
    EXPECT_EQ(s.ZText, "Under MOONRISE - By: NIGHT OWL LABS");
    std::vector<std::string> script{
        "Testing AI INTERFACE",         "Activate Neuronic Scan",
        "MAX Tolerance 80fm res.",      "Automated Procedure Loaded",
        "Scanning............ EOL",     "Bio-Degeneration Detected",
        "Cell Structure Mutated",       "Analysis: Process Unavoidable",
        "Attempting Regeneration prc5", "Calculating..........................EOL",
        "Regeneration: Unsuccessful",   "Subject is Terminal. EoF"};
    EXPECT_EQ(s.AI_Msg, script);
    EXPECT_EQ(s.ALen, (std::vector<int>{20, 22, 23, 26, 24, 25, 22, 29, 28, 40, 26, 24}));
    EXPECT_EQ(s.AI_Clock, 0);
    EXPECT_EQ(s.AI_Intro, 15);
    EXPECT_EQ(s.AI_Line, 0);
    EXPECT_EQ(s.APindex, 0);
    EXPECT_EQ(s.ALindex, 0);
    EXPECT_EQ(s.AI_Write, 0);
    EXPECT_EQ(s.AI_Fade, 0);
    EXPECT_EQ(s.c_index, 0);
    EXPECT_EQ(s.scroll_speed, 1);
    EXPECT_EQ(s.Text_Color, kGreen);
    EXPECT_EQ(s.ZBlack, RGB(0, 0, 0));
    EXPECT_EQ(s.VGreen + s.VRed + s.VBlue, 0);
    EXPECT_EQ(s.Color_Direction, 3);
}

TEST(ZTextUtilsSetters, EachChangesItsFieldOnly) {
    ZTextUtils z(0, 550);
    z.Set_Text("0123456789");
    EXPECT_EQ(state(z).TLen, 10);
    EXPECT_EQ(state(z).ZText, "0123456789");
    EXPECT_EQ(state(z).h_init, -210); // computed once, from the construction text
    EXPECT_EQ(state(z).horiz_pos, -210);

    z.Set_Color(1, 2, 3);
    EXPECT_EQ(state(z).Text_Color, 0x030201u);
    EXPECT_EQ(state(z).VRed + state(z).VGreen + state(z).VBlue, 0);
    z.Set_Color(TColor(9, 8, 7));
    EXPECT_EQ(state(z).Text_Color, RGB(9, 8, 7));

    z.Set_ZFont(13, 8, "Stop");
    LOGFONT f = state(z).TheFont;
    EXPECT_EQ(f.lfHeight, 13);
    EXPECT_EQ(f.lfWidth, 8);
    EXPECT_STREQ(f.lfFaceName, "Stop");
    EXPECT_EQ(f.lfWeight, 400);
    EXPECT_EQ(f.lfQuality, 2);
    EXPECT_EQ(f.lfPitchAndFamily, 0x52);
    EXPECT_EQ(state(z).h_init, -210);

    z.Set_HPos(77);
    z.Set_VPos(88);
    z.Set_Speed(-4);
    z.Set_ColorDir(-5);
    State s = state(z);
    EXPECT_EQ(s.horiz_pos, 77);
    EXPECT_EQ(s.h_init, -210);
    EXPECT_EQ(s.vert_pos, 88);
    EXPECT_EQ(s.v_init, 550);
    EXPECT_EQ(s.scroll_speed, -4);
    EXPECT_EQ(s.Color_Direction, -5);
}

TEST(ZTextUtilsSetters, LongTextsAreCutToFit) {
    ZTextUtils z(0, 0);
    std::string text(100, 'x');
    z.Set_Text(text.c_str());
    EXPECT_EQ(state(z).TLen, 79);
    EXPECT_EQ(state(z).ZText, std::string(79, 'x'));
    std::string face(40, 'f');
    z.Set_ZFont(10, 5, face.c_str());
    EXPECT_EQ(std::string(state(z).TheFont.lfFaceName), std::string(31, 'f'));
}

// ---- Pulsate -----------------------------------------------------------------------------------

// Values of a channel after numbered calls (1 is the first), from 0 with a given step.
struct PulseCase {
    int step;
    std::vector<std::pair<int, int>> callAndValue;
};

class PulseTest : public ::testing::TestWithParam<PulseCase> {};

TEST_P(PulseTest, AChannelWalksAndBouncesWithEightBitSteps) {
    ZTextUtils z(0, 550);
    z.Set_ColorDir(GetParam().step);
    int call = 0;
    for (auto [at, value] : GetParam().callAndValue) {
        while (call < at) {
            z.Pulsate(1, 0, 0, 0);
            ++call;
        }
        EXPECT_EQ(state(z).VRed, value) << "call " << at;
        EXPECT_EQ(state(z).Text_Color, RGB(value, 0, 0)) << "call " << at;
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

TEST(ZTextUtilsPulse, TheFirstPulseReplacesTheConstructionGreen) {
    ZTextUtils z(0, 550);
    z.Pulsate(1, 0, 0, 0);
    EXPECT_EQ(state(z).Text_Color, RGB(3, 0, 0));

    ZTextUtils none(0, 550);
    none.Pulsate(0, 0, 0, 0);
    EXPECT_EQ(state(none).Text_Color, RGB(0, 0, 0));
    EXPECT_EQ(state(none).Color_Direction, 3);
}

TEST(ZTextUtilsPulse, AZeroStepNeverMoves) {
    ZTextUtils z(0, 550);
    z.Set_ColorDir(0);
    for (int i = 0; i < 5; ++i)
        z.Pulsate(1, 1, 1, 0);
    EXPECT_EQ(state(z).Text_Color, RGB(0, 0, 0));
    EXPECT_EQ(state(z).Color_Direction, 0);
}

TEST(ZTextUtilsPulse, ChannelsShareOneDirection) {
    ZTextUtils z(0, 550);
    z.Set_ColorDir(5);
    for (int i = 0; i < 10; ++i)
        z.Pulsate(1, 0, 0, 0); // red 50, green 0
    for (int i = 0; i < 41; ++i)
        z.Pulsate(1, 1, 0, 0); // red reaches 255, green 205: one bounce for both
    EXPECT_EQ(state(z).VRed, 255);
    EXPECT_EQ(state(z).VGreen, 205);
    EXPECT_EQ(state(z).Color_Direction, -5);
    z.Pulsate(1, 1, 0, 0);
    EXPECT_EQ(state(z).VRed, 250);
    EXPECT_EQ(state(z).VGreen, 200);
    EXPECT_EQ(state(z).VBlue, 0); // not selected: untouched
}

TEST_F(ZTextUtilsTest, PulsateDrawsOnlyWhenAskedWhereTheBannerStands) {
    ZTextUtils z(100, 200);
    z.Set_ZDC(dc_.get());
    dc_->take();
    z.Pulsate(0, 1, 0, 0);
    EXPECT_TRUE(dc_->take().empty());
    z.Pulsate(0, 1, 0, 1);
    std::vector<Call> calls = dc_->take();
    std::vector<std::string> ops;
    for (auto& c : calls)
        ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"SaveDC", "SetTextColor", "SelectFont", "TextOut",
                                             "RestoreFont", "RestoreDC"}));
    EXPECT_EQ(calls[1].color, RGB(0, 6, 0));
    EXPECT_EQ(calls[3].x, 100);
    EXPECT_EQ(calls[3].y, 200);
    EXPECT_EQ(calls[3].text, "Under MOONRISE - By: NIGHT OWL LABS");
    EXPECT_EQ(calls[3].value, TRANSPARENT);
    EXPECT_EQ(calls[5].value, -1);
    EXPECT_TRUE(calls[5].fontAlive);
    EXPECT_EQ(state(z).horiz_pos, 100);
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
                EXPECT_EQ(int(texts[j].text.size()), state(z).ALen[j]);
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
    // A second window shows what the banner alone at its place looks like.
    HWND refWnd = ::CreateWindowExA(0, "TextFx", "ref", WS_POPUP, 0, 0, 900, 700, 0, 0, 0, 0);
    ASSERT_NE(refWnd, nullptr);
    TClientDC ref(refWnd);
    raster::Surface& refPixels = *win32::dc_surface(ref);

    ZTextUtils z(20, 40);
    z.Set_ZDC(dc_.get());
    z.Set_ZFont(13, 8, "DejaVu Serif");
    z.Set_Speed(3);
    LOGFONT lf = state(z).TheFont;
    TFont font(&lf);
    ref.SelectObject(font);
    ref.SetBkMode(TRANSPARENT);
    ref.SetTextColor(TColor(0, 255, 0));
    for (int call = 1; call <= 40; ++call) {
        z.Scroll();
        raster::fill(refPixels, refPixels.bounds(), 0);
        ref.TextOut(state(z).horiz_pos, 40, "Under MOONRISE - By: NIGHT OWL LABS");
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
