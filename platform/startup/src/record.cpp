#include "record.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/scripted.h"
#include "input_script.h"
#include "png/png.h"
#include "shown_screen.h"
#include "win32/platform.h"

namespace startup {
namespace {

using Clock = std::chrono::steady_clock;

class Progress {
  public:
    Progress(std::string_view name, int total)
        : name_(name), total_(total), shown_(isatty(STDERR_FILENO)), start_(Clock::now()) {}

    void update(int done) {
        if (!shown_)
            return;
        const auto now = Clock::now();
        if (done < total_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double left = done > 0 ? elapsed * (total_ - done) / done : 0;
        std::fprintf(stderr, "\r%.*s: recording %3d%% (%d of %d frames), about %.0f s left ",
                     int(name_.size()), name_.data(), total_ ? done * 100 / total_ : 100, done,
                     total_, std::ceil(left));
        if (done >= total_)
            std::fputc('\n', stderr);
    }

  private:
    std::string_view name_;
    int total_;
    bool shown_;
    Clock::time_point start_, last_{};
};

std::optional<std::string> read_text_file(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "not a regular file";
        return std::nullopt;
    }
    if (std::filesystem::file_size(path, ec) > (1u << 20)) {
        error = "larger than 1 MB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int record(const Options& options, const ProgramInfo& program, int (*run)()) {
    const std::string name(program.name);
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
        return 1;
    };
    InputScript input;
    if (options.input) {
        std::string error;
        const auto text = read_text_file(*options.input, error);
        if (!text)
            return fail("--input " + *options.input + ": " + error);
        input = parse_input_script(*text);
        if (!input.error.empty())
            return fail("--input " + *options.input + ": " + input.error);
    }
    const std::string& out = *options.record;
    const bool series = out.back() == '/';

    const int width = options.size.width, height = options.size.height;
    // The recording's display refreshes at least as often as it is filmed, so every frame
    // filmed can show a picture of its own.
    host::ScriptedConfig config{width, height, std::max(60, options.fps), 0};
    host::ScriptedHost& h = host::ScriptedHost::install(config);
    const auto end_ms = std::uint64_t(std::llround(options.seconds * 1000));
    for (const TimedEvent& ev : input.events)
        for (const host::Event& e : ev.events)
            h.at(ev.time_ms, e);
    h.at(end_ms, host::script::quit());

    raster::Surface screen = raster::Surface::create(width, height, raster::PixelFormat::Xrgb8888);
    if (screen.empty())
        return fail("no memory for a " + std::to_string(width) + "x" + std::to_string(height) +
                    " screen");
    const int total = int(std::llround(options.seconds * options.fps));
    png::Animation animation(width, height, options.fps);
    std::vector<std::vector<std::uint8_t>> stills; // the series, when one is asked for
    Progress progress(program.name, total);
    int taken = 0;
    std::string failure;
    host::detail::FrameScaler scaler;
    // Frame k shows the screen at k / fps seconds: the picture of the interval [from, to) of
    // the clock that holds that moment.
    h.on_clock = [&](std::uint64_t from, std::uint64_t to) {
        (void)from;
        const raster::Surface* picture = nullptr;
        while (taken < total && frame_due(taken, to, options.fps)) {
            if (!picture)
                picture = &shown_screen(h, screen, scaler, options.scale);
            if (series) {
                std::string error;
                stills.push_back(png::encode(*picture, &error));
                if (stills.back().empty() && failure.empty())
                    failure = error;
            } else {
                animation.add_frame(*picture);
            }
            progress.update(++taken);
        }
    };
    win32::fix_random_seed(options.seed);
    const int status = run();
    h.on_clock = nullptr;
    win32::fix_random_seed(std::nullopt);

    if (!failure.empty())
        return fail("cannot encode a frame: " + failure);
    std::string error;
    if (series) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (ec)
            return fail(out + ": " + ec.message());
        for (std::size_t i = 0; i < stills.size(); ++i) {
            char file[32];
            std::snprintf(file, sizeof file, "frame-%05zu.png", i + 1);
            if (!png::write_file(out + file, stills[i], error))
                return fail(out + file + ": " + error);
        }
        std::fprintf(stderr, "%s: wrote %zu frames into %s\n", name.c_str(), stills.size(),
                     out.c_str());
        return status;
    }
    const std::vector<std::uint8_t> bytes = animation.finish(&error);
    if (bytes.empty())
        return fail("nothing to write: " + error);
    if (!png::write_file(out, bytes, error))
        return fail(out + ": " + error);
    std::fprintf(stderr, "%s: wrote %d frames to %s (%zu KB)\n", name.c_str(), animation.frames(),
                 out.c_str(), bytes.size() / 1024);
    return status;
}

} // namespace startup
