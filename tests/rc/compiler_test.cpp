/*
 * Runs resource descriptions through the parser as text and compares the resources and messages
 * that come back, then checks that the source generated from odd names stays harmless to a C++
 * compiler. The parser tests share a scratch folder filled before each test, and the pictures that
 * descriptions name are looked up in it. Parsing yields a description holding both the good
 * resources and the error messages, so one bad line does not hide the rest. The generator test
 * skips the parser and builds its description by hand, to reach names that parsing would refuse.
 */
#include "rc/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rc_test_util.h"

namespace {

using rc_test::Scratch;

const std::filesystem::path kFixtures =
    std::filesystem::path(STARFALL_SOURCE_DIR) / "tests/rc/fixtures";

// GoogleTest builds a new fixture object for each test, so files that one test adds to the scratch
// folder are not seen by another.
class RcCompiler : public ::testing::Test {
  protected:
    // Error cases rely on what is absent too: art/missing.bmp and gone.bmp must not be added here.
    // The second picture lies two folders down so that a path with two separators can be tested.
    void SetUp() override {
        scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
        scratch.copy(kFixtures / "art/every_byte.bmp", "sub/dir/every_byte.bmp");
        scratch.write("notes.bmp", "these are not pixels\n");
        // A BMP file header whose information header is cut short.
        std::vector<std::uint8_t> cut = rc_test::read_bytes(kFixtures / "art/tiny.bmp");
        // 30 bytes keep the whole 14-byte file header and the first 16 bytes after it. A check of
        // the file's opening bytes alone would therefore still accept this file.
        cut.resize(30);
        scratch.write("cut.bmp", std::string(cut.begin(), cut.end()));
    }
    // The text is handed over directly and prog.rc is not written to disk. Its path still matters:
    // it opens the error messages, and relative picture names are found from its folder.
    rc::Description parse(const std::string& text) {
        return rc::parse_description(text, scratch.path() / "prog.rc");
    }
    // Gives the bytes expected in a resource's dib: the picture file without its leading 14-byte
    // file header. The file must hold at least 14 bytes, or the first iterator would lie past the
    // end.
    std::vector<std::uint8_t> minus_file_header(const std::string& relative) {
        std::vector<std::uint8_t> bytes = rc_test::read_bytes(scratch.path() / relative);
        return {bytes.begin() + 14, bytes.end()};
    }
    Scratch scratch;
};

TEST_F(RcCompiler, ReadsNamesIdsCommentsAndOptions) {
    const std::string text = "\xEF\xBB\xBF// skiff's pictures\n"
                             "\n"
                             "   \t\n"
                             "All BITMAP \"art/tiny.bmp\"\n"
                             "1 BITMAP \"sub/dir/every_byte.bmp\" // trailing comment\n"
                             "  65535\tbitmap  MOVEABLE Pure \"sub\\\\dir\\\\every_byte.bmp\"\r\n"
                             "ship_2 Bitmap \"art\\tiny.bmp\"\n"
                             "0 BITMAP \"art/tiny.bmp\"";
    rc::Description d = parse(text);
    // The streamed part is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(d.ok()) << d.errors.front();
    struct Expected {
        const char* name;
        std::uint16_t id;
        int line;
        const char* file;
    };
    // Names come back in upper case with id 0, and numbers come back with an empty name. The last
    // row shows why the name must be looked at first: 0 is also a valid number, so id 0 alone does
    // not mean a named resource. 65535 is the largest id that fits in 16 bits.
    const Expected expected[] = {
        {"ALL", 0, 4, "art/tiny.bmp"},
        {"", 1, 5, "sub/dir/every_byte.bmp"},
        {"", 65535, 6, "sub/dir/every_byte.bmp"},
        {"SHIP_2", 0, 7, "art/tiny.bmp"},
        {"", 0, 8, "art/tiny.bmp"},
    };
    // Fatal on purpose: the loop indexes expected by the position in d.resources, so the two must
    // have the same length.
    ASSERT_EQ(d.resources.size(), std::size(expected));
    for (std::size_t i = 0; i < d.resources.size(); ++i) {
        const rc::Resource& r = d.resources[i];
        SCOPED_TRACE(expected[i].line);
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.id, expected[i].id);
        EXPECT_EQ(r.line, expected[i].line);
        EXPECT_EQ(r.file.generic_string(), expected[i].file);
        // Comparing with the bytes of the expected file also catches a resource that has the right
        // path but another picture's pixels.
        EXPECT_EQ(r.dib, minus_file_header(expected[i].file));
    }
}

