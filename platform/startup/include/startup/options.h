#pragma once
// The command line of the platform's start-up code. The programs themselves take none: every
// option changes what the program sees the way a different machine would.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/program.h"

namespace startup {

struct Options {
    bool help = false;
    bool version = false;
};

struct ParseResult {
    std::optional<Options> options; // empty on an error
    std::string error;              // one line, without the program's name
};

ParseResult parse_options(const std::vector<std::string_view>& args);

// The text --help prints, ending in a newline.
std::string help_text(const ProgramInfo& program);
// The text --version prints, ending in a newline.
std::string version_text(const ProgramInfo& program);

} // namespace startup
