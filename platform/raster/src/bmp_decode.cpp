// BMP/DIB reader. Every count and offset taken from the bytes is checked in 64-bit arithmetic
// before it is used to read, write or allocate.
//
// Choices where the format leaves room:
// - RLE pictures must be bottom-up; a top-down RLE picture is refused.
// - An RLE run or delta that would leave the image is refused, not clipped, and so is an
//   end-of-line past the last row. The one exception is an RLE8 run into the row's padding (up
//   to the next multiple of 4 pixels), as ImageMagick writes rows of other widths: what lies
//   past the row is dropped, with a note. A stream that runs out before its end-of-bitmap is
//   refused unless every row has already been ended.
// - A file's bfOffBits is used when it points past the headers (and masks) and inside the
//   file; otherwise the pixels are taken to follow the colour table, and a note says so.
// - A colour table of more than 256 entries (biClrUsed) is stepped over, only its first 256
//   entries are taken, with a note. Direct-colour pictures may carry a table; it is stepped over,
//   not taken.
// - biSizeImage and bfSize are not trusted: uncompressed pixels are measured from the width,
//   an RLE stream is read up to its end-of-bitmap or the end of the input. The last row of
//   uncompressed pixels may lack its padding. Uncompressed rows must all be present before the
//   picture is allocated; an RLE picture, whose stream says nothing of its length, is only held
//   to the size cap.
// - BI_BITFIELDS masks must be contiguous and inside the pixel's bits; a zero mask gives 0.
//   Channels of other widths than 8 are widened exactly: round(v * 255 / (2^n - 1)).

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster/bmp.h"

namespace raster {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::size_t kMaxColours = 256;

std::uint16_t get_u16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
           (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

DibResult fail(std::string why) {
    DibResult r;
    r.error = std::move(why);
    return r;
}

std::string hex(std::uint32_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string s = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        s += digits[(v >> shift) & 0xF];
    }
    return s;
}

bool known_header_size(std::uint32_t size) {
    switch (size) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

bool known_bit_count(std::uint16_t bits) {
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// One colour channel of a BI_BITFIELDS pixel.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            bits = std::popcount(m);
        }
    }
    bool contiguous() const { return mask == 0 || ((mask >> shift) & ((mask >> shift) + 1)) == 0; }
    std::uint32_t widen(std::uint32_t pixel) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint64_t v = (pixel & mask) >> shift;
        if (bits == 8) {
            return std::uint32_t(v);
        }
        const std::uint64_t max = (std::uint64_t(1) << bits) - 1;
        return std::uint32_t((v * 510 + max) / (2 * max));
    }
};

struct Layout {
    DibHeader header;
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Index8;
    bool converts = false;       // masks that need widening to Xrgb8888
    std::size_t table_start = 0; // after the header and any mask block
    std::size_t entry_size = 4;
    std::uint64_t stored_entries = 0;
};

