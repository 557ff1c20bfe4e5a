// The C runtime's pseudo-random generator, which these programs get from us: srand and rand
// (C linkage, so they take the place of the C library's) and _lrand on one sequence.

#include <cstdlib>

#include "kernel_state.h"

namespace {

long next_value() {
    auto& state = win32::detail::kernel().random_state;
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return long((state >> 33) & 0x7FFFFFFF);
}

} // namespace

// Declared as the C library declares them: glibc says they do not throw, musl (the web build's)
// says nothing, and a second declaration must say what the first did.
extern "C" void srand(unsigned seed) noexcept(noexcept(std::srand(0u))) {
    auto& k = win32::detail::kernel();
    k.random_state = k.fixed_seed ? *k.fixed_seed : seed;
}

extern "C" int rand() noexcept(noexcept(std::rand())) {
    return int(next_value());
}

long _lrand() {
    return next_value();
}
