/*
 * Runs a program on a virtual clock and writes what its screen shows, as one animated PNG or as
 * numbered PNG files in a folder. record() checks the input script and the output before anything
 * runs, then schedules the script's events and a final quit on the host. While run() is busy, the
 * host's on_clock callback takes the frames that have come due and writes them. A single file is
 * built as a new file and gets its real name only after the animation is finished.
 */
#include "record.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "files/files.h"
#include "host/virtual_clock.h"
#include "input_script.h"
#include "png/png.h"
#include "shown_screen.h"
#include "win32/platform.h"

namespace startup {
namespace {

using Clock = std::chrono::steady_clock;

// A progress line on standard error, drawn only when that is a terminal, so logs stay free of it.
// It keeps a view of the name, which must outlive it.
class Progress {
  public:
    Progress(std::string_view name, int total)
        : name_(name), total_(total), shown_(isatty(STDERR_FILENO)), start_(Clock::now()) {}

    void update(int done) {
        if (!shown_)
            return;
        const auto now = Clock::now();
        // Redraws at most ten times a second, but lets the last frame through so that the line
        // ends at 100% and gets its newline.
        if (done < total_ && now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // Assumes the remaining frames take as long as those done: 30 of 300 in 2 s leaves 2 * 270
        // / 30 = 18 s.
        const double left = done > 0 ? elapsed * (total_ - done) / done : 0;
        std::fprintf(stderr, "\r%.*s: recording %3d%% (%d of %d frames), about %.0f s left ",
                     int(name_.size()), name_.data(), total_ ? done * 100 / total_ : 100, done,
                     total_, std::ceil(left));
        if (done >= total_)
            std::fputc('\n', stderr);
    }

    // A failure's line starts a line of its own.
    void interrupted() {
        // last_ is still at its initial value when no progress line was drawn, and then there is
        // no line to end.
        if (shown_ && last_ != Clock::time_point{})
            std::fputc('\n', stderr);
    }

  private:
    std::string_view name_;
    int total_;
    bool shown_;
    Clock::time_point start_, last_{};
};

// The animation's bytes, into the recording's new file.
class FileSink : public png::Sink {
  public:
    // Holds only a reference, so the file must outlive the sink.
    explicit FileSink(files::NewFile& file) : file_(file) {}
    bool write(std::span<const std::uint8_t> bytes) override { return file_.write(bytes); }
    bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        return file_.write_at(offset, bytes);
    }
    std::string why() const override { return file_.error(); }

