// The framework's start-up: WinMain hands the command line to the program's OwlMain and reports
// whatever exception comes out of it.

#include <owl/applicat.h>
#include <owl/except.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "internal.h"

namespace {

// Splits a command line the way the runtime does for argv: blanks separate arguments, double
// quotes group them.
std::vector<std::string> split_command_line(const char* line) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, pending = false;
    for (const char* p = line ? line : ""; *p; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
            pending = true;
        } else if ((*p == ' ' || *p == '\t') && !inQuotes) {
            if (pending)
                args.push_back(std::exchange(current, {}));
            pending = false;
        } else {
            current += *p;
            pending = true;
        }
    }
    if (pending)
        args.push_back(current);
    return args;
}

std::string program_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
    auto& startup = owl::detail::startup();
    startup.known = true;
    startup.instance = hInstance;
    startup.cmd_show = nCmdShow;

    std::vector<std::string> args = split_command_line(lpCmdLine);
    args.insert(args.begin(), program_path());
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    try {
        return OwlMain(int(args.size()), argv.data());
    } catch (xmsg& x) {
        return HandleGlobalException(x, 0);
    } catch (std::exception& e) {
        xmsg x(e.what());
        return HandleGlobalException(x, 0);
    } catch (...) {
        xmsg x("Unknown exception");
        return HandleGlobalException(x, 0);
    }
}
