// skiff: ships over a moonrise. A borderless window covers the screen; 2 to 12 ships fly,
// bounce, collide, break up and come back, one more every 500 ticks, while a teletype types
// status messages into the message panel and a red banner crawls along the bottom. A 10 ms
// timer drives it all; a left click ends it.

#include <owl/applicat.h>
#include <owl/dc.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>

#include <stdlib.h>
#include <time.h>

#include "sprites/scene.h"
#include "sprites/sprite_table.h"
#include "ztextutl.h"

const int SKIFF_SLOTS = 12;

class TZApp : public TApplication {
  public:
    TZApp() : TApplication(0, ::Module, 0) {}
    ~TZApp() {}
    void InitMainWindow();
};

class TZScrWindow : public TFrameWindow, private sprites::SpriteTable<SKIFF_SLOTS> {
  public:
    TZScrWindow(TWindow* parent, const char* title);
    ~TZScrWindow();
    void Paint(TDC& dc, bool, TRect&);
    void SetupWindow();

    void EvTimer(uint);
    void EvLButtonDown(uint, TPoint&);
    void EvSize(uint sizeType, TSize& size);

    void CNewXY();
    void ColCheck(int index);
    void InitSpriteLocations();
    void CheckFlagStatus();
    void DoDestroy(int index);
    void DoCreate(int index);

  protected:
    int Timer;
    int Intro_Timer;

  private:
    friend struct sprites::Scene;

    // Even slots fly the first ship, odd slots the second; all share one mask.
    sprites::SlotImages SlotPictures(int i) const { return {Mono, i % 2 == 0 ? Ship1 : Ship2}; }
    void SlotTicked(int) {}

    TPoint WSize;
    TPoint mouseXY;
    TBitmap* ScratchBmp;
    TBitmap* StrchedBmp;
    TBitmap* Background;
    TBitmap* Mono;
    TBitmap* Ship1;
    TBitmap* Ship2;
    ZTextUtils* TXTEffects;
    ZTextUtils* TXT2;

    DECLARE_RESPONSE_TABLE(TZScrWindow);
};

DEFINE_RESPONSE_TABLE1(TZScrWindow, TFrameWindow)
  EV_WM_TIMER,
  EV_WM_LBUTTONDOWN,
  EV_WM_SIZE,
END_RESPONSE_TABLE;

TZScrWindow::TZScrWindow(TWindow* parent, const char* title)
    : TFrameWindow(parent, title, 0, false, 0), Timer(0), Intro_Timer(0), ScratchBmp(0),
      StrchedBmp(0), Background(0), Mono(0), Ship1(0), Ship2(0), TXTEffects(0), TXT2(0)
{
    sprites::Scene::InitShell(*this);

    Background = new TBitmap(*GetModule(), 1);
    Ship1 = new TBitmap(*GetModule(), 2);
    Ship2 = new TBitmap(*GetModule(), 4);
    Mono = new TBitmap(*GetModule(), 3);

    sprites::Scene::InitTextEffects(*this);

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
    sprites::Scene::DeleteShared(*this);
}

void TZScrWindow::SetupWindow()
{
    TFrameWindow::SetupWindow();
    sprites::Scene::Setup(*this);
}

void TZScrWindow::EvSize(uint sizeType, TSize& size)
{
    TFrameWindow::EvSize(sizeType, size);
    sprites::Scene::Resize(*this, size);
}

void TZScrWindow::Paint(TDC& dc, bool, TRect&)
{
    sprites::Scene::Paint(*this, dc);
}

void TZScrWindow::EvTimer(uint)
{
    sprites::Scene::Tick(*this);
}

void TZScrWindow::EvLButtonDown(uint, TPoint&)
{
    KillTimer(HWindow, Timer);
    ShowCursor(TRUE);
    CmExit();
}

void TZScrWindow::CNewXY() { SpriteTable::CNewXY(WSize.x, WSize.y); }
void TZScrWindow::ColCheck(int index) { SpriteTable::ColCheck(index, WSize.x, WSize.y); }
void TZScrWindow::InitSpriteLocations() { SpriteTable::InitSpriteLocations(_lrand); }
void TZScrWindow::CheckFlagStatus() { SpriteTable::CheckFlagStatus(); }
void TZScrWindow::DoDestroy(int index) { SpriteTable::DoDestroy(index); }
void TZScrWindow::DoCreate(int index) { SpriteTable::DoCreate(index, _lrand); }

void TZApp::InitMainWindow()
{
    MainWindow = new TZScrWindow(0, "KINEMA Test");
}

int OwlMain(int, char*[])
{
    TZApp app;
    return app.Run();
}
