// Prints what the decoder makes of each BMP file named on the command line:
//   FILE: WIDTHxHEIGHT BITS-bpp COMPRESSION colours=N
//   FILE: error: REASON
// Exits 0 when every file decodes, 1 otherwise.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "raster/bmp.h"

namespace {

// Larger files are refused unread: no picture the decoder accepts needs this much.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(1) << 30;

const char* compression_name(std::uint32_t compression) {
    switch (raster::DibCompression(compression)) {
    case raster::DibCompression::Rgb:
        return "BI_RGB";
    case raster::DibCompression::Rle8:
        return "BI_RLE8";
    case raster::DibCompression::Rle4:
        return "BI_RLE4";
    case raster::DibCompression::Bitfields:
        return "BI_BITFIELDS";
    }
    return "unknown";
}

// Reads the whole file, or says why it could not.
bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open file";
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got > 0) {
            if (out.size() + std::size_t(got) > kMaxFileBytes) {
                why = "file too large";
                return false;
            }
            out.insert(out.end(), buffer, buffer + got);
        }
        if (in.eof()) {
            return true;
        }
        if (!in) {
            why = "cannot read file";
            return false;
        }
    }
}

std::string describe(const std::string& path, bool& ok) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!read_file(path, bytes, why)) {
        ok = false;
        return "error: " + why;
    }
    const raster::DibResult r = raster::decode_bmp_file(bytes);
    if (!r) {
        ok = false;
        return "error: " + r.error;
    }
    const raster::DibHeader& h = r.dib->header;
    return std::to_string(r.dib->image.width()) + "x" + std::to_string(r.dib->image.height()) +
           " " + std::to_string(h.bit_count) + "-bpp " + compression_name(h.compression) +
           " colours=" + std::to_string(r.dib->colour_count);
}

} // namespace

int main(int argc, char** argv) {
    bool all_ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::string line;
        try {
            line = describe(path, all_ok);
        } catch (const std::exception& e) {
            all_ok = false;
            line = std::string("error: ") + e.what();
        }
        std::cout << path << ": " << line << '\n';
    }
    std::cout.flush();
    return all_ok ? 0 : 1;
}
