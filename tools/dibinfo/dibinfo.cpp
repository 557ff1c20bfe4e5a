// Prints what the decoder makes of each BMP file named on the command line:
//   FILE: WIDTHxHEIGHT BITS-bpp COMPRESSION colours=N[ (NOTE; NOTE)]
//   FILE: error: REASON
// Exits 0 when every file decodes, 1 otherwise, 2 on a usage error.
//
// Only regular files are read, and never more than their headers before those are found sound,
// so a pipe, a device or a large file that is no BMP costs nothing.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "raster/bmp.h"

namespace {

// Larger files are refused unread: no picture the decoder accepts needs this much.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 30;

constexpr char kUsage[] = "usage: dibinfo [-h] [--version] [--] FILE...\n";
constexpr char kHelp[] =
    "Prints the size, depth, compression and colour count of each BMP file, or why it is\n"
    "refused, one line a file.\n"
    "\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "  --          end of options: every argument after it is a file\n"
    "\n"
    "Exit status: 0 when every file decodes, 1 when one does not, 2 on a usage error.\n";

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

// What a path that is not a regular file is.
std::string kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "is a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket";
    }
    return "is not a regular file";
}

class File {
  public:
    explicit File(int fd) : fd_(fd) {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

// Appends up to `count` bytes; fewer only at the end of the file.
bool read_more(int fd, std::vector<std::uint8_t>& out, std::size_t count) {
    const std::size_t start = out.size();
    out.resize(start + count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, out.data() + start + got, count - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            out.resize(start + got);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += std::size_t(n);
    }
    out.resize(start + got);
    return true;
}

std::string describe(const std::string& path, bool& ok) {
    ok = false;
    // A path that is no regular file is not opened at all; the check after opening covers a
    // path swapped in between. O_NONBLOCK keeps even that open from waiting on a pipe.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return std::string("error: cannot open file: ") + std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return "error: " + kind_of(st.st_mode);
    }
    const File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        return std::string("error: cannot open file: ") + std::strerror(errno);
    }
    if (::fstat(file.fd(), &st) != 0) {
        return std::string("error: cannot read file: ") + std::strerror(errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return "error: " + kind_of(st.st_mode);
    }
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (size > kMaxFileBytes) {
        return "error: file too large (" + std::to_string(size) + " bytes, at most " +
               std::to_string(kMaxFileBytes) + ")";
    }

    std::vector<std::uint8_t> bytes;
    if (!read_more(file.fd(), bytes,
                   std::size_t(std::min<std::uint64_t>(size, raster::kBmpHeadersMaxBytes)))) {
        return std::string("error: cannot read file: ") + std::strerror(errno);
    }
    if (const std::string why = raster::check_bmp_headers(bytes, size); !why.empty()) {
        return "error: " + why;
    }
    if (!read_more(file.fd(), bytes, std::size_t(size) - bytes.size())) {
        return std::string("error: cannot read file: ") + std::strerror(errno);
    }

    const raster::DibResult r = raster::decode_bmp_file(bytes);
    if (!r) {
        return "error: " + r.error;
    }
    ok = true;
    const raster::DibHeader& h = r.dib->header;
    std::string line = std::to_string(r.dib->image.width()) + "x" +
                       std::to_string(r.dib->image.height()) + " " + std::to_string(h.bit_count) +
                       "-bpp " + compression_name(h.compression) +
                       " colours=" + std::to_string(r.dib->colour_count);
    for (std::size_t i = 0; i < r.dib->notes.size(); ++i) {
        line += (i == 0 ? " (" : "; ") + r.dib->notes[i];
    }
    if (!r.dib->notes.empty()) {
        line += ")";
    }
    return line;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            paths.emplace_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kUsage << '\n' << kHelp;
            return 0;
        } else if (arg == "--version") {
            std::cout << "dibinfo (Starfall) " STARFALL_VERSION "\n";
            return 0;
        } else {
            std::cerr << "dibinfo: unknown option " << arg << '\n' << kUsage;
            return 2;
        }
    }
    if (paths.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    bool all_ok = true;
    for (const std::string& path : paths) {
        std::string line;
        bool ok = false;
        try {
            line = describe(path, ok);
        } catch (const std::exception& e) {
            line = std::string("error: ") + e.what();
        }
        all_ok = all_ok && ok;
        std::cout << path << ": " << line << '\n';
    }
    std::cout.flush();
    return all_ok ? 0 : 1;
}
