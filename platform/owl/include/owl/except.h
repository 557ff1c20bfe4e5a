#pragma once
// The framework's exceptions and its last-resort handler.

#include <exception>
#include <string>

#include <owl/defs.h>

// The runtime's message exception, root of the framework's exceptions.
class xmsg : public std::exception {
  public:
    explicit xmsg(const std::string& msg) : Message(msg) {}
    const std::string& why() const { return Message; }
    const char* what() const noexcept override { return Message.c_str(); }

  private:
    std::string Message;
};

class TXBase : public xmsg {
  public:
    explicit TXBase(const std::string& msg) : xmsg(msg) {}
};

class TXOwl : public TXBase {
  public:
    explicit TXOwl(const std::string& msg) : TXBase(msg) {}
};

// A GDI object could not be created or loaded.
class TXGdi : public TXOwl {
  public:
    explicit TXGdi(const std::string& msg) : TXOwl(msg) {}
};

class TWindow;

// A window could not be created.
class TXWindow : public TXOwl {
  public:
    TXWindow(TWindow* win, const std::string& msg) : TXOwl(msg), Window(win) {}
    TWindow* GetWindow() const { return Window; }

  private:
    TWindow* Window;
};

// Reports an exception nothing caught: a stop box with its text (and canResume, asking whether
// to go on, when given). Returns 0 when the user chose to resume, else -1.
int HandleGlobalException(xmsg& x, const char* caption, const char* canResume = 0);
