#include "internal.h"

#include <utility>

namespace owl::detail {

namespace {
thread_local std::exception_ptr suspended;
}

void suspend_exception(std::exception_ptr exception) {
    // The first one wins: later ones are usually its consequences.
    if (!suspended)
        suspended = std::move(exception);
}

void resume_exception() {
    if (suspended)
        std::rethrow_exception(std::exchange(suspended, nullptr));
}

Startup& startup() {
    static Startup info;
    return info;
}

} // namespace owl::detail
