#include "png/png.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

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

Bytes encode_rows(const Rows& rows, Effort effort, std::string* error) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (error)
            *error = "out of memory";
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error)
            *error = "libpng failed to encode the picture";
        return {};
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

namespace {

// A temporary file beside path holding bytes; its name, or empty with the reason.
std::string write_temporary(const std::string& path, std::span<const std::uint8_t> bytes,
                            std::string& error) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string temp = dir + ".png-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += std::size_t(n);
    }
    ok = ok && fchmod(fd, 0644) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        error = std::strerror(errno);
        unlink(temp.c_str());
        return {};
    }
    return temp;
}

} // namespace

bool write_new_file(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& error) {
    const std::string temp = write_temporary(path, bytes, error);
    if (temp.empty())
        return false;
    // A hard link fails when the name exists, so an existing file is never replaced.
    const bool ok = link(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        error = std::strerror(errno);
    unlink(temp.c_str());
    return ok;
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "is there and is not a regular file";
        return false;
    }
    const std::string temp = write_temporary(path, bytes, error);
    if (temp.empty())
        return false;
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        unlink(temp.c_str());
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

// RGBA rows of rect of cur; with a picture before, pixels it already shows stay transparent.
Raw frame_rows(const raster::Surface& cur, const raster::Surface* prev, const raster::Rect& rect) {
    Raw raw{rect.w, rect.h, true, {}};
    raw.pixels.resize(std::size_t(rect.w) * rect.h * 4);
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
    return raw;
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

} // namespace

struct Animation::State {
    int width, height, fps;
    int frames_added = 0;
    Picture previous;

    struct Frame {
        raster::Rect rect; // what this frame stores, in the canvas
        bool same = false; // equal to the frame before: that one is shown longer instead
        Bytes idat;        // the compressed rows
        std::string error;
    };
    std::deque<Frame> frames; // stable addresses: workers fill them in place

    // Workers find what changed and compress it; the main thread only copies the picture.
    struct Job {
        Frame* frame;
        Picture cur, prev;
    };
    std::mutex mutex;
    std::condition_variable work_ready, work_done;
    std::deque<Job> jobs;
    std::size_t busy = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::size_t max_queued;

    State(int w, int h, int f, unsigned threads) : width(w), height(h), fps(f) {
        if (threads == 0)
            threads = std::max(1u, std::thread::hardware_concurrency());
        max_queued = threads * 2;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([this] { work(); });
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

    static void encode_frame(Job& job) {
        Frame& f = *job.frame;
        f.rect = job.prev ? changed_rect(*job.cur, *job.prev) : job.cur->bounds();
        if (f.rect.empty()) {
            f.same = true;
            return;
        }
        const Bytes file = encode_rows(frame_rows(*job.cur, job.prev.get(), f.rect).rows(),
                                       Effort::Fast, &f.error);
        f.idat = idat_of(file);
        if (f.idat.empty() && f.error.empty())
            f.error = "no image data";
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex);
            work_ready.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (jobs.empty())
                return;
            Job job = std::move(jobs.front());
            jobs.pop_front();
            ++busy;
            lock.unlock();
            encode_frame(job);
            job = {};
            lock.lock();
            --busy;
            lock.unlock();
            work_done.notify_all();
        }
    }

    void submit(Job job) {
        std::unique_lock lock(mutex);
        work_done.wait(lock, [this] { return jobs.size() < max_queued; });
        jobs.push_back(std::move(job));
        lock.unlock();
        work_ready.notify_one();
    }

    // Pictures come back to a pool when no job needs them any more: a fresh 8 MB block per
    // frame would cost the kernel more in zeroed pages than the copy itself.
    std::vector<std::unique_ptr<raster::Surface>> pool;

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

    void wait_all() {
        std::unique_lock lock(mutex);
        work_done.wait(lock, [this] { return jobs.empty() && busy == 0; });
    }
};

Animation::Animation(int width, int height, int fps, unsigned threads)
    : state_(std::make_unique<State>(width, height, std::max(fps, 1), threads)) {}

Animation::~Animation() = default;

int Animation::frames() const {
    return state_->frames_added;
}

bool Animation::add_frame(const raster::Surface& frame) {
    State& s = *state_;
    if (frame.empty() || frame.width() != s.width || frame.height() != s.height)
        return false;
    Picture cur = s.copy_of(frame);
    if (!cur)
        return false;
    ++s.frames_added;
    s.frames.push_back({});
    s.submit({&s.frames.back(), cur, s.previous});
    s.previous = std::move(cur);
    return true;
}

std::vector<std::uint8_t> Animation::finish(std::string* error) {
    State& s = *state_;
    s.wait_all();
    s.previous.reset();
    // Frames as stored: each with how many periods it is shown.
    std::vector<std::pair<const State::Frame*, int>> shown;
    for (const auto& f : s.frames) {
        if (!f.error.empty()) {
            if (error)
                *error = f.error;
            return {};
        }
        if (f.same && !shown.empty())
            ++shown.back().second;
        else
            shown.emplace_back(&f, 1);
    }
    if (shown.empty()) {
        if (error)
            *error = "no frames";
        return {};
    }
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes data;
    put_u32(data, std::uint32_t(s.width));
    put_u32(data, std::uint32_t(s.height));
    data.insert(data.end(),
                {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, filter method 0, not interlaced
    put_chunk(out, "IHDR", data);
    data.clear();
    put_u32(data, std::uint32_t(shown.size()));
    put_u32(data, 0); // loops forever
    put_chunk(out, "acTL", data);
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const State::Frame& f = *shown[i].first;
        data.clear();
        put_u32(data, sequence++);
        put_u32(data, std::uint32_t(f.rect.w));
        put_u32(data, std::uint32_t(f.rect.h));
        put_u32(data, std::uint32_t(f.rect.x));
        put_u32(data, std::uint32_t(f.rect.y));
        put_u16(data, std::uint16_t(std::min(shown[i].second, 65535)));
        put_u16(data, std::uint16_t(s.fps));
        data.push_back(0);              // dispose: leave the frame as it is
        data.push_back(i == 0 ? 0 : 1); // blend: the first replaces, the others go over
        put_chunk(out, "fcTL", data);
        if (i == 0) {
            put_chunk(out, "IDAT", f.idat);
            continue;
        }
        // fdAT chunks: a sequence number, then a piece of the compressed rows.
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t p = 0; p < f.idat.size(); p += kPiece) {
            data.clear();
            put_u32(data, sequence++);
            const std::size_t n = std::min(kPiece, f.idat.size() - p);
            data.insert(data.end(), f.idat.begin() + std::ptrdiff_t(p),
                        f.idat.begin() + std::ptrdiff_t(p + n));
            put_chunk(out, "fdAT", data);
        }
    }
    put_chunk(out, "IEND", {});
    return out;
}

} // namespace png
