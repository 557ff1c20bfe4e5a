#pragma once
// The public BMP test corpus lives outside the repository (STARFALL_TESTDATA_DIR, a CMake cache
// entry). Tests that read it skip with one line when it is not there, so a clone without it still
// runs everything else; CI configures with STARFALL_REQUIRE_TESTDATA and fails instead.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testdata {

inline std::string dir() {
    return STARFALL_TESTDATA_DIR;
}

inline bool present() {
    std::error_code ec;
    return std::filesystem::is_directory(dir() + "/bmpsuite", ec);
}

// A file of the corpus, by its path below the corpus folder ("bmpsuite/g/pal8.bmp").
inline std::string path(const std::string& name) {
    return dir() + "/" + name;
}

} // namespace testdata

// Skips the current test when the corpus is absent, saying what is missing and where it is looked
// for.
#define SKIP_WITHOUT_TESTDATA()                                                                    \
    do {                                                                                           \
        if (!::testdata::present())                                                                \
            GTEST_SKIP() << "test corpus not found: no bmpsuite/ in " << ::testdata::dir()         \
                         << " (set the CMake cache entry STARFALL_TESTDATA_DIR)";                  \
    } while (0)
