/*
 * Carries a program from construction to exit. The constructor publishes the object through the
 * module pointer it is given; Run then creates and shows the main window and pumps messages until
 * WM_QUIT, whose exit code passes through TermInstance. The destructor deletes MainWindow, so that
 * window must come from new.
 */
#include <owl/applicat.h>

#include <utility>

#include "internal.h"

TApplication::TApplication(const char* name, TModule*& gModule, TAppDictionary*)
    : TModule(name, owl::detail::startup().instance), hPrevInstance(0),
      nCmdShow(owl::detail::startup().cmd_show), MainWindow(0), GlobalModule(&gModule),
      Running(false) {
    gModule = this;
}

TApplication::~TApplication() {
    // MainWindow is cleared before the delete, so code that runs during the window's destruction
    // no longer finds it here.
    delete std::exchange(MainWindow, nullptr);
    if (*GlobalModule == this)
        *GlobalModule = 0;
}

int TApplication::Run() {
    // The destructor resets Running even when start-up or the message loop throws.
    struct RunningFlag {
        bool& running;
        explicit RunningFlag(bool& r) : running(r) { running = true; }
        ~RunningFlag() { running = false; }
    } flag(Running);
    if (!hPrevInstance)
        InitApplication();
    InitInstance();
    return TermInstance(MessageLoop());
}

bool TApplication::CanClose() {
    return MainWindow ? MainWindow->CanClose() : true;
}

// The previous window is handed back undeleted, so the caller must dispose of it.
TFrameWindow* TApplication::SetMainWindow(TFrameWindow* window) {
    TFrameWindow* previous = MainWindow;
    if (previous)
        previous->ClearFlag(wfMainWindow);
    MainWindow = window;
    if (window)
        window->SetFlag(wfMainWindow);
    return previous;
}

void TApplication::InitMainWindow() {
    SetMainWindow(new TFrameWindow(0, GetName()));
}

void TApplication::InitApplication() {}

void TApplication::InitInstance() {
    InitMainWindow();
    if (!MainWindow)
        throw TXOwl("Application failure: no main window");
    MainWindow->SetFlag(wfMainWindow);
    MainWindow->Create();
    MainWindow->Show(nCmdShow);
}

int TApplication::TermInstance(int status) {
    return status;
}

int TApplication::MessageLoop() {
    MSG msg{};
    for (;;) {
        BOOL got = ::GetMessageA(&msg, 0, 0, 0);
        if (got == 0)
            return int(msg.wParam);
        if (got == -1)
            return -1;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        owl::detail::resume_exception();
    }
}
