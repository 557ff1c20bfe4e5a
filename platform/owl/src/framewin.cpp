/*
 * Gives a window the usual frame style and default placement, and detaches it from the application
 * when it is destroyed.
 */
#include <owl/applicat.h>
#include <owl/framewin.h>

// clang-format off
DEFINE_RESPONSE_TABLE1(TFrameWindow, TWindow)
  EV_WM_SIZE,
  EV_WM_PAINT,
END_RESPONSE_TABLE;
// clang-format on

TFrameWindow::TFrameWindow(TWindow* parent, const char* title, TWindow* clientWnd,
                           bool shrinkToClient, TModule* module)
    : ClientWnd(clientWnd) {
    // TWindow is a virtual base, so its construction is completed here, before Attr is adjusted.
    Init(parent, title, module);
    Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    Attr.X = Attr.Y = Attr.W = Attr.H = CW_USEDEFAULT;
    if (shrinkToClient)
        SetFlag(wfShrinkToClient);
}

TFrameWindow::~TFrameWindow() {
    TApplication* app = GetApplication();
    // Keeps ~TApplication from deleting this window a second time.
    if (app && app->MainWindow == this)
        app->MainWindow = 0;
    delete ClientWnd;
}

void TFrameWindow::SetupWindow() {
    TWindow::SetupWindow();
    if (ClientWnd)
        throw TXWindow(this, "Window creation failure: client windows are not available");
}

void TFrameWindow::EvSize(uint sizeType, TSize& size) {
    TWindow::EvSize(sizeType, size);
}
