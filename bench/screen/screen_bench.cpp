// Our three programs beside the display programs people would run instead (XScreenSaver's
// attraction, bouboule, penrose, swirl and starfish, drawing on the root window), and beside
// plain SDL2 programs doing the same pixel work as ours, all on one Xvfb that stays up, as a
// desktop's server does. What reached the screen is counted by the server (DAMAGE: changed
// pixels and updates a second, and the first pixel after start); CPU is read from /proc for the
// program and for the X server alongside, with the program's wake-ups and its peak memory.
//
// Each round runs every program in turn, in an order that rotates from round to round so that
// the machine's load changes hit all alike. Right after each of ours runs its baseline, told
// the pixels an update and the updates a second that the server has just counted for it: a
// program's ratio in a round is its CPU plus the server's over its baseline's, and the printed
// counts of both show whether the baseline did the same work. The figures are medians over the
// rounds (min, max); the first pixel is the median of the rounds' starts, beside the first frame
// whole (the end of the update the first pixel began: an image sent through the connection
// arrives in strips).
//
// The programs are pinned to one processor, the X server to another, this driver to a third
// (STARFALL_BENCH_CORES=PROGRAM,SERVER,DRIVER chooses them).
//
//   screen_bench [--quick]    nine rounds at 1920 x 1080 and at 3840 x 2160 (or
//                             STARFALL_BENCH_QUICK=1: three)
//   screen_bench --starts WxH N PROGRAM [ARG...]
//                             only the first pixel and the first frame whole of N starts of
//                             one program, each printed

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/report.h"
#include "support/process.h"
#include "support/screen_count.h"
#include "support/xvfb.h"

namespace {

constexpr const char* kName = "screen_bench";
constexpr double kSettle = 2.0, kSeconds = 3.0;

enum class Kind { Peer, Ours, Baseline };

struct Program {
    std::string name;
    Kind kind;
    std::vector<std::string> argv;
};

struct Run {
    double cpu = 0, server = 0; // % of a core over the span
    double wakeups = 0;         // a second
    double peak_mb = 0;
    support::ScreenCount screen;
};

struct Cores {
    int program, server, driver;
};

// The last three processors, or the three STARFALL_BENCH_CORES names (PROGRAM,SERVER,DRIVER),
// for a machine where others have pinned work of theirs to those.
Cores cores() {
    const int n = int(sysconf(_SC_NPROCESSORS_ONLN));
    Cores c{};
    const char* named = std::getenv("STARFALL_BENCH_CORES");
    if (named && std::sscanf(named, "%d,%d,%d", &c.program, &c.server, &c.driver) == 3 &&
        std::min({c.program, c.server, c.driver}) >= 0 &&
        std::max({c.program, c.server, c.driver}) < n)
        return c;
    if (n < 3)
        return {0, n - 1, 0};
    return {n - 1, n - 2, n - 3};
}

// Starts the program just after the count restarts, measures it over [kSettle, kSettle +
// seconds) and ends it; nothing when it did not last.
std::optional<Run> run(const Program& p, support::DamageWatch& watch, pid_t server,
                       double seconds) {
    watch.restart();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = support::start_program(p.argv, cores().program);
    if (pid < 0)
        return std::nullopt;
    const auto at = [&](double s) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(s));
    };
    at(kSettle);
    watch.begin_span();
    const support::Sched c0 = support::process_sched(pid), s0 = support::process_sched(server);
    at(kSettle + seconds);
    const support::Sched c1 = support::process_sched(pid), s1 = support::process_sched(server);
    Run r;
    r.screen = watch.count();
    r.peak_mb = support::peak_mb(pid);
    const bool alive = waitpid(pid, nullptr, WNOHANG) == 0;
    if (alive)
        support::end_program(pid);
    // The server takes the program's windows down after it has gone; that is no one's damage.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!alive)
        return std::nullopt;
    const double span = r.screen.seconds;
    r.cpu = 100 * (c1.cpu_seconds - c0.cpu_seconds) / span;
    r.server = 100 * (s1.cpu_seconds - s0.cpu_seconds) / span;
    r.wakeups = double(c1.runs - c0.runs) / span;
    return r;
}

struct Series {
    std::vector<double> total, cpu, server, wakeups, peak, first, frame, mpx, ups;
    std::vector<double> ratio; // ours only: over the baseline beside it
    std::vector<double> base_mpx, base_ups;

