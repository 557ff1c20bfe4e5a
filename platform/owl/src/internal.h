#pragma once
// State the framework keeps for the running program.

#include <exception>

#include <win32.h>

namespace owl::detail {

// An exception thrown by a handler is caught at the window procedure (it must not unwind through
// the platform's dispatch) and thrown again once control is back in the framework.
void suspend_exception(std::exception_ptr exception);
void resume_exception();

// What WinMain was given, for the application; absent when WinMain did not run (tests).
struct Startup {
    bool known = false;
    HINSTANCE instance = 0;
    int cmd_show = SW_SHOWNORMAL;
};
Startup& startup();

} // namespace owl::detail
