#pragma once
// Windows. A TWindow is created (CreateWindowExA with the framework's window class) from its
// creation attributes Attr, gets SetupWindow once it exists and before it is first shown, and
// receives its messages through its response table: each message is looked up with Find and
// dispatched to the handler found, or given the default handling of the platform.

#include <string>

#include <owl/dc.h>
#include <owl/eventhan.h>
#include <owl/geometry.h>
#include <owl/module.h>
#include <owl/windowev.h>

class TApplication;

// The framework's "exit" command.
#define CM_EXIT 24310

class TStreamableBase {
  public:
    virtual ~TStreamableBase() = default;
};

// Read when the window is created.
struct TWindowAttr {
    uint32 Style = 0;
    uint32 ExStyle = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    TResId Menu;
    int Id = 0;
};

enum TWindowFlag {
    wfShrinkToClient = 0x0008,
    wfMainWindow = 0x0010,
};

class TWindow : virtual public TEventHandler, virtual public TStreamableBase {
  public:
    TWindow(TWindow* parent, const char* title = 0, TModule* module = 0);
    virtual ~TWindow();

    // Creates the window from Attr; throws TXWindow when the platform refuses it. What
    // SetupWindow throws comes out of here too.
    virtual bool Create();
    // Called once the window exists, before it is first shown.
    virtual void SetupWindow();
    bool Show(int cmdShow);
    // Called with a paint context from the framework's WM_PAINT handling.
    virtual void Paint(TDC& dc, bool erase, TRect& rect);
    virtual bool CanClose();
    // Destroys the window if CanClose agrees.
    void CloseWindow(int retVal = 0);
    virtual void Destroy(int retVal = 0);

    HWND GetHandle() const { return HWindow; }
    operator HWND() const { return HWindow; }
    bool IsWindow() const { return HWindow && ::IsWindow(HWindow); }
    TWindow* GetParent() const { return Parent; }
    TModule* GetModule() const { return OwnerModule; }
    TApplication* GetApplication() const;
    const char* GetCaption() const { return Title.empty() ? 0 : Title.c_str(); }

    void SetFlag(uint mask) { Flags |= mask; }
    void ClearFlag(uint mask) { Flags &= ~mask; }
    bool IsFlagSet(uint mask) const { return (Flags & mask) == mask; }

    // The window's own forms of these calls, and the platform's forms with a window handle
    // (so that a member can call either without qualification).
    LRESULT SendMessage(uint msg, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(uint msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        return ::PostMessageA(wnd, msg, wParam, lParam);
    }
    // caption 0: the application's name.
    int MessageBox(const char* text, const char* caption = 0, uint type = MB_OK);
    int MessageBox(HWND wnd, LPCSTR text, LPCSTR caption, UINT type) {
        return ::MessageBoxA(wnd, text, caption, type);
    }
    uint SetTimer(uint timerId, uint timeout, TIMERPROC proc = 0);
    UINT_PTR SetTimer(HWND wnd, UINT_PTR timerId, UINT timeout, TIMERPROC proc) {
        return ::SetTimer(wnd, timerId, timeout, proc);
    }
    bool KillTimer(uint timerId);
    BOOL KillTimer(HWND wnd, UINT_PTR timerId) { return ::KillTimer(wnd, timerId); }
    void Invalidate(bool erase = true);

    // The platform's handling of the message being dispatched.
    LRESULT DefaultProcessing();

    void EvClose();
    void EvDestroy();
    void EvPaint();
    void EvSize(uint sizeType, TSize& size);
    // Closes the application's main window, which ends its Run.
    void CmExit();

    HWND HWindow = 0;
    TWindow* Parent = 0;
    TWindowAttr Attr;

  protected:
    // For classes that derive virtually: they finish the construction with Init.
    TWindow();
    void Init(TWindow* parent, const char* title, TModule* module);

  private:
    struct TCurrentEvent {
        HWND Wnd;
        uint Msg;
        WPARAM WParam;
        LPARAM LParam;
    };

    static LRESULT CALLBACK WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT ReceiveMessage(HWND wnd, uint msg, WPARAM wParam, LPARAM lParam);

    std::string Title;
    TModule* OwnerModule = 0;
    uint Flags = 0;
    TCurrentEvent* CurrentEvent = 0;

    DECLARE_RESPONSE_TABLE(TWindow);
};
