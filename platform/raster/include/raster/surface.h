#pragma once
// Pixel formats, colours and surfaces: the pixel core under every blit of the platform.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace raster {

enum class PixelFormat : std::uint8_t {
    Index1,   // 1 bit per pixel, colour table, leftmost pixel in the high bit
    Index4,   // 4 bits per pixel, colour table, leftmost pixel in the high nibble
    Index8,   // 8 bits per pixel, colour table
    Rgb555,   // 16 bits: x rrrrr ggggg bbbbb, little-endian
    Rgb565,   // 16 bits: rrrrr gggggg bbbbb, little-endian
    Rgb24,    // 24 bits: bytes blue, green, red
    Xrgb8888, // 32 bits: 0x00RRGGBB in a little-endian word (bytes blue, green, red, 0)
};

int bits_per_pixel(PixelFormat format);
bool is_indexed(PixelFormat format);
// Bytes of one row as a DIB stores it: rounded up to a multiple of 4.
std::size_t dib_stride(int width, PixelFormat format);
// A row pitch for pixels whose layout is this process's own choice: dib_stride(), plus one cache
// line where that is a multiple of 4 KiB (a 1024- or 2048-pixel 32-bit row). Rows exactly 4 KiB
// apart fall in the same cache sets, and a copy's loads and stores alias on their low address
// bits, so a column of such rows costs far more than the same bytes spread out.
std::size_t spread_stride(int width, PixelFormat format);

// A colour-table entry.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A colour reference in the platform's layout: 0x00BBGGRR.
using ColorRef = std::uint32_t;
constexpr ColorRef make_colorref(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return ColorRef(r) | (ColorRef(g) << 8) | (ColorRef(b) << 16);
}
constexpr std::uint8_t colorref_r(ColorRef c) {
    return std::uint8_t(c);
}
constexpr std::uint8_t colorref_g(ColorRef c) {
    return std::uint8_t(c >> 8);
}
constexpr std::uint8_t colorref_b(ColorRef c) {
    return std::uint8_t(c >> 16);
}

// Left, top, width, height. Empty when either size is 0 or less.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
Rect intersect(const Rect& a, const Rect& b);
Rect unite(const Rect& a,
           const Rect& b); // smallest rectangle holding both; an empty one is ignored

namespace detail {
// A zero-filled block of pixel memory, of plain pages.
class PixelBlock {
  public:
    PixelBlock() = default;
    explicit PixelBlock(std::size_t bytes);
    PixelBlock(const PixelBlock& other);
    PixelBlock& operator=(const PixelBlock& other);
    PixelBlock(PixelBlock&& other) noexcept;
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    ~PixelBlock();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() noexcept;

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};
} // namespace detail

// Largest side and pixel count a surface may have; larger requests make an empty surface.
constexpr int kMaxSide = 32768;
constexpr std::size_t kMaxBytes = std::size_t(256) << 20;

// Width, height, stride, format and colour table over a block of pixels, which the surface
// either owns or views (a window framebuffer, a DirectDraw surface's memory). Rows run top-down
// in memory; a bottom-up DIB is flipped when it is decoded. Moving is cheap; copying an owning
// surface copies its pixels, copying a view copies the view.
class Surface {
  public:
    Surface() = default;
    // An owning surface filled with zeros, rows dib_stride() apart. Empty when the size is
    // not positive, a side exceeds kMaxSide or the pixels exceed kMaxBytes.
    static Surface create(int width, int height, PixelFormat format);
    // The same with rows `stride` bytes apart; empty when that is shorter than a row, or when
    // the rows pass kMaxBytes by more than the cache line a row that spread_stride() adds.
    static Surface create(int width, int height, PixelFormat format, std::size_t stride);
    // A view of pixels owned elsewhere; they must outlive every use of the view.
    static Surface view(std::uint8_t* pixels, int width, int height, std::size_t stride,
                        PixelFormat format);

    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&&) noexcept;
    Surface& operator=(Surface&&) noexcept;
    ~Surface() = default;

    bool empty() const { return pixels_ == nullptr; }
    bool owns_pixels() const { return !owned_.empty(); }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; }
    PixelFormat format() const { return format_; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    std::uint8_t* data() { return pixels_; }
    const std::uint8_t* data() const { return pixels_; }
    std::uint8_t* row(int y) { return pixels_ + std::size_t(y) * stride_; }
    const std::uint8_t* row(int y) const { return pixels_ + std::size_t(y) * stride_; }

    // The colour table of an indexed surface (up to 256 entries; pixel values past its end
    // read as black). Direct formats may carry one too (a DIB's optional table); it is unused.
    std::span<const Rgb> palette() const { return palette_; }
    std::span<Rgb> palette() { return palette_; }
    void set_palette(std::span<const Rgb> entries); // keeps at most 256

    // Pixels that another process reads and this one seldom does: a display's shared window
    // memory. Copies into such a surface write whole cache lines past the cache, which spares
    // the caches for what this process reads next. A view's copy keeps the mark; a copy of the
    // pixels does not.
    bool display_memory() const { return display_memory_; }
    void set_display_memory(bool display) { display_memory_ = display; }

  private:
    detail::PixelBlock owned_;
    std::uint8_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    std::size_t stride_ = 0;
    PixelFormat format_ = PixelFormat::Xrgb8888;
    std::vector<Rgb> palette_;
    bool display_memory_ = false;
};

// Colour conversion. To 16 bits each channel is truncated; from 16 bits it is expanded by
// repeating its high bits (31 -> 255). To an indexed format the nearest table entry is taken
// (squared distance, lowest index on ties).
std::uint32_t pixel_from_rgb(const Surface& surface, Rgb colour);
Rgb rgb_from_pixel(const Surface& surface, std::uint32_t pixel);
std::uint32_t pixel_from_colorref(const Surface& surface, ColorRef colour);
ColorRef colorref_from_pixel(const Surface& surface, std::uint32_t pixel);

// One pixel's raw value; false (and no access) outside the surface.
bool get_pixel(const Surface& surface, int x, int y, std::uint32_t& pixel);
bool set_pixel(Surface& surface, int x, int y, std::uint32_t pixel);

} // namespace raster
