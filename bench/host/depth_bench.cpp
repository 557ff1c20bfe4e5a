// glimmer full screen at 1920 x 1080 on screens of 24, 16 and 15 bits per pixel: the program's
// CPU and the X server's together, as shares of a core. Its frame is 565, so a 16-bit screen
// needs no conversion at all and a 15-bit one only a narrowing; neither may cost more than the
// 24-bit screen does. One Xvfb per depth, each staying up as a desktop's server does; each round
// runs glimmer on each in turn, the order rotating from round to round so that the machine's
// load hits all alike, and a depth's ratio in a round is its figure over the 24-bit one of that
// round. The figures are medians over the rounds (min, max).
//
//   host_depth_bench [--quick] [--glimmer=PATH]   nine rounds (--quick or STARFALL_BENCH_QUICK=1:
//                                                 three); PATH runs another glimmer build

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/report.h"
#include "support/process.h"
#include "support/xvfb.h"

namespace {

constexpr const char* kName = "host_depth_bench";
constexpr double kSettle = 2.0, kSeconds = 3.0;
constexpr int kW = 1920, kH = 1080;
constexpr int kDepths[] = {24, 16, 15};

// glimmer's CPU and the server's over [kSettle, kSettle + kSeconds), in % of a core; negative
// when it did not last.
double run(const std::string& glimmer, const xtest::Xvfb& x) {
    setenv("DISPLAY", x.display().c_str(), 1);
    const int n = int(sysconf(_SC_NPROCESSORS_ONLN));
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = support::start_program({glimmer}, n >= 2 ? n - 1 : -1);
    if (pid < 0)
        return -1;
    const auto at = [&](double s) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(s));
    };
    at(kSettle);
    const auto t0 = std::chrono::steady_clock::now();
    const support::Sched c0 = support::process_sched(pid), s0 = support::process_sched(x.pid());
    at(kSettle + kSeconds);
    const support::Sched c1 = support::process_sched(pid), s1 = support::process_sched(x.pid());
    const double span =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
    if (alive)
        support::end_program(pid);
    if (!alive || span <= 0)
        return -1;
    return 100 * ((c1.cpu_seconds - c0.cpu_seconds) + (s1.cpu_seconds - s0.cpu_seconds)) / span;
}

} // namespace

int main(int argc, char** argv) {
    std::string glimmer = GLIMMER;
    bool quick = bench::quick();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strncmp(argv[i], "--glimmer=", 10) == 0)
            glimmer = argv[i] + 10;
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--glimmer=PATH]\n", argv[0]);
            return 2;
        }
    }
    std::vector<std::unique_ptr<xtest::Xvfb>> screens;
    for (const int depth : kDepths) {
        screens.push_back(std::make_unique<xtest::Xvfb>(kW, kH, xtest::Xvfb::Reset::Never,
                                                        std::vector<std::string>{}, depth));
        if (!screens.back()->ok()) {
            std::fprintf(stderr, "Xvfb at %d bits did not start\n", depth);
            return 1;
        }
    }
    const int rounds = quick ? 3 : 9;
    const std::size_t n = std::size(kDepths);
    std::vector<std::vector<double>> share(n), ratio(n);
    for (int r = 0; r < rounds; ++r) {
        std::vector<double> got(n, -1);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t d = (k + std::size_t(r)) % n;
            got[d] = run(glimmer, *screens[d]);
        }
        for (std::size_t d = 0; d < n; ++d) {
            if (got[d] < 0) {
                std::fprintf(stderr, "glimmer did not run at %d bits\n", kDepths[d]);
                return 1;
            }
            share[d].push_back(got[d]);
            if (got[0] > 0)
                ratio[d].push_back(got[d] / got[0]);
        }
    }
    for (std::size_t d = 0; d < n; ++d)
        std::printf("glimmer + X server %dx%d at %d bits: %.2f%% of a core (min %.2f, max %.2f)\n",
                    kW, kH, kDepths[d], bench::spread(share[d]).median, bench::spread(share[d]).min,
                    bench::spread(share[d]).max);
    for (std::size_t d = 1; d < n; ++d)
        bench::figure(kName,
                      "glimmer + X server " + std::to_string(kW) + "x" + std::to_string(kH) +
                          " at " + std::to_string(kDepths[d]) + " bits / at 24 bits",
                      bench::spread(ratio[d]), "x", 1.0);
    return 0;
}
