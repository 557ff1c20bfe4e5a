#pragma once
// The scene of the two sprite windows: what their SetupWindow, EvSize, Paint and EvTimer share.
// The window classes keep their own members of the documented names and call these with
// themselves; the only things that differ are the pictures a slot is drawn with and what a tick
// does for a slot after drawing it, which the window provides:
//
//   SlotImages SlotPictures(int i) const;   // mask and image of slot i now
//   void SlotTicked(int i);                 // after slot i was handled in a tick
//
// A window befriends sprites::Scene so that it may read the fields it keeps private.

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

struct Scene {
    // Constructor steps shared by both windows: remember the cursor, hide it and make the
    // window a borderless pop-up covering the screen.
    template <class W> static void InitShell(W& w) {
        GetCursorPos(&w.mouseXY);
        ShowCursor(FALSE);
        w.Attr.Style = WS_POPUP;
        w.Attr.X = 0;
        w.Attr.Y = 0;
        w.Attr.W = GetSystemMetrics(SM_CXFULLSCREEN);
        w.Attr.H = GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION);
    }

    // The teletype in the message panel and the pulsating banner at y 550.
    template <class W> static void InitTextEffects(W& w) {
        w.TXTEffects = new ZTextUtils(550, 320);
        w.TXT2 = new ZTextUtils(0, 550);
        w.TXT2->Set_ColorDir(5);
        w.TXT2->Set_ZFont(13, 8, "Stop");
        w.ScratchBmp = 0;
        w.StrchedBmp = 0;
        w.Intro_Timer = 0;
    }

    // Destructor steps shared by both windows, after each has deleted its own pictures.
    template <class W> static void DeleteShared(W& w) {
        delete w.ScratchBmp;
        delete w.StrchedBmp;
        delete w.TXTEffects;
        delete w.TXT2;
    }

    // SetupWindow after the frame window's own: the two work bitmaps and the 10 ms timer.
    // The stretched copy is 850 x 650, or as large as the window where the window is larger,
    // so that a screen beyond that size gets background everywhere instead of stale pixels.
    template <class W> static void Setup(W& w) {
        TClientDC dc(w.HWindow);
        w.ScratchBmp = new TBitmap(dc, kScratchSize, kScratchSize, false);
        w.StrchedBmp = new TBitmap(dc, w.Attr.W > kStretchedWidth ? w.Attr.W : kStretchedWidth,
                                   w.Attr.H > kStretchedHeight ? w.Attr.H : kStretchedHeight, false);
        w.Timer = (int)w.SetTimer(w.HWindow, 1, 10, 0);
        if (w.Timer == 0)
            w.MessageBox("NO TIMERS T1", "Error", MB_OK);
    }

    // EvSize after the frame window's own: record the size and stretch the picture once.
    template <class W> static void Resize(W& w, TSize& size) {
        w.WSize.x = size.cx;
        w.WSize.y = size.cy;
        TClientDC dc(w.HWindow);
        TMemoryDC stretchedDC(dc);
        TMemoryDC memDC(dc);
        stretchedDC.SelectObject(*w.StrchedBmp);
        memDC.SelectObject(*w.Background);

        HCURSOR oldCursor = SetCursor(LoadCursor(0, IDC_WAIT));
        stretchedDC.StretchBlt(0, 0, w.WSize.x, w.WSize.y, memDC, 0, 0, kPictureWidth,
                               kPictureHeight, SRCCOPY);
        SetCursor(oldCursor);

        InvalidateRect(w.HWindow, 0, TRUE);
    }

    // Paint: the stretched background, then every slot in play at its last drawn place.
    template <class W> static void Paint(W& w, TDC& dc) {
        TMemoryDC memDC(dc);
        memDC.SelectObject(*w.StrchedBmp);
        dc.BitBlt(0, 0, w.WSize.x, w.WSize.y, memDC, 0, 0, SRCCOPY);
        for (int i = 0; i < w.NUM_SPRITES; i++) {
            SlotImages pictures = w.SlotPictures(i);
            memDC.SelectObject(*pictures.Mask);
            dc.BitBlt(w.OldX[i], w.OldY[i], kSpriteSize, kSpriteSize, memDC, 0, 0, SRCAND);
            memDC.SelectObject(*pictures.Image);
            dc.BitBlt(w.OldX[i], w.OldY[i], kSpriteSize, kSpriteSize, memDC, 0, 0, SRCPAINT);
        }
    }

    // One timer tick: add a slot every 500 ticks, move the table, redraw every slot through one
    // off-screen composed copy, then run the teletype and the banner over the scene.
    template <class W> static void Tick(W& w) {
        w.Intro_Timer++;
        if (w.Intro_Timer >= kAddPeriod) {
            w.DoCreate(w.NUM_SPRITES);
            w.Intro_Timer = 0;
        }

        TClientDC* winDC = new TClientDC(w.HWindow);
        TMemoryDC bits(*winDC);
        TMemoryDC back(*winDC);
        w.TXTEffects->Set_ZDC(winDC);
        w.TXT2->Set_ZDC(winDC);

        w.CNewXY();

        for (int i = 0; i < w.NUM_SPRITES; i++) {
            switch (w.Sprite_State[i]) {
            case kActive:
                DrawActive(w, *winDC, bits, back, i);
                break;
            case kDestroying:
                if (w.Dest_Frame[i] >= 6) {
                    w.Sprite_State[i] = kDestroyed;
                } else {
                    DrawDestruction(w, *winDC, bits, back, i);
                    w.Dest_Frame[i]++;
                }
                break;
            default:
                if (_lrand() % 100 > 95)
                    w.DoCreate(i);
                break;
            }
            w.SlotTicked(i);
        }

        if (w.TXTEffects->AI_Interface()) {
            // A bitmap can be selected into one context only: free it from the source context
            // first, where the last slot's drawing may have left it.
            bits.RestoreBitmap();
            back.SelectObject(*w.StrchedBmp);
            winDC->BitBlt(kPanelLeft, kPanelTop, kPanelRight - kPanelLeft, kPanelBottom - kPanelTop,
                          back, kPanelLeft, kPanelTop, SRCCOPY);
        }

        w.TXT2->Pulsate(1, 0, 0, 0);
        w.TXT2->Scroll();

        delete winDC;
    }

  private:
    // The update rectangle, composed from the background alone into the scratch bitmap.
    template <class W>
    static UpdateRect ComposeBackground(W& w, TMemoryDC& bits, TMemoryDC& back, int i) {
        UpdateRect r = update_rect(w.X[i], w.Y[i], w.OldX[i], w.OldY[i]);
        back.SelectObject(*w.ScratchBmp);
        bits.SelectObject(*w.StrchedBmp);
        back.BitBlt(0, 0, r.bw, r.bh, bits, r.bx, r.by, SRCCOPY);
        return r;
    }

    // One copy erases the old image and shows the new one.
    template <class W>
    static void DrawActive(W& w, TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i) {
        UpdateRect r = ComposeBackground(w, bits, back, i);
        SlotImages pictures = w.SlotPictures(i);
        bits.SelectObject(*pictures.Mask);
        back.BitBlt(r.ox, r.oy, kSpriteSize, kSpriteSize, bits, 0, 0, SRCAND);
        bits.SelectObject(*pictures.Image);
        back.BitBlt(r.ox, r.oy, kSpriteSize, kSpriteSize, bits, 0, 0, SRCPAINT);
        winDC.BitBlt(r.bx, r.by, r.bw, r.bh, back, 0, 0, SRCCOPY);
        w.OldX[i] = w.X[i];
        w.OldY[i] = w.Y[i];
    }

    // Frames 1 to 4 show the sprite shrunk to 50, 40, 30 and 20 pixels at the rectangle's
    // top-left corner; frame 5 only restores the background.
    template <class W>
    static void DrawDestruction(W& w, TDC& winDC, TMemoryDC& bits, TMemoryDC& back, int i) {
        UpdateRect r = ComposeBackground(w, bits, back, i);
        int f = w.Dest_Frame[i];
        if (f < 5) {
            int s = kSpriteSize - 10 * f;
            SlotImages pictures = w.SlotPictures(i);
            bits.SelectObject(*pictures.Mask);
            back.StretchBlt(0, 0, s, s, bits, 0, 0, kSpriteSize, kSpriteSize, SRCAND);
            bits.SelectObject(*pictures.Image);
            back.StretchBlt(0, 0, s, s, bits, 0, 0, kSpriteSize, kSpriteSize, SRCPAINT);
        }
        winDC.BitBlt(r.bx, r.by, r.bw, r.bh, back, 0, 0, SRCCOPY);
    }
};

} // namespace sprites
