#pragma once
// The frame window: the main window of an application.

#include <owl/window.h>

class TFrameWindow : virtual public TWindow {
  public:
    // A client window needs child windows, which this platform does not offer: clientWnd must
    // be 0 (Create throws TXWindow otherwise).
    TFrameWindow(TWindow* parent, const char* title = 0, TWindow* clientWnd = 0,
                 bool shrinkToClient = false, TModule* module = 0);
    virtual ~TFrameWindow();

    virtual void SetupWindow();
    TWindow* GetClientWindow() const { return ClientWnd; }

    void EvSize(uint sizeType, TSize& size);

  protected:
    TWindow* ClientWnd;

    DECLARE_RESPONSE_TABLE(TFrameWindow);
};
