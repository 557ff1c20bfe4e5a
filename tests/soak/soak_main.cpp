// The soaks' main: GoogleTest's flags, then --ticks=N, how many ticks (or frames) to run.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "soak.h"

namespace {

long g_ticks = 100000;

// A whole positive count up to a billion, or 0.
long parse_count(const char* text) {
    errno = 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || n < 1 || n > 1000000000L) {
        return 0;
    }
    return n;
}

} // namespace

long soak::ticks() {
    return g_ticks;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const char* text = std::getenv("STARFALL_SOAK_TICKS");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ticks=", 8) == 0) {
            text = argv[i] + 8;
        } else {
            std::fprintf(stderr, "%s: unknown argument %s (--ticks=N)\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (text) {
        g_ticks = parse_count(text);
        if (g_ticks == 0) {
            std::fprintf(stderr, "%s: ticks must be a whole number from 1 to 1000000000\n",
                         argv[0]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
