#pragma once
// The sprite window of skiff and reel, written once with the slot capacity as a parameter: the
// borderless full-screen frame, its stretched background, the repaint, the 10 ms tick with its
// off-screen composed sprite updates and text effects, and the sprite table's members. A
// program derives its TZScrWindow from it, loads its pictures, and says which mask and image a
// slot is drawn with (SlotPictures) and what else a tick does for a slot (SlotTicked).

#include <owl/applicat.h>
#include <owl/dc.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>

#include "sprites/sprite_table.h"
#include "ztextutl.h"

namespace sprites {

// The mask (white where transparent) and the image (black where transparent) of one slot.
struct SlotImages {
    const TBitmap* Mask;
    const TBitmap* Image;
};

// The background picture is 640 x 480; the window keeps it stretched in an 850 x 650 bitmap.
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kStretchedWidth = 850;
constexpr int kStretchedHeight = 650;

// Ticks between two added slots.
constexpr int kAddPeriod = 500;

} // namespace sprites

template <int Slots>
class TZSpriteWindow : public TFrameWindow, protected sprites::SpriteTable<Slots> {
  public:
    // The frame, the remembered cursor position, the hidden cursor and a pop-up covering the
    // screen; the program does the rest of the construction in its own order.
    TZSpriteWindow(TWindow* parent, const char* title);
    // Deletes the work bitmaps and the text objects, after the program deleted its pictures.
    ~TZSpriteWindow();

    void Paint(TDC& dc, bool, TRect&);
    void SetupWindow();

    void EvTimer(uint);
    void EvSize(uint sizeType, TSize& size);

    // The motion step; the table's own ColCheck and CheckFlagStatus run inside it.
    void CNewXY();
    void InitSpriteLocations();
    void DoDestroy(int index);
    void DoCreate(int index);

    int Find(TEventInfo& eventInfo, TEqualOperator equal = 0);

  protected:
    typedef sprites::SpriteTable<Slots> SpriteTable;
    using SpriteTable::Dest_Frame;
    using SpriteTable::NUM_SPRITES;
    using SpriteTable::OldX;
    using SpriteTable::OldY;
    using SpriteTable::Sprite_State;
    using SpriteTable::X;
    using SpriteTable::Y;

    // The teletype in the message panel and the pulsating banner at y 550.
    void MakeTextEffects();

    virtual sprites::SlotImages SlotPictures(int i) const = 0;
    virtual void SlotTicked(int) {}

    int Timer;
    int Intro_Timer;
    TPoint WSize;
    TPoint mouseXY;
    TBitmap* ScratchBmp;
    TBitmap* StrchedBmp;
    TBitmap* Background;
    ZTextUtils* TXTEffects;
    ZTextUtils* TXT2;

  private:
    typedef TZSpriteWindow TMyClass;

    sprites::UpdateRect ComposeBackground(TMemoryDC& bits, TMemoryDC& back, int i);
    void DrawActive(TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i);
    void DrawDestruction(TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i);
};

// The application of both programs: its main window is the program's TZScrWindow.
template <class TWindowClass> class TZSpriteApp : public TApplication {
  public:
    TZSpriteApp() : TApplication(0, ::Module, 0) {}
    ~TZSpriteApp() {}
    void InitMainWindow() { MainWindow = new TWindowClass(0, "KINEMA Test"); }
};

template <int Slots>
TZSpriteWindow<Slots>::TZSpriteWindow(TWindow* parent, const char* title)
    : TFrameWindow(parent, title, 0, false, 0), Timer(0), Intro_Timer(0), ScratchBmp(0),
      StrchedBmp(0), Background(0), TXTEffects(0), TXT2(0) {
    GetCursorPos(&mouseXY);
    ShowCursor(FALSE);
    Attr.Style = WS_POPUP;
    Attr.X = 0;
    Attr.Y = 0;
    Attr.W = GetSystemMetrics(SM_CXFULLSCREEN);
    Attr.H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
}

template <int Slots> TZSpriteWindow<Slots>::~TZSpriteWindow() {
    delete ScratchBmp;
    delete StrchedBmp;
    delete TXTEffects;
    delete TXT2;
}

