// The layer on a real display: e2e_popup under a private Xvfb with the SDL host.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "support/xvfb.h"

namespace {

using namespace std::chrono_literals;

// The popup covers the whole screen, so these sizes fix where its quadrants and checker land; the
// probes below are computed from them.
constexpr int kW = 640, kH = 480;

// A pid of -1 means that the pipe or the fork failed. The descriptor belongs to the caller until
// read_all closes it.
struct Child {
    pid_t pid = -1;
    int err_fd = -1; // the child's standard error
};

Child start(const char* path) {
    int fds[2];
    Child c;
    if (pipe(fds) != 0)
        return c;
    c.pid = fork();
    if (c.pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        execl(path, path, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent drops its write end, or read_all would never see end of file.
    close(fds[1]);
    c.err_fd = fds[0];
    return c;
}

// The child's exit status, or nullopt when it was still running after patience.
std::optional<int> wait_for(pid_t pid, std::chrono::seconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // A match also reaps the child, so its pid must not be waited for or killed afterwards.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// Reads until every write end is closed, so the tests call it once the child has been reaped.
std::string read_all(int fd) {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    close(fd);
    return out;
}

bool poll_screen(const std::function<bool(const xtest::Shot&)>& check,
                 std::chrono::seconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        const auto shot = xtest::screenshot(kW, kH);
        if (shot.width == kW && check(shot))
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The popup splits at x = 320 below a 100-pixel band, so (160, 200) is red and (480, 200) green.
// The checker covers rows 400 to 479: row 410 crosses its upper cells, row 450 its lower ones.
bool pattern_shown(const xtest::Shot& s) {
    if (s.pixel(kW / 4, 200) != 0xFF0000 || s.pixel(3 * kW / 4, 200) != 0x00FF00)
        return false;
    // The checker: 40 x 40 cells in the bottom-left corner.
    if (s.pixel(10, kH - 70) != 0x0000FF || s.pixel(50, kH - 70) != 0xFFFFFF ||
        s.pixel(10, kH - 30) != 0xFFFFFF || s.pixel(50, kH - 30) != 0x0000FF)
        return false;
    if (s.pixel(5, 5) != 0x000000)
        return false; // erased with the class brush
    // Counting yellow pixels around the text's origin (20, 40) avoids depending on exact glyph
    // shapes.
    int yellow = 0;
    for (int y = 35; y < 70; ++y)
        for (int x = 15; x < 250; ++x)
            yellow += s.pixel(x, y) == 0xFFFF00;
    return yellow > 40;
}

TEST(Win32OnXvfb, PopupShowsItsPatternAndEndsOnAClick) {
    xtest::Xvfb x(kW, kH);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // The child inherits this environment, so it is cleared before start; otherwise SDL could pick
    // another driver or a Wayland desktop instead of Xvfb.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    Child c = start(E2E_POPUP);
    ASSERT_GT(c.pid, 0);
    const bool shown = poll_screen(pattern_shown, 20s);
    const bool marked =
        shown && poll_screen(
                     [](const xtest::Shot& s) {
                         return s.pixel(320, 40) == 0xFF00FF; // drawn after 20 timer ticks
                     },
                     20s);
    xtest::run("xdotool mousemove 320 300 click 1");
    auto status = wait_for(c.pid, 15s);
    // Killing a stuck child closes its end of the pipe, which lets read_all finish; status stays
    // empty and fails the assertion below.
    if (!status)
        kill(c.pid, SIGKILL), waitpid(c.pid, nullptr, 0);
    const std::string err = read_all(c.err_fd);
    EXPECT_TRUE(shown) << err;
    EXPECT_TRUE(marked) << "the timer's marker never appeared";
    ASSERT_TRUE(status.has_value()) << "still running after the click";
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << err;
}

TEST(Win32WithoutDisplay, FailsCleanlyWithAMessage) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    Child c = start(E2E_POPUP);
    ASSERT_GT(c.pid, 0);
    auto status = wait_for(c.pid, 30s);
    if (!status)
        kill(c.pid, SIGKILL), waitpid(c.pid, nullptr, 0);
    const std::string err = read_all(c.err_fd);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(err.find("no usable display"), std::string::npos) << err;
}

} // namespace