// A file of nothing but comments and blank lines gives an empty list, which callers must be ready
// to handle.
TEST_F(RcCompiler, EmptyDescriptionIsNoError) {
    rc::Description d = parse("// nothing yet\n\n");
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d.resources.empty());
}

TEST_F(RcCompiler, ErrorsNameFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each message is matched as a substring, so a row may give just the telling part. 65536 is
    // one above the largest id, while 99999999999 does not fit in 32 bits either and must be
    // reported as out of range rather than wrap round to a small id.
    const Case cases[] = {
        {"1 ICON \"art/tiny.bmp\"", "unknown statement 'ICON'"},
        {"STRINGTABLE", "unknown statement 'STRINGTABLE'"},
        {"#include \"res.h\"", "unknown statement '#include'"},
        {"\"art/tiny.bmp\"", "unknown statement"},
        {"1 BITMAP \"art/missing.bmp\"",
         "cannot read 'art/missing.bmp': No such file or directory"},
        {"1 BITMAP \"art\"", "cannot read 'art': Is a directory"},
        // A regular file whose reads fail.
        {"1 BITMAP \"/proc/self/mem\"", "cannot read '/proc/self/mem': Input/output error"},
        {"1 BITMAP \"notes.bmp\"", "'notes.bmp' is not a BMP file"},
        {"1 BITMAP \"cut.bmp\"", "'cut.bmp' is not a BMP file"},
        {"1 BITMAP art/tiny.bmp", "expected a quoted file name, found 'art/tiny.bmp'"},
        {"1 BITMAP", "expected a quoted file name"},
        {"1 BITMAP \"art/tiny.bmp", "unterminated file name"},
        {"1 BITMAP \"\"", "empty file name"},
        {"1 BITMAP \"art/tiny.bmp\" 2", "unexpected '2' after the file name"},
        {"65536 BITMAP \"art/tiny.bmp\"", "identifier 65536 is out of range"},
        {"99999999999 BITMAP \"art/tiny.bmp\"", "is out of range"},
        {"1x BITMAP \"art/tiny.bmp\"", "bad resource identifier '1x'"},
        {"a-b BITMAP \"art/tiny.bmp\"", "bad resource name 'a-b'"},
    };
    for (const Case& c : cases) {
        // A good line first, so the error must carry the number of its own line.
        rc::Description d = parse(std::string("2 BITMAP \"art/tiny.bmp\"\n") + c.line + "\n");
        // Exactly one error is wanted: the good first line adds none, and a bad line must not set
        // off follow-up errors. It is fatal because errors[0] is read below.
        ASSERT_EQ(d.errors.size(), 1u) << c.line;
        const std::string prefix = (scratch.path() / "prog.rc").string() + ":2: error: ";
        // rfind with start 0 can match only at the very beginning, so this tests that the message
        // starts with the prefix.
        EXPECT_EQ(d.errors[0].rfind(prefix, 0), 0u) << d.errors[0];
        EXPECT_NE(d.errors[0].find(c.message), std::string::npos) << d.errors[0];
    }
}

TEST_F(RcCompiler, DuplicatesAreErrorsWhateverTheCase) {
    rc::Description d = parse("ALL BITMAP \"art/tiny.bmp\"\n"
                              "3 BITMAP \"art/tiny.bmp\"\n"
                              "all BITMAP \"art/tiny.bmp\"\n"
                              "3 BITMAP \"art/tiny.bmp\"\n");
    ASSERT_EQ(d.errors.size(), 2u);
    EXPECT_NE(d.errors[0].find(":3: error: duplicate resource ALL (first defined at line 1)"),
              std::string::npos)
        << d.errors[0];
    EXPECT_NE(d.errors[1].find(":4: error: duplicate resource 3 (first defined at line 2)"),
              std::string::npos)
        << d.errors[1];
}