template <int Slots> void TZSpriteWindow<Slots>::MakeTextEffects() {
    TXTEffects = new ZTextUtils(550, 320);
    TXT2 = new ZTextUtils(0, 550);
    TXT2->Set_ColorDir(5);
    TXT2->Set_ZFont(13, 8, "Stop");
    ScratchBmp = 0;
    StrchedBmp = 0;
    Intro_Timer = 0;
}

// The message map: the timer and size handlers here; the program adds the left button.
template <int Slots> int TZSpriteWindow<Slots>::Find(TEventInfo& eventInfo, TEqualOperator equal) {
    static const TResponseTableEntry<TZSpriteWindow> entries[] = {
        EV_WM_TIMER,
        EV_WM_SIZE,
        {{0, 0}, 0},
    };
    return SearchEntries(this, entries, eventInfo, equal) || TFrameWindow::Find(eventInfo, equal);
}

// The two work bitmaps and the 10 ms timer. The stretched copy is 850 x 650, or as large as the
// window where the window is larger, so that a screen beyond that size gets background
// everywhere instead of stale pixels.
template <int Slots> void TZSpriteWindow<Slots>::SetupWindow() {
    TFrameWindow::SetupWindow();

    TClientDC dc(HWindow);
    ScratchBmp = new TBitmap(dc, sprites::kScratchSize, sprites::kScratchSize, false);
    StrchedBmp =
        new TBitmap(dc, Attr.W > sprites::kStretchedWidth ? Attr.W : sprites::kStretchedWidth,
                    Attr.H > sprites::kStretchedHeight ? Attr.H : sprites::kStretchedHeight, false);
    Timer = (int)SetTimer(HWindow, 1, 10, 0);
    if (Timer == 0)
        MessageBox("NO TIMERS T1", "Error", MB_OK);
}

// Records the size and stretches the picture once; every later draw copies from the result.
template <int Slots> void TZSpriteWindow<Slots>::EvSize(uint sizeType, TSize& size) {
    TFrameWindow::EvSize(sizeType, size);
    WSize.x = size.cx;
    WSize.y = size.cy;

    TClientDC dc(HWindow);
    TMemoryDC stretchedDC(dc);
    TMemoryDC memDC(dc);
    stretchedDC.SelectObject(*StrchedBmp);
    memDC.SelectObject(*Background);

    HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
    stretchedDC.StretchBlt(0, 0, WSize.x, WSize.y, memDC, 0, 0, sprites::kPictureWidth,
                           sprites::kPictureHeight, SRCCOPY);
    SetCursor(oldCursor);

    InvalidateRect(HWindow, 0, TRUE);
}

// The stretched background, then every slot in play at its last drawn place.
template <int Slots> void TZSpriteWindow<Slots>::Paint(TDC& dc, bool, TRect&) {
    TMemoryDC memDC(dc);
    memDC.SelectObject(*StrchedBmp);
    dc.BitBlt(0, 0, WSize.x, WSize.y, memDC, 0, 0, SRCCOPY);
    for (int i = 0; i < NUM_SPRITES; i++) {
        sprites::SlotImages pictures = SlotPictures(i);
        memDC.SelectObject(*pictures.Mask);
        dc.BitBlt(OldX[i], OldY[i], sprites::kSpriteSize, sprites::kSpriteSize, memDC, 0, 0,
                  SRCAND);
        memDC.SelectObject(*pictures.Image);
        dc.BitBlt(OldX[i], OldY[i], sprites::kSpriteSize, sprites::kSpriteSize, memDC, 0, 0,
                  SRCPAINT);
    }
}

