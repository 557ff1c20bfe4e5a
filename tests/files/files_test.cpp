// Whole-file reads that say why they failed, and new files beside their final names.

#include "files/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Exercises a bounded file reader, a writer that gives a file its final name last, and a check
// made before replacing, all against the real file system and down to the wording of errors. Tests
// build their inputs in a Folder, a fresh directory that its destructor deletes. A NewFile is
// filled with write and then named by link_to or rename_to; leaving scope without either must
// leave nothing behind. Where a test changes signals or limits it forks, the child answers through
// its exit status, and the parent then lists the folder.
class Folder {
  public:
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "files-test-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        // Deleting entries needs write and search permission on the directory, so the owner gets
        // them back first. The error_code overloads keep the destructor from throwing.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    // Everything in the folder, dot files included.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    fs::path path_;
};

std::string text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

TEST(ReadRegular, SaysWhyAFileCannotBeRead) {
    Folder dir;
    dir.write("ten", "0123456789");
    fs::create_directory(dir / "folder");
    // No process writes to this pipe, so an open that blocked would hang the test rather than fail
    // it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        // Inclusive: the ten bytes of "ten" pass at 10 and are refused at 9.
        std::size_t limit;
        const char* error; // empty: read whole
    };
    const Case cases[] = {
        {dir / "ten", 10, ""},
        {dir / "ten", 9, "File too large"},
        {dir / "absent", 100, "No such file or directory"},
        {dir / "folder", 100, "Is a directory"},
        // Opened without blocking, refused without reading.
        {dir / "fifo", 100, "not a regular file"},
        {"/dev/zero", 100, "not a regular file"},
        // A regular file whose every read fails.
        {"/proc/self/mem", 100, "Input/output error"},
        // A size of 0 that has more: read to its end, within the limit.
        {"/proc/self/status", 1 << 20, ""},
        {"/proc/self/status", 16, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.limit));
        std::string error;
        const auto bytes = files::read_regular(c.path, c.limit, error);
        if (*c.error) {
            EXPECT_FALSE(bytes);
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_TRUE(bytes) << error;
            EXPECT_LE(bytes->size(), c.limit);
            // For /proc/self/status this shows that the reported size of 0 was not believed.
            EXPECT_FALSE(bytes->empty());
        }
    }
    std::string error;
    EXPECT_EQ(text(*files::read_regular(dir / "ten", 10, error)), "0123456789");
    dir.write("empty", "");
    // An empty file within a limit of 0 is a success holding no bytes, distinct from the empty
    // result of a failure.
    const auto empty = files::read_regular(dir / "empty", 0, error);
    ASSERT_TRUE(empty) << error;
    EXPECT_TRUE(empty->empty());
}

TEST(NewFile, TakesItsPermissionsFromTheUmask) {
    Folder dir;
    for (mode_t mask : {mode_t(022), mode_t(027), mode_t(0), mode_t(077)}) {
        SCOPED_TRACE(mask);
        // umask swaps the process-wide mask and returns the old one, which goes back once the file
        // has its name.
        const mode_t before = umask(mask);
        const std::string final = dir / ("m" + std::to_string(mask));
        {
            files::NewFile f(final);
            ASSERT_TRUE(f.ok()) << f.error();
            ASSERT_TRUE(f.write(std::vector<std::uint8_t>{1, 2, 3}));
            ASSERT_TRUE(f.rename_to(final)) << f.error();
        }
        umask(before);
        struct stat st {};
        ASSERT_EQ(stat(final.c_str(), &st), 0);
        // 07777 drops the file-type bits. Mask 022 leaves 0644, 027 leaves 0640, 0 leaves 0666 and
        // 077 leaves 0600.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
    }
}

