/*
 * Ties a C++ window object to a native window and routes its messages to handlers. Create passes
 * the object through CreateWindowExA; WindowProc stores it in the window's user data at WM_CREATE
 * and from then on hands messages to ReceiveMessage, which looks them up in the response table or
 * falls back to default processing. Exceptions from handlers are parked there and thrown again by
 * Create and Show once the platform call has returned. HWindow is nonzero while the native window
 * is attached, and WM_DESTROY cuts the link from both sides.
 */
#include <owl/applicat.h>
#include <owl/window.h>

#include "internal.h"

namespace {

constexpr const char* kClassName = "OwlWindow";

void register_class(HINSTANCE instance, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(0, IDC_ARROW);
    // Black rather than the usual window colour: the programs draw night scenes, and what
    // their drawing leaves uncovered must not glare white.
    wc.hbrBackground = HBRUSH(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClassName;
    // Fails harmlessly when the class is already there.
    ::RegisterClassA(&wc);
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE(TWindow)
  EV_WM_CLOSE,
  EV_WM_DESTROY,
  EV_WM_PAINT,
  EV_WM_SIZE,
  EV_COMMAND(CM_EXIT, CmExit),
END_RESPONSE_TABLE;
// clang-format on

TWindow::TWindow() = default;

TWindow::TWindow(TWindow* parent, const char* title, TModule* module) {
    Init(parent, title, module);
    Attr.Style = WS_CHILD | WS_VISIBLE;
}

void TWindow::Init(TWindow* parent, const char* title, TModule* module) {
    Parent = parent;
    Title = title ? title : "";
    // An explicit module wins, then the parent's, then the global one, which may still be null.
    OwnerModule = module ? module : parent ? parent->GetModule() : ::Module;
}

TWindow::~TWindow() {
    if (HWindow) {
        // Nothing more reaches this object: its derived parts are already gone.
        ::SetWindowLongPtrA(HWindow, GWLP_USERDATA, 0);
        ::DestroyWindow(HWindow);
        HWindow = 0;
    }
}

TApplication* TWindow::GetApplication() const {
    // Null when there is no module or when the module is not an application, so callers check it.
    return dynamic_cast<TApplication*>(OwnerModule);
}

bool TWindow::Create() {
    if (HWindow)
        return true;
    HINSTANCE instance = OwnerModule ? OwnerModule->GetInstance() : ::GetModuleHandleA(0);
    register_class(instance, &TWindow::WindowProc);
    HWND created = ::CreateWindowExA(Attr.ExStyle, kClassName, Title.c_str(), Attr.Style, Attr.X,
                                     Attr.Y, Attr.W, Attr.H, Parent ? Parent->HWindow : 0, 0,
                                     instance, static_cast<void*>(this));
    // WM_CREATE runs inside CreateWindowExA, so an exception from SetupWindow shows up here as a
    // failed creation. Rethrowing it first reports the real cause instead of the general TXWindow
    // below.
    owl::detail::resume_exception();
    if (!created)
        throw TXWindow(this, "Window creation failure: \"" + Title + "\" could not be created");
    return true;
}

void TWindow::SetupWindow() {}

bool TWindow::Show(int cmdShow) {
    bool wasVisible = HWindow && ::ShowWindow(HWindow, cmdShow);
    owl::detail::resume_exception();
    return wasVisible;
}

void TWindow::Paint(TDC&, bool, TRect&) {}

bool TWindow::CanClose() {
    return true;
}

// Asks this window's own CanClose, even for the main window; EvClose asks the application in that
// case.
void TWindow::CloseWindow(int retVal) {
    if (CanClose())
        Destroy(retVal);
}

void TWindow::Destroy(int) {
    if (HWindow) {
        ::DestroyWindow(HWindow);
        HWindow = 0;
    }
}

LRESULT TWindow::SendMessage(uint msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(HWindow, msg, wParam, lParam);
}

bool TWindow::PostMessage(uint msg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(HWindow, msg, wParam, lParam) != FALSE;
}

int TWindow::MessageBox(const char* text, const char* caption, uint type) {
    if (!caption) {
        TApplication* app = GetApplication();
        caption = app ? app->GetName() : 0;
    }
    return ::MessageBoxA(HWindow, text, caption, type);
}

uint TWindow::SetTimer(uint timerId, uint timeout, TIMERPROC proc) {
    return uint(::SetTimer(HWindow, timerId, timeout, proc));
}

bool TWindow::KillTimer(uint timerId) {
    return ::KillTimer(HWindow, timerId) != FALSE;
}

void TWindow::Invalidate(bool erase) {
    ::InvalidateRect(HWindow, 0, erase);
}

LRESULT TWindow::DefaultProcessing() {
    // Outside message handling there is no event to pass on.
    if (!CurrentEvent)
        return 0;
    return ::DefWindowProcA(CurrentEvent->Wnd, CurrentEvent->Msg, CurrentEvent->WParam,
                            CurrentEvent->LParam);
}

void TWindow::EvClose() {
    TApplication* app = GetApplication();
    bool canClose = IsFlagSet(wfMainWindow) && app ? app->CanClose() : CanClose();
    if (canClose)
        Destroy();
}

void TWindow::EvDestroy() {
    TApplication* app = GetApplication();
    // Ends the message loop when the main window goes; other windows can be destroyed without
    // stopping the program.
    if (IsFlagSet(wfMainWindow) && app && app->IsRunning())
        ::PostQuitMessage(0);
    DefaultProcessing();
}

void TWindow::EvPaint() {
    TPaintDC dc(HWindow);
    TRect rect(dc.Ps.rcPaint);
    Paint(dc, dc.Ps.fErase != FALSE, rect);
}

void TWindow::EvSize(uint, TSize&) {
    DefaultProcessing();
}

// Sends WM_CLOSE rather than destroying directly, so the CanClose checks in EvClose still apply.
void TWindow::CmExit() {
    TApplication* app = GetApplication();
    TWindow* main = app ? app->GetMainWindow() : 0;
    if (!main)
        main = this;
    ::SendMessageA(main->HWindow, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK TWindow::WindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<TWindow*>(::GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // Messages sent before WM_CREATE, such as WM_NCCREATE, find no object yet and get default
    // handling.
    if (!window && msg == WM_CREATE && lParam) {
        window = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        if (window) {
            window->HWindow = wnd;
            ::SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    }
    if (!window)
        return ::DefWindowProcA(wnd, msg, wParam, lParam);
    return window->ReceiveMessage(wnd, msg, wParam, lParam);
}

LRESULT TWindow::ReceiveMessage(HWND wnd, uint msg, WPARAM wParam, LPARAM lParam) {
    TCurrentEvent event{wnd, msg, wParam, lParam};
    // Handlers can trigger further messages before they return; restoring the outer event keeps
    // DefaultProcessing correct for the interrupted one.
    TCurrentEvent* outer = CurrentEvent;
    CurrentEvent = &event;
    LRESULT result = 0;
    try {
        if (msg == WM_CREATE)
            SetupWindow();
        // For WM_COMMAND the low word is the command: wParam 0x00010064 looks up 0x64. Other
        // messages look up with id 0.
        TEventInfo info(msg, msg == WM_COMMAND ? LOWORD(wParam) : 0);
        result = Find(info) ? Dispatch(info, wParam, lParam) : DefaultProcessing();
    } catch (...) {
        owl::detail::suspend_exception(std::current_exception());
        // Returning -1 from WM_CREATE makes CreateWindowExA fail and return null.
        result = msg == WM_CREATE ? -1 : 0;
    }
    CurrentEvent = outer;
    if (msg == WM_DESTROY) {
        ::SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        // With the handle cleared, the destructor and Destroy will not destroy the window a second
        // time.
        if (HWindow == wnd)
            HWindow = 0;
    }
    return result;
}