TEST_F(RcCompiler, EveryBadLineIsReported) {
    rc::Description d = parse("1 BITMAP \"art/tiny.bmp\"\n"
                              "2 ICON \"x.ico\"\n"
                              "// fine\n"
                              "3 BITMAP \"gone.bmp\"\n");
    ASSERT_EQ(d.errors.size(), 2u);
    EXPECT_NE(d.errors[0].find("prog.rc:2: error:"), std::string::npos);
    EXPECT_NE(d.errors[1].find("prog.rc:4: error:"), std::string::npos);
}

// Unlike the other tests this one goes through read_description, which has to open the file
// itself. No line was reached, so the message has no line number between the file name and
// "error:".
TEST_F(RcCompiler, MissingDescriptionIsAnError) {
    rc::Description d = rc::read_description(scratch.path() / "absent.rc");
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_NE(
        d.errors[0].find("absent.rc: error: cannot read the resource description: No such file"),
        std::string::npos)
        << d.errors[0];
}

// Accepts 0x20 to 0x7E. A newline fails, so a message that passes is a single line. Bytes from
// 0x80 up fail whether char is signed (they are negative, below 0x20) or unsigned (they are not
// below 0x7F).
bool printable_only(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// 10 << 20 is 10485760 characters, far more than a message may repeat. The parentheses matter:
// braces would make a string of the listed characters.
const std::string kHuge(10 << 20, 'x');

TEST_F(RcCompiler, HostileFileNamesAreErrors) {
    // Files by these names exist (x also for the name cut at its NUL, art/tiny.bmp for the
    // backslashes taken as separators), so only the check on the name stands in the way.
    for (const char* name :
         {"x", "x\rstatic_assert(false);", "x\x1b[2J", "x\x7f", "art\ttiny.bmp"}) {
        scratch.copy(kFixtures / "art/tiny.bmp", name);
    }
    struct Case {
        std::string written;
        std::string message;
    };
    // The first name needs its explicit length of 10 (x, NUL and the 8 characters of junk.bmp), or
    // the string would end at the NUL. One or two backslashes form a separator, so three in a row
    // are invalid. In the row "art\\" the lone backslash meets the closing quote and is read as
    // the escape \". The last row has 1048576 backslashes, of which the message may show 80 before
    // the dots.
    const Case cases[] = {
        {std::string("x\0junk.bmp", 10), "file name 'x\\x00junk.bmp' holds a NUL byte"},
        {"x\rstatic_assert(false);", "holds the control character \\x0D"},
        {"x\x1b[2J", "file name 'x\\x1B[2J' holds the control character \\x1B"},
        {"x\x7f", "holds the control character \\x7F"},
        {"art\ttiny.bmp", "holds the control character \\x09"},
        {"art\\\\\\tiny.bmp", "holds the invalid escape \\\\\\ (a separator is written"},
        {"art\\\"\"tiny.bmp", "holds the invalid escape \\\" (a quote is written \"\")"},
        {"art\\", "holds the invalid escape \\\""},
        {std::string(1 << 20, '\\') + "x", "invalid escape " + std::string(80, '\\') + "..."},
    };
    for (const Case& c : cases) {
        // The trace goes through rc::shown because one name is a megabyte long and others hold
        // control bytes, which would garble the test log.
        SCOPED_TRACE(rc::shown(c.written, 40));
        rc::Description d =
            parse("2 BITMAP \"art/tiny.bmp\"\n1 BITMAP \"" + c.written + "\"\n// after\n");
        // The good line still yields its resource, while the bad one yields an error and no
        // resource.
        EXPECT_EQ(d.resources.size(), 1u);
        EXPECT_EQ(d.errors.size(), 1u);
        // Guards errors[0] without ending the test, so one failing name does not keep the
        // remaining cases from running.
        if (d.errors.size() != 1) {
            continue;
        }
        const std::string prefix = (scratch.path() / "prog.rc").string() + ":2: error: ";
        EXPECT_EQ(d.errors[0].rfind(prefix, 0), 0u) << d.errors[0];
        EXPECT_NE(d.errors[0].find(c.message), std::string::npos) << d.errors[0];
        EXPECT_TRUE(printable_only(d.errors[0])) << d.errors[0];
    }
}

TEST_F(RcCompiler, ValidEscapesStillWork) {
    scratch.copy(kFixtures / "art/tiny.bmp", "q\"uote.bmp");
    // The literal is split because a hex escape takes in all hex digits that follow: without the
    // break, the "be" of "ber" would be read as part of \xBC.
    scratch.copy(kFixtures / "art/tiny.bmp", "\xC3\xBC"
                                             "ber.bmp");
    scratch.copy(kFixtures / "art/tiny.bmp", "star*/tiny.bmp");
    struct Case {
        const char* written;
        const char* file;
    };
    // After C++ unescaping the first row holds one backslash and the second two; both mean one
    // separator, and the third row mixes the two forms. A doubled quote stands for one quote, and
    // the UTF-8 bytes pass through unchanged.
    const Case cases[] = {
        {"art\\tiny.bmp", "art/tiny.bmp"},
        {"art\\\\tiny.bmp", "art/tiny.bmp"},
        {"sub\\dir\\\\every_byte.bmp", "sub/dir/every_byte.bmp"},
        {"q\"\"uote.bmp", "q\"uote.bmp"},
        {"\xC3\xBC"
         "ber.bmp",
         "\xC3\xBC"
         "ber.bmp"},
        {"star*/tiny.bmp", "star*/tiny.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        rc::Description d = parse(std::string("1 BITMAP \"") + c.written + "\"\n");
        ASSERT_TRUE(d.ok()) << d.errors.front();
        ASSERT_EQ(d.resources.size(), 1u);
        EXPECT_EQ(d.resources[0].file.generic_string(), c.file);
        EXPECT_EQ(d.resources[0].dib, minus_file_header(c.file));
    }
}

