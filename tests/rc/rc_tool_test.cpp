// The rc executable as the build runs it: exit status, messages and output file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "rc_test_util.h"

namespace {

const std::filesystem::path kFixtures =
    std::filesystem::path(STARFALL_SOURCE_DIR) / "tests/rc/fixtures";

struct RcRun {
    int status = -1;
    std::string errors;
};

RcRun run_rc(const rc_test::Scratch& scratch, const std::string& args) {
    std::filesystem::path err = scratch.path() / "stderr.txt";
    std::string command = std::string("'") + RC_TOOL + "' " + args + " 2>'" + err.string() + "'";
    int raw = std::system(command.c_str());
    std::vector<std::uint8_t> text = rc_test::read_bytes(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(text.begin(), text.end())};
}

TEST(RcTool, GoodDescriptionWritesTheSource) {
    rc_test::Scratch scratch;
    scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
    scratch.write("prog.rc", "1 BITMAP \"art/tiny.bmp\"\n");
    std::filesystem::path out = scratch.path() / "table.cpp";
    RcRun r = run_rc(scratch,
                     "'" + (scratch.path() / "prog.rc").string() + "' -o '" + out.string() + "'");
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".tmp"));
}

TEST(RcTool, BadDescriptionFailsAndLeavesNoOutput) {
    rc_test::Scratch scratch;
    scratch.write("prog.rc", "// art\n1 BITMAP \"art/missing.bmp\"\n2 MENU \"m\"\n");
    std::filesystem::path out = scratch.path() / "table.cpp";
    scratch.write("table.cpp", "// left from an earlier run\n");
    std::string rc_file = (scratch.path() / "prog.rc").string();
    RcRun r = run_rc(scratch, "'" + rc_file + "' -o '" + out.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find(rc_file + ":2: error: cannot open 'art/missing.bmp'"),
              std::string::npos)
        << r.errors;
    EXPECT_NE(r.errors.find(rc_file + ":3: error: unknown statement 'MENU'"), std::string::npos)
        << r.errors;
    // A stale table must not survive, or the next build would take it as up to date.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(RcTool, WrongArgumentsAreAUsageError) {
    rc_test::Scratch scratch;
    RcRun r = run_rc(scratch, "only-an-input.rc");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("usage: rc"), std::string::npos);
}

} // namespace
