#include <owl/except.h>

int HandleGlobalException(xmsg& x, const char* caption, const char* canResume) {
    std::string text = x.why();
    if (canResume) {
        text += "\n\n";
        text += canResume;
    }
    // The platform's boxes offer OK only, so the program cannot be resumed from here.
    ::MessageBoxA(0, text.c_str(), caption, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return -1;
}