// One tick: add a slot every 500 ticks, move the table, redraw every slot through one
// off-screen composed copy, then run the teletype and the banner over the scene.
template <int Slots> void TZSpriteWindow<Slots>::EvTimer(uint) {
    Intro_Timer++;
    if (Intro_Timer >= sprites::kAddPeriod) {
        DoCreate(NUM_SPRITES);
        Intro_Timer = 0;
    }

    TClientDC* winDC = new TClientDC(HWindow);
    TMemoryDC bits(*winDC);
    TMemoryDC back(*winDC);
    TXTEffects->Set_ZDC(winDC);
    TXT2->Set_ZDC(winDC);

    CNewXY();

    for (int i = 0; i < NUM_SPRITES; i++) {
        switch (Sprite_State[i]) {
        case sprites::kActive:
            DrawActive(*winDC, bits, back, i);
            break;
        case sprites::kDestroying:
            if (Dest_Frame[i] >= 6) {
                Sprite_State[i] = sprites::kDestroyed;
            } else {
                DrawDestruction(*winDC, bits, back, i);
                Dest_Frame[i]++;
            }
            break;
        default:
            if (_lrand() % 100 > 95)
                DoCreate(i);
            break;
        }
        SlotTicked(i);
    }

    if (TXTEffects->AI_Interface()) {
        // A bitmap can be selected into one context only: free it from the source context
        // first, where the last slot's drawing may have left it.
        bits.RestoreBitmap();
        back.SelectObject(*StrchedBmp);
        winDC->BitBlt(sprites::kPanelLeft, sprites::kPanelTop,
                      sprites::kPanelRight - sprites::kPanelLeft,
                      sprites::kPanelBottom - sprites::kPanelTop, back, sprites::kPanelLeft,
                      sprites::kPanelTop, SRCCOPY);
    }

    TXT2->Pulsate(1, 0, 0, 0);
    TXT2->Scroll();

    delete winDC;
}

// The update rectangle, composed from the background alone into the scratch bitmap.
template <int Slots>
sprites::UpdateRect TZSpriteWindow<Slots>::ComposeBackground(TMemoryDC& bits, TMemoryDC& back,
                                                             int i) {
    sprites::UpdateRect r = sprites::update_rect(X[i], Y[i], OldX[i], OldY[i]);
    back.SelectObject(*ScratchBmp);
    bits.SelectObject(*StrchedBmp);
    back.BitBlt(0, 0, r.bw, r.bh, bits, r.bx, r.by, SRCCOPY);
    return r;
}

// One copy to the window erases the old image and shows the new one.
template <int Slots>
void TZSpriteWindow<Slots>::DrawActive(TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i) {
    sprites::UpdateRect r = ComposeBackground(bits, back, i);
    sprites::SlotImages pictures = SlotPictures(i);
    bits.SelectObject(*pictures.Mask);
    back.BitBlt(r.ox, r.oy, sprites::kSpriteSize, sprites::kSpriteSize, bits, 0, 0, SRCAND);
    bits.SelectObject(*pictures.Image);
    back.BitBlt(r.ox, r.oy, sprites::kSpriteSize, sprites::kSpriteSize, bits, 0, 0, SRCPAINT);
    winDC.BitBlt(r.bx, r.by, r.bw, r.bh, back, 0, 0, SRCCOPY);
    OldX[i] = X[i];
    OldY[i] = Y[i];
}

// Frames 1 to 4 show the sprite shrunk to 50, 40, 30 and 20 pixels at the rectangle's top-left
// corner; frame 5 only puts the background back.
template <int Slots>
void TZSpriteWindow<Slots>::DrawDestruction(TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i) {
    sprites::UpdateRect r = ComposeBackground(bits, back, i);
    int f = Dest_Frame[i];
    if (f < 5) {
        int s = sprites::kSpriteSize - 10 * f;
        sprites::SlotImages pictures = SlotPictures(i);
        bits.SelectObject(*pictures.Mask);
        back.StretchBlt(0, 0, s, s, bits, 0, 0, sprites::kSpriteSize, sprites::kSpriteSize, SRCAND);
        bits.SelectObject(*pictures.Image);
        back.StretchBlt(0, 0, s, s, bits, 0, 0, sprites::kSpriteSize, sprites::kSpriteSize,
                        SRCPAINT);
    }
    winDC.BitBlt(r.bx, r.by, r.bw, r.bh, back, 0, 0, SRCCOPY);
}

template <int Slots> void TZSpriteWindow<Slots>::CNewXY() {
    SpriteTable::CNewXY(WSize.x, WSize.y);
}

template <int Slots> void TZSpriteWindow<Slots>::InitSpriteLocations() {
    SpriteTable::InitSpriteLocations(_lrand);
}

template <int Slots> void TZSpriteWindow<Slots>::DoDestroy(int index) {
    SpriteTable::DoDestroy(index);
}

template <int Slots> void TZSpriteWindow<Slots>::DoCreate(int index) {
    SpriteTable::DoCreate(index, _lrand);
}
