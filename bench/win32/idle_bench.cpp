// CPU use of an idle message loop: a WS_POPUP window with a 10 ms timer and nothing drawn, on
// the SDL host under a private Xvfb, for a few seconds once the window has settled. Baselines in
// the same run: a plain SDL2 program with a window of the same size waking every 10 ms
// (SDL_WaitEventTimeout), which is the target's, and the bare host waking as often with nothing
// on top (host::wait_event with a 10 ms timeout), which shows what the message loop itself adds.
// The three run in turn within each round (their order changing every round) so that the
// machine's load changes hit all alike; the figures are the medians of the rounds' ratios
// (STARFALL_BENCH_QUICK=1: fewer rounds).
//
// The measured loops run in child processes of this executable (argv[1] = --child-win32,
// --child-host or --child-sdl), so each one's CPU time comes whole from wait4.

#include <benchmark/benchmark.h>
#include <SDL.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/report.h"
#include "host/sdl.h"
#include "support/process.h"
#include "support/xvfb.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

constexpr int kRunMs = 2000;
std::string g_self;
bench::Spread g_ratio_sdl;  // the rounds' ratios of the idle loop to the plain SDL2 one
bench::Spread g_ratio_host; // ... and to the bare host's

int ticks = 0;

// The measured part of a loop: kRunMs from kSettleMs after it started, so that the window's
// first events (mapped, exposed, focused: one paint and present more for the win32 window) are
// handled before it and the window's end after it. Both loops are measured alike.
constexpr int kSettleMs = 300;

class Span {
  public:
    explicit Span(std::uint64_t start_ms) : start_(start_ms) {}

    // After each wake-up of the loop, with its clock and its count so far; true once over.
    bool over(std::uint64_t now_ms, int count) {
        const std::uint64_t ran = now_ms - start_;
        if (!begun_ && ran >= std::uint64_t(kSettleMs)) {
            begun_ = true;
            count0_ = count;
            cpu0_ = support::cpu_seconds();
            t0_ = std::chrono::steady_clock::now();
        }
        if (begun_ && !ended_ && ran >= std::uint64_t(kSettleMs + kRunMs)) {
            ended_ = true;
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0_).count();
            share_ = 100.0 * (support::cpu_seconds() - cpu0_) / wall;
            count_ = count - count0_;
        }
        return ended_;
    }

    // The count and the loop's CPU use as a percentage of one core over the span.
    void report() const { std::printf("%d %f\n", count_, share_); }

  private:
    std::uint64_t start_;
    bool begun_ = false, ended_ = false;
    int count0_ = 0, count_ = 0;
    double cpu0_ = 0, share_ = 0;
    std::chrono::steady_clock::time_point t0_;
};

LRESULT CALLBACK idle_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
        ++ticks;
        return 0;
    }
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// The win32 loop, in the current platform run.
int idle_loop() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = idle_proc;
    wc.hInstance = win32::instance();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "Idle";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "Idle", "idle", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, win32::instance(),
                                nullptr);
    if (!hwnd)
        return 3;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetTimer(hwnd, 1, 10, nullptr);
    Span span(GetTickCount());
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        DispatchMessageA(&msg);
        if (span.over(GetTickCount(), ticks) && IsWindow(hwnd))
            DestroyWindow(hwnd);
    }
    span.report();
    return 0;
}

std::unique_ptr<host::Host> sdl_host() {
    std::string why;
    auto h = host::make_sdl_host({}, why);
    if (!h)
        std::fprintf(stderr, "host: %s\n", why.c_str());
    return h;
}

int child_win32() {
    auto sdl = sdl_host();
    if (!sdl)
        return 2;
    win32::Platform run(std::move(sdl));
    return idle_loop();
}

int child_host() {
    auto h = sdl_host();
    if (!h)
        return 2;
    auto w = h->create_window(0, 0, h->screen_width(), h->screen_height(), "idle");
    h->show_window(w, true);
    Span span(h->now_ms());
    int wakes = 0;
    // On a 10 ms grid, as the timer's deadlines are: a wait of 10 ms from each wake-up would
    // drift and wake about 1% less often than the loop it is the baseline of.
    std::uint64_t deadline = h->now_ms();
    do {
        host::Event e;
        deadline += 10;
        const std::uint64_t now = h->now_ms();
        h->wait_event(e, deadline > now ? int(deadline - now) : 0);
        h->present(); // as the loop does after it dispatched the timer
        ++wakes;
    } while (!span.over(h->now_ms(), wakes));
    span.report();
    h->destroy_window(w);
    return 0;
}

