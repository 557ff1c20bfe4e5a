// Without libFuzzer: runs the fuzz target once over each file named, or over every file in each
// folder named. A path that cannot be read fails the run.
//   bmp_fuzz [--corpus DIR] PATH...
// --corpus adds the test corpus's bmpsuite/g and bmpsuite/b below DIR; when DIR has no bmpsuite/
// the run says so and exits 77, which the test suite reports as skipped.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool run_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

constexpr int kSkipped = 77;

} // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) != "--corpus") {
            paths.emplace_back(argv[i]);
            continue;
        }
        if (++i == argc) {
            std::fprintf(stderr, "--corpus needs a folder\n");
            return 2;
        }
        const std::filesystem::path suite = std::filesystem::path(argv[i]) / "bmpsuite";
        std::error_code ec;
        if (!std::filesystem::is_directory(suite, ec)) {
            std::printf("test corpus not found: no bmpsuite/ in %s (set the CMake cache entry "
                        "STARFALL_TESTDATA_DIR)\n",
                        argv[i]);
            return kSkipped;
        }
        paths.push_back(suite / "g");
        paths.push_back(suite / "b");
    }
    bool ok = true;
    int count = 0;
    for (const std::filesystem::path& arg : paths) {
        std::error_code ec;
        if (!std::filesystem::is_directory(arg, ec)) {
            ok = run_file(arg) && ok;
            ++count;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(arg, ec)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
        if (ec) {
            std::fprintf(stderr, "%s: cannot list\n", arg.c_str());
            ok = false;
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            ok = run_file(f) && ok;
            ++count;
        }
    }
    std::printf("%d inputs\n", count);
    return ok ? 0 : 1;
}
