// One tick's own work of skiff (12 slots) or reel (10 slots) at 1920 x 1080 (or another size) on
// the virtual-clock host: the motion step, every slot's composed update, the teletype and the
// banner, without handing anything to the display. Against memcpy of the bytes a tick writes, in
// the same run.
//
// The program runs whole (its WinMain); once its window is shown and painted, the slots are
// filled up with the program's own DoCreate and the benchmarks run from inside its message
// loop, calling the timer handler directly. Last, the cold tick again with the window's
// framebuffer where the SDL host has it under X11: shared memory (plain pages) that the display
// server reads, marked as display memory, so that the copies into it take that path.
//
//   skiff_tick_bench | reel_tick_bench   [--size=WIDTHxHEIGHT] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>

#include <owl/applicat.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <host/virtual_clock.h>
#include <win32/platform.h>

#include "common/report.h"
#include "sprites/spritewin.h"
#include "support/sprite_window.h"

#ifndef TICK_BENCH_SLOTS
#error "TICK_BENCH_SLOTS: the program's slot capacity"
#endif

namespace {

constexpr int kSlots = TICK_BENCH_SLOTS;
int g_w = 1920, g_h = 1080; // the screen, from --size
using Window = TZSpriteWindow<kSlots>;
using View = support::WindowView<kSlots>;

Window* g_window = nullptr;

using WatchedHost = host::VirtualClockHost;

// What a tick writes, averaged over a run of ticks: each drawn slot composes its update
// rectangle from the background, lays the mask and the image (scaled while it breaks up) and
// copies the rectangle to the window.
struct TickLoad {
    double bytes = 0;
    double drawn = 0; // slots drawn per tick
};

TickLoad measure_load(Window& w, int ticks) {
    auto& t = View::table(w);
    double bytes = 0, drawn = 0;
    for (int n = 0; n < ticks; ++n) {
        int old_x[kSlots], old_y[kSlots], state[kSlots], frame[kSlots];
        for (int i = 0; i < kSlots; ++i) {
            old_x[i] = t.OldX[i];
            old_y[i] = t.OldY[i];
            state[i] = t.Sprite_State[i];
            frame[i] = t.Dest_Frame[i];
        }
        View::tick(w);
        for (int i = 0; i < t.NUM_SPRITES; ++i) {
            int s = -1; // side of the laid sprite; 0 for the erasing frame
            if (state[i] == sprites::kActive)
                s = t.Sprite_State[i] == sprites::kDestroying ? 50 : 60;
            else if (state[i] == sprites::kDestroying && frame[i] <= 5)
                s = frame[i] < 5 ? 60 - 10 * frame[i] : 0;
            if (s < 0)
                continue;
            const auto r = sprites::update_rect(t.X[i], t.Y[i], old_x[i], old_y[i]);
            bytes += 4.0 * (2.0 * r.bw * r.bh + 2.0 * s * s);
            drawn += 1;
        }
    }
    return {bytes / ticks, drawn / ticks};
}

void BM_Tick(benchmark::State& state) {
    Window& w = *g_window;
    for (auto _ : state)
        View::tick(w);
    state.counters["slots"] = View::table(w).NUM_SPRITES;
}

// Touches 64 MB: the caches and address translations of the last tick are gone.
void flush_caches() {
    static std::vector<char> other(std::size_t(64) << 20);
    static char k = 0;
    for (std::size_t i = 0; i < other.size(); i += 64)
        other[i] = ++k;
    benchmark::ClobberMemory();
}

// The same with the caches and the address translations of the last tick gone, as in the real
// process, which sleeps 10 ms between two ticks while the display server and others run.
void BM_TickCold(benchmark::State& state) {
    Window& w = *g_window;
    for (auto _ : state) {
        state.PauseTiming();
        flush_caches();
        state.ResumeTiming();
        View::tick(w);
    }
}

// Moves the window's pixels into a shared memory segment, as the SDL host's X11 image has them
// (rows spread where they would be whole pages), and makes the framebuffer a view of it in
// display memory. Stays for the rest of the run.
bool to_display_memory(Window& w) {
    raster::Surface* fb = win32::host().framebuffer(win32::host_window(w.HWindow));
    if (!fb || fb->display_memory())
        return fb != nullptr;
    const std::size_t pitch = raster::spread_stride(fb->width(), fb->format());
    const std::size_t bytes = pitch * std::size_t(fb->height());
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* at = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr); // gone once detached, at exit
    if (at == reinterpret_cast<void*>(-1))
        return false;
    auto* pixels = static_cast<std::uint8_t*>(at);
    for (int y = 0; y < fb->height(); ++y)
        std::memcpy(pixels + std::size_t(y) * pitch, fb->row(y), fb->stride());
    raster::Surface view =
        raster::Surface::view(pixels, fb->width(), fb->height(), pitch, fb->format());
    view.set_display_memory(true);
    *fb = std::move(view);
    return true;
}

