#include "internal.h"

#include <utility>

#include <win32/platform.h>

namespace owl::detail {

namespace {

// The framework's state in the platform context.
struct State {
    Startup startup;
    std::exception_ptr suspended;
};

State& state() {
    return win32::context_slot<State>();
}

} // namespace

void suspend_exception(std::exception_ptr exception) {
    // The first one wins: later ones are usually its consequences.
    auto& suspended = state().suspended;
    if (!suspended)
        suspended = std::move(exception);
}

void resume_exception() {
    if (auto& suspended = state().suspended)
        std::rethrow_exception(std::exchange(suspended, nullptr));
}

Startup& startup() {
    return state().startup;
}

} // namespace owl::detail