    void add(const Run& r) {
        total.push_back(r.cpu + r.server);
        cpu.push_back(r.cpu);
        server.push_back(r.server);
        wakeups.push_back(r.wakeups);
        peak.push_back(r.peak_mb);
        if (r.screen.first_ms >= 0) {
            first.push_back(r.screen.first_ms);
            frame.push_back(r.screen.first_frame_ms);
        }
        mpx.push_back(r.screen.mpx_per_second());
        ups.push_back(r.screen.updates_per_second());
    }
};

double med(const std::vector<double>& v) {
    return bench::spread(v).median;
}

// A baseline is counted as doing the program's work when its changed pixels and updates a
// second are both within this share of the program's.
constexpr double kMatch = 0.15;

bool matches(const support::ScreenCount& program, const support::ScreenCount& base) {
    const auto near = [](double a, double b) { return b > 0 && std::abs(a - b) <= kMatch * b; };
    return near(base.mpx_per_second(), program.mpx_per_second()) &&
           near(base.updates_per_second(), program.updates_per_second());
}

struct Ours {
    const char* name;
    std::string path;
    std::vector<std::string> base_args; // bare_sdl's, before --rate and --area
    const char* base_label;
    double most_ratio;
};

bool at_size(int w, int h, int rounds, const std::vector<Program>& peers,
             const std::vector<Ours>& ours) {
    xtest::Xvfb x(w, h, xtest::Xvfb::Reset::Never);
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    support::use_x_display();
    support::pin(x.pid(), cores().server);
    support::DamageWatch watch;
    if (!watch.ok()) {
        std::fprintf(stderr, "no DAMAGE on the X server\n");
        return false;
    }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::printf("%s: %d rounds, each program measured over %.1f s from %.1f s after its start\n",
                size.c_str(), rounds, kSeconds, kSettle);
    std::vector<Program> field = peers;
    for (const Ours& o : ours)
        field.push_back({o.name, Kind::Ours, {o.path}});
    std::map<std::string, Series> series;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        std::printf("  round %d:", r + 1);
        for (std::size_t k = 0; k < field.size(); ++k) {
            const Program& p = field[(k + std::size_t(r)) % field.size()];
            const std::optional<Run> got = run(p, watch, x.pid(), kSeconds);
            if (!got) {
                std::printf(" %s ended early;", p.name.c_str());
                ok = false;
                continue;
            }
            Series& s = series[p.name];
            s.add(*got);
            std::printf(" %s %.2f%%+%.2f%%", p.name.c_str(), got->cpu, got->server);
            if (p.kind != Kind::Ours)
                continue;
            const Ours& o = *std::find_if(ours.begin(), ours.end(),
                                          [&](const Ours& c) { return p.name == c.name; });
            const support::ScreenCount& seen = got->screen;
            Program base{std::string(o.name) + " baseline", Kind::Baseline, {BARE_SDL}};
            base.argv.insert(base.argv.end(), o.base_args.begin(), o.base_args.end());
            char arg[64];
            std::snprintf(arg, sizeof arg, "--rate=%.2f", seen.updates_per_second());
            base.argv.push_back(arg);
            std::snprintf(arg, sizeof arg, "--area=%.0f", seen.pixels_per_update());
            base.argv.push_back(arg);
            const std::optional<Run> b =
                seen.updates ? run(base, watch, x.pid(), kSeconds) : std::nullopt;
            if (!b) {
                std::printf(" (no baseline)");
                continue;
            }
            std::printf(" (base %.2f%%+%.2f%%, %.2f/%.2f Mpx/s, %.1f/%.1f updates/s)", b->cpu,
                        b->server, seen.mpx_per_second(), b->screen.mpx_per_second(),
                        seen.updates_per_second(), b->screen.updates_per_second());
            s.base_mpx.push_back(b->screen.mpx_per_second());
            s.base_ups.push_back(b->screen.updates_per_second());
            if (matches(seen, b->screen) && b->cpu + b->server > 0)
                s.ratio.push_back((got->cpu + got->server) / (b->cpu + b->server));
            else
                std::printf(" (baseline off the program's work)");
            std::printf(";");
        }
        std::printf("\n");
    }

    std::printf("  %-11s %8s %8s %8s %9s %8s %8s %9s %9s %9s\n", "", "program", "Xvfb", "sum",
                "wakeups/s", "peak MB", "Mpx/s", "updates/s", "first px", "frame");
    const auto row = [&](const std::string& name) {
        const Series& s = series[name];
        std::printf("  %-11s %7.2f%% %7.2f%% %7.2f%% %9.0f %8.1f %8.2f %9.1f %6.1f ms %6.1f ms\n",
                    name.c_str(), med(s.cpu), med(s.server), med(s.total), med(s.wakeups),
                    bench::spread(s.peak).max, med(s.mpx), med(s.ups), med(s.first), med(s.frame));
    };
    double cheapest = 0;
    std::string cheapest_name;
    for (const Program& p : peers) {
        row(p.name);
        const double t = med(series[p.name].total);
        if (!series[p.name].total.empty() && (cheapest_name.empty() || t < cheapest))
            cheapest = t, cheapest_name = p.name;
    }
    for (const Ours& o : ours)
        row(o.name);
    for (const Ours& o : ours) {
        const Series& s = series[o.name];
        std::printf("  %s's baseline (%s): %.2f Mpx/s at %.1f updates/s against the program's "
                    "%.2f at %.1f; %zu of %zu rounds matched\n",
                    o.name, o.base_label, med(s.base_mpx), med(s.base_ups), med(s.mpx), med(s.ups),
                    s.ratio.size(), s.total.size());
    }
    for (const Ours& o : ours) {
        const Series& s = series[o.name];
        bench::figure(kName,
                      std::string(o.name) + " + X server " + size + " / cheapest peer (" +
                          cheapest_name + ")",
                      bench::spread(s.total), "% of a core", cheapest);
        bench::figure(kName, std::string(o.name) + " + X server " + size + " / " + o.base_label,
                      bench::spread(s.ratio), "x", o.most_ratio);
        const double most_ms = w * h > 1920 * 1080 ? 25 : 15;
        bench::figure(kName, std::string(o.name) + " first pixel on the screen " + size,
                      bench::spread(s.first), " ms", most_ms, 1);
        bench::figure(kName, std::string(o.name) + " first frame whole on the screen " + size,
                      bench::spread(s.frame), " ms", most_ms, 1);
    }
    if (w == 3840)
        bench::figure(kName, "glimmer peak memory (VmHWM) " + size,
                      bench::spread(series["glimmer"].peak), " MB", 50, 1);
    std::printf("\n");
    return ok;
}

