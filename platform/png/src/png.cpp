#include "png/png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "files/files.h"
#include "raster/blit.h"

namespace png {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

std::uint32_t get_u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void put_chunk(Bytes& out, const char type[4], std::span<const std::uint8_t> data) {
    put_u32(out, std::uint32_t(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0, out.data() + start, uInt(out.size() - start));
    put_u32(out, std::uint32_t(crc));
}

// Rows of 8-bit samples, RGB or RGBA, made here and handed to libpng.
struct Raw {
    int width = 0, height = 0;
    bool alpha = false;
    Bytes pixels;
    Rows rows() const { return {pixels, width, height, alpha}; }
};

// The PNG of the rows into out, whose room is kept from one picture to the next.
bool encode_rows_into(const Rows& rows, Effort effort, Bytes& out, std::string* error) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error)
            *error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        if (error)
            *error = "libpng failed to encode the picture";
        return false;
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(rows.width), png_uint_32(rows.height), 8,
                 rows.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (effort == Effort::Smallest) {
        // zlib's longest search over libpng's adaptive choice of filter per row.
        png_set_compression_level(png, 9);
    } else {
        png_set_compression_level(png, Z_DEFAULT_COMPRESSION);
        // An animation frame is mostly runs of clear pixels: run-length matching alone
        // compresses it at several times the speed of a full search, for files about half as
        // large again.
        if (rows.alpha)
            png_set_compression_strategy(png, Z_RLE);
        // The sub filter alone: nearly as small as libpng's adaptive choice on flat night
        // skies, and much cheaper.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_write_info(png, info);
    const std::size_t row_bytes = std::size_t(rows.width) * (rows.alpha ? 4 : 3);
    for (int y = 0; y < rows.height; ++y)
        png_write_row(png, rows.samples.data() + std::size_t(y) * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

Bytes encode_rows(const Rows& rows, Effort effort, std::string* error) {
    Bytes out;
    encode_rows_into(rows, effort, out, error);
    return out;
}

// Pixels of an image as 0x00RRGGBB words.
raster::Surface as_xrgb(const raster::Surface& image) {
    if (image.format() == raster::PixelFormat::Xrgb8888)
        return raster::Surface::view(const_cast<std::uint8_t*>(image.data()), image.width(),
                                     image.height(), image.stride(), image.format());
    return raster::convert(image, raster::PixelFormat::Xrgb8888);
}

std::uint32_t xrgb_at(const raster::Surface& s, int x, int y) {
    std::uint32_t v;
    std::memcpy(&v, s.row(y) + std::size_t(x) * 4, 4);
    return v & 0xFFFFFFu;
}

} // namespace

std::vector<std::uint8_t> encode(const raster::Surface& image, std::string* error) {
    if (image.empty()) {
        if (error)
            *error = "no picture";
        return {};
    }
    const raster::Surface xrgb = as_xrgb(image);
    if (xrgb.empty()) {
        if (error)
            *error = "out of memory";
        return {};
    }
    Raw raw{xrgb.width(), xrgb.height(), false, {}};
    raw.pixels.reserve(std::size_t(raw.width) * raw.height * 3);
    for (int y = 0; y < raw.height; ++y)
        for (int x = 0; x < raw.width; ++x) {
            const std::uint32_t v = xrgb_at(xrgb, x, y);
            raw.pixels.push_back(std::uint8_t(v >> 16));
            raw.pixels.push_back(std::uint8_t(v >> 8));
            raw.pixels.push_back(std::uint8_t(v));
        }
    return encode_rows(raw.rows(), Effort::Fast, error);
}

std::vector<std::uint8_t> encode(const Rows& rows, Effort effort, std::string* error) {
    const bool sized = rows.width > 0 && rows.height > 0 && rows.width <= raster::kMaxSide &&
                       rows.height <= raster::kMaxSide &&
                       rows.samples.size() == std::size_t(rows.width) * std::size_t(rows.height) *
                                                  (rows.alpha ? 4 : 3);
    if (!sized) {
        if (error)
            *error = "the samples do not fill the picture's size";
        return {};
    }
    return encode_rows(rows, effort, error);
}

bool write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
    files::NewFile file(path);
    if (!file.write(bytes) || !file.link_to(path)) {
        error = file.error();
        return false;
    }
    return true;
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    if (const auto refused = files::refuses_replacing(path)) {
        error = *refused;
        return false;
    }
    files::NewFile file(path);
    if (!file.write(bytes) || !file.rename_to(path)) {
        error = file.error();
        return false;
    }
    return true;
}

namespace {

using Picture = std::shared_ptr<const raster::Surface>; // XRGB8888, owned

// The bounding rectangle of the pixels that differ between two pictures of one size; empty when
// none does.
raster::Rect changed_rect(const raster::Surface& a, const raster::Surface& b) {
    const int w = a.width(), h = a.height();
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* pa = reinterpret_cast<const std::uint32_t*>(a.row(y));
        const auto* pb = reinterpret_cast<const std::uint32_t*>(b.row(y));
        if (std::memcmp(pa, pb, std::size_t(w) * 4) == 0)
            continue;
        int l = 0, r = w - 1;
        while (l <= r && ((pa[l] ^ pb[l]) & 0xFFFFFFu) == 0)
            ++l;
        while (r >= l && ((pa[r] ^ pb[r]) & 0xFFFFFFu) == 0)
            --r;
        if (l > r)
            continue; // only the unused top byte differs
        x0 = std::min(x0, l);
        x1 = std::max(x1, r);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    return x1 < 0 ? raster::Rect{} : raster::Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// RGBA rows of rect of cur into raw, whose room is kept; with a picture before, pixels it
// already shows stay transparent.
void frame_rows(const raster::Surface& cur, const raster::Surface* prev, const raster::Rect& rect,
                Raw& raw) {
    raw.width = rect.w;
    raw.height = rect.h;
    raw.alpha = true;
    raw.pixels.assign(std::size_t(rect.w) * rect.h * 4, 0);
    std::uint8_t* out = raw.pixels.data();
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        const auto* c = reinterpret_cast<const std::uint32_t*>(cur.row(y)) + rect.x;
        const auto* p =
            prev ? reinterpret_cast<const std::uint32_t*>(prev->row(y)) + rect.x : nullptr;
        for (int x = 0; x < rect.w; ++x, out += 4) {
            const std::uint32_t v = c[x] & 0xFFFFFFu;
            if (p && v == (p[x] & 0xFFFFFFu))
                continue; // stays zero: transparent, the frame before shows through
            out[0] = std::uint8_t(v >> 16);
            out[1] = std::uint8_t(v >> 8);
            out[2] = std::uint8_t(v);
            out[3] = 0xFF;
        }
    }
}

// The IDAT payload of a PNG file: its IDAT chunks' data, joined.
Bytes idat_of(const Bytes& file) {
    Bytes idat;
    for (std::size_t p = 8; p + 12 <= file.size();) {
        const std::uint32_t len = get_u32(&file[p]);
        if (p + 12 + len > file.size())
            break;
        if (std::memcmp(&file[p + 4], "IDAT", 4) == 0)
            idat.insert(idat.end(), file.begin() + std::ptrdiff_t(p + 8),
                        file.begin() + std::ptrdiff_t(p + 8 + len));
        p += 12 + len;
    }
    return idat;
}

// A frame as it is stored: a rectangle of the canvas and its compressed rows.
struct Stored {
    raster::Rect rect;
    Bytes idat;
};

// What continues a frame shown for the longest delay a frame can have: one clear pixel over the
// canvas, which changes nothing.
Stored clear_pixel() {
    const Raw raw{1, 1, true, Bytes(4, 0)};
    return {{0, 0, 1, 1}, idat_of(encode_rows(raw.rows(), Effort::Fast, nullptr))};
}

constexpr int kLongestDelay = 65535; // periods: the delay's numerator has 16 bits
// What the frames being compressed may hold at once: each a copy of the picture, its rows and
// room for its PNG, all made and touched at the start, so that neither the recording's length
// nor what it shows adds to the memory it takes.
constexpr std::size_t kFlightBudget = std::size_t(128) << 20;

} // namespace

struct Animation::State {
    Sink& out;
    int width, height, fps;
    int frames_added = 0;
    Picture previous;
    std::string error;

