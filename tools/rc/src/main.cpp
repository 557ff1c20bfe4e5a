// rc: compiles a resource description into the C++ source of the program's resource table.
//   rc DESCRIPTION.rc -o OUTPUT.cpp
// Errors go to stderr as "file:line: error: ..."; on any error the exit status is 1 and the
// output is left exactly as it was (older than what changed, so the build runs rc again).
// The output is only ever replaced whole, and only if it is a regular file other than the
// description and its pictures.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "rc/compiler.h"

namespace {

int usage() {
    std::cerr << "usage: rc DESCRIPTION.rc -o OUTPUT.cpp\n";
    return 2;
}

std::string system_error() {
    return std::strerror(errno);
}

// Where the table goes: the output itself, or the regular file a symbolic link names, so that
// the link stays a link.
struct Target {
    std::filesystem::path path;
    bool exists = false;
    struct stat status {};
};

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why rc must not write to `output`, or nothing when it may.
std::optional<std::string> check_target(const std::string& output, const std::string& input,
                                        Target& target) {
    struct stat link {};
    if (lstat(output.c_str(), &link) != 0) {
        if (errno != ENOENT) {
            return "cannot look at the output: " + system_error();
        }
        target.path = output;
        std::error_code ec_out, ec_in;
        std::filesystem::path a = std::filesystem::weakly_canonical(output, ec_out);
        std::filesystem::path b = std::filesystem::weakly_canonical(input, ec_in);
        if (!ec_out && !ec_in && a == b) {
            return "the output is the resource description itself";
        }
        return std::nullopt;
    }
    struct stat status {};
    if (stat(output.c_str(), &status) != 0) {
        return S_ISLNK(link.st_mode) ? "the output is a symbolic link to nothing; rc replaces "
                                       "only regular files"
                                     : "cannot look at the output: " + system_error();
    }
    if (S_ISDIR(status.st_mode)) {
        return std::string(S_ISLNK(link.st_mode) ? "the output is a symbolic link to a directory"
                                                 : "the output is a directory") +
               "; rc replaces only regular files";
    }
    if (!S_ISREG(status.st_mode)) {
        return "the output is not a regular file (a fifo, a device or a socket); rc replaces only "
               "regular files";
    }
    struct stat description {};
    if (stat(input.c_str(), &description) == 0 && same_file(status, description)) {
        return "the output is the resource description itself";
    }
    std::error_code ec;
    target.path = S_ISLNK(link.st_mode) ? std::filesystem::canonical(output, ec)
                                        : std::filesystem::path(output);
    if (ec) {
        return "cannot follow the output's symbolic link: " + ec.message();
    }
    target.exists = true;
    target.status = status;
    return std::nullopt;
}

// Written to a fresh file beside the target and renamed over it: a failed or interrupted run
// never leaves a half-written source that a later build would take for up to date, and never
// destroys what was there.
std::optional<std::string> write_file(const Target& target, const std::string& text) {
    std::filesystem::path folder = target.path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    files::NewFile file((folder / target.path.filename()).string());
    if (!file.ok()) {
        return "cannot create a file in " + rc::shown(folder.string()) + ": " + file.error();
    }
    // A replaced file keeps its permissions; a new one gets what the umask allows, as any
    // file the build writes.
    if (target.exists && fchmod(file.fd(), target.status.st_mode & 07777) != 0) {
        return "cannot write the output: " + system_error();
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!file.write({bytes, text.size()}) || fsync(file.fd()) != 0) {
        return "cannot write the output: " + (file.error().empty() ? system_error() : file.error());
    }
    struct stat now {};
    if (lstat(target.path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        return "the output stopped being a regular file; rc replaces only regular files";
    }
    if (!file.rename_to(target.path.string())) {
        return "cannot replace the output: " + file.error();
    }
    return std::nullopt;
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
    auto fail = [&](const std::string& message) {
        std::cerr << rc::shown(output) << ": error: " << message << '\n';
        return 1;
    };
    // An interrupted build (or a file-size limit reached) leaves nothing half written.
    files::remove_new_files_on_fatal_signals();
    Target target;
    if (std::optional<std::string> refused = check_target(output, input, target)) {
        return fail(*refused);
    }

    rc::Description description = rc::read_description(input);
    for (const std::string& error : description.errors) {
        std::cerr << error << '\n';
    }
    if (!description.ok()) {
        return 1;
    }
    std::filesystem::path origin(input);
    if (target.exists) {
        for (const rc::Resource& r : description.resources) {
            std::filesystem::path picture =
                r.file.is_absolute() ? r.file : origin.parent_path() / r.file;
            struct stat status {};
            if (stat(picture.c_str(), &status) == 0 && same_file(status, target.status)) {
                return fail("the output is the picture of line " + std::to_string(r.line));
            }
        }
    }
    if (std::optional<std::string> error =
            write_file(target, rc::generate_source(description, origin.filename().string()))) {
        return fail(*error);
    }
    return 0;
}
