#pragma once
// Reads the state of a ZTextUtils (the class names this probe its friend), and a client context
// that writes down what is drawn through it while it draws.

#include <owl/dc.h>

#include <string>
#include <vector>

#include "ztextutl.h"

struct ZTextUtilsProbe {
    struct State {
        LOGFONT TheFont;
        TClientDC* winDC;
        std::string ZText;
        std::vector<std::string> AI_Msg;
        int AI_Clock, AI_Intro, AI_Line;
        std::vector<int> ALen;
        int APindex, ALindex, AI_Write, AI_Fade, TLen, c_index;
        int horiz_pos, h_init, vert_pos, v_init, scroll_speed;
        COLORREF Text_Color, ZBlack;
        int VGreen, VRed, VBlue;
        int Color_Direction;
    };
    static State read(const ZTextUtils& z) {
        State s{};
        s.TheFont = z.TheFont;
        s.winDC = z.winDC;
        s.ZText = z.ZText;
        for (const auto& line : z.AI_Msg)
            s.AI_Msg.push_back(line);
        s.AI_Clock = z.AI_Clock;
        s.AI_Intro = z.AI_Intro;
        s.AI_Line = z.AI_Line;
        s.ALen.assign(std::begin(z.ALen), std::end(z.ALen));
        s.APindex = z.APindex;
        s.ALindex = z.ALindex;
        s.AI_Write = z.AI_Write;
        s.AI_Fade = z.AI_Fade;
        s.TLen = z.TLen;
        s.c_index = z.c_index;
        s.horiz_pos = z.horiz_pos;
        s.h_init = z.h_init;
        s.vert_pos = z.vert_pos;
        s.v_init = z.v_init;
        s.scroll_speed = z.scroll_speed;
        s.Text_Color = z.Text_Color;
        s.ZBlack = z.ZBlack;
        s.VGreen = z.VGreen;
        s.VRed = z.VRed;
        s.VBlue = z.VBlue;
        s.Color_Direction = z.Color_Direction;
        return s;
    }
};

// Every call the text object makes on its context, forwarded to the real one.
class TRecordingDC : public TClientDC {
  public:
    struct Call {
        std::string op; // SaveDC, SelectFont, SetTextColor, SetBkMode, TextOut, RestoreFont,
                        // RestoreDC
        int x = 0, y = 0;
        std::string text;
        COLORREF color = 0;     // SetTextColor's colour; for TextOut the context's text colour
        int value = 0;          // SetBkMode's mode, RestoreDC's level; for TextOut the bk mode
        LOGFONT font{};         // SelectFont's description; for TextOut the selected font's
        bool fontAlive = false; // RestoreDC: the selected font still existed
    };

    explicit TRecordingDC(HWND wnd) : TClientDC(wnd) {}

    static Call op(const char* name) {
        Call c;
        c.op = name;
        return c;
    }

    int SaveDC() const {
        Calls.push_back(op("SaveDC"));
        return TClientDC::SaveDC();
    }
    bool RestoreDC(int savedIndex) {
        Call c = op("RestoreDC");
        c.value = savedIndex;
        LOGFONT lf;
        c.fontAlive = Selected && ::GetObjectA(HGDIOBJ(Selected), sizeof lf, &lf) != 0;
        Calls.push_back(c);
        return TClientDC::RestoreDC(savedIndex);
    }
    void SelectObject(const TFont& font) {
        Call c = op("SelectFont");
        font.GetObject(c.font);
        Calls.push_back(c);
        Selected = font;
        TClientDC::SelectObject(font);
    }
    void SelectObject(const TBitmap& bitmap) { TClientDC::SelectObject(bitmap); }
    void RestoreFont() {
        Calls.push_back(op("RestoreFont"));
        TClientDC::RestoreFont();
    }
    TColor SetTextColor(TColor color) {
        Call c = op("SetTextColor");
        c.color = color;
        Calls.push_back(c);
        return TClientDC::SetTextColor(color);
    }
    int SetBkMode(int mode) {
        Call c = op("SetBkMode");
        c.value = mode;
        Calls.push_back(c);
        return TClientDC::SetBkMode(mode);
    }
    bool TextOut(int x, int y, const char* str, int count) {
        Call c = op("TextOut");
        c.x = x;
        c.y = y;
        c.text.assign(str, std::size_t(count));
        c.color = GetTextColor();
        c.value = GetBkMode();
        if (Selected)
            ::GetObjectA(HGDIOBJ(Selected), sizeof c.font, &c.font);
        Calls.push_back(c);
        return TClientDC::TextOut(x, y, str, count);
    }

    std::vector<Call> take() {
        std::vector<Call> calls;
        calls.swap(Calls);
        return calls;
    }
    std::vector<Call> texts() {
        std::vector<Call> out;
        for (auto& c : take())
            if (c.op == "TextOut")
                out.push_back(c);
        return out;
    }

    HFONT Selected = 0;
    mutable std::vector<Call> Calls;
};
