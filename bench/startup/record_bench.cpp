// The recorder's speed: filming ten seconds of skiff at 1920 x 1080 and 30 frames a second,
// against the ten seconds of wall-clock time that the same film lasts. Target: at most 25%.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Seconds one recording takes, or a negative number when it failed.
double film(const char* program, const std::string& out) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const std::string record = "--record=" + out;
        execl(program, program, record.c_str(), "--seconds=10", "--size=1920x1080", "--fps=30",
              "--seed=4", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    const std::string out = "/tmp/record_bench_" + std::to_string(getpid()) + ".png";
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        const double s = film(SKIFF_PATH, out);
        if (s < 0) {
            std::fprintf(stderr, "record_bench: the recording failed\n");
            return 1;
        }
        runs.push_back(s);
    }
    std::remove(out.c_str());
    std::sort(runs.begin(), runs.end());
    std::printf(
        "recording 10 s of skiff at 1920x1080, 30 fps: %.2f / %.2f / %.2f s (min/median/max)\n",
        runs[0], runs[1], runs[2]);
    const double ratio = runs[1] / 10.0;
    std::printf("recorder vs wall clock: %.3f (target <= 0.25: %s)\n", ratio,
                ratio <= 0.25 ? "met" : "missed");
    return 0;
}
