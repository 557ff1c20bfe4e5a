// The rc executable as the build runs it: exit status, messages and output file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "rc_test_util.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(STARFALL_SOURCE_DIR) / "tests/rc/fixtures";

// A status of -1 means the command did not end by a normal exit, so it differs from any exit
// status rc can return.
struct RcRun {
    int status = -1;
    std::string errors;
};

// `shell` comes before rc in the same shell, to set its limits.
RcRun run_rc(const std::string& args, const std::string& shell = "") {
    rc_test::Scratch log;
    fs::path err = log.path() / "stderr.txt";
    // With limits the command reads: limits; 'rc' args 2>'file'. The redirection belongs to rc
    // alone, but a file size limit set before it also covers this error file, so the messages have
    // to stay short.
    std::string command =
        shell + "'" + std::string(RC_TOOL) + "' " + args + " 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    std::vector<std::uint8_t> text = rc_test::read_bytes(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(text.begin(), text.end())};
}

// Single quotes keep spaces and shell characters in the path literal. The path itself must not
// contain a single quote, which would end the quoting early.
std::string arg(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string text_of(const fs::path& p) {
    std::vector<std::uint8_t> bytes = rc_test::read_bytes(p);
    return {bytes.begin(), bytes.end()};
}

TEST(RcTool, GoodDescriptionWritesTheSource) {
    rc_test::Scratch scratch;
    scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
    scratch.write("prog.rc", "1 BITMAP \"art/tiny.bmp\"\n");
    fs::path out = scratch.path() / "table.cpp";
    RcRun r = run_rc(arg(scratch.path() / "prog.rc") + " -o " + arg(out));
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_NE(text_of(out).find("kData0[]"), std::string::npos);
    // Nothing else is left beside it, and it may be read as any file the build writes.
    std::map<std::string, std::string> after = rc_test::snapshot(scratch.path());
    // Folders count as entries too. A temporary file left beside the output would make a fifth.
    EXPECT_EQ(after.size(), 4u); // art, art/tiny.bmp, prog.rc, table.cpp
    EXPECT_EQ(after.count("table.cpp"), 1u);
    // The mask can be read only by setting it, so the second call puts the old value back at once.
    mode_t mask = umask(0);
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // With a mask of 022 this asks for 0644. An output that kept the private 0600 of a typical
    // temporary file would fail.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(RcTool, BadDescriptionFailsAndLeavesTheOutputAlone) {
    rc_test::Scratch scratch;
    scratch.write("prog.rc", "// art\n1 BITMAP \"art/missing.bmp\"\n2 MENU \"m\"\n");
    fs::path out = scratch.path() / "table.cpp";
    scratch.write("table.cpp", "// left from an earlier run\n");
    std::map<std::string, std::string> before = rc_test::snapshot(scratch.path());
    std::string rc_file = (scratch.path() / "prog.rc").string();
    RcRun r = run_rc(arg(rc_file) + " -o " + arg(out));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(rc_file + ":2: error: cannot read 'art/missing.bmp'"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(rc_file + ":3: error: unknown statement 'MENU'"), std::string::npos)
        << r.errors;
    // Untouched, its time too: it stays older than the description, so the next build runs rc
    // again rather than take it for up to date.
    EXPECT_EQ(rc_test::snapshot(scratch.path()), before);
}

TEST(RcTool, FilesThatCannotBeReadAreErrorsNotAborts) {
    // Regular files whose every read fails: the description itself, and a picture it names.
    rc_test::Scratch scratch;
    scratch.write("prog.rc", "1 BITMAP \"/proc/self/mem\"\n");
    struct Case {
        std::string description, message;
    };
    // The messages are compared whole, so a second error or other noise on stderr fails the case.
    // The file opens normally and the failure comes with the read, which is why the text says
    // Input/output error and not that the file is missing.
    const Case cases[] = {
        {"/proc/self/mem",
         "/proc/self/mem: error: cannot read the resource description: Input/output error\n"},
        {(scratch.path() / "prog.rc").string(),
         (scratch.path() / "prog.rc").string() +
             ":1: error: cannot read '/proc/self/mem': Input/output error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        RcRun r = run_rc(arg(c.description) + " -o " + arg(scratch.path() / "table.cpp"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.errors, c.message);
        EXPECT_FALSE(fs::exists(scratch.path() / "table.cpp"));
    }
}

TEST(RcTool, RefusedOutputsAreLeftAsTheyWere) {
    struct Case {
        const char* what;
        // Makes the target in the folder and gives the -o argument; empty when the system
        // does not let the test make it.
        std::function<std::string(const fs::path&)> make;
        const char* message;
    };
    const Case cases[] = {
        {"the description", [](const fs::path& d) { return (d / "prog.rc").string(); },
         "the output is the resource description itself"},
        {"the description by another path",
         [](const fs::path& d) { return (d / "art/../prog.rc").string(); },
         "the output is the resource description itself"},
        {"a hard link to the description",
         [](const fs::path& d) {
             // Both names are equal here and no tidying of paths relates them, so rc has to
             // compare the files themselves and not their names.
             fs::create_hard_link(d / "prog.rc", d / "linked.rc");
             return (d / "linked.rc").string();
         },
         "the output is the resource description itself"},
        {"a picture", [](const fs::path& d) { return (d / "art/tiny.bmp").string(); },
         "the output is the picture of line 1"},
        {"an empty folder",
         [](const fs::path& d) {
             fs::create_directory(d / "empty");
             return (d / "empty").string();
         },
         "the output is a directory"},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directory_symlink(d / "art", d / "to-art");
             return (d / "to-art").string();
         },
         "the output is a symbolic link to a directory"},
        {"a dangling link",
         [](const fs::path& d) {
             // Writing through this link would create "nowhere", which the snapshot would then
             // show as a new entry.
             fs::create_symlink(d / "nowhere", d / "dangling");
             return (d / "dangling").string();
         },
         "the output is a symbolic link to nothing"},
        {"a fifo",
         [](const fs::path& d) {
             // Opening a fifo for writing blocks until someone reads it. The refusal has to come
             // before such an open, or the test would hang here.
             mkfifo((d / "fifo").c_str(), 0644);
             return (d / "fifo").string();
         },
         "the output is not a regular file"},
        {"a device",
         [](const fs::path& d) {
             // A second name for the null device, made here so nothing outside is at stake.
             bool made = mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
             return made ? (d / "null").string() : std::string();
         },
         "the output is not a regular file"},
        {"a missing folder", [](const fs::path& d) { return (d / "no/table.cpp").string(); },
         "cannot create a file in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rc_test::Scratch scratch;
        scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
        scratch.write("prog.rc", "1 BITMAP \"art/tiny.bmp\"\n");
        std::string output = c.make(scratch.path());
        if (output.empty()) {
            // Printed by hand because GTEST_SKIP would leave the whole test and drop the cases
            // after this one.
            std::cout << "[ SKIPPED  ] " << c.what << ": cannot be made here\n";
            continue;
        }
        // Taken after make, so the target itself is part of the state that must not change.
        std::map<std::string, std::string> before = rc_test::snapshot(scratch.path());
        RcRun r = run_rc(arg(scratch.path() / "prog.rc") + " -o " + arg(output));
        EXPECT_EQ(r.status, 1) << r.errors;
        EXPECT_EQ(r.errors.rfind(output + ": error: ", 0), 0u) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        EXPECT_EQ(rc_test::snapshot(scratch.path()), before);
    }
}

TEST(RcTool, FailedWriteLeavesNothingBehind) {
    // Files of at most a few hundred bytes: with the limit's signal ignored the write fails and
    // rc says so; otherwise the signal ends rc in the middle of the write.
    struct Case {
        const char* shell;
        const char* message;
    };
    // An ignored signal stays ignored in the programs the shell starts, so in the first case the
    // write returns an error that rc can report. Without the trap the default action ends the
    // process.
    const Case cases[] = {
        {"trap '' XFSZ; ulimit -f 1; ", "table.cpp: error: cannot write the output"},
        {"ulimit -f 1; ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        rc_test::Scratch scratch;
        // The source made from this picture has to be larger than the limit, or neither case would
        // fail.
        scratch.copy(kFixtures / "art/every_byte.bmp", "art/every_byte.bmp");
        scratch.write("prog.rc", "1 BITMAP \"art/every_byte.bmp\"\n");
        scratch.write("table.cpp", "// left from an earlier run\n");
        std::map<std::string, std::string> before = rc_test::snapshot(scratch.path());
        RcRun r = run_rc(
            arg(scratch.path() / "prog.rc") + " -o " + arg(scratch.path() / "table.cpp"), c.shell);
        // No exact value is asked for: death by signal can show as -1, or as a status above 128
        // when the shell reports it.
        EXPECT_NE(r.status, 0) << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << r.errors;
        // The old output must survive complete, and no partial or temporary file may remain, even
        // when rc is ended before it can tidy up.
        EXPECT_EQ(rc_test::snapshot(scratch.path()), before);
    }
}

TEST(RcTool, LinkedOutputIsWrittenThrough) {
    rc_test::Scratch scratch;
    scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
    scratch.write("prog.rc", "1 BITMAP \"art/tiny.bmp\"\n");
    scratch.write("gen/table.cpp", "// left from an earlier run\n");
    // The link's target is relative, so it is resolved from the folder of the link and not from
    // the directory rc runs in.
    fs::create_symlink("gen/table.cpp", scratch.path() / "link.cpp");
    RcRun r = run_rc(arg(scratch.path() / "prog.rc") + " -o " + arg(scratch.path() / "link.cpp"));
    EXPECT_EQ(r.status, 0) << r.errors;
    // Putting a new file in place of the link would leave good contents at link.cpp, yet fail here
    // and leave gen/table.cpp old.
    EXPECT_TRUE(fs::is_symlink(scratch.path() / "link.cpp"));
    EXPECT_EQ(fs::read_symlink(scratch.path() / "link.cpp"), "gen/table.cpp");
    EXPECT_NE(text_of(scratch.path() / "gen/table.cpp").find("kData0[]"), std::string::npos);
    // Shows that no temporary file is left next to the real target, where the folder of the link
    // would not reveal it.
    EXPECT_EQ(rc_test::snapshot(scratch.path() / "gen").size(), 1u);
}

// Status 2 keeps a wrong command line apart from status 1, which the tests above expect for bad
// input and refused outputs.
TEST(RcTool, WrongArgumentsAreAUsageError) {
    RcRun r = run_rc("only-an-input.rc");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("usage: rc"), std::string::npos);
}

} // namespace
