// dibinfo through its real executable: the command line, what it says of files that are no
// pictures, and that it reads no more of a file than it needs to refuse it.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "bmp_test_util.h"
#include "testdata.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ in an AddressSanitizer build, while Clang answers through
// __has_feature, so both ways are tried.
#define DIBINFO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test is nested instead of joined with && because a compiler without __has_feature could not
// parse the call within the same condition.
#define DIBINFO_TEST_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

// Compared byte for byte: help must begin with it, and a usage error ends standard error with it.
constexpr char kUsage[] = "usage: dibinfo [-h] [--version] [--] FILE...\n";

// If the fork or the wait fails, status stays -1 and signal 0 with both texts empty. Status 127
// means that the child could not set itself up or start dibinfo.
struct ToolRun {
    std::string out, err;
    int status = -1; // exit code; -1 when dibinfo did not exit by itself
    int signal = 0;
};

// A file that cannot be opened gives an empty string, because the iterator of a failed stream is
// at its end from the start.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own folder, in which dibinfo also runs. Tests can therefore pass bare file
// names and find the same bare names in the output.
class Dibinfo : public testing::Test {
  protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "dibinfo-test-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs the string's own writable
        // buffer. dir_ is set only after it succeeds; otherwise it stays empty and TearDown has
        // nothing to remove.
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        // With an error code remove_all does not throw on a file system error, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path at(const std::string& name) const { return dir_ / name; }

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(at(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A file of `size` bytes that starts with `head` and is a hole after it.
    void write_sparse(const std::string& name, const std::vector<std::uint8_t>& head,
                      std::uint64_t size) const {
        // The head has to be written first: truncate needs an existing file, and opening the file
        // for writing afterwards would cut it back to the head.
        write(name, head);
        ASSERT_EQ(::truncate(at(name).c_str(), off_t(size)), 0) << std::strerror(errno);
    }

    // Runs dibinfo in the temporary folder. A watchdog alarm ends a run that blocks, so a test
    // of a fault that hangs fails instead of hanging. With address_limit, dibinfo runs with that
    // much address space: a run that reads or allocates what it should not fails visibly
    // (not under AddressSanitizer, which needs terabytes of address space to start).
    ToolRun run(const std::vector<std::string>& args, std::size_t address_limit = 0) const {
        // Every run truncates and reuses these two files, so their text is copied into the ToolRun
        // before returning.
        const fs::path out = at(".out"), err = at(".err");
        ToolRun r;
        const pid_t pid = ::fork();
        // The child leaves only through execv or _exit. It must not return into the test, and
        // _exit keeps it from flushing output buffers copied from the parent a second time.
        if (pid == 0) {
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 ||
                ::chdir(dir_.c_str()) != 0) {
                ::_exit(127);
            }
#ifndef DIBINFO_TEST_ASAN
            if (address_limit != 0) {
                // Set in the child alone, the limit stays in force across execv and leaves the
                // test process as it was. The soft and hard limits are equal.
                const rlimit rl{rlim_t(address_limit), rlim_t(address_limit)};
                ::setrlimit(RLIMIT_AS, &rl);
            }
#else
            (void)address_limit;
#endif
            ::alarm(60);
            std::vector<char*> argv;
            // By convention the first argument is the program itself. execv takes pointers to
            // non-const char but does not write through them, hence the casts.
            argv.push_back(const_cast<char*>(DIBINFO_PATH));
            for (const std::string& a : args) {
                argv.push_back(const_cast<char*>(a.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(DIBINFO_PATH, argv.data());
            ::_exit(127);
        }
        int status = 0;
        // When fork fails, the short circuit skips the wait. Otherwise waitpid blocks until the
        // child has ended, so both output files are complete when they are read below.
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
            return r;
        }
        if (WIFEXITED(status)) {
            r.status = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            // The alarm set before execv stays pending in dibinfo, so a run still blocked after 60
            // seconds normally ends up here with SIGALRM.
            r.signal = WTERMSIG(status);
        }
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    fs::path dir_;
};

// A valid 2x2 8-bit picture with two colours.
bmp_test::DibLayout small_picture() {
    bmp_test::DibLayout d;
    d.clr_used = 2;
    d.table = {{0, 0, 0}, {255, 255, 255}};
    // A row of two 8-bit pixels is padded to 4 bytes, so two rows take 8 bytes. Each byte is index
    // 1, the white entry.
    d.pixels.assign(8, 1);
    return d;
}

TEST_F(Dibinfo, CommandLine) {
    write("-h.bmp", bmp_test::build_file(small_picture()));
    write("good.bmp", bmp_test::build_file(small_picture()));
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this checks a prefix without searching
    // the rest.
    EXPECT_EQ(help.out.rfind(kUsage, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--help"), std::string::npos);
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // With good.bmp ahead of --help or --version no picture line is expected, so options are
    // settled before files are reported. After -- the same spellings are file names: -h.bmp is
    // read, and --help is a missing file, with status 1 and not the 2 of a usage error.
    const Case cases[] = {
        {{}, 2, "", kUsage},
        {{"-h"}, 0, help.out, ""},
        {{"good.bmp", "--help"}, 0, help.out, ""},
        {{"--version"}, 0, "dibinfo (Starfall) " STARFALL_VERSION "\n", ""},
        {{"good.bmp", "--version"}, 0, "dibinfo (Starfall) " STARFALL_VERSION "\n", ""},
        {{"-x"}, 2, "", std::string("dibinfo: unknown option -x\n") + kUsage},
        {{"good.bmp", "--frob"}, 2, "", std::string("dibinfo: unknown option --frob\n") + kUsage},
        {{"--"}, 2, "", kUsage},
        {{"--", "-h.bmp"}, 0, "-h.bmp: 2x2 8-bpp BI_RGB colours=2\n", ""},
        {{"--", "--help"}, 1, "--help: error: cannot open file: No such file or directory\n", ""},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) {
            name += " " + a;
        }
        SCOPED_TRACE("dibinfo" + name);
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(Dibinfo, OnlyRegularFilesAreOpened) {
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0) << std::strerror(errno);
    write("good.bmp", bmp_test::build_file(small_picture()));
    // The pipe has no writer: opening it for reading without O_NONBLOCK waits for one forever.
    const ToolRun r = run({"folder", "pipe", "/dev/zero", "/dev/null", "missing.bmp", "good.bmp"});
    EXPECT_EQ(r.signal, 0) << "dibinfo was ended by its watchdog: it blocked";
    // The good file comes last, so its success must not clear the failures before it from the exit
    // code.
    EXPECT_EQ(r.status, 1);
    // /dev/zero never ends and /dev/null reads as empty, so the answer has to come from the kind
    // of file and not from its contents.
    EXPECT_EQ(r.out, "folder: error: is a directory\n"
                     "pipe: error: is a named pipe\n"
                     "/dev/zero: error: is a device\n"
                     "/dev/null: error: is a device\n"
                     "missing.bmp: error: cannot open file: No such file or directory\n"
                     "good.bmp: 2x2 8-bpp BI_RGB colours=2\n");
}

TEST_F(Dibinfo, ReadsNoMoreThanItNeedsToRefuse) {
    // With 128 MiB of address space dibinfo cannot hold any of these files, nor allocate the
    // picture the last one announces.
    constexpr std::size_t kLimit = std::size_t(128) << 20;
    // The head is a valid picture, so only the size can be the reason to refuse: 2 << 30 is
    // 2147483648 bytes, twice the most allowed.
    write_sparse("huge.bmp", bmp_test::build_file(small_picture()), std::uint64_t(2) << 30);
    // At 900,000,000 bytes this stays under the size limit, so the refusal has to come from the
    // signature.
    write_sparse("big.dat", {'G', 'I', 'F', '8', '9', 'a'}, 900'000'000);
    bmp_test::DibLayout huge = small_picture();
    // At 24 bits a row takes 9000 * 3 = 27000 bytes, already a multiple of 4, and 9000 rows take
    // 243,000,000. That is more than the 134,217,728 bytes of address space, while the file holds
    // 64 bytes of pixels.
    huge.bit_count = 24;
    huge.clr_used = 0;
    huge.table.clear();
    huge.width = 9000;
    huge.height = 9000;
    huge.pixels.assign(64, 0);
    write("short.bmp", bmp_test::build_file(huge));
    const ToolRun r = run({"huge.bmp", "big.dat", "short.bmp"}, kLimit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "huge.bmp: error: file too large (2147483648 bytes, at most 1073741824)\n"
                     "big.dat: error: not a BMP file (no BM signature)\n"
                     "short.bmp: error: pixel data runs past the end (243000000 bytes needed, 64 "
                     "present)\n");
}

TEST_F(Dibinfo, SaysWhichHeaderFieldsItSetAside) {
    write("offset.bmp", bmp_test::build_file(small_picture(), 0xFFFFFFFF));
    bmp_test::DibLayout many = small_picture();
    // An 8-bit index reaches 256 colours at most. The file really holds that many entries, so the
    // only thing wrong is the count, and status 0 shows that it is a remark and not an error.
    many.clr_used = 0xFFFFFFFF;
    many.table.assign(256, raster::Rgb{1, 2, 3});
    write("colours.bmp", bmp_test::build_file(many));
    const ToolRun r = run({"offset.bmp", "colours.bmp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "offset.bmp: 2x2 8-bpp BI_RGB colours=2 (bfOffBits 0xffffffff points past "
                     "the end of the file: ignored)\n"
                     "colours.bmp: 2x2 8-bpp BI_RGB colours=256 (biClrUsed 4294967295: only the "
                     "first 256 colours taken)\n");
}

// What a command prints on standard output; empty when it fails.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    // pclose waits for the shell and returns its status; output from a command that failed is
    // dropped even if some was read.
    return ::pclose(pipe) == 0 ? out : std::string();
}

// ImageMagick's RLE8 files pad each row to a multiple of 4 pixels with runs past its end: dibinfo
// takes them, and their pixels are those of the same picture written uncompressed.
TEST_F(Dibinfo, TakesTheRle8FilesImageMagickWrites) {
    // Decodes in this process with the raster library, since dibinfo prints no pixels. A failed
    // decode gives an empty vector.
    const auto decoded = [this](const std::string& name) {
        const std::string file = slurp(at(name));
        const raster::DibResult d = raster::decode_bmp_file(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
        return d ? bmp_test::rgb_bytes(d.dib->image) : std::vector<std::uint8_t>{};
    };
    // The widths leave every remainder modulo 4, and 8 needs no padding. 301 is also longer than
    // 255, the most one RLE8 run can hold, so a row needs several runs.
    for (const int width : {1, 5, 6, 7, 8, 301}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::string rle = "rle" + std::to_string(width) + ".bmp";
        const std::string plain = "plain" + std::to_string(width) + ".bmp";
        // A gradient along the rows, so that the columns differ.
        const std::string picture = "convert -size 3x" + std::to_string(width) +
                                    " gradient:red-blue -rotate 90 -colors 64 -type palette ";
        // Rotating the 3-wide gradient by 90 degrees makes it 3 rows high. The && chain prints
        // "made" only if both files were written.
        ASSERT_EQ(output_of(picture + "-compress RLE bmp3:" + at(rle).string() + " && " + picture +
                            "-compress None bmp3:" + at(plain).string() + " && echo made"),
                  "made\n")
            << "ImageMagick's convert is needed";
        const ToolRun r = run({rle});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, rle + ": " + std::to_string(width) + "x3 8-bpp BI_RLE8 colours=256" +
                             (width % 4 != 0 ? " (RLE8 runs into the rows' padding: the pixels "
                                               "past each row dropped)\n"
                                             : "\n"));
        const std::vector<std::uint8_t> pixels = decoded(plain);
        // Three rows of three bytes per pixel. Without this check two failed decodes would compare
        // equal as empty vectors.
        EXPECT_EQ(pixels.size(), std::size_t(width) * 3 * 3);
        EXPECT_EQ(decoded(rle), pixels);
    }
}

std::string corpus(const std::string& name) {
    return testdata::path("bmpsuite/" + name);
}

TEST_F(Dibinfo, AllGoodFilesExitZero) {
    SKIP_WITHOUT_TESTDATA();
    const std::string pal8 = corpus("g/pal8.bmp");
    const std::string rle4 = corpus("g/pal4rle.bmp");
    const std::string bf = corpus("g/rgb16-565.bmp");
    const std::string down = corpus("g/pal8topdown.bmp");
    const ToolRun r = run({pal8, rle4, bf, down});
    EXPECT_EQ(r.status, 0);
    // The top-down file reports 64 rows like the others, although BMP marks that order with a
    // negative height. The 16-bit file has no colour table, hence colours=0.
    EXPECT_EQ(r.out, pal8 + ": 127x64 8-bpp BI_RGB colours=252\n" + rle4 +
                         ": 127x64 4-bpp BI_RLE4 colours=12\n" + bf +
                         ": 127x64 16-bpp BI_BITFIELDS colours=0\n" + down +
                         ": 127x64 8-bpp BI_RGB colours=252\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Dibinfo, AnyFailureExitsOneAndEveryFileGetsItsLine) {
    SKIP_WITHOUT_TESTDATA();
    const std::string bad = corpus("b/badplanes.bmp");
    const std::string good = corpus("g/pal8rle.bmp");
    const std::string missing = corpus("g/no-such-file.bmp");
    const std::string folder = corpus("g");
    const ToolRun r = run({bad, good, missing, folder});
    EXPECT_EQ(r.status, 1);
    // Errors about files go to standard output in argument order, among the good lines. The good
    // file follows a bad one, so stopping at the first failure would lose its line.
    EXPECT_EQ(r.out, bad + ": error: planes is 30000, must be 1\n" + good +
                         ": 127x64 8-bpp BI_RLE8 colours=252\n" + missing +
                         ": error: cannot open file: No such file or directory\n" + folder +
                         ": error: is a directory\n");
}

} // namespace
