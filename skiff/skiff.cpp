// skiff: ships over a moonrise. A borderless window covers the screen; 2 to 12 ships fly,
// bounce, collide, break up and come back, one more every 500 ticks, while a teletype types
// status messages into the message panel and a red banner crawls along the bottom. A 10 ms
// timer drives it all; a left click ends it.

#include <owl/applicat.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>

#include <stdlib.h>
#include <time.h>

#include "sprites/spritewin.h"

class TZScrWindow : public TZSpriteWindow<12> {
  public:
    TZScrWindow(TWindow* parent, const char* title);
    ~TZScrWindow();

    void EvLButtonDown(uint, TPoint&);

  private:
    // Even slots fly the first ship, odd slots the second; all share one mask.
    sprites::SlotImages SlotPictures(int i) const { return {Mono, i % 2 == 0 ? Ship1 : Ship2}; }

    TBitmap* Mono;
    TBitmap* Ship1;
    TBitmap* Ship2;

    DECLARE_RESPONSE_TABLE(TZScrWindow);
};

typedef TZSpriteApp<TZScrWindow> TZApp;

DEFINE_RESPONSE_TABLE1(TZScrWindow, TZSpriteWindow<12>)
    EV_WM_LBUTTONDOWN,
END_RESPONSE_TABLE;

TZScrWindow::TZScrWindow(TWindow* parent, const char* title)
    : TZSpriteWindow<12>(parent, title), Mono(0), Ship1(0), Ship2(0)
{
    Background = new TBitmap(*GetModule(), 1);
    Ship1 = new TBitmap(*GetModule(), 2);
    Ship2 = new TBitmap(*GetModule(), 4);
    Mono = new TBitmap(*GetModule(), 3);

    MakeTextEffects();

    srand((unsigned)time(0));
    NUM_SPRITES = _lrand() % 8 + 2;
    InitSpriteLocations();
}

TZScrWindow::~TZScrWindow()
{
    delete Background;
    delete Ship1;
    delete Ship2;
    delete Mono;
}

void TZScrWindow::EvLButtonDown(uint, TPoint&)
{
    KillTimer(HWindow, Timer);
    ShowCursor(TRUE);
    CmExit();
}

int OwlMain(int, char*[])
{
    TZApp app;
    return app.Run();
}