void BM_TickColdDisplay(benchmark::State& state) {
    Window& w = *g_window;
    if (!to_display_memory(w)) {
        state.SkipWithError("no shared memory");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        flush_caches();
        state.ResumeTiming();
        View::tick(w);
    }
}

void BM_Memcpy(benchmark::State& state) {
    const std::size_t n = std::size_t(state.range(0));
    std::vector<char> src(n, 1), dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// Keeps every run's time per iteration to print the ratios at the end.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The median of the repetitions where there are several, else the one run.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ns[r.run_name.function_name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration && !ns.count(r.run_name.function_name))
                ns[r.run_name.function_name] = r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Iteration)
                each[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns;
    std::map<std::string, std::vector<double>> each; // every repetition's time
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        int w = 0, h = 0;
        if (std::sscanf(argv[i], "--size=%dx%d", &w, &h) != 2 || w < 640 || h < 480 || w > 7680 ||
            h > 4320) {
            std::fprintf(stderr, "usage: %s [--size=WIDTHxHEIGHT] [Google Benchmark flags]\n",
                         argv[0]);
            return 2;
        }
        g_w = w;
        g_h = h;
    }
    host::VirtualClockConfig config;
    config.screen_width = g_w;
    config.screen_height = g_h;
    auto owned = std::make_unique<WatchedHost>(config);
    WatchedHost& h = *owned;
    win32::Platform run(std::move(owned));
    win32::fix_random_seed(6);

    bool ran = false;
    const auto started = std::chrono::steady_clock::now();
    h.on_wait = [&] {
        Window* w = support::main_window<Window>();
        if (ran || !w || !w->HWindow || !IsWindowVisible(w->HWindow))
            return;
        ran = true;
        // The program's own start: pictures decoded, window made, background stretched, painted.
        const double start_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        g_window = w;
        auto& t = View::table(*w);
        while (t.NUM_SPRITES < kSlots)
            w->DoCreate(t.NUM_SPRITES);
        // Past the slots' first flight from the corner, then what a tick writes on average.
        measure_load(*w, 500);
        const TickLoad load = measure_load(*w, 5000);
        const auto bytes = std::int64_t(load.bytes);

        benchmark::RegisterBenchmark("tick", BM_Tick)->Repetitions(5);
        benchmark::RegisterBenchmark("tick_cold", BM_TickCold)->Repetitions(5);
        benchmark::RegisterBenchmark("memcpy", BM_Memcpy)->Arg(bytes)->Repetitions(5);
        benchmark::RegisterBenchmark("tick_cold_display", BM_TickColdDisplay)->Repetitions(5);
        Collector reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);

        const double tick = reporter.ns["tick"];
        const double copy = reporter.ns["memcpy"];
        const double cold = reporter.ns["tick_cold"];
        std::printf("\n%s at %d x %d, %d slots, %.1f drawn per tick, %lld bytes written per tick\n",
                    kSlots == 12 ? "skiff" : "reel", g_w, g_h, kSlots, load.drawn,
                    static_cast<long long>(bytes));
        std::printf("WinMain to the first painted frame on the virtual-clock host: %.1f ms\n",
                    start_ms);
        if (tick > 0 && copy > 0)
            std::printf("tick %.2f us = %.2f%% of the 10 ms period (budget 1%%); tick / memcpy of "
                        "its bytes = %.1f\n",
                        tick / 1000.0, tick / 1e5, tick / copy);
        if (cold > 0) {
            std::printf("tick with cold caches %.2f us (%.1f x the warm tick)\n", cold / 1000.0,
                        tick > 0 ? cold / tick : 0.0);
            bench::Spread cold_us = bench::spread(reporter.each["tick_cold"]);
            cold_us.median = cold / 1000.0;
            cold_us.min /= 1000.0;
            cold_us.max /= 1000.0;
            const char* name = kSlots == 12 ? "skiff" : "reel";
            bench::figure((std::string(name) + "_tick_bench").c_str(),
                          std::string(name) + " cold-cache tick " + std::to_string(g_w) + "x" +
                              std::to_string(g_h),
                          cold_us, " us", 100, 1);
        }
        if (reporter.ns.count("tick_cold_display")) {
            bench::Spread us = bench::spread(reporter.each["tick_cold_display"]);
            us.median = reporter.ns["tick_cold_display"] / 1000.0;
            us.min /= 1000.0;
            us.max /= 1000.0;
            const char* name = kSlots == 12 ? "skiff" : "reel";
            bench::figure((std::string(name) + "_tick_bench").c_str(),
                          std::string(name) + " cold-cache tick into display memory " +
                              std::to_string(g_w) + "x" + std::to_string(g_h),
                          us, " us", 100, 1);
        }
        h.click(host::Button::Left, 10, 10);
    };
    const int status = WinMain(win32::instance(), 0, const_cast<char*>(""), SW_SHOWNORMAL);
    return ran ? status : 1;
}
