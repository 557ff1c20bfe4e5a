#pragma once
// Whole-process CPU readings for the display benchmarks: this process's own, another process's
// (the X server's work is part of every presenting path's cost), and a child process that reports
// a plain result back through a pipe, so that SDL starts fresh in it and its CPU time is its own.

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

// Milliseconds since the driver started this process: it puts its own CLOCK_MONOTONIC reading,
// in nanoseconds, in STARFALL_T0_NS. 0 when that is not set.
inline double ms_since_start() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const double now = double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    const char* t0 = std::getenv("STARFALL_T0_NS");
    return t0 ? (now - std::strtod(t0, nullptr)) / 1e6 : 0.0;
}

inline double cpu_seconds(const rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds this process has used so far.
inline double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpu_seconds(u);
}

// What the scheduler counted for another running process: its threads' run time and how many
// times they were put on a processor (each wake-up is one).
struct Sched {
    double cpu_seconds = 0;
    unsigned long long runs = 0;
};

// From /proc/PID/task/*/schedstat (nanoseconds: the clock ticks of /proc/PID/stat are 10 ms, too
// coarse for a few seconds of a mostly idle program); zeros when it cannot be read.
inline Sched process_sched(pid_t pid) {
    Sched s;
    const std::string task = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(task.c_str());
    if (!d)
        return s;
    unsigned long long ns = 0;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        FILE* f = std::fopen((task + "/" + e->d_name + "/schedstat").c_str(), "r");
        if (!f)
            continue;
        unsigned long long run = 0, waited = 0, runs = 0;
        if (std::fscanf(f, "%llu %llu %llu", &run, &waited, &runs) == 3) {
            ns += run;
            s.runs += runs;
        }
        std::fclose(f);
    }
    closedir(d);
    s.cpu_seconds = double(ns) * 1e-9;
    return s;
}

// CPU seconds another running process has used so far, 0 when it cannot be read.
inline double process_cpu_seconds(pid_t pid) {
    return process_sched(pid).cpu_seconds;
}

// Runs fn() in a child process and returns the Result it sends back (a value-initialised one
// when the child fails). Result must be trivially copyable.
template <class Fn> auto in_child(Fn fn) -> decltype(fn()) {
    using Result = decltype(fn());
    int fds[2];
    if (pipe(fds) != 0) {
        return {};
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Result r = fn();
        const ssize_t n = write(fds[1], &r, sizeof r);
        _exit(n == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r, sizeof r) != sizeof r) {
        r = {};
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

// SDL's choice of video driver falls to the private X display that DISPLAY now names.
inline void use_x_display() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
}

} // namespace bench