TEST(NewFile, LinkNeverReplacesAndRenameReplacesAFile) {
    Folder dir;
    dir.write("taken", "old");
    // The target does not exist, so a check that followed the link would take the name for free.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"taken", "dangling"}) {
        SCOPED_TRACE(name);
        files::NewFile f(dir / name);
        ASSERT_TRUE(f.ok()) << f.error();
        ASSERT_TRUE(f.write(std::vector<std::uint8_t>{'n', 'e', 'w'}));
        EXPECT_FALSE(f.link_to(dir / name));
        EXPECT_EQ(f.error(), "File exists");
    }
    // Nothing beside them, the dangling link still dangling.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling", "taken"}));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
    std::string error;
    EXPECT_EQ(text(*files::read_regular(dir / "taken", 10, error)), "old");

    {
        files::NewFile f(dir / "fresh");
        ASSERT_TRUE(f.write(std::vector<std::uint8_t>{'a'}));
        ASSERT_TRUE(f.link_to(dir / "fresh")) << f.error();
    }
    {
        files::NewFile f(dir / "taken");
        ASSERT_TRUE(f.write(std::vector<std::uint8_t>{'n', 'e', 'w'}));
        // The header is written last, over what came first.
        ASSERT_TRUE(f.write_at(0, std::vector<std::uint8_t>{'N'}));
        // Byte 0 was overwritten after the three were written, so "new" becomes "New" and nothing
        // is appended.
        ASSERT_TRUE(f.rename_to(dir / "taken")) << f.error();
    }
    EXPECT_EQ(text(*files::read_regular(dir / "taken", 10, error)), "New");
    EXPECT_EQ(text(*files::read_regular(dir / "fresh", 10, error)), "a");
    {
        files::NewFile dropped(dir / "dropped");
        ASSERT_TRUE(dropped.write(std::vector<std::uint8_t>{'x'}));
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"dangling", "fresh", "taken"}));
}

TEST(NewFile, AFailedWriteIsReportedAndStays) {
    Folder dir;
    // A child of its own: the limit and the ignored signal are the process's.
    const pid_t pid = fork();
    if (pid == 0) {
        // With the signal ignored, a write past the limit fails with an error instead of killing
        // the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        bool ok = false;
        {
            files::NewFile f(dir / "big");
            // The first 3000 bytes fit under 4096; the second block would end at 6000.
            const std::vector<std::uint8_t> block(3000, 7);
            const bool first = f.write(block);
            const bool second = f.write(block);
            // A single byte after the failure is refused too, and error() still gives the reason.
            const bool third = f.write(std::vector<std::uint8_t>{1});
            ok = first && !second && !third && f.error() == "File too large";
        }
        // _exit skips unwinding, so the child's copy of dir does not delete the folder the parent
        // is about to list. The inner block has already destroyed f, which must remove its own
        // file.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(dir.names().empty());
}

TEST(NewFile, AFolderThatCannotBeWrittenIsReported) {
    files::NewFile f("/proc/no-such-folder/x.png");
    EXPECT_FALSE(f.ok());
    EXPECT_EQ(f.error(), "No such file or directory");
    EXPECT_FALSE(f.write(std::vector<std::uint8_t>{1}));
}

TEST(NewFile, AFatalSignalRemovesItUnlessIgnoredAtStart) {
    struct Case {
        int signal;
        bool ignored;
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false},
                         Case{SIGXFSZ, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.ignored ? " ignored" : ""));
        Folder dir;
        const pid_t pid = fork();
        if (pid == 0) {
            // The signal has to be ignored before the next call, which must respect the
            // disposition it finds at that moment.
            if (c.ignored)
                signal(c.signal, SIG_IGN);
            files::remove_new_files_on_fatal_signals();
            bool kept = false;
            {
                files::NewFile f(dir / "out");
                // Unless ignored, the signal ends the child here and f's destructor never runs, so
                // the removal has to come from the signal handling.
                raise(c.signal);
                // Still here only when the signal was ignored; the file is still ours.
                kept = f.ok() && !dir.names().empty();
            }
            _exit(kept ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (c.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
        } else {
            // The child must die of the signal itself, not exit with a code, so that its parent
            // sees the true cause.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST(RefusesReplacing, NamesWhatMayNotBeReplaced) {
    Folder dir;
    dir.write("plain", "x");
    dir.write("protected", "x");
    fs::permissions(dir / "protected", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_EQ(files::refuses_replacing(dir / "absent"), std::nullopt);
    EXPECT_EQ(files::refuses_replacing(dir / "plain"), std::nullopt);
    const auto protected_file = files::refuses_replacing(dir / "protected");
    ASSERT_TRUE(protected_file);
    // Root passes the permission check whatever the mode bits say, so for it the refusal has to
    // come from the bits themselves and is worded differently.
    EXPECT_EQ(*protected_file, geteuid() == 0 ? "is write-protected" : "Permission denied");
    EXPECT_EQ(files::refuses_replacing(dir / "folder"), "is there and is not a regular file");
    // The link itself is judged, not its absent target, which would have passed like "absent".
    EXPECT_EQ(files::refuses_replacing(dir / "dangling"), "is there and is not a regular file");
}

} // namespace