TEST_F(RcCompiler, MessagesShowBytesEscapedAndCut) {
    // Quoted input is cut after 80 characters and marked with dots.
    const std::string cut = std::string(80, 'x') + "...";
    const std::string nines(10 << 20, '9');
    struct Case {
        std::string text; // follows a good first line
        int line;
        std::string message;
    };
    const Case cases[] = {
        {"\x1b[2J BITMAP \"art/tiny.bmp\"", 2, "bad resource name '\\x1B[2J'"},
        {std::string("1\0 BITMAP \"art/tiny.bmp\"", 24), 2, "bad resource identifier '1\\x00'"},
        {"\"\x1b]0;owned\x07\"", 2, "unknown statement '\"\\x1B]0;owned\\x07\"'"},
        {"1 \xff\xfe BITMAP", 2, "unknown statement '\\xFF\\xFE'"},
        {"1 " + kHuge + " \"art/tiny.bmp\"", 2, "unknown statement '" + cut + "'"},
        {"1 BITMAP \"" + kHuge + "\"", 2, "cannot read '" + cut + "'"},
        {"1 BITMAP \"art/tiny.bmp\" " + kHuge, 2, "unexpected '" + cut + "' after"},
        {"1 BITMAP " + kHuge, 2, "found '" + cut + "'"},
        {nines + " BITMAP \"art/tiny.bmp\"", 2,
         "identifier " + std::string(80, '9') + "... is out of range"},
        {"X" + kHuge + " BITMAP \"art/tiny.bmp\"\nx" + kHuge + " BITMAP \"art/tiny.bmp\"", 3,
         "duplicate resource X" + std::string(79, 'X') + "... (first defined at line 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rc::shown(c.text, 40));
        rc::Description d = parse("2 BITMAP \"art/tiny.bmp\"\n" + c.text + "\n");
        EXPECT_EQ(d.errors.size(), 1u);
        if (d.errors.size() != 1) {
            continue;
        }
        const std::string prefix =
            (scratch.path() / "prog.rc").string() + ":" + std::to_string(c.line) + ": error: ";
        EXPECT_EQ(d.errors[0].rfind(prefix, 0), 0u) << rc::shown(d.errors[0], 300);
        EXPECT_NE(d.errors[0].find(c.message), std::string::npos) << rc::shown(d.errors[0], 300);
        EXPECT_TRUE(printable_only(d.errors[0])) << rc::shown(d.errors[0], 300);
        // The prefix is left out of the bound because the length of the scratch path varies from
        // run to run. The 200 leaves room for 80 shown characters, the dots and the wording.
        EXPECT_LT(d.errors[0].size(), prefix.size() + 200);
    }
    // The description's own name is shown the same way.
    rc::Description d = rc::parse_description("STRINGTABLE\n", scratch.path() / "a\x1b[2J.rc");
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0].rfind((scratch.path() / "a\\x1B[2J.rc:1: error: ").string(), 0), 0u)
        << d.errors[0];
}

