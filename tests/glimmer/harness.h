#pragma once
// Running glimmer in a test. The program keeps process-wide state (its globals and the statics of
// updateFrame), so every scenario runs in a forked child on a fresh platform on the virtual clock;
// the child writes what it saw as named texts to a pipe and the parent test checks them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <ddraw.h>

#include "ddraw/testing.h"
#include "platform_run.h"
#include "raster/surface.h"
#include "support/test_host.h"
#include "win32/platform.h"

// glimmer's own objects and functions.
extern LPDIRECTDRAW lpDD;
extern LPDIRECTDRAWSURFACE lpDDSPrimary;
extern LPDIRECTDRAWSURFACE lpDDSBack;
extern LPDIRECTDRAWSURFACE lpDDSOne;
extern LPDIRECTDRAWPALETTE lpDDPal;
extern BOOL bActive;
extern char szBitmap[];
extern int xpos[3], ypos[3], xdir[3], ydir[3];
void updateFrame(void);
HRESULT restoreAll(void);
void finiObjects(void);

namespace glimmer_test {

using Obs = std::map<std::string, std::string>;
namespace dt = ddraw::testing;

// A scenario is a child process of its own: its session lasts as long as it does.
inline std::optional<dt::Session>& scenario_session() {
    static std::optional<dt::Session> open;
    return open;
}
// The DirectDraw testing session of the scenario, which fresh_platform opens.
inline dt::Session& session() {
    return scenario_session().value();
}

inline const char* method_name(dt::Method m) {
    switch (m) {
    case dt::Method::DirectDrawCreate:
        return "DirectDrawCreate";
    case dt::Method::SetCooperativeLevel:
        return "SetCooperativeLevel";
    case dt::Method::SetDisplayMode:
        return "SetDisplayMode";
    case dt::Method::CreateSurface:
        return "CreateSurface";
    case dt::Method::CreatePalette:
        return "CreatePalette";
    case dt::Method::GetAttachedSurface:
        return "GetAttachedSurface";
    case dt::Method::SetPalette:
        return "SetPalette";
    case dt::Method::SetColorKey:
        return "SetColorKey";
    case dt::Method::BltFast:
        return "BltFast";
    case dt::Method::Flip:
        return "Flip";
    case dt::Method::Restore:
        return "Restore";
    case dt::Method::GetDC:
        return "GetDC";
    case dt::Method::Lock:
        return "Lock";
    }
    return "?";
}

// The recorded calls from index `from` on, as names separated by spaces.
inline std::string calls_since(std::size_t from) {
    std::string s;
    const auto& c = session().calls();
    for (std::size_t i = from; i < c.size(); ++i) {
        s += (s.empty() ? "" : " ");
        s += method_name(c[i]);
    }
    return s;
}

// Standard output of the child, sent to a file so that the test can read what the program wrote.
class StdoutCapture {
  public:
    StdoutCapture() {
        char name[] = "/tmp/glimmer-stdout-XXXXXX";
        fd_ = mkstemp(name);
        unlink(name);
        std::fflush(stdout);
        dup2(fd_, 1);
    }
    // Everything written so far (after flushing the standard library's buffer).
    std::string text() {
        std::fflush(stdout);
        std::string s;
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(fd_, buf, sizeof buf, at)) > 0) {
            s.append(buf, std::size_t(n));
            at += n;
        }
        return s;
    }

  private:
    int fd_ = -1;
};

// FNV-1a over the pixel rows of a surface (padding excluded).
inline std::uint64_t checksum(const raster::Surface& s) {
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t row =
        std::size_t(s.width()) * std::size_t(raster::bits_per_pixel(s.format())) / 8;
    for (int y = 0; y < s.height(); ++y) {
        const std::uint8_t* p = s.row(y);
        for (std::size_t i = 0; i < row; ++i) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    return h;
}

// One row of a frame as raw bytes.
inline std::string frame_row(const raster::Surface& s, int y) {
    if (s.empty() || y < 0 || y >= s.height()) {
        return {};
    }
    const std::size_t row =
        std::size_t(s.width()) * std::size_t(raster::bits_per_pixel(s.format())) / 8;
    return std::string(reinterpret_cast<const char*>(s.row(y)), row);
}

// A fresh platform run for one scenario, with its DirectDraw testing session open. Both last as
// long as the scenario's child process.
inline support::TestHost& fresh_platform(host::VirtualClockConfig config = {}) {
    static std::optional<win32::Platform> run;
    support::TestHost& host = test_run::begin<support::TestHost>(run, config);
    scenario_session().emplace();
    return host;
}

// Runs body in a forked child and returns what it observed. A child that crashes, is killed or
// exits otherwise than through here fails the test, and so does one still running after
// limit_s seconds.
inline Obs isolated(const std::function<void(Obs&)>& body, unsigned limit_s = 240) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(limit_s); // a scenario that never ends is a failure, not a hang
        Obs obs;
        body(obs);
        std::string out;
        for (const auto& [k, v] : obs) {
            out += k + "\n" + std::to_string(v.size()) + "\n" + v;
        }
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) {
                _exit(3);
            }
            p += n;
            left -= std::size_t(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::string in;
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        in.append(buf, std::size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "scenario child ended abnormally: "
                      << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                              : "exit " + std::to_string(WEXITSTATUS(status)));
        return {};
    }
    Obs obs;
    std::size_t at = 0;
    while (at < in.size()) {
        const std::size_t k_end = in.find('\n', at);
        const std::size_t n_end = in.find('\n', k_end + 1);
        if (k_end == std::string::npos || n_end == std::string::npos) {
            ADD_FAILURE() << "garbled report";
            break;
        }
        const std::string key = in.substr(at, k_end - at);
        const std::size_t len = std::stoul(in.substr(k_end + 1, n_end - k_end - 1));
        obs[key] = in.substr(n_end + 1, len);
        at = n_end + 1 + len;
    }
    return obs;
}

} // namespace glimmer_test
