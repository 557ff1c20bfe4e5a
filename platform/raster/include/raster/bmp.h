#pragma once
// The BMP/DIB codec. Bytes from outside are read with explicit little-endian reads and bounds
// checks; a malformed picture is refused with a clear reason and never read past its end.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "raster/surface.h"

namespace raster {

enum class DibCompression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    Bitfields = 3,
};

// The fields of the information header as stored (an OS/2 12-byte header is widened).
struct DibHeader {
    std::uint32_t size = 0;      // biSize: 12, 40, 52, 56, 108 or 124
    std::int32_t width = 0;      // biWidth
    std::int32_t height = 0;     // biHeight as stored: negative for top-down rows
    std::uint16_t planes = 1;    // biPlanes
    std::uint16_t bit_count = 0; // biBitCount
    std::uint32_t compression = 0;
    std::uint32_t size_image = 0;
    std::uint32_t clr_used = 0; // biClrUsed as stored
    std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0, alpha_mask = 0;
    bool top_down() const { return height < 0; }
};

// A decoded picture: its header, and its pixels in their own depth with their own colour table
// (an 8-bit picture stays 8-bit with its colours), rows top-down. 16-bit pictures with 5-5-5 or
// 5-6-5 masks keep Rgb555/Rgb565; other masks, 24 and 32 bits decode to Rgb24 / Xrgb8888 as stored
// (24 stays Rgb24; 32 and unusual 16-bit masks become Xrgb8888). RLE pictures decode to Index8 /
// Index4; pixels an RLE stream skips are index 0.
struct Dib {
    DibHeader header;
    Surface image;
    std::size_t colour_count = 0; // entries taken from the colour table
    // Fields the decoder ignored or capped, one line each ("bfOffBits 0xffffffff points past
    // the end of the file: ignored"); empty for a well-formed picture.
    std::vector<std::string> notes;
};

struct DibResult {
    std::optional<Dib> dib;
    std::string error; // set when dib is empty: why the picture was refused
    explicit operator bool() const { return dib.has_value(); }
};

// A whole BMP file, starting with its 14-byte file header.
DibResult decode_bmp_file(std::span<const std::uint8_t> bytes);
// A DIB without the file header, as a bitmap resource holds it.
DibResult decode_dib(std::span<const std::uint8_t> bytes);

// The most bytes of a BMP file that its headers (file header, information header, colour masks)
// can take.
constexpr std::size_t kBmpHeadersMaxBytes = 14 + 124;
// The reason decode_bmp_file would refuse a file of file_size bytes that begins with `start`
// (its first kBmpHeadersMaxBytes bytes, or all of it when shorter), from its headers alone;
// empty when they give no reason. Lets a reader refuse a file before reading the rest of it.
std::string check_bmp_headers(std::span<const std::uint8_t> start, std::uint64_t file_size);

// Stored forms the encoder writes: 40-byte header, bottom-up rows, a full colour table of the
// surface's palette (biClrUsed 0 when it has 2^bits entries, else its length).
enum class BmpForm {
    Index8,     // 8 bits uncompressed
    Index8Rle8, // 8 bits RLE8
    Index4Rle4, // 4 bits RLE4
    Index4,     // 4 bits uncompressed
};

// Encodes an indexed surface (Index8, or Index4 for the 4-bit forms) as a whole BMP file;
// an empty vector when the surface does not fit the form.
std::vector<std::uint8_t> encode_bmp(const Surface& image, BmpForm form);
// Encodes an Xrgb8888 or Rgb24 surface as a 24-bit BMP file (screenshots, contact sheets).
std::vector<std::uint8_t> encode_bmp_rgb24(const Surface& image);

// The file without its 14-byte header, as a resource stores it; empty if it is no BMP file.
std::span<const std::uint8_t> strip_file_header(std::span<const std::uint8_t> file);

} // namespace raster