// The text after the last newline is added even when empty, so "a\nb\n" gives "a", "b" and "". An
// extra newline in the text thus shows as an extra element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST_F(RcCompiler, GeneratedSourceCarriesNoInputBytes) {
    // Names only a caller of the API could hand over, besides what the parser lets through.
    struct Case {
        std::string hostile;
        const char* escaped; // how the comment shows it
    };
    const Case cases[] = {
        {"a\rstatic_assert(false);", "a\\x0Dstatic_assert(false);"},
        {"a\nstatic_assert(false);", "a\\x0Astatic_assert(false);"},
        {"a*/static_assert(false);/*", "a\\x2A/static_assert(false);/\\x2A"},
        {"a\\", "a\\x5C"},
        {"a?\?/", "a\\x3F\\x3F/"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"a\x1b[2J\xff\"", "a\\x1B[2J\\xFF\\x22"},
    };
    // Fills in a resource by hand, since parsing would refuse several of these names. The same
    // three bytes of dib are used for each call, so two results differ only through the names
    // passed in.
    auto source = [](const std::string& name, const std::string& file, const std::string& origin) {
        rc::Description d;
        rc::Resource r;
        r.name = name;
        r.file = file;
        r.dib = {1, 2, 3};
        d.resources.push_back(r);
        return rc::generate_source(d, origin);
    };
    // Serves as the pattern: line i of this source tells what kind of line i to expect in the
    // source of a hostile name.
    const std::vector<std::string> plain = lines_of(source("N", "f", "o"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        const std::string text = source("N" + c.hostile, c.hostile, c.hostile);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                [](char ch) { return ch == '\n' || (ch >= 0x20 && ch < 0x7F); }));
        // Only the lines that name something may differ from the source of plain names.
        const std::vector<std::string> lines = lines_of(text);
        // A line break that slipped through from a name would add a line here. Equal counts are
        // also needed to compare the two sources by index.
        ASSERT_EQ(lines.size(), plain.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_FALSE(!lines[i].empty() && lines[i].back() == '\\') << lines[i];
            if (plain[i].find("N BITMAP") != std::string::npos) {
                EXPECT_EQ(lines[i], "// N" + std::string(c.escaped) + " BITMAP " + c.escaped);
            } else if (plain[i].rfind("// Resource table", 0) == 0) {
                EXPECT_NE(lines[i].find(" from " + std::string(c.escaped) + ". Generated"),
                          std::string::npos)
                    << lines[i];
            } else if (plain[i].find("{\"N\"") != std::string::npos) {
                // The name as a string literal: octal escapes, each exactly three digits.
                std::string literal = lines[i].substr(5, lines[i].find(", 0,") - 5);
                EXPECT_EQ(literal.front(), '"');
                EXPECT_EQ(literal.back(), '"');
                std::string inner = literal.substr(1, literal.size() - 2);
                // Walks the literal as a compiler would. In Na\033[2J the backslash is at 2, the
                // digits 033 are taken, and k moves on to the bracket at 6. Three digits are the
                // most an octal escape can take, so a digit that follows in the name cannot be
                // drawn into it.
                for (std::size_t k = 0; k < inner.size(); ++k) {
                    EXPECT_NE(inner[k], '"') << literal;
                    if (inner[k] == '\\') {
                        std::string digits = inner.substr(k + 1, 3);
                        EXPECT_EQ(digits.size(), 3u) << literal;
                        EXPECT_EQ(digits.find_first_not_of("01234567"), std::string::npos)
                            << literal;
                        k += 3;
                    }
                }
            } else {
                EXPECT_EQ(lines[i], plain[i]);
            }
        }
    }
}

} // namespace
