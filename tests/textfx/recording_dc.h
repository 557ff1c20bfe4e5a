#pragma once
// A client context that writes down what is drawn through it while it draws: what the tests of
// the text effects look at.

#include <owl/dc.h>
#include <owl/gdiobjec.h>

#include <string>
#include <vector>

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