// Each start's first pixel, for looking into where a start's time goes.
int starts_only(int w, int h, int n, const std::vector<std::string>& args) {
    xtest::Xvfb x(w, h, xtest::Xvfb::Reset::Never);
    if (!x.ok())
        return 1;
    support::use_x_display();
    support::pin(x.pid(), cores().server);
    support::DamageWatch watch;
    if (!watch.ok())
        return 1;
    std::vector<double> first, frame;
    for (int i = 0; i < n; ++i) {
        watch.restart();
        const pid_t pid = support::start_program(args, cores().program);
        for (int t = 0; t < 5000 && watch.count().first_ms < 0; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // for the frame to be whole
        const support::ScreenCount seen = watch.count();
        first.push_back(seen.first_ms);
        frame.push_back(seen.first_frame_ms);
        support::end_program(pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("%.1f ms, whole at %.1f ms\n", first.back(), frame.back());
    }
    const bench::Spread a = bench::spread(first), b = bench::spread(frame);
    std::printf("first pixel: median %.1f ms (min %.1f, max %.1f); first frame whole: median %.1f "
                "ms (min %.1f, max %.1f)\n",
                a.median, a.min, a.max, b.median, b.min, b.max);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    support::pin(0, cores().driver);
    if (argc > 4 && std::strcmp(argv[1], "--starts") == 0) {
        int w = 0, h = 0;
        if (std::sscanf(argv[2], "%dx%d", &w, &h) != 2)
            return 2;
        return starts_only(w, h, std::atoi(argv[3]), {argv + 4, argv + argc});
    }
    const bool quick = bench::quick() || (argc > 1 && std::strcmp(argv[1], "--quick") == 0);
    std::vector<Program> peers;
    for (const char* name : {"attraction", "bouboule", "penrose", "swirl", "starfish"}) {
        const std::string path = std::string(XSCREENSAVER_HACKS) + "/" + name;
        if (access(path.c_str(), X_OK) != 0) {
            std::fprintf(stderr, "%s is not installed (%s)\n", name, path.c_str());
            continue;
        }
        peers.push_back({name, Kind::Peer, {path, "-root"}});
    }
    const std::vector<Ours> ours = {
        {"glimmer", GLIMMER, {"--frame=565"}, "SDL2 scaling its changed rectangles", 0.5},
        {"skiff", SKIFF, {}, "SDL2 doing its pixel work", 1.0},
        {"reel", REEL, {}, "SDL2 doing its pixel work", 1.0},
    };
    bool ok = !peers.empty();
    for (const auto& [w, h] : {std::pair{1920, 1080}, {3840, 2160}})
        ok = at_size(w, h, quick ? 3 : 9, peers, ours) && ok;
    return ok ? 0 : 1;
}