  private:
    files::NewFile& file_;
};

constexpr std::size_t kMaxScriptBytes = 1 << 20;

} // namespace

// Expects options that parse_options accepted: options.record must be set and not empty, because
// it is dereferenced and its last character read.
int record(const Options& options, const ProgramInfo& program, int (*run)()) {
    const std::string name(program.name);
    auto fail = [&](const std::string& what) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str());
        return 1;
    };
    // Interrupted, the recorder leaves no half-written file, and what was there stays.
    files::remove_new_files_on_fatal_signals();
    const int width = options.size.width, height = options.size.height;
    InputScript input;
    if (options.input) {
        std::string error;
        const auto bytes = files::read_regular(*options.input, kMaxScriptBytes, error);
        if (!bytes)
            return fail("cannot read " + files::shown(*options.input) + ": " + error);
        input = parse_input_script(std::string(bytes->begin(), bytes->end()), width, height);
        if (!input.error.empty())
            return fail("--input " + files::shown(*options.input) + ": " + input.error);
    }
    const std::string& out = *options.record;
    const std::string shown_out = files::shown(out);
    const bool series = out.back() == '/';
    std::optional<files::NewFile> file;
    if (series) {
        std::error_code ec;
        std::filesystem::create_directories(out, ec);
        if (ec)
            return fail("cannot make the folder " + shown_out + ": " + ec.message());
    } else {
        if (const auto refused = files::refuses_replacing(out))
            return fail(shown_out + ": " + *refused);
        // Opened before the run, so an output that cannot be written is reported before any frame
        // is recorded.
        file.emplace(out);
        if (!file->ok())
            return fail("cannot write " + shown_out + ": " + file->error());
    }

    // The recording's display refreshes at least as often as it is filmed, so every frame
    // filmed can show a picture of its own.
    host::VirtualClockConfig config{width, height, std::max(60, options.fps), 0};
    auto owned = std::make_unique<host::VirtualClockHost>(config);
    // Taken before the pointer is moved into the platform. The move hands over ownership and
    // leaves the host where it is, so h stays valid as long as platform lives.
    host::VirtualClockHost& h = *owned;
    // The program's run on the virtual clock, which ends after the recording is written.
    win32::Platform platform(std::move(owned));
    const auto end_ms = std::uint64_t(std::llround(options.seconds * 1000));
    for (const TimedEvent& ev : input.events)
        for (const host::Event& e : ev.events)
            h.at(ev.time_ms, e);
    h.at(end_ms, host::script::quit());

    raster::Surface screen = raster::Surface::create(width, height, raster::PixelFormat::Xrgb8888);
    if (screen.empty())
        return fail("no memory for a " + std::to_string(width) + "x" + std::to_string(height) +
                    " screen");
    // 2.5 s at 30 frames a second makes 75 frames. With the limits on --seconds and --fps the most
    // is 3600 * 100 = 360000, which fits an int.
    const int total = int(std::llround(options.seconds * options.fps));
    // The animation refers to the sink and the sink to the file. Locals are destroyed in reverse
    // order, so each must be declared after the one it uses.
    std::optional<FileSink> sink;
    std::optional<png::Animation> animation;
    if (file) {
        sink.emplace(*file);
        animation.emplace(*sink, width, height, options.fps);
    }
    Progress progress(program.name, total);
    int taken = 0;
    std::string failure;
    raster::FrameScaler scaler;
    // Frame k shows the screen at k / fps seconds: the picture of the interval [from, to) of
    // the clock that holds that moment. Each is written as it is taken; the first that cannot
    // be is reported at once and ends the program.
    h.on_clock = [&](std::uint64_t from, std::uint64_t to) {
        (void)from;
        const raster::Surface* picture = nullptr;
        // One step of the clock may make several frames due. At 30 frames a second, a step from 0
        // to 100 ms takes frames 0, 1 and 2 (2000 < 3000), but not 3 (3000 < 3000 is false). They
        // share one picture, composed only if a frame is due.
        while (failure.empty() && taken < total && frame_due(taken, to, options.fps)) {
            if (!picture)
                picture = &shown_screen(h, screen, scaler, options.scale);
            if (series) {
                char frame[32];
                // Files count from 1: "frame-00001.png". Beyond 99999 the number grows a digit,
                // for which the buffer has room.
                std::snprintf(frame, sizeof frame, "frame-%05d.png", taken + 1);
                std::string error;
                const std::vector<std::uint8_t> bytes = png::encode(*picture, &error);
                if (bytes.empty())
                    failure = "cannot encode a frame: " + error;
                else if (!png::write_file(out + frame, bytes, error))
                    failure = "cannot write " + files::shown(out + frame) + ": " + error;
            } else if (!animation->add_frame(*picture)) {
                failure = "cannot write " + shown_out + ": " + animation->error();
            }
            if (!failure.empty()) {
                progress.interrupted();
                // Called only to print the line; the status 1 is returned after run() has come
                // back.
                fail(failure);
                // Asks the program to end. Until it does, the clock may move on, and the non-empty
                // failure keeps further frames from being taken.
                h.queue(host::script::quit());
                break;
            }
            progress.update(++taken);
        }
    };
    win32::fix_random_seed(options.seed);
    const int status = run();
    // The callback captures locals of this function by reference, and the host outlives several of
    // them, as platform is destroyed later.
    h.on_clock = nullptr;
    win32::fix_random_seed(std::nullopt);

    if (!failure.empty())
        return 1;
    if (series) {
        std::fprintf(stderr, "%s: wrote %d frames into %s\n", name.c_str(), taken,
                     shown_out.c_str());
        return status;
    }
    // Must succeed before rename_to below, so that an unfinished animation never takes the place
    // of what was at the target name.
    if (!animation->finish())
        return fail("cannot write " + shown_out + ": " + animation->error());
    const int frames = animation->frames();
    animation.reset();
    // Seeking to the end gives the size in bytes for the closing message.
    const auto size = lseek(file->fd(), 0, SEEK_END);
    if (!file->rename_to(out))
        return fail("cannot write " + shown_out + ": " + file->error());
    std::fprintf(stderr, "%s: wrote %d frames to %s (%lld KB)\n", name.c_str(), frames,
                 shown_out.c_str(), (long long)(size / 1024));
    return status;
}

} // namespace startup
