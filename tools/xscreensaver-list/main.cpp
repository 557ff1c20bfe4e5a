// starfall-xscreensaver add|remove: puts glimmer, skiff and reel into the user's XScreenSaver list
// of display programs (~/.xscreensaver), or takes them out, changing nothing else in the file.
// XScreenSaver reads its list from its own app-defaults file, which belongs to its package, and
// from that user file; an add-on has no place of its own to be listed from.
//
// The programs are the ones installed beside this command. The file is written whole to a
// temporary file beside it and renamed over it, so that the daemon, which rereads it when it
// changes, never sees half of it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "programs_list.h"

namespace {

namespace fs = std::filesystem;

constexpr char kName[] = "starfall-xscreensaver";
constexpr char kUsage[] = "usage: starfall-xscreensaver [--help] [--version] add|remove\n";
constexpr char kHelp[] =
    "Adds glimmer, skiff and reel to the display programs of your XScreenSaver (the programs\n"
    "list in ~/.xscreensaver), or takes them out, changing nothing else in the file. Running\n"
    "it again changes nothing.\n"
    "\n"
    "  add        list the three after the programs listed already; one listed already, enabled\n"
    "             or not, stays as it is\n"
    "  remove     take them out of the list, enabled or not\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when the list is as asked, 1 when the file cannot be read or written, 2 on\n"
    "a usage error.\n";

// "Glimmer, Skiff and Reel".
std::string names_of(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return out;
}

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    const passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr && pw->pw_dir != nullptr ? pw->pw_dir : "";
}

struct Failure {
    std::string why;
    explicit operator bool() const { return !why.empty(); }
};

// The file's bytes; an absent file reads as empty.
Failure read_file(const fs::path& path, std::string& out, bool& exists) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    exists = fs::exists(st);
    if (!exists) {
        return {};
    }
    if (!fs::is_regular_file(st)) {
        return {"is not a regular file"};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {std::strerror(errno)};
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? Failure{"cannot be read"} : Failure{};
}

// Replaces the file (the one a symbolic link points to, the link kept) with text, its mode kept.
Failure write_file(const fs::path& path, bool exists, const std::string& text) {
    std::error_code ec;
    const fs::path target = exists ? fs::canonical(path, ec) : path;
    if (ec) {
        return {ec.message()};
    }
    mode_t mode = 0666 & ~[] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }();
    struct stat st {};
    if (exists && ::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    }
    std::string temp = (target.parent_path() / ".xscreensaver-XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return {std::strerror(errno)};
    }
    const auto fail = [&](int why, bool open) {
        if (open) {
            ::close(fd);
        }
        ::unlink(temp.c_str());
        return Failure{std::strerror(why)};
    };
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) {
            return fail(errno, true);
        }
        done += n > 0 ? std::size_t(n) : 0;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        return fail(errno, true);
    }
    if (::close(fd) != 0) {
        return fail(errno, false);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail(errno, false);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << '\n' << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << kName << " (Starfall) " STARFALL_VERSION "\n";
            return 0;
        }
        if ((arg == "add" || arg == "remove") && command.empty()) {
            command = arg;
            continue;
        }
        std::cerr << kName << ": unexpected argument '" << arg << "'\n" << kUsage;
        return 2;
    }
    if (command.empty()) {
        std::cerr << kUsage;
        return 2;
    }

    // The programs installed beside this command.
    std::error_code ec;
    const fs::path here = fs::read_symlink("/proc/self/exe", ec).parent_path();
    std::vector<saverlist::Program> programs;
    for (const auto& [name, file] :
         {std::pair{"Glimmer", "glimmer"}, {"Skiff", "skiff"}, {"Reel", "reel"}}) {
        const fs::path path = here / file;
        if (command == "add" && (ec || ::access(path.c_str(), X_OK) != 0)) {
            std::cerr << kName << ": no program " << path.string() << " beside this command\n";
            return 1;
        }
        programs.push_back({name, path.string()});
    }

    const std::string home = home_folder();
    if (home.empty()) {
        std::cerr << kName << ": no home folder, so no ~/.xscreensaver\n";
        return 1;
    }
    const fs::path file = fs::path(home) / ".xscreensaver";
    std::string text;
    bool exists = false;
    if (const Failure f = read_file(file, text, exists)) {
        std::cerr << kName << ": " << file.string() << ": " << f.why << '\n';
        return 1;
    }
    const saverlist::Edit edit = command == "add" ? saverlist::add_programs(text, programs)
                                                  : saverlist::remove_programs(text, programs);
    if (!edit.error.empty()) {
        std::cerr << kName << ": " << file.string() << " is left as it is: " << edit.error
                  << "; edit its programs list in xscreensaver-settings instead\n";
        return 1;
    }
    if (edit.changed.empty()) {
        std::cout << kName << ": "
                  << (command == "add" ? "Glimmer, Skiff and Reel are listed already in "
                                       : "none of Glimmer, Skiff and Reel is listed in ")
                  << file.string() << '\n';
        return 0;
    }
    // A file that held nothing but the list goes with it (a link to one is left, emptied).
    Failure f;
    if (edit.text.empty() && exists && !fs::is_symlink(file, ec)) {
        if (!fs::remove(file, ec)) {
            f.why = ec.message();
        }
    } else {
        f = write_file(file, exists, edit.text);
    }
    if (f) {
        std::cerr << kName << ": cannot write " << file.string() << ": " << f.why << '\n';
        return 1;
    }
    std::cout << kName << ": " << names_of(edit.changed)
              << (command == "add" ? " added to " : " removed from ") << file.string()
              << (command == "add" ? "; xscreensaver-settings lists them now\n" : "\n");
    return 0;
}