std::string parse_layout(std::span<const std::uint8_t> b, Layout& out) {
    if (b.size() < 4) {
        return "truncated information header";
    }
    DibHeader h;
    h.size = get_u32(b, 0);
    if (!known_header_size(h.size)) {
        return "unknown information header size " + std::to_string(h.size);
    }
    if (b.size() < h.size) {
        return "truncated information header (" + std::to_string(b.size()) + " of " +
               std::to_string(h.size) + " bytes)";
    }
    if (h.size == kCoreHeaderSize) {
        h.width = get_u16(b, 4);
        h.height = get_u16(b, 6);
        h.planes = get_u16(b, 8);
        h.bit_count = get_u16(b, 10);
    } else {
        h.width = std::int32_t(get_u32(b, 4));
        h.height = std::int32_t(get_u32(b, 8));
        h.planes = get_u16(b, 12);
        h.bit_count = get_u16(b, 14);
        h.compression = get_u32(b, 16);
        h.size_image = get_u32(b, 20);
        h.clr_used = get_u32(b, 32);
        if (h.size >= 52) {
            h.red_mask = get_u32(b, 40);
            h.green_mask = get_u32(b, 44);
            h.blue_mask = get_u32(b, 48);
        }
        if (h.size >= 56) {
            h.alpha_mask = get_u32(b, 52);
        }
    }

    if (h.planes != 1) {
        return "planes is " + std::to_string(h.planes) + ", must be 1";
    }
    if (!known_bit_count(h.bit_count)) {
        return "unsupported bit count " + std::to_string(h.bit_count);
    }
    if (h.width <= 0 || h.width > kMaxSide) {
        return "width " + std::to_string(h.width) + " out of range 1.." + std::to_string(kMaxSide);
    }
    const std::int64_t rows = h.height < 0 ? -std::int64_t(h.height) : std::int64_t(h.height);
    if (rows == 0 || rows > kMaxSide) {
        return "height " + std::to_string(h.height) + " out of range";
    }

    const auto compression = DibCompression(h.compression);
    switch (compression) {
    case DibCompression::Rgb:
        break;
    case DibCompression::Rle8:
    case DibCompression::Rle4:
        if (h.bit_count != (compression == DibCompression::Rle8 ? 8 : 4)) {
            return "compression " + std::to_string(h.compression) + " does not fit bit count " +
                   std::to_string(h.bit_count);
        }
        if (h.top_down()) {
            return "RLE picture stored top-down";
        }
        break;
    case DibCompression::Bitfields:
        if (h.bit_count != 16 && h.bit_count != 32) {
            return "BI_BITFIELDS needs 16 or 32 bits, not " + std::to_string(h.bit_count);
        }
        break;
    default:
        return "unknown compression " + std::to_string(h.compression);
    }

    Layout l;
    l.width = h.width;
    l.height = int(rows);
    l.table_start = h.size;
    if (compression == DibCompression::Bitfields && h.size == kInfoHeaderSize) {
        if (b.size() < h.size + 12) {
            return "truncated colour masks";
        }
        h.red_mask = get_u32(b, h.size);
        h.green_mask = get_u32(b, h.size + 4);
        h.blue_mask = get_u32(b, h.size + 8);
        l.table_start += 12;
    }

    switch (h.bit_count) {
    case 1:
        l.format = PixelFormat::Index1;
        break;
    case 4:
        l.format = PixelFormat::Index4;
        break;
    case 8:
        l.format = PixelFormat::Index8;
        break;
    case 24:
        l.format = PixelFormat::Rgb24;
        break;
    default: // 16 and 32
        if (compression != DibCompression::Bitfields) {
            l.format = h.bit_count == 16 ? PixelFormat::Rgb555 : PixelFormat::Xrgb8888;
            break;
        }
        for (std::uint32_t m : {h.red_mask, h.green_mask, h.blue_mask}) {
            if (!Channel(m).contiguous()) {
                return "colour mask " + hex(m) + " is not contiguous";
            }
            if (h.bit_count == 16 && (m >> 16) != 0) {
                return "colour mask " + hex(m) + " outside 16-bit pixels";
            }
        }
        const std::array masks{h.red_mask, h.green_mask, h.blue_mask};
        if (h.bit_count == 16 && masks == std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}) {
            l.format = PixelFormat::Rgb555;
        } else if (h.bit_count == 16 &&
                   masks == std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}) {
            l.format = PixelFormat::Rgb565;
        } else {
            l.format = PixelFormat::Xrgb8888;
            l.converts = masks != std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF} ||
                         h.bit_count == 16;
        }
    }
    if (dib_stride(l.width, l.format) * std::size_t(l.height) > kMaxBytes) {
        return "image of " + std::to_string(l.width) + "x" + std::to_string(l.height) +
               " too large";
    }

    l.entry_size = h.size == kCoreHeaderSize ? 3 : 4;
    if (h.size != kCoreHeaderSize && h.clr_used != 0) {
        l.stored_entries = h.clr_used;
    } else if (h.bit_count <= 8) {
        l.stored_entries = std::uint64_t(1) << h.bit_count;
    }
    l.header = h;
    out = l;
    return {};
}

