// rc: compiles a resource description into the C++ source of the program's resource table.
//   rc DESCRIPTION.rc -o OUTPUT.cpp
// Errors go to stderr as "file:line: error: ..."; on any error nothing is written and the exit
// status is 1, so the build stops.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "rc/compiler.h"

namespace {

int usage() {
    std::cerr << "usage: rc DESCRIPTION.rc -o OUTPUT.cpp\n";
    return 2;
}

// Written beside the target and renamed over it, so a failed or interrupted run never leaves a
// half-written source that a later build would take for up to date.
bool write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (input.empty() && !arg.empty() && arg[0] != '-') {
            input = arg;
        } else {
            return usage();
        }
    }
    if (input.empty() || output.empty()) {
        return usage();
    }
    std::error_code ignored;
    std::filesystem::remove(output, ignored);

    rc::Description description = rc::read_description(input);
    for (const std::string& error : description.errors) {
        std::cerr << error << '\n';
    }
    if (!description.ok()) {
        return 1;
    }
    std::filesystem::path origin(input);
    if (!write_file(output, rc::generate_source(description, origin.filename().string()))) {
        std::cerr << output << ": error: cannot write the output\n";
        return 1;
    }
    return 0;
}
