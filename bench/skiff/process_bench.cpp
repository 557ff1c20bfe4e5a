// skiff and reel as whole processes under a private Xvfb, against the bare SDL2 program
// (bare_sdl: twelve 71 x 71 squares and a 400 x 16 text line presented per tick, 100 ticks a
// second) in the same rounds, so that the machine's load changes hit both alike:
//  - CPU (utime + stime from /proc) over a window of a few seconds with every slot in play, at
//    1024 x 768, 1920 x 1080 and 3840 x 2160. Each round runs bare, skiff, reel, bare (the two
//    programs swap places every other round); a program's ratio in a round is its CPU over the
//    mean of the round's two bare runs, and the figure is the median ratio (min, max).
//  - start to the first painted frame at 1920 x 1080: nine rounds of bare, skiff and reel
//    started in turn (rotating the order), each program's figure the median of its nine starts,
//    on a server that stays up between programs as a desktop's does.
// The programs are benchmark copies with a fixed seed whose slots are all filled once shown.
//
//   skiff_process_bench [--quick]     nine rounds of 3 s at each size (or STARFALL_BENCH_QUICK=1:
//                                     three of 2 s)

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/process.h"
#include "common/report.h"
#include "common/stats.h"
#include "xvfb.h"

namespace {

constexpr const char* kName = "skiff_process_bench";

std::string read_file(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// A field of /proc/PID/status in kB.
long status_kb(pid_t pid, const char* field) {
    const std::string s = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t p = s.find(field);
    return p == std::string::npos ? -1 : std::atol(s.c_str() + p + std::strlen(field) + 1);
}

double now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

pid_t spawn(const std::string& path, const std::vector<std::string>& args,
            const char* out_path = "/dev/null") {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("STARFALL_T0_NS", std::to_string(now_ns()).c_str(), 1);
        if (FILE* f = std::freopen(out_path, "w", stdout))
            (void)f;
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

struct Window {
    double cpu = -1, server = 0; // seconds; cpu < 0: the process did not last the window
    long hwm_kb = -1;
};

// Runs the program, measures its CPU and the server's over [settle, settle + seconds), then
// ends it.
Window run_program(const std::string& path, const std::vector<std::string>& args, pid_t server,
                   double settle, double seconds) {
    Window w;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(path, args);
    const auto at = [&](double s) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(s));
    };
    at(settle);
    const double c0 = bench::process_cpu_seconds(pid), s0 = bench::process_cpu_seconds(server);
    at(settle + seconds);
    const double c1 = bench::process_cpu_seconds(pid), s1 = bench::process_cpu_seconds(server);
    w.hwm_kb = status_kb(pid, "VmHWM:");
    int st = 0;
    const bool alive = waitpid(pid, &st, WNOHANG) == 0;
    if (alive) {
        w.cpu = c1 - c0;
        w.server = s1 - s0;
        kill(pid, SIGTERM);
        for (int i = 0; i < 30 && waitpid(pid, &st, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (waitpid(pid, &st, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
    }
    return w;
}

// Milliseconds from exec to the first painted frame on the display, < 0 when none was read.
double start_once(const std::string& path, const std::vector<std::string>& args) {
    const std::string out = "/tmp/starfall_first_frame_" + std::to_string(getpid());
    const pid_t pid = spawn(path, args, out.c_str());
    int st = 0;
    waitpid(pid, &st, 0);
    const std::string text = read_file(out);
    std::remove(out.c_str());
    const std::size_t p = text.find("first picture ");
    return p == std::string::npos ? -1.0 : std::atof(text.c_str() + p + 14);
}

struct Program {
    const char* name;
    std::string path;
};

const Program kSkiff{"skiff", SKIFF_FIRST_FRAME}, kReel{"reel", REEL_FIRST_FRAME};

bool cpu_at(int w, int h, int rounds, double settle, double seconds) {
    xtest::Xvfb x(w, h);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    bench::use_x_display();
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::printf("%s: %d rounds of bare, skiff, reel, bare; CPU over %.1f s from %.1f s after "
                "start\n",
                size.c_str(), rounds, seconds, settle);
    std::vector<double> ratios[2], shares[2], servers[2], bares, bare_servers;
    long hwm[2] = {0, 0};
    for (int r = 0; r < rounds; ++r) {
        const Program* order[2] = {&kSkiff, &kReel};
        if (r % 2)
            std::swap(order[0], order[1]);
        const Window b0 = run_program(BARE_SDL, {}, x.pid(), settle, seconds);
        Window p[2];
        for (const Program* prog : order)
            p[prog == &kReel] = run_program(prog->path, {"--all-slots"}, x.pid(), settle, seconds);
        const Window b1 = run_program(BARE_SDL, {}, x.pid(), settle, seconds);
        const double bare = (b0.cpu + b1.cpu) / 2;
        std::printf("  round %d: bare %.3f s, %.3f s (Xvfb %.3f s, %.3f s)", r + 1, b0.cpu, b1.cpu,
                    b0.server, b1.server);
        for (int i = 0; i < 2; ++i) {
            std::printf("; %s %.3f s (Xvfb %.3f s)", i ? "reel" : "skiff", p[i].cpu, p[i].server);
            if (p[i].cpu < 0 || b0.cpu <= 0 || b1.cpu <= 0)
                continue;
            ratios[i].push_back(p[i].cpu / bare);
            shares[i].push_back(100 * p[i].cpu / seconds);
            servers[i].push_back(100 * p[i].server / seconds);
            hwm[i] = std::max(hwm[i], p[i].hwm_kb);
        }
        if (b0.cpu > 0 && b1.cpu > 0) {
            bares.push_back(100 * bare / seconds);
            bare_servers.push_back(100 * (b0.server + b1.server) / 2 / seconds);
        }
        std::printf("\n");
    }
    const bench::Spread bare = bench::spread(bares);
    std::printf("  bare SDL2 %.1f%% of a core, Xvfb %.1f%% alongside (medians of rounds)\n",
                bare.median, bench::spread(bare_servers).median);
    for (int i = 0; i < 2; ++i) {
        const char* name = i ? "reel" : "skiff";
        std::printf("  %s %.1f%% of a core, Xvfb %.1f%% alongside, VmHWM %ld kB\n", name,
                    bench::spread(shares[i]).median, bench::spread(servers[i]).median, hwm[i]);
    }
    for (int i = 0; i < 2; ++i)
        bench::figure(kName, std::string(i ? "reel" : "skiff") + " process " + size,
                      bench::spread(ratios[i]), "x bare SDL2", 1.0);
    std::printf("\n");
    return true;
}

// `starts` rounds of bare, skiff and reel started in turn (rotating the order) on a fresh
// server; the spread of each program's starts, bare first. Empty when the server did not start.
std::vector<bench::Spread> start_medians(int w, int h, int starts, xtest::Xvfb::Reset reset) {
    xtest::Xvfb x(w, h, reset);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return {};
    }
    bench::use_x_display();
    std::vector<double> ms[3]; // bare, skiff, reel
    for (int r = 0; r < starts; ++r)
        for (int k = 0; k < 3; ++k) {
            const int i = (r + k) % 3;
            const double t = i == 0   ? start_once(BARE_SDL, {"--first-frame"})
                             : i == 1 ? start_once(kSkiff.path, {})
                                      : start_once(kReel.path, {});
            if (t >= 0)
                ms[i].push_back(t);
        }
    return {bench::spread(ms[0]), bench::spread(ms[1]), bench::spread(ms[2])};
}

// The figure is taken as on a desktop, whose X server stays up between programs. A lone Xvfb
// resets whenever its last client leaves, and the next program's connection waits for that
// (some 20 ms here): those starts are printed beside it, for comparison.
bool starts_at(int w, int h, int starts) {
    using Reset = xtest::Xvfb::Reset;
    const std::vector<bench::Spread> desk = start_medians(w, h, starts, Reset::Never);
    const std::vector<bench::Spread> lone =
        start_medians(w, h, starts, Reset::WhenLastClientLeaves);
    if (desk.empty() || lone.empty())
        return false;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::printf("%s: %d rounds of bare, skiff and reel started in turn; bare SDL2 to its first "
                "frame %.1f ms (min %.1f, max %.1f)\n",
                size.c_str(), starts, desk[0].median, desk[0].min, desk[0].max);
    std::printf("  on an Xvfb that resets between clients: bare %.1f ms, skiff %.1f ms, reel "
                "%.1f ms (medians)\n",
                lone[0].median, lone[1].median, lone[2].median);
    for (int i = 1; i < 3; ++i)
        bench::figure(
            kName, std::string(i == 1 ? "skiff" : "reel") + " start to first painted frame " + size,
            desk[std::size_t(i)], " ms", 50, 1);
    std::printf("\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::quick() || (argc > 1 && std::strcmp(argv[1], "--quick") == 0);
    const int rounds = quick ? 3 : 9;
    const double seconds = quick ? 2.0 : 3.0, settle = 2.0;
    bool ok = starts_at(1920, 1080, 9);
    for (const auto& [w, h] : {std::pair{1024, 768}, {1920, 1080}, {3840, 2160}})
        ok = cpu_at(w, h, rounds, settle, seconds) && ok;
    return ok ? 0 : 1;
}
