// reel: ringed moons over the dunes. The window of skiff, with 2 to 10 sprites that each turn
// through a loop of 36 frame pictures while they fly, bounce, collide, break up and come back.

#include <owl/applicat.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>

#include <stdlib.h>
#include <time.h>

#include "sprites/spritewin.h"

const int REEL_FRAMES = 36;

class TZScrWindow : public TZSpriteWindow<10> {
  public:
    TZScrWindow(TWindow* parent, const char* title);
    ~TZScrWindow();

    void EvLButtonDown(uint, TPoint&);

  private:
    // A slot is drawn in its current frame and moves on one frame every tick, in every state.
    sprites::SlotImages SlotPictures(int i) const { return {Mono[CFrame[i]], Cel[CFrame[i]]}; }
    void SlotTicked(int i)
    {
        CFrame[i]++;
        if (CFrame[i] == REEL_FRAMES)
            CFrame[i] = 0;
    }

    // A spare entry past the 36 frames: Cel[REEL_FRAMES] and Mono[REEL_FRAMES] stay null and are
    // never drawn, since SlotTicked wraps CFrame to 0 on reaching REEL_FRAMES.
    TBitmap* Cel[REEL_FRAMES + 1];
    TBitmap* Mono[REEL_FRAMES + 1];
    int CFrame[REEL_FRAMES];

    DECLARE_RESPONSE_TABLE(TZScrWindow);
};

typedef TZSpriteApp<TZScrWindow> TZApp;

DEFINE_RESPONSE_TABLE1(TZScrWindow, TZSpriteWindow<10>)
    EV_WM_LBUTTONDOWN,
END_RESPONSE_TABLE;

TZScrWindow::TZScrWindow(TWindow* parent, const char* title)
    : TZSpriteWindow<10>(parent, title), Cel(), Mono(), CFrame()
{
    Background = new TBitmap(*GetModule(), 1);

    MakeTextEffects();

    srand((unsigned)time(0));
    NUM_SPRITES = 2;

    // frame f is picture 2f + 2 with its mask 2f + 3; % 35 (REEL_FRAMES - 1) starts a sprite
    // anywhere but the last frame, which it first reaches by advancing
    for (int f = 0; f < REEL_FRAMES; f++) {
        Cel[f] = new TBitmap(*GetModule(), 2 * f + 2);
        Mono[f] = new TBitmap(*GetModule(), 2 * f + 3);
        CFrame[f] = _lrand() % 35;
    }

    InitSpriteLocations();
}

TZScrWindow::~TZScrWindow()
{
    delete Background;
    for (int f = 0; f < REEL_FRAMES; f++) {
        delete Cel[f];
        delete Mono[f];
    }
}

// The close request is queued and handled after this click, by the frame's own close handling.
void TZScrWindow::EvLButtonDown(uint, TPoint&)
{
    KillTimer(HWindow, Timer);
    ShowCursor(TRUE);
    PostMessage(HWindow, WM_CLOSE, 0, 0);
}

int OwlMain(int, char*[])
{
    TZApp app;
    return app.Run();
}
