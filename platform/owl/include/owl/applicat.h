#pragma once
// The application: the program's module, its main window and the message loop.

#include <owl/framewin.h>
#include <owl/module.h>

class TAppDictionary;

class TApplication : public TModule {
  public:
    // gModule (the program's ::Module) is set to the application while it lives.
    TApplication(const char* name = 0, TModule*& gModule = ::Module, TAppDictionary* appDict = 0);
    virtual ~TApplication();

    // InitMainWindow, then creates and shows the main window from its attributes and
    // dispatches messages until the main window is closed. Returns the exit status.
    virtual int Run();
    virtual bool CanClose();

    TFrameWindow* GetMainWindow() const { return MainWindow; }
    // Returns the previous main window, which the caller now owns.
    TFrameWindow* SetMainWindow(TFrameWindow* window);
    bool IsRunning() const { return Running; }

    // Makes the main window; the default is a frame window titled with the application's name.
    virtual void InitMainWindow();

    HINSTANCE hPrevInstance;
    int nCmdShow;
    // Owned: deleted with the application.
    TFrameWindow* MainWindow;

  protected:
    virtual void InitApplication();
    virtual void InitInstance();
    virtual int TermInstance(int status);
    virtual int MessageLoop();

  private:
    TModule** GlobalModule;
    bool Running;
};

// The program's entry point, called by the framework's WinMain.
int OwlMain(int argc, char* argv[]);