void copy_indexed_row(const std::uint8_t* src, std::uint8_t* dst, int width, int bits) {
    const std::size_t row_bytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
    std::copy_n(src, row_bytes, dst);
    // Bits past the last pixel are not the picture's; keep them zero.
    const int used = int((std::size_t(width) * std::size_t(bits)) % 8);
    if (used != 0) {
        dst[row_bytes - 1] &= std::uint8_t(0xFF << (8 - used));
    }
}

void convert_row(const Layout& l, const std::uint8_t* src, std::uint8_t* dst) {
    const DibHeader& h = l.header;
    const std::size_t n = std::size_t(l.width);
    switch (l.format) {
    case PixelFormat::Index1:
    case PixelFormat::Index4:
    case PixelFormat::Index8:
        copy_indexed_row(src, dst, l.width, h.bit_count);
        return;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
        std::copy_n(src, 2 * n, dst);
        return;
    case PixelFormat::Rgb24:
        std::copy_n(src, 3 * n, dst);
        return;
    case PixelFormat::Xrgb8888:
        break;
    }
    if (!l.converts) {
        for (std::size_t x = 0; x < n; ++x) {
            dst[4 * x] = src[4 * x];
            dst[4 * x + 1] = src[4 * x + 1];
            dst[4 * x + 2] = src[4 * x + 2];
            dst[4 * x + 3] = 0;
        }
        return;
    }
    const Channel r(h.red_mask), g(h.green_mask), b(h.blue_mask);
    const std::size_t step = h.bit_count / 8;
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* p = src + x * step;
        const std::uint32_t v = step == 2
                                    ? std::uint32_t(p[0] | (p[1] << 8))
                                    : std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                          (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
        dst[4 * x] = std::uint8_t(b.widen(v));
        dst[4 * x + 1] = std::uint8_t(g.widen(v));
        dst[4 * x + 2] = std::uint8_t(r.widen(v));
        dst[4 * x + 3] = 0;
    }
}

std::string decode_plain(const Layout& l, std::span<const std::uint8_t> pixels, Surface& image) {
    const std::size_t stride =
        (std::size_t(l.width) * std::size_t(l.header.bit_count) + 31) / 32 * 4;
    const std::size_t row_bytes = (std::size_t(l.width) * std::size_t(l.header.bit_count) + 7) / 8;
    const std::uint64_t needed = std::uint64_t(l.height - 1) * stride + row_bytes;
    if (needed > pixels.size()) {
        return "pixel data runs past the end (" + std::to_string(needed) + " bytes needed, " +
               std::to_string(pixels.size()) + " present)";
    }
    for (int r = 0; r < l.height; ++r) {
        const int y = l.header.top_down() ? r : l.height - 1 - r;
        convert_row(l, pixels.data() + std::size_t(r) * stride, image.row(y));
    }
    return {};
}

void put_index(Surface& image, bool nibbles, int x, int y_from_bottom, std::uint8_t value) {
    std::uint8_t* row = image.row(image.height() - 1 - y_from_bottom);
    if (!nibbles) {
        row[x] = value;
        return;
    }
    std::uint8_t& b = row[x >> 1];
    b = (x & 1) ? std::uint8_t((b & 0xF0) | value) : std::uint8_t((b & 0x0F) | (value << 4));
}

