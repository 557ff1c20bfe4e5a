// Linked into a benchmark copy of a program: its srand(time(0)) takes this seed instead, so
// every run starts with the same sprites.

#include <win32/platform.h>

namespace {
[[maybe_unused]] const bool seeded = [] {
    win32::fix_random_seed(PROGRAM_SEED);
    return true;
}();
} // namespace