    // Frames added and not yet written, oldest first; the workers fill them in place.
    struct Frame {
        Stored stored;
        bool same = false; // equal to the frame before: that one is shown longer instead
        bool done = false;
        std::string error;
    };
    std::deque<Frame> frames; // stable addresses under push_back and pop_front
    std::size_t most_in_flight = 1;

    // The last distinct frame, held until it is known how long it is shown.
    std::optional<Stored> held;
    int held_periods = 0;
    bool held_first = false; // the file's first frame: IDAT, and it replaces the canvas
    std::uint32_t stored_frames = 0, sequence = 0;
    std::uint64_t written = 0;
    std::uint64_t count_at = 0; // where acTL's frame count is

    struct Job {
        Frame* frame;
        Picture cur, prev;
    };
    std::mutex mutex;
    std::condition_variable work_ready, work_done;
    std::deque<Job> jobs;
    bool stopping = false;
    std::vector<std::thread> workers;

    // Pictures come back to a pool when no job needs them any more: a fresh 8 MB block per
    // frame would cost the kernel more in zeroed pages than the copy itself.
    std::vector<std::unique_ptr<raster::Surface>> pool;

    State(Sink& sink, int w, int h, int f, unsigned threads)
        : out(sink), width(w), height(h), fps(f) {
        if (threads == 0)
            threads = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t picture = std::size_t(std::max(w, 1)) * std::size_t(std::max(h, 1)) * 4;
        most_in_flight = std::clamp<std::size_t>(kFlightBudget / (3 * picture), 1, threads + 1);
        // The frame before each in flight is held too.
        for (std::size_t i = 0; i <= most_in_flight; ++i) {
            auto copy = std::make_unique<raster::Surface>(
                raster::Surface::create(width, height, raster::PixelFormat::Xrgb8888));
            if (copy->empty())
                break;
            raster::fill(*copy, copy->bounds(), 0);
            pool.push_back(std::move(copy));
        }
        threads = unsigned(std::min<std::size_t>(threads, most_in_flight));
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this, picture] { work(picture); });
    }

    ~State() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        work_ready.notify_all();
        for (auto& t : workers)
            t.join();
        // Pictures still held go back to the pool while it and its lock exist.
        jobs.clear();
        previous.reset();
    }

    // Rows and a PNG of the worker's own, made at their largest once.
    struct Room {
        Raw rows;
        Bytes png;
        explicit Room(std::size_t picture) {
            rows.pixels.assign(picture, 0);
            png.assign(picture + picture / 64 + (1 << 16), 0);
        }
    };

    static void encode_frame(Job& job, Room& room) {
        Frame& f = *job.frame;
        f.stored.rect = job.prev ? changed_rect(*job.cur, *job.prev) : job.cur->bounds();
        if (f.stored.rect.empty()) {
            f.same = true;
            return;
        }
        frame_rows(*job.cur, job.prev.get(), f.stored.rect, room.rows);
        if (encode_rows_into(room.rows.rows(), Effort::Fast, room.png, &f.error))
            f.stored.idat = idat_of(room.png);
        if (f.stored.idat.empty() && f.error.empty())
            f.error = "no image data";
    }

    void work(std::size_t picture) {
        Room room(picture);
        for (;;) {
            std::unique_lock lock(mutex);
            work_ready.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return; // what is left is dropped with the animation
            Job job = std::move(jobs.front());
            jobs.pop_front();
            lock.unlock();
            encode_frame(job, room);
            Frame* frame = job.frame;
            job = {}; // the pictures go back to the pool now
            lock.lock();
            frame->done = true;
            lock.unlock();
            work_done.notify_all();
        }
    }

    Picture copy_of(const raster::Surface& frame) {
        std::unique_ptr<raster::Surface> surface;
        {
            std::lock_guard lock(mutex);
            if (!pool.empty()) {
                surface = std::move(pool.back());
                pool.pop_back();
            }
        }
        if (!surface)
            surface = std::make_unique<raster::Surface>(
                raster::Surface::create(width, height, raster::PixelFormat::Xrgb8888));
        if (surface->empty())
            return nullptr;
        raster::blit(*surface, 0, 0, frame, frame.bounds(), raster::Rop::SrcCopy);
        return Picture(surface.release(), [this](const raster::Surface* done) {
            std::lock_guard lock(mutex);
            pool.emplace_back(const_cast<raster::Surface*>(done));
        });
    }

    bool fail(const std::string& why) {
        if (error.empty())
            error = why;
        return false;
    }

    bool put(const Bytes& bytes) {
        if (!out.write(bytes))
            return fail(out.why());
        written += bytes.size();
        return true;
    }

    bool chunk(const char type[4], std::span<const std::uint8_t> data) {
        Bytes bytes;
        put_chunk(bytes, type, data);
        return put(bytes);
    }

    bool start() {
        Bytes head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes data;
        put_u32(data, std::uint32_t(width));
        put_u32(data, std::uint32_t(height));
        data.insert(data.end(),
                    {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, filter method 0, not interlaced
        put_chunk(head, "IHDR", data);
        count_at = head.size() + 8;
        data.clear();
        put_u32(data, 0); // the frame count, written in its place at the end
        put_u32(data, 0); // loops forever
        put_chunk(head, "acTL", data);
        return put(head);
    }

    // Writes the held frame, shown for held_periods.
    bool write_held() {
        const Stored& f = *held;
        Bytes data;
        put_u32(data, sequence++);
        put_u32(data, std::uint32_t(f.rect.w));
        put_u32(data, std::uint32_t(f.rect.h));
        put_u32(data, std::uint32_t(f.rect.x));
        put_u32(data, std::uint32_t(f.rect.y));
        put_u16(data, std::uint16_t(held_periods));
        put_u16(data, std::uint16_t(fps));
        data.push_back(0);                  // dispose: leave the frame as it is
        data.push_back(held_first ? 0 : 1); // blend: the first replaces, the others go over
        if (!chunk("fcTL", data))
            return false;
        ++stored_frames;
        if (held_first) {
            held_first = false;
            return chunk("IDAT", f.idat);
        }
        // fdAT chunks: a sequence number, then a piece of the compressed rows.
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t p = 0; p < f.idat.size(); p += kPiece) {
            data.clear();
            put_u32(data, sequence++);
            const std::size_t n = std::min(kPiece, f.idat.size() - p);
            data.insert(data.end(), f.idat.begin() + std::ptrdiff_t(p),
                        f.idat.begin() + std::ptrdiff_t(p + n));
            if (!chunk("fdAT", data))
                return false;
        }
        return true;
    }

    // Takes the oldest frame, compressed: a new frame is held and the one before written; an
    // equal one lengthens the one held.
    bool take(Frame& f) {
        if (!f.error.empty())
            return fail(f.error);
        if (f.same && held) {
            if (held_periods < kLongestDelay) {
                ++held_periods;
                return true;
            }
            if (!write_held())
                return false;
            held = clear_pixel();
            held_periods = 1;
            return true;
        }
        if (held && !write_held())
            return false;
        if (!held)
            held_first = true;
        held = std::move(f.stored);
        held_periods = 1;
        return true;
    }

    // Writes the frames that are compressed, oldest first, until at most `keep` are left (those
    // waited for when need be).
    bool drain(std::size_t keep) {
        std::unique_lock lock(mutex);
        while (frames.size() > keep || (!frames.empty() && frames.front().done)) {
            work_done.wait(lock, [this] { return frames.front().done; });
            Frame f = std::move(frames.front());
            frames.pop_front();
            lock.unlock();
            const bool ok = take(f);
            lock.lock();
            if (!ok)
                return false;
        }
        return true;
    }
};

