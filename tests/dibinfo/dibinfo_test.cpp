#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    std::string out;
    int status = -1;
};

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

std::string corpus(const std::string& name) {
    return std::string(STARFALL_TESTDATA_DIR) + "/bmpsuite/" + name;
}

ToolRun dibinfo(const std::vector<std::string>& args) {
    std::string command = quoted(DIBINFO_PATH);
    for (const std::string& a : args) {
        command += " " + quoted(a);
    }
    ToolRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        run.out.append(buffer, got);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(Dibinfo, AllGoodFilesExitZero) {
    const std::string pal8 = corpus("g/pal8.bmp");
    const std::string rle4 = corpus("g/pal4rle.bmp");
    const std::string bf = corpus("g/rgb16-565.bmp");
    const std::string down = corpus("g/pal8topdown.bmp");
    const ToolRun r = dibinfo({pal8, rle4, bf, down});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, pal8 + ": 127x64 8-bpp BI_RGB colours=252\n" + rle4 +
                         ": 127x64 4-bpp BI_RLE4 colours=12\n" + bf +
                         ": 127x64 16-bpp BI_BITFIELDS colours=0\n" + down +
                         ": 127x64 8-bpp BI_RGB colours=252\n");
}

TEST(Dibinfo, AnyFailureExitsOneAndEveryFileGetsItsLine) {
    const std::string bad = corpus("b/badplanes.bmp");
    const std::string good = corpus("g/pal8rle.bmp");
    const std::string missing = corpus("g/no-such-file.bmp");
    const std::string folder = corpus("g");
    const ToolRun r = dibinfo({bad, good, missing, folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, bad + ": error: planes is 30000, must be 1\n" + good +
                         ": 127x64 8-bpp BI_RLE8 colours=252\n" + missing +
                         ": error: cannot open file\n" + folder + ": error: cannot read file\n");
}

TEST(Dibinfo, NothingToDoIsSuccess) {
    const ToolRun r = dibinfo({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

} // namespace
