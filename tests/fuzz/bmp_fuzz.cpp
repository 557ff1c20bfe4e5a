// Fuzz target of the BMP decoder: whatever the bytes, decoding either refuses them with a reason
// or gives a picture that agrees with its header, a refusal found from the headers alone is the
// decoder's own, and an indexed or 24-bit picture re-encoded by the encoder decodes back to the
// same pixels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "raster/bmp.h"

namespace {

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Bytes of a row that hold pixels (the rest is padding).
std::size_t used_bytes(const raster::Surface& s) {
    return (std::size_t(s.width()) * std::size_t(raster::bits_per_pixel(s.format())) + 7) / 8;
}

bool same_pixels(const raster::Surface& a, const raster::Surface& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        for (std::size_t i = 0; i < used_bytes(a); ++i) {
            if (a.row(y)[i] != b.row(y)[i]) {
                return false;
            }
        }
    }
    return true;
}

int expected_bits(const raster::Dib& dib) {
    const int bits = dib.header.bit_count;
    if (bits == 16 && dib.image.format() == raster::PixelFormat::Xrgb8888) {
        return 32; // unusual masks are widened
    }
    return bits;
}

void check(const raster::DibResult& r) {
    if (!r) {
        require(!r.error.empty());
        return;
    }
    const raster::Dib& dib = *r.dib;
    const raster::Surface& s = dib.image;
    require(r.error.empty() && !s.empty());
    require(s.width() == dib.header.width);
    require(std::int64_t(s.height()) ==
            (dib.header.top_down() ? -std::int64_t(dib.header.height) : dib.header.height));
    require(raster::bits_per_pixel(s.format()) == expected_bits(dib));
    require(dib.colour_count <= 256 && s.palette().size() == dib.colour_count);
    require(raster::is_indexed(s.format()) == (dib.colour_count != 0));
    require(s.stride() >= used_bytes(s));
    // The first and last byte of every row: a surface smaller than it claims shows up under ASan.
    unsigned sum = 0;
    for (int y = 0; y < s.height(); ++y) {
        sum += s.row(y)[0] + s.row(y)[s.stride() - 1];
    }
    asm volatile("" : : "r"(sum));

    // Re-encoding is only worth its time on small pictures.
    if (std::size_t(s.width()) * std::size_t(s.height()) > (std::size_t(1) << 16)) {
        return;
    }
    auto round_trip = [&](const std::vector<std::uint8_t>& file) {
        if (file.empty()) {
            return; // the picture does not fit that form
        }
        const raster::DibResult back = raster::decode_bmp_file(file);
        require(back.dib.has_value());
        if (raster::is_indexed(s.format())) {
            require(same_pixels(back.dib->image, s));
            require(std::equal(s.palette().begin(), s.palette().end(),
                               back.dib->image.palette().begin(), back.dib->image.palette().end()));
        } else {
            require(back.dib->image.format() == raster::PixelFormat::Rgb24);
            for (int y = 0; y < s.height(); ++y) {
                for (int x = 0; x < s.width(); ++x) {
                    std::uint32_t a = 0, b = 0;
                    raster::get_pixel(s, x, y, a);
                    raster::get_pixel(back.dib->image, x, y, b);
                    require((a & 0xFFFFFF) == b);
                }
            }
        }
    };
    switch (s.format()) {
    case raster::PixelFormat::Index8:
        round_trip(raster::encode_bmp(s, raster::BmpForm::Index8));
        round_trip(raster::encode_bmp(s, raster::BmpForm::Index8Rle8));
        break;
    case raster::PixelFormat::Index4:
        round_trip(raster::encode_bmp(s, raster::BmpForm::Index4));
        round_trip(raster::encode_bmp(s, raster::BmpForm::Index4Rle4));
        break;
    case raster::PixelFormat::Rgb24:
    case raster::PixelFormat::Xrgb8888:
        round_trip(raster::encode_bmp_rgb24(s));
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const raster::DibResult file = raster::decode_bmp_file(bytes);
    check(file);
    // A reason found in the headers alone is the one decoding the whole file gives.
    const std::string early =
        raster::check_bmp_headers(bytes.first(std::min(size, raster::kBmpHeadersMaxBytes)), size);
    require(early.empty() || (!file && file.error == early));
    check(raster::decode_dib(bytes));
    check(raster::decode_dib(raster::strip_file_header(bytes)));
    return 0;
}
