#pragma once
// A private X display for tests and benchmarks: Xvfb on a free display number (Xvfb picks it
// itself and reports it through a pipe when it is ready), screenshots through ImageMagick, and
// input through xdotool. DISPLAY is set for this process and its children.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace xtest {

class Xvfb {
  public:
    // Xvfb on its own resets itself (and compiles its keymap afresh) whenever its last client
    // leaves, and a client that connects meanwhile waits for that. A desktop's server never
    // does: its window manager stays connected. Reset::Never runs it so.
    enum class Reset { WhenLastClientLeaves, Never };

    // extra: more of Xvfb's options, e.g. {"-extension", "MIT-SHM"} for a server without it;
    // depth: the screen's bits per pixel (16 and 15 as old and embedded displays have it).
    Xvfb(int width, int height, Reset reset = Reset::WhenLastClientLeaves,
         const std::vector<std::string>& extra = {}, int depth = 24)
        : width_(width), height_(height) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string screen =
            std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<const char*> argv = {"Xvfb", "-displayfd",   fd.c_str(),  "-screen",
                                             "0",    screen.c_str(), "-nolisten", "tcp"};
            if (reset == Reset::Never)
                argv.push_back("-noreset");
            for (const std::string& e : extra)
                argv.push_back(e.c_str());
            argv.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
            display_ = ":" + number;
            setenv("DISPLAY", display_.c_str(), 1);
        }
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    int width() const { return width_; }
    int height() const { return height_; }
    pid_t pid() const { return pid_; }

  private:
    int width_, height_;
    pid_t pid_ = -1;
    std::string display_;
};

// The whole screen as RGB bytes, empty when the shot failed.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // 0xRRGGBB
    std::uint32_t pixel(int x, int y) const {
        const std::size_t i = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

inline Shot screenshot(int width, int height) {
    Shot shot;
    FILE* p = popen("import -window root -depth 8 rgb:- 2>/dev/null", "r");
    if (!p)
        return shot;
    std::vector<std::uint8_t> bytes(std::size_t(width) * std::size_t(height) * 3);
    const std::size_t got = fread(bytes.data(), 1, bytes.size(), p);
    pclose(p);
    if (got == bytes.size()) {
        shot.width = width;
        shot.height = height;
        shot.rgb = std::move(bytes);
    }
    return shot;
}

inline int run(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace xtest
