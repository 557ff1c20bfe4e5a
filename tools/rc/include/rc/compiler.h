#pragma once
// The resource compiler behind tools/rc: reads a resource description in the classic RC syntax
// (the subset the programs use) and writes the C++ source of the linked resource table.
//
//   // comment
//   ALL BITMAP "art/all.bmp"
//   1   BITMAP DISCARDABLE "art/background.bmp"
//
// One resource a line; a name or a decimal identifier (0..65535), the type BITMAP, optional
// memory options (ignored, as on Win32), then the quoted file name, relative to the description.
// In the file name a separator is written `\` or `\\`, as Windows paths are, and a quote `""`;
// a NUL, a control character or any other backslash sequence is an error.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.h"

namespace rc {

struct Resource {
    std::string name;     // upper-cased, as the classic compiler stores it; empty for an id
    std::uint16_t id = 0; // the identifier when name is empty
    std::filesystem::path file;
    int line = 0;
    std::vector<std::uint8_t> dib; // the file without its 14-byte header
};

struct Description {
    std::vector<Resource> resources;
    std::vector<std::string> errors; // "file:line: error: ..." in line order
    bool ok() const { return errors.empty(); }
};

// Parses text read from the description at `origin`; file names are resolved against the
// folder of `origin`, each file is read and must decode as a BMP.
Description parse_description(std::string_view text, const std::filesystem::path& origin);
// Reads the description at `path` and parses it; a description that cannot be read is an error.
Description read_description(const std::filesystem::path& path);

// The C++ source holding the table, with a static initialiser that registers it. Names from the
// description reach it only escaped, so no byte of theirs can become code.
std::string generate_source(const Description& description, std::string_view origin_name);

// Bytes from outside as a message shows them (\xNN for any byte but printable ASCII).
using files::shown;
// A quoted token in a message: shown, cut at 80 characters, in single quotes.
std::string quoted_token(std::string_view bytes);

} // namespace rc