std::string decode_rle(const Layout& l, std::span<const std::uint8_t> s, Surface& image,
                       std::vector<std::string>& notes) {
    const bool nibbles = l.header.bit_count == 4;
    const std::int64_t width = l.width;
    const std::int64_t height = l.height;
    // Where a run may end: the row, or for RLE8 the row with the padding of an uncompressed one.
    const std::int64_t run_end = nibbles ? width : (width + 3) / 4 * 4;
    std::int64_t x = 0;
    std::int64_t y = 0; // rows counted from the bottom, as stored
    bool clipped = false;
    // Puts a run's pixels from x on, those in the padding past the row dropped.
    const auto put_run = [&](int count, auto value_of) {
        const int shown = int(std::clamp<std::int64_t>(width - x, 0, count));
        for (int i = 0; i < shown; ++i) {
            put_index(image, nibbles, int(x + i), int(y), value_of(i));
        }
        clipped = clipped || shown < count;
        x += count;
    };
    const auto done = [&]() -> std::string {
        if (clipped) {
            notes.push_back("RLE8 runs into the rows' padding: the pixels past each row dropped");
        }
        return {};
    };
    std::size_t pos = 0;
    for (;;) {
        if (s.size() < 2 || pos > s.size() - 2) {
            if (y >= height) {
                return done();
            }
            return "RLE data ends before the end of the bitmap";
        }
        const std::uint8_t count = s[pos];
        const std::uint8_t code = s[pos + 1];
        pos += 2;
        if (count != 0) {
            if (y >= height || x + count > run_end) {
                return "RLE run past the edge of the image";
            }
            put_run(count, [&](int i) {
                return !nibbles ? code : std::uint8_t((i & 1) ? (code & 0x0F) : (code >> 4));
            });
            continue;
        }
        switch (code) {
        case 0: // end of line
            x = 0;
            if (++y > height) {
                return "RLE end of line past the last row";
            }
            continue;
        case 1: // end of bitmap
            return done();
        case 2: { // delta
            if (pos > s.size() - 2) {
                return "RLE data ends inside a delta";
            }
            x += s[pos];
            y += s[pos + 1];
            pos += 2;
            if (x > width || y > height) {
                return "RLE delta moves past the edge of the image";
            }
            continue;
        }
        default: { // absolute run of `code` pixels, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (std::size_t(code) + 1) / 2 : code;
            if (bytes > s.size() - pos) {
                return "RLE data ends inside an absolute run";
            }
            if (y >= height || x + code > run_end) {
                return "RLE run past the edge of the image";
            }
            put_run(code, [&](int i) {
                const std::uint8_t byte = s[pos + std::size_t(nibbles ? i / 2 : i)];
                return !nibbles ? byte : std::uint8_t((i & 1) ? (byte & 0x0F) : (byte >> 4));
            });
            pos += bytes + (bytes & 1);
            continue;
        }
        }
    }
}

// Where the colour table and the pixels lie, worked out from the headers and the length of the
// whole DIB, before anything is allocated.
struct Plan {
    Layout layout;
    std::size_t taken = 0;         // colour table entries taken
    std::uint64_t pixel_start = 0; // from the start of the information header
    std::vector<std::string> notes;
};

