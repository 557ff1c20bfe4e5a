// reel: ringed moons over the dunes. The window of skiff, with 2 to 10 sprites that each turn
// through a loop of 36 frame pictures while they fly, bounce, collide, break up and come back.

#include <owl/applicat.h>
#include <owl/dc.h>
#include <owl/framewin.h>
#include <owl/gdiobjec.h>

#include <stdlib.h>
#include <time.h>

#include "sprites/scene.h"
#include "sprites/sprite_table.h"
#include "ztextutl.h"

const int REEL_SLOTS = 10;
const int REEL_FRAMES = 36;

class TZApp : public TApplication {
  public:
    TZApp() : TApplication(0, ::Module, 0) {}
    ~TZApp() {}
    void InitMainWindow();
};

class TZScrWindow : public TFrameWindow, private sprites::SpriteTable<REEL_SLOTS> {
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

    // A slot is drawn in its current frame, and moves on one frame every tick.
    sprites::SlotImages SlotPictures(int i) const { return {Mono[CFrame[i]], Cel[CFrame[i]]}; }
    void SlotTicked(int i)
    {
        CFrame[i]++;
        if (CFrame[i] == REEL_FRAMES)
            CFrame[i] = 0;
    }

    TPoint WSize;
    TPoint mouseXY;
    TBitmap* ScratchBmp;
    TBitmap* StrchedBmp;
    TBitmap* Background;
    TBitmap* Cel[REEL_FRAMES + 1];
    TBitmap* Mono[REEL_FRAMES + 1];
    ZTextUtils* TXTEffects;
    ZTextUtils* TXT2;
    int CFrame[REEL_FRAMES];

    DECLARE_RESPONSE_TABLE(TZScrWindow);
};

DEFINE_RESPONSE_TABLE1(TZScrWindow, TFrameWindow)
  EV_WM_TIMER,
  EV_WM_LBUTTONDOWN,
  EV_WM_SIZE,
END_RESPONSE_TABLE;

TZScrWindow::TZScrWindow(TWindow* parent, const char* title)
    : TFrameWindow(parent, title, 0, false, 0), Timer(0), Intro_Timer(0), ScratchBmp(0),
      StrchedBmp(0), Background(0), Cel(), Mono(), TXTEffects(0), TXT2(0), CFrame()
{
    sprites::Scene::InitShell(*this);

    Background = new TBitmap(*GetModule(), 1);

    sprites::Scene::InitTextEffects(*this);

    srand((unsigned)time(0));
    NUM_SPRITES = 2;

    // frame f is picture 2f + 2 with its mask 2f + 3; sprites start anywhere but the last frame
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
    PostMessage(HWindow, WM_CLOSE, 0, 0);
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
