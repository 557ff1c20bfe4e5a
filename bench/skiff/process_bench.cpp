// skiff and reel as whole processes under a private Xvfb at 1920 x 1080:
//  - start to first frame: the program with its pictures decoded, until its first painted frame
//    reaches the display (median of several starts);
//  - CPU (utime + stime from /proc) over ten seconds once all slots are in play, against the
//    bare SDL2 program of the host benchmarks presenting twelve 71 x 71 squares and a text line
//    at the same 100 ticks a second; the X server's CPU alongside; peak memory (VmHWM).
//    Each program runs three times and each window's figures are the medians, as the bare
//    program's are the medians of its three rounds.
// The programs are benchmark copies with a fixed seed (skiff starts with 9 slots and has 12
// from tick 1500; reel has its 10 from tick 4000).
//
//   skiff_process_bench [seconds per window, default 10] [starts, default 9] [starts-only]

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
#include "common/stats.h"
#include "xvfb.h"

namespace {

constexpr int kW = 1920, kH = 1080;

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

pid_t spawn(const std::string& path, const std::vector<std::string>& args = {},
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
    double from_s, cpu = 0, server = 0;
};

struct ProcessResult {
    std::vector<Window> windows;
    long hwm_kb = -1;
    int status = -1;
};

// Runs the program, measuring its CPU and the server's over [from, from + seconds) for each
// window start, then ends it with a left click as its user would.
ProcessResult run_program(const std::string& path, pid_t server, std::vector<double> from,
                          double seconds) {
    ProcessResult r;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(path);
    auto at = [&](double s) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(s));
    };
    for (double f : from) {
        Window w{f};
        at(f);
        const double c0 = bench::process_cpu_seconds(pid), s0 = bench::process_cpu_seconds(server);
        at(f + seconds);
        w.cpu = bench::process_cpu_seconds(pid) - c0;
        w.server = bench::process_cpu_seconds(server) - s0;
        r.windows.push_back(w);
    }
    r.hwm_kb = status_kb(pid, "VmHWM:");
    xtest::run("xdotool mousemove 300 300 click 1 >/dev/null 2>&1");
    int st = 0;
    for (int i = 0; i < 50 && waitpid(pid, &st, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(pid, &st, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct Start {
    double main_ms = 0, window_ms = 0, first_ms = 0, picture_ms = 0;
};

Start start_once(const std::string& path) {
    const std::string out = "/tmp/starfall_first_frame_" + std::to_string(getpid());
    const pid_t pid = spawn(path, {}, out.c_str());
    int st = 0;
    waitpid(pid, &st, 0);
    Start s;
    const std::string text = read_file(out);
    std::remove(out.c_str());
    std::sscanf(text.c_str(), "main %lf ms, window %lf ms, first present %lf ms, first picture %lf",
                &s.main_ms, &s.window_ms, &s.first_ms, &s.picture_ms);
    return s;
}

// The bare SDL2 program of the host benchmarks, its window-surface variant alone.
bool bare_sdl(double seconds, double& cpu, double& server) {
    const std::string cmd = std::string(HOST_PRESENT_BENCH) + " " + std::to_string(seconds) +
                            " 'bare SDL window surface (X11)'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    char line[512];
    bool found = false;
    while (std::fgets(line, sizeof line, p))
        if (std::strncmp(line, "bare SDL window surface (X11)", 29) == 0)
            found = std::sscanf(line + 34, "%lf %lf", &cpu, &server) == 2;
    pclose(p);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 9;
    const bool starts_only = argc > 3 && std::strcmp(argv[3], "starts-only") == 0;
    double bare_cpu = 0, bare_server = 0;
    const bool bare = !starts_only && bare_sdl(seconds, bare_cpu, bare_server);

    xtest::Xvfb x(kW, kH);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    bench::use_x_display();

    struct Program {
        const char* name;
        std::string first_frame, seeded;
        std::vector<double> from; // window starts: just after start, and with every slot in play
        const char* slots;
    };
    const std::vector<Program> programs = {
        {"skiff", SKIFF_FIRST_FRAME, SKIFF_SEEDED, {1, 16}, "9 to 11 slots | 12 slots"},
        {"reel", REEL_FIRST_FRAME, REEL_SEEDED, {1, 41}, "2 or 3 slots | 10 slots"},
    };
    std::printf("%d x %d under Xvfb; CPU windows of %.0f s; %d starts each\n\n", kW, kH, seconds,
                starts);
    if (starts_only)
        ;
    else if (bare)
        std::printf(
            "bare SDL2 (12 x 71x71 + 400x16 per tick, 100 ticks/s): cpu %.3f s, Xvfb %.3f s\n\n",
            bare_cpu, bare_server);
    else
        std::printf("bare SDL2 program did not run (%s)\n\n", HOST_PRESENT_BENCH);

    for (const Program& prog : programs) {
        std::vector<double> mains, windows, firsts, pictures;
        for (int i = 0; i < starts; ++i) {
            const Start s = start_once(prog.first_frame);
            mains.push_back(s.main_ms);
            windows.push_back(s.window_ms);
            firsts.push_back(s.first_ms);
            pictures.push_back(s.picture_ms);
        }
        std::printf(
            "%s start (median ms after exec): main %.1f, window created %.1f, first present "
            "%.1f, first painted frame %.1f\n",
            prog.name, bench::median(mains), bench::median(windows), bench::median(firsts),
            bench::median(pictures));
        if (starts_only)
            continue;

        constexpr int kRuns = 3;
        std::vector<ProcessResult> runs;
        for (int i = 0; i < kRuns; ++i)
            runs.push_back(run_program(prog.seeded, x.pid(), prog.from, seconds));
        long hwm = 0;
        int status = 0;
        for (const ProcessResult& r : runs) {
            hwm = std::max(hwm, r.hwm_kb);
            status = r.status != 0 ? r.status : status;
        }
        std::printf("%s process (%s), median of %d runs, exit status %d, VmHWM %ld kB\n", prog.name,
                    prog.slots, kRuns, status, hwm);
        for (std::size_t k = 0; k < prog.from.size(); ++k) {
            std::vector<double> cpus, servers;
            for (const ProcessResult& r : runs) {
                cpus.push_back(r.windows[k].cpu);
                servers.push_back(r.windows[k].server);
            }
            const double cpu = bench::median(cpus);
            std::printf("  from %4.0f s: cpu %.3f s (%.1f%% of a core; runs %.2f to %.2f)  Xvfb "
                        "%.3f s  cpu / bare %.2f\n",
                        prog.from[k], cpu, 100.0 * cpu / seconds,
                        *std::min_element(cpus.begin(), cpus.end()),
                        *std::max_element(cpus.begin(), cpus.end()), bench::median(servers),
                        bare && bare_cpu > 0 ? cpu / bare_cpu : 0.0);
        }
        std::printf("\n");
    }
    return 0;
}
