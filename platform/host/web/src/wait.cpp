#include "wait.h"

#include <algorithm>
#include <climits>

extern "C" {
// web_host.js. Both return to the browser until they are woken (Asyncify imports).
void starfall_wait(int timeout_ms, int at_deadline);
void starfall_wait_frame();
}

namespace host::web {

void Waiter::until(std::uint64_t now_ms, std::uint64_t until_ms, bool deadline) {
    const int ms =
        until_ms == UINT64_MAX
            ? -1
            : int(std::min<std::uint64_t>(until_ms - std::min(until_ms, now_ms), INT_MAX));
    starfall_wait(ms, deadline ? 1 : 0);
}

void Waiter::next_frame() {
    starfall_wait_frame();
}

} // namespace host::web
