#include "raster/surface.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixel_format.h"

namespace raster {

// The format indexes the trait table unchecked, so it must be one of the declared enumerators.
int bits_per_pixel(PixelFormat format) {
    return detail::traits(format).bits;
}

bool is_indexed(PixelFormat format) {
    return detail::traits(format).indexed;
}

// Rows are padded to whole 32-bit words. Five Rgb24 pixels take 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes.
std::size_t dib_stride(int width, PixelFormat format) {
    if (width <= 0) {
        return 0;
    }
    const std::size_t bits = std::size_t(width) * std::size_t(bits_per_pixel(format));
    return (bits + 31) / 32 * 4;
}

namespace {
constexpr std::size_t kCacheLine = 64;
}

std::size_t spread_stride(int width, PixelFormat format) {
    const std::size_t stride = dib_stride(width, format);
    return stride != 0 && stride % 4096 == 0 ? stride + kCacheLine : stride;
}

Rect intersect(const Rect& a, const Rect& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    // 64-bit edges: x + w may not fit an int.
    const long long left = std::max<long long>(a.x, b.x);
    const long long top = std::max<long long>(a.y, b.y);
    const long long right = std::min<long long>((long long)a.x + a.w, (long long)b.x + b.w);
    const long long bottom = std::min<long long>((long long)a.y + a.h, (long long)b.y + b.h);
    // Rectangles that merely touch have right == left and count as disjoint. Past this test the
    // casts lose nothing: the corner comes from an input, and neither side exceeds the shorter
    // input's.
    if (right <= left || bottom <= top) {
        return {};
    }
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

// An empty rectangle contributes nothing, not even its position, and two empty ones give a default
// Rect.
Rect unite(const Rect& a, const Rect& b) {
    if (a.empty()) {
        return b.empty() ? Rect{} : b;
    }
    if (b.empty()) {
        return a;
    }
    const long long left = std::min<long long>(a.x, b.x);
    const long long top = std::min<long long>(a.y, b.y);
    const long long right = std::max<long long>((long long)a.x + a.w, (long long)b.x + b.w);
    const long long bottom = std::max<long long>((long long)a.y + a.h, (long long)b.y + b.h);
    // The union can be wider than an int holds: one-pixel rectangles at x = -2000000000 and x =
    // 2000000000 span 4000000001, which is cut to 2147483647. The left and top edges stay exact.
    constexpr long long kIntMax = 0x7fffffff;
    return {int(left), int(top), int(std::min(right - left, kIntMax)),
            int(std::min(bottom - top, kIntMax))};
}

namespace detail {

namespace {
// A block of a screen's size is taken straight from the kernel with its pages in place: fresh
// pages are zero, and made in one call they cost a quarter less than one fault each as they are
// first drawn. No huge pages are asked for: where the kernel has no free 2 MB block at hand it
// stalls the first touch while it makes one, tens of milliseconds for a screen.
// Blocks from the kernel all begin on a page, so two drawn together (a sprite atlas and the
// frame it is drawn into) would meet in the same cache sets row after row and each store would
// seem to alias the next load: each block begins a different number of cache lines into its
// first page.
constexpr std::size_t kMapped = std::size_t(1) << 17;
constexpr std::size_t kLine = 64;
constexpr std::size_t kLinesStaggered = 64; // within the smallest page there is, 4 KiB
std::atomic<unsigned> blocks_mapped{0};

std::size_t page_size() {
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return page;
}

std::uint8_t* allocate(std::size_t bytes, bool zeroed) {
    if (bytes == 0) {
        return nullptr;
    }
    if (bytes >= kMapped) {
        // 37 is prime to 64: successive blocks take every offset before one comes again.
        const std::size_t offset =
            (blocks_mapped.fetch_add(1, std::memory_order_relaxed) * 37u % kLinesStaggered) * kLine;
        void* block = mmap(nullptr, bytes + offset, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (block == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return static_cast<std::uint8_t*>(block) + offset;
    }
    void* block = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!block) {
        throw std::bad_alloc();
    }
    return static_cast<std::uint8_t*>(block);
}

void release(std::uint8_t* block, std::size_t bytes) noexcept {
    if (bytes >= kMapped) {
        // The offset is below a page, and the mapping began on one.
        const std::size_t offset = reinterpret_cast<std::uintptr_t>(block) % page_size();
        munmap(block - offset, bytes + offset);
    } else {
        std::free(block);
    }
}
} // namespace

PixelBlock::PixelBlock(std::size_t bytes) : data_(allocate(bytes, true)), size_(bytes) {}

PixelBlock::PixelBlock(const PixelBlock& other)
    : data_(allocate(other.size_, false)), size_(other.size_) {
    if (data_) {
        std::memcpy(data_, other.data_, size_);
    }
}

// The copy is complete before the move assignment frees the old block, so a failed allocation
// leaves this object as it was.
PixelBlock& PixelBlock::operator=(const PixelBlock& other) {
    if (this != &other) {
        *this = PixelBlock(other);
    }
    return *this;
}

PixelBlock::PixelBlock(PixelBlock&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept {
    if (this != &other) {
        // Frees the old block before taking the new one; without the self check above, this would
        // free the very memory about to be adopted.
        clear();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

PixelBlock::~PixelBlock() {
    clear();
}

void PixelBlock::clear() noexcept {
    if (data_) {
        release(data_, size_);
    }
    data_ = nullptr;
    size_ = 0;
}

} // namespace detail

Surface Surface::create(int width, int height, PixelFormat format) {
    return create(width, height, format, dib_stride(width, format));
}

Surface Surface::create(int width, int height, PixelFormat format, std::size_t stride) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        stride < dib_stride(width, format)) {
        return {};
    }
    // The limit is on the pixels: rows spread by a cache line may pass it by that line each.
    const std::size_t rows = std::size_t(height);
    if (stride > kMaxBytes || dib_stride(width, format) * rows > kMaxBytes ||
        stride * rows > kMaxBytes + kCacheLine * rows) {
        return {};
    }
    Surface s;
    s.owned_ = detail::PixelBlock(stride * std::size_t(height));
    s.pixels_ = s.owned_.data();
    s.width_ = width;
    s.height_ = height;
    s.stride_ = stride;
    s.format_ = format;
    return s;
}

// The caller keeps ownership and must keep the pixels alive as long as this view or any copy of
// it. The minimum row is rounded to bytes, not words: nine Index1 pixels need 2, where dib_stride
// gives 4. Clamping a negative width stops it wrapping to a huge size before the check rejects it.
Surface Surface::view(std::uint8_t* pixels, int width, int height, std::size_t stride,
                      PixelFormat format) {
    // A stride shorter than a row would make rows overlap; such a view is refused.
    const std::size_t row_bytes =
        (std::size_t(std::max(width, 0)) * std::size_t(bits_per_pixel(format)) + 7) / 8;
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        stride < row_bytes) {
        return {};
    }
    Surface s;
    s.pixels_ = pixels;
    s.width_ = width;
    s.height_ = height;
    s.stride_ = stride;
    s.format_ = format;
    return s;
}

// Copying an owner duplicates its pixels, so pixels_ must point into the new block, which has to
// be initialised first. Copying a view shares the pixels. The display memory flag survives only
// for views, because a duplicate lives in ordinary memory.
Surface::Surface(const Surface& other)
    : owned_(other.owned_), pixels_(other.owned_.empty() ? other.pixels_ : owned_.data()),
      width_(other.width_), height_(other.height_), stride_(other.stride_), format_(other.format_),
      palette_(other.palette_), display_memory_(other.owned_.empty() && other.display_memory_) {}

Surface& Surface::operator=(const Surface& other) {
    if (this != &other) {
        // Everything that can throw happens here, before the target changes.
        Surface copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Surface::Surface(Surface&& other) noexcept
    : owned_(std::move(other.owned_)), pixels_(other.pixels_), width_(other.width_),
      height_(other.height_), stride_(other.stride_), format_(other.format_),
      palette_(std::move(other.palette_)), display_memory_(other.display_memory_) {
    other.owned_.clear();
    other.pixels_ = nullptr;
    other.width_ = other.height_ = 0;
    other.stride_ = 0;
    other.palette_.clear();
    other.display_memory_ = false;
}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this != &other) {
        // A moved block keeps its memory, so pixels_ stays valid for owning surfaces.
        owned_ = std::move(other.owned_);
        pixels_ = other.pixels_;
        width_ = other.width_;
        height_ = other.height_;
        stride_ = other.stride_;
        format_ = other.format_;
        palette_ = std::move(other.palette_);
        display_memory_ = other.display_memory_;
        other.owned_.clear();
        other.pixels_ = nullptr;
        other.width_ = other.height_ = 0;
        other.stride_ = 0;
        // A moved-from vector is only promised to be valid, not empty, hence the explicit clear.
        other.palette_.clear();
        other.display_memory_ = false;
    }
    return *this;
}

// Entries beyond 256 are dropped. A shorter table is kept as it is, and readers handle indices
// past its end.
void Surface::set_palette(std::span<const Rgb> entries) {
    palette_.assign(entries.begin(), entries.begin() + std::min<std::size_t>(entries.size(), 256));
}

std::uint32_t detail::nearest_index(std::span<const Rgb> palette, PixelFormat format, Rgb c) {
    const std::size_t n =
        std::min<std::size_t>(palette.size(), std::size_t(1) << bits_per_pixel(format));
    std::uint32_t best = 0;
    // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always replaces
    // this start value.
    int best_d = 0x7fffffff;
    for (std::size_t i = 0; i < n; ++i) {
        const int dr = int(palette[i].r) - c.r;
        const int dg = int(palette[i].g) - c.g;
        const int db = int(palette[i].b) - c.b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = std::uint32_t(i);
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

namespace {
using RgbFn = std::uint32_t (*)(std::uint32_t);
} // namespace

std::uint32_t detail::pack_rgb(PixelFormat format, Rgb c) {
    // The explicit return type gives each table element the same type, null included. Indexed
    // formats have no channels, so the conversion is not instantiated for them.
    static constexpr auto kFromRgb = per_format([]<PixelFormat F>() -> RgbFn {
        if constexpr (traits(F).indexed) {
            return nullptr;
        } else {
            return &Pixel<F>::from_rgb;
        }
    });
    const RgbFn from_rgb = kFromRgb[std::size_t(format)];
    // For Rgb565, {255, 128, 0} becomes 31 << 11 | 32 << 5 = 0xfc00. Indexed formats give 0.
    return from_rgb ? from_rgb((std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b) : 0;
}

Rgb detail::unpack_rgb(PixelFormat format, std::uint32_t pixel) {
    static constexpr auto kToRgb = per_format([]<PixelFormat F>() -> RgbFn {
        if constexpr (traits(F).indexed) {
            return nullptr;
        } else {
            return &Pixel<F>::to_rgb;
        }
    });
    const RgbFn to_rgb = kToRgb[std::size_t(format)];
    if (!to_rgb) {
        return {};
    }
    // Narrowing is not undone exactly: 0xfc00 in Rgb565 comes back as {255, 130, 0}, as green 32
    // widens to 128 | 2.
    const std::uint32_t c = to_rgb(pixel);
    return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)};
}

std::uint32_t pixel_from_rgb(const Surface& surface, Rgb colour) {
    if (is_indexed(surface.format())) {
        return detail::nearest_index(surface.palette(), surface.format(), colour);
    }
    return detail::pack_rgb(surface.format(), colour);
}

Rgb rgb_from_pixel(const Surface& surface, std::uint32_t pixel) {
    if (is_indexed(surface.format())) {
        const auto palette = surface.palette();
        // A pixel can hold an index the palette does not reach; it reads as a default Rgb.
        return pixel < palette.size() ? palette[pixel] : Rgb{};
    }
    return detail::unpack_rgb(surface.format(), pixel);
}

std::uint32_t pixel_from_colorref(const Surface& surface, ColorRef colour) {
    return pixel_from_rgb(surface, {colorref_r(colour), colorref_g(colour), colorref_b(colour)});
}

ColorRef colorref_from_pixel(const Surface& surface, std::uint32_t pixel) {
    const Rgb c = rgb_from_pixel(surface, pixel);
    return make_colorref(c.r, c.g, c.b);
}

// On false, pixel is left untouched. The value is raw, so an Xrgb8888 read may carry a nonzero top
// byte.
bool get_pixel(const Surface& surface, int x, int y, std::uint32_t& pixel) {
    if (surface.empty() || x < 0 || y < 0 || x >= surface.width() || y >= surface.height()) {
        return false;
    }
    pixel = detail::read_pixel(surface.format(), surface.row(y), x);
    return true;
}

bool set_pixel(Surface& surface, int x, int y, std::uint32_t pixel) {
    if (surface.empty() || x < 0 || y < 0 || x >= surface.width() || y >= surface.height()) {
        return false;
    }
    // Without the mask, excess bits would spill into a neighbour: 0x1f at an odd x in Index4 would
    // also set a bit of the pixel to its left.
    detail::write_pixel(surface.format(), surface.row(y), x,
                        pixel & detail::value_mask(surface.format()));
    return true;
}

} // namespace raster
