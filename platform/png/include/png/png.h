#pragma once
// PNG pictures of the programs' pixels: single images (the screenshot key) and animations (the
// recorder), encoded by libpng. Output is deterministic: the same pixels give the same bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "raster/surface.h"

namespace png {

// An 8-bit RGB PNG of the image (any raster format). Empty, with the reason in error, on failure.
std::vector<std::uint8_t> encode(const raster::Surface& image, std::string* error = nullptr);

// 8-bit samples in rows, top-down with nothing between them: RGB, or RGBA with straight alpha.
struct Rows {
    std::span<const std::uint8_t> samples;
    int width = 0, height = 0;
    bool alpha = false;
};

// How hard the compressor works: Fast for pictures taken while a program runs, Smallest for
// pictures made once and kept.
enum class Effort { Fast, Smallest };

// The rows as a PNG. Empty, with the reason in error, when the samples do not fill the size or a
// side is not in 1..raster::kMaxSide.
std::vector<std::uint8_t> encode(const Rows& rows, Effort effort, std::string* error = nullptr);

// Writes bytes to a file that must not exist yet (it is never replaced, nor is a dangling link
// at its name followed), through a temporary file beside it, so a reader never sees half a
// picture; its mode is 0666 less the umask. False, with the reason, on failure.
bool write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error);

// Writes bytes to path through a temporary file renamed into place: an existing regular file is
// replaced whole, anything else that is there (a folder, a device) is refused, and so is a file
// its user may not write. New files get mode 0666 less the umask.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error);

// Where an animation's bytes go, as they are made.
class Sink {
  public:
    virtual ~Sink() = default;
    // Appends bytes; false when they could not all be written.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    // Writes over bytes appended before (the frame count, known only at the end).
    virtual bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // Why the last write failed.
    virtual std::string why() const = 0;
};

// An animated PNG of equal-sized frames shown at a fixed rate, written to a sink as the frames
// come, so that its length costs no memory. Each frame after the first stores only the rectangle
// that changed, with unchanged pixels transparent over the frame before, and a frame equal to
// the one before lengthens that one. Frames are compressed on worker threads, as many at a time
// as the threads and a fixed budget of memory allow (taken whole at the start, so that a film's
// length and what it shows never add to it), and written in order.
class Animation {
  public:
    Animation(Sink& out, int width, int height, int fps, unsigned threads = 0); // 0: one a core
    ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // A frame of width x height in any raster format. False, with the reason in error(), for a
    // frame of another size, when memory runs out, or at the first write that fails: nothing
    // more is written after a failure.
    bool add_frame(const raster::Surface& frame);
    int frames() const;
    // Writes what is left and the end of the file, then the frame count in its place. False,
    // with the reason, when nothing was added or anything failed.
    bool finish();
    const std::string& error() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace png
