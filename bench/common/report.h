#pragma once
// One line per figure in the form every benchmark shares, e.g.
//   skiff process 1920x1080: 0.97x bare SDL2 (min 0.91, max 1.04) target <= 1.00 met
// printed to standard output and, when STARFALL_BENCH_RESULTS names a directory, appended to
// NAME.txt there, so that a driver can gather the lines of all benchmarks into one table.
// STARFALL_BENCH_QUICK=1 asks the whole-process benchmarks for fewer and shorter rounds.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/stats.h"

namespace bench {

inline bool quick() {
    const char* q = std::getenv("STARFALL_BENCH_QUICK");
    return q && *q && std::strcmp(q, "0") != 0;
}

struct Spread {
    double median = 0, min = 0, max = 0;
    std::size_t n = 0;
};

inline Spread spread(const std::vector<double>& v) {
    if (v.empty())
        return {};
    return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()),
            v.size()};
}

// unit follows the number as written: "x bare SDL2", " ms", "% of a core", " us". A target of
// at most `most` in the same unit; no figure (n == 0) is a missed target.
inline void figure(const char* bench_name, const std::string& what, const Spread& s,
                   const char* unit, double most, int decimals = 2) {
    const bool met = s.n > 0 && s.median <= most;
    char line[512];
    if (s.n == 0)
        std::snprintf(line, sizeof line, "%s: no figure target <= %.*f%s missed", what.c_str(),
                      decimals, most, unit);
    else
        std::snprintf(line, sizeof line, "%s: %.*f%s (min %.*f, max %.*f) target <= %.*f%s %s",
                      what.c_str(), decimals, s.median, unit, decimals, s.min, decimals, s.max,
                      decimals, most, unit, met ? "met" : "missed");
    std::printf("%s\n", line);
    std::fflush(stdout);
    const char* dir = std::getenv("STARFALL_BENCH_RESULTS");
    if (!dir || !*dir)
        return;
    const std::string path = std::string(dir) + "/" + bench_name + ".txt";
    if (FILE* f = std::fopen(path.c_str(), "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

} // namespace bench
