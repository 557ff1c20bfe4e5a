#pragma once
// Running programs and reading what they use: a program started as a child on a processor of
// its own and ended as a desktop ends it; whole-process CPU readings, this process's own and
// another's (the X server's work is part of every presenting path's cost), wake-ups and peak
// memory; and a function run in a child process that reports a plain result back through a pipe,
// so that SDL starts fresh in it and its CPU time is its own.

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace support {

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

// Keeps a process (0: this one) on one processor.
inline void pin(pid_t pid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

// Starts args[0] with args on processor `cpu` (none when negative), its output dropped; the
// child's pid, or -1.
inline pid_t start_program(const std::vector<std::string>& args, int cpu = -1) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (cpu >= 0)
            pin(0, cpu);
        if (FILE* f = std::freopen("/dev/null", "w", stdout))
            (void)f;
        if (FILE* f = std::freopen("/dev/null", "w", stderr))
            (void)f;
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Ends a started program as a session ends its clients, SIGTERM, and SIGKILL after a second.
inline void end_program(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A running process's peak resident memory (VmHWM) in MB, 0 when it cannot be read.
inline double peak_mb(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    double mb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            mb = std::atof(line + 6) / 1024;
    std::fclose(f);
    return mb;
}

// SDL's choice of video driver falls to the private X display that DISPLAY now names.
inline void use_x_display() {
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
}

} // namespace support
