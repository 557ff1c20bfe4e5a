#pragma once
// How the host sleeps on a page: the page's thread goes back to the browser (Asyncify unwinds the
// program's stack and winds it up again when the sleep ends) until the page has input for it,
// the time has come, or the display's next frame. A page has one thread and one way to sleep.

#include <cstdint>

namespace host::web {

class Waiter {
  public:
    // Until the page has input, or until_ms of the host's clock (UINT64_MAX: no limit).
    // `deadline`: until_ms ends the caller's whole wait, as the program's next timer does (the
    // page counts those for a benchmark's ticks).
    void until(std::uint64_t now_ms, std::uint64_t until_ms, bool deadline);
    // Until the browser's next frame, at which what was handed to the canvas is shown.
    void next_frame();
};

} // namespace host::web
