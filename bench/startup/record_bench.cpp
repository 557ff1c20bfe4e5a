// The recorder: filming ten seconds of skiff at 1920 x 1080 and 30 frames a second, against the
// ten seconds of wall-clock time that the same film lasts (target: at most a quarter), and the
// peak memory of filming ten minutes against that of filming ten seconds, measured in the same
// run (target: at most 10 MB more, as a film is written while it is made).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "common/report.h"

namespace {

struct Film {
    double seconds = -1; // wall clock; negative when the recording failed
    double peak_mb = 0;  // the recorder's largest resident set
};

Film film(const char* program, const std::string& out, int seconds) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string record = "--record=" + out;
        const std::string length = "--seconds=" + std::to_string(seconds);
        execl(program, program, record.c_str(), length.c_str(), "--size=1920x1080", "--fps=30",
              "--seed=4", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            double(usage.ru_maxrss) / 1024.0};
}

} // namespace

int main() {
    const std::string out = "/tmp/record_bench_" + std::to_string(getpid()) + ".png";
    std::vector<double> ratios, short_peaks;
    for (int i = 0; i < (bench::quick() ? 1 : 3); ++i) {
        const Film f = film(SKIFF_PATH, out, 10);
        if (f.seconds < 0) {
            std::fprintf(stderr, "record_bench: the recording failed\n");
            return 1;
        }
        ratios.push_back(f.seconds / 10.0);
        short_peaks.push_back(f.peak_mb);
    }
    const Film long_film = film(SKIFF_PATH, out, 600);
    std::remove(out.c_str());
    if (long_film.seconds < 0) {
        std::fprintf(stderr, "record_bench: the ten-minute recording failed\n");
        return 1;
    }
    bench::figure("record_bench", "recording skiff 1920x1080 30 fps / wall clock",
                  bench::spread(ratios), "x", 0.25, 3);
    const bench::Spread peak = bench::spread(short_peaks);
    std::printf("peak memory filming skiff 1920x1080 30 fps: 10 s %.1f MB (min %.1f, max %.1f), "
                "600 s %.1f MB in %.0f s\n",
                peak.median, peak.min, peak.max, long_film.peak_mb, long_film.seconds);
    bench::figure("record_bench", "recorder peak memory, 600 s film - 10 s film",
                  bench::spread({long_film.peak_mb - peak.median}), " MB", 10.0, 1);
    return 0;
}