Animation::Animation(Sink& out, int width, int height, int fps, unsigned threads)
    : state_(std::make_unique<State>(out, width, height, std::max(fps, 1), threads)) {}

Animation::~Animation() = default;

int Animation::frames() const {
    return state_->frames_added;
}

const std::string& Animation::error() const {
    return state_->error;
}

bool Animation::add_frame(const raster::Surface& frame) {
    State& s = *state_;
    if (!s.error.empty())
        return false;
    if (frame.empty() || frame.width() != s.width || frame.height() != s.height)
        return s.fail("a frame of another size");
    if (s.frames_added == 0 && !s.start())
        return false;
    // Room for one more in flight.
    if (!s.drain(s.most_in_flight - 1))
        return false;
    Picture cur = s.copy_of(frame);
    if (!cur)
        return s.fail("out of memory");
    ++s.frames_added;
    {
        std::lock_guard lock(s.mutex);
        s.frames.push_back({});
        s.jobs.push_back({&s.frames.back(), cur, s.previous});
    }
    s.work_ready.notify_one();
    s.previous = std::move(cur);
    return true;
}

bool Animation::finish() {
    State& s = *state_;
    if (!s.error.empty())
        return false;
    if (s.frames_added == 0)
        return s.fail("no frames");
    s.previous.reset();
    if (!s.drain(0) || !s.write_held() || !s.chunk("IEND", {}))
        return false;
    Bytes count;
    put_u32(count, s.stored_frames);
    Bytes actl = count;
    put_u32(actl, 0);
    Bytes crc_input = {'a', 'c', 'T', 'L'};
    crc_input.insert(crc_input.end(), actl.begin(), actl.end());
    Bytes crc;
    put_u32(crc, std::uint32_t(crc32(0, crc_input.data(), uInt(crc_input.size()))));
    if (!s.out.write_at(s.count_at, count) || !s.out.write_at(s.count_at + 8, crc))
        return s.fail(s.out.why());
    return true;
}

} // namespace png