// A plain SDL2 program doing the same: a borderless window of the screen's size, shown once
// through its window surface, then waiting for events on a 10 ms grid.
int child_sdl() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 2;
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(0, &mode);
    SDL_Window* window =
        SDL_CreateWindow("idle", 0, 0, mode.w, mode.h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    if (!window)
        return 3;
    if (SDL_Surface* s = SDL_GetWindowSurface(window)) {
        SDL_FillRect(s, nullptr, 0);
        SDL_UpdateWindowSurface(window);
    }
    Span span(SDL_GetTicks64());
    int wakes = 0;
    std::uint64_t deadline = SDL_GetTicks64();
    do {
        deadline += 10;
        const std::uint64_t now = SDL_GetTicks64();
        SDL_Event e;
        if (deadline > now) {
            if (SDL_WaitEventTimeout(&e, int(deadline - now)))
                while (SDL_PollEvent(&e)) {
                }
        }
        ++wakes;
    } while (!span.over(SDL_GetTicks64(), wakes));
    span.report();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

struct Run {
    double cpu_percent = 0;  // the loop alone
    double with_startup = 0; // the whole process
    int count = 0;
    bool ok = false;
};

Run run_child(const char* mode) {
    Run r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(g_self.c_str(), g_self.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[64] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = support::cpu_seconds(ru);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n > 0;
    if (n > 0)
        std::sscanf(buf, "%d %lf", &r.count, &r.cpu_percent);
    r.with_startup = 100.0 * cpu / wall;
    return r;
}

void BM_IdleLoop(benchmark::State& state) {
    xtest::Xvfb x(1024, 768);
    if (!x.ok()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    support::use_x_display();
    const int rounds = bench::quick() ? 3 : 7;
    for (auto _ : state) {
        std::vector<double> to_sdl, to_host, idles, bases, plains, with_startup, msgs, wakes;
        static const char* const kModes[] = {"--child-win32", "--child-host", "--child-sdl"};
        for (int r = 0; r < rounds; ++r) {
            Run runs[3];
            for (int i = 0; i < 3; ++i) {
                const int m = (i + r) % 3; // each loop first, second and third in turn
                runs[m] = run_child(kModes[m]);
            }
            const Run &idle = runs[0], &base = runs[1], &plain = runs[2];
            if (!base.ok || !idle.ok || !plain.ok) {
                state.SkipWithError("a child failed");
                return;
            }
            if (plain.cpu_percent > 0)
                to_sdl.push_back(idle.cpu_percent / plain.cpu_percent);
            if (base.cpu_percent > 0)
                to_host.push_back(idle.cpu_percent / base.cpu_percent);
            idles.push_back(idle.cpu_percent);
            bases.push_back(base.cpu_percent);
            plains.push_back(plain.cpu_percent);
            with_startup.push_back(idle.with_startup);
            msgs.push_back(idle.count * 1000.0 / kRunMs);
            wakes.push_back(base.count * 1000.0 / kRunMs);
        }
        g_ratio_sdl = bench::spread(to_sdl);
        g_ratio_host = bench::spread(to_host);
        state.counters["win32_cpu_pct"] = bench::median(idles);
        state.counters["host_cpu_pct"] = bench::median(bases);
        state.counters["sdl_cpu_pct"] = bench::median(plains);
        state.counters["ratio_sdl"] = g_ratio_sdl.median;
        state.counters["ratio_host"] = g_ratio_host.median;
        state.counters["win32_cpu_pct_with_startup"] = bench::median(with_startup);
        state.counters["timer_msgs_per_s"] = bench::median(msgs);
        state.counters["host_wakes_per_s"] = bench::median(wakes);
    }
}
BENCHMARK(BM_IdleLoop)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    g_self = argv[0];
    if (argc > 1 && std::strcmp(argv[1], "--child-win32") == 0)
        return child_win32();
    if (argc > 1 && std::strcmp(argv[1], "--child-host") == 0)
        return child_host();
    if (argc > 1 && std::strcmp(argv[1], "--child-sdl") == 0)
        return child_sdl();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::figure("win32_idle_bench", "win32 idle loop 1024x768", g_ratio_sdl, "x plain SDL2 loop",
                  1.0);
    // Without a target: the bare host is this layer's own floor, which the loop can approach but,
    // doing more, not pass.
    if (g_ratio_host.n > 0)
        std::printf("win32 idle loop 1024x768 / bare host loop: %.2fx (min %.2f, max %.2f)\n",
                    g_ratio_host.median, g_ratio_host.min, g_ratio_host.max);
    return 0;
}
