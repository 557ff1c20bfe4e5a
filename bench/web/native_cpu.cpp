// The native program's own work beside its web figures, for the web benchmark to print in the
// same run: PROGRAM on a private Xvfb of WxH that stays up (as a desktop's server does), measured
// over SECONDS from two seconds after its start. Prints one line of JSON: the program's CPU
// seconds over the span, the X server's, the updates the server counted on its screen (each
// frame shown is one) and the span's length.
//
//   web_native_cpu WxH SECONDS PROGRAM [ARG...]

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/screen_count.h"
#include "support/xvfb.h"

namespace {
constexpr double kSettle = 2.0;
} // namespace

int main(int argc, char** argv) {
    int w = 0, h = 0;
    const double seconds = argc > 3 ? std::atof(argv[2]) : 0;
    if (argc < 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 ||
        seconds <= 0) {
        std::fprintf(stderr, "usage: web_native_cpu WxH SECONDS PROGRAM [ARG...]\n");
        return 2;
    }
    xtest::Xvfb x(w, h, xtest::Xvfb::Reset::Never);
    if (!x.ok()) {
        std::fprintf(stderr, "web_native_cpu: Xvfb did not start\n");
        return 1;
    }
    support::use_x_display();
    support::DamageWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "web_native_cpu: no DAMAGE on the X server\n");
        return 1;
    }
    watch.restart();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = support::start_program({argv + 3, argv + argc});
    if (pid < 0)
        return 1;
    std::this_thread::sleep_until(start + std::chrono::duration<double>(kSettle));
    watch.begin_span();
    const support::Sched c0 = support::process_sched(pid), s0 = support::process_sched(x.pid());
    std::this_thread::sleep_until(start + std::chrono::duration<double>(kSettle + seconds));
    const support::Sched c1 = support::process_sched(pid), s1 = support::process_sched(x.pid());
    const support::ScreenCount seen = watch.count();
    if (waitpid(pid, nullptr, WNOHANG) != 0) {
        std::fprintf(stderr, "web_native_cpu: %s ended before it was measured\n", argv[3]);
        return 1;
    }
    support::end_program(pid);
    std::printf("{\"cpu\": %.6f, \"server\": %.6f, \"updates\": %llu, \"seconds\": %.6f}\n",
                c1.cpu_seconds - c0.cpu_seconds, s1.cpu_seconds - s0.cpu_seconds,
                static_cast<unsigned long long>(seen.updates), seen.seconds);
    return 0;
}
