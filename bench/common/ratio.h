#pragma once
// Timing ours against a baseline in the same run: the two run in alternating batches so that both
// see the same machine load, and the ratio of their median batch times is a counter, printed
// again after the table by print_ratios, each with a target also as the common figure line
// (report.h), its min and max those of the single rounds' ratios.

#include <benchmark/benchmark.h>

#include <errno.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/report.h"
#include "common/stats.h"

namespace bench {

// Times ours() and base() in alternating batches of `batch` calls each; sets the counters
// ours_us, base_us and ratio (ours / base), and ratio_min and ratio_max of the single rounds.
template <class Ours, class Base>
void compare(benchmark::State& state, int batch, Ours&& ours, Base&& base) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> a, b;
    bool ours_first = true;
    for (auto _ : state) {
        const auto time = [batch](auto& f) {
            const auto t0 = Clock::now();
            for (int i = 0; i < batch; ++i) {
                f();
                benchmark::ClobberMemory();
            }
            return std::chrono::duration<double>(Clock::now() - t0).count() / batch;
        };
        double ta, tb;
        if (ours_first) {
            ta = time(ours);
            tb = time(base);
        } else {
            tb = time(base);
            ta = time(ours);
        }
        ours_first = !ours_first;
        a.push_back(ta);
        b.push_back(tb);
        state.SetIterationTime((ta + tb) * batch);
    }
    const double ma = median(a), mb = median(b);
    std::vector<double> rounds;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (b[i] > 0)
            rounds.push_back(a[i] / b[i]);
    const Spread each = spread(rounds);
    state.counters["ratio_min"] = each.min;
    state.counters["ratio_max"] = each.max;
    state.counters["ours_us"] = ma * 1e6;
    state.counters["base_us"] = mb * 1e6;
    state.counters["ratio"] = mb > 0 ? ma / mb : 0;
}

// Keeps each benchmark's counters for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                results[r.run_name.function_name] = r.counters;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, benchmark::UserCounters> results;
};

struct RatioTarget {
    const char* name; // the benchmark function
    const char* what;
    double most; // 0: reported only
};

// One line per target that ran: its ratio, both times, and whether it met its target.
template <std::size_t N>
void print_ratios(const RatioReporter& reporter, const RatioTarget (&targets)[N]) {
    int width = 0;
    for (const RatioTarget& t : targets) {
        width = std::max(width, int(std::string(t.what).size()));
    }
    std::printf("\n");
    for (const RatioTarget& t : targets) {
        const auto it = reporter.results.find(t.name);
        if (it == reporter.results.end()) {
            continue;
        }
        auto counters = it->second;
        const double ratio = counters["ratio"], ours = counters["ours_us"],
                     base = counters["base_us"];
        std::printf("ratio %-*s %6.3f  (%9.2f us vs %9.2f us", width, t.what, ratio, ours, base);
        if (t.most > 0) {
            std::printf(", target <= %.2f: %s", t.most, ratio <= t.most ? "met" : "MISSED");
        }
        std::printf(")\n");
    }
    for (const RatioTarget& t : targets) {
        const auto it = reporter.results.find(t.name);
        if (it == reporter.results.end() || t.most <= 0) {
            continue;
        }
        auto counters = it->second;
        figure(program_invocation_short_name, t.what,
               {counters["ratio"], counters["ratio_min"], counters["ratio_max"], 1}, "x", t.most);
    }
}

// The main of a ratio benchmark: runs the benchmarks asked for, then prints the ratios.
template <std::size_t N> int ratio_main(int argc, char** argv, const RatioTarget (&targets)[N]) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter, targets);
    return 0;
}

} // namespace bench