// head holds at least the headers (a prefix of the DIB, or all of it); total is the length of
// the whole DIB. off_bits, when the DIB came in a file, is that file's bfOffBits.
std::string plan_dib(std::span<const std::uint8_t> head, std::uint64_t total,
                     std::optional<std::uint32_t> off_bits, Plan& out) {
    Plan p;
    Layout& l = p.layout;
    if (std::string why = parse_layout(head, l); !why.empty()) {
        return why;
    }
    const bool indexed = l.header.bit_count <= 8;
    p.taken = indexed ? std::size_t(std::min<std::uint64_t>(l.stored_entries, kMaxColours)) : 0;
    if (p.taken < l.stored_entries && indexed) {
        p.notes.push_back("biClrUsed " + std::to_string(l.stored_entries) + ": only the first " +
                          std::to_string(kMaxColours) + " colours taken");
    }
    const std::uint64_t table_end = l.table_start + l.stored_entries * l.entry_size;
    if (l.table_start + p.taken * l.entry_size > total) {
        return "colour table of " + std::to_string(l.stored_entries) + " entries does not fit";
    }
    p.pixel_start = table_end;
    bool offset_taken = false;
    if (off_bits) {
        if (*off_bits < kFileHeaderSize + l.table_start) {
            p.notes.push_back("bfOffBits " + std::to_string(*off_bits) +
                              " points into the headers: ignored");
        } else if (*off_bits - kFileHeaderSize > total) {
            p.notes.push_back("bfOffBits " + hex(*off_bits) +
                              " points past the end of the file: ignored");
        } else {
            p.pixel_start = *off_bits - kFileHeaderSize;
            offset_taken = true;
        }
    }
    if (!offset_taken && table_end > total) {
        return "colour table of " + std::to_string(l.stored_entries) + " entries does not fit";
    }

    const auto compression = DibCompression(l.header.compression);
    if (compression != DibCompression::Rle8 && compression != DibCompression::Rle4) {
        // The rows must all be there before the picture is allocated.
        const std::uint64_t bits = l.header.bit_count;
        const std::uint64_t stride = (std::uint64_t(l.width) * bits + 31) / 32 * 4;
        const std::uint64_t row_bytes = (std::uint64_t(l.width) * bits + 7) / 8;
        const std::uint64_t needed = std::uint64_t(l.height - 1) * stride + row_bytes;
        const std::uint64_t present = total - p.pixel_start;
        if (needed > present) {
            return "pixel data runs past the end (" + std::to_string(needed) + " bytes needed, " +
                   std::to_string(present) + " present)";
        }
    }
    out = std::move(p);
    return {};
}

// b starts at the information header.
DibResult decode(std::span<const std::uint8_t> b, std::optional<std::uint32_t> off_bits) {
    Plan p;
    if (std::string why = plan_dib(b, b.size(), off_bits, p); !why.empty()) {
        return fail(std::move(why));
    }
    const Layout& l = p.layout;

    Dib dib;
    dib.header = l.header;
    dib.notes = std::move(p.notes);
    dib.image = Surface::create(l.width, l.height, l.format);
    if (dib.image.empty()) {
        return fail("cannot allocate the image");
    }
    if (p.taken != 0) {
        std::vector<Rgb> table(p.taken);
        for (std::size_t i = 0; i < p.taken; ++i) {
            const std::size_t at = l.table_start + i * l.entry_size;
            table[i] = Rgb{b[at + 2], b[at + 1], b[at]};
        }
        dib.image.set_palette(table);
        dib.colour_count = table.size();
    }

    const auto pixels = b.subspan(std::size_t(p.pixel_start));
    const auto compression = DibCompression(l.header.compression);
    std::string why = compression == DibCompression::Rle8 || compression == DibCompression::Rle4
                          ? decode_rle(l, pixels, dib.image, dib.notes)
                          : decode_plain(l, pixels, dib.image);
    if (!why.empty()) {
        return fail(std::move(why));
    }
    DibResult r;
    r.dib = std::move(dib);
    return r;
}

std::string check_signature(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kFileHeaderSize) {
        return "truncated file header";
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        return "not a BMP file (no BM signature)";
    }
    return {};
}

} // namespace

DibResult decode_bmp_file(std::span<const std::uint8_t> bytes) {
    if (std::string why = check_signature(bytes); !why.empty()) {
        return fail(std::move(why));
    }
    return decode(bytes.subspan(kFileHeaderSize), get_u32(bytes, 10));
}

std::string check_bmp_headers(std::span<const std::uint8_t> start, std::uint64_t file_size) {
    if (std::string why = check_signature(start); !why.empty()) {
        return why;
    }
    Plan p;
    const std::uint64_t size = std::max<std::uint64_t>(file_size, start.size());
    return plan_dib(start.subspan(kFileHeaderSize), size - kFileHeaderSize, get_u32(start, 10), p);
}

DibResult decode_dib(std::span<const std::uint8_t> bytes) {
    return decode(bytes, std::nullopt);
}

std::span<const std::uint8_t> strip_file_header(std::span<const std::uint8_t> file) {
    if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') {
        return {};
    }
    return file.subspan(kFileHeaderSize);
}

} // namespace raster
