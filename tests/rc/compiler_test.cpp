#include "rc/compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rc_test_util.h"

namespace {

using rc_test::Scratch;

const std::filesystem::path kFixtures =
    std::filesystem::path(STARFALL_SOURCE_DIR) / "tests/rc/fixtures";

class Compiler : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch.copy(kFixtures / "art/tiny.bmp", "art/tiny.bmp");
        scratch.copy(kFixtures / "art/every_byte.bmp", "sub/dir/every_byte.bmp");
        scratch.write("notes.bmp", "these are not pixels\n");
        // A BMP file header whose information header is cut short.
        std::vector<std::uint8_t> cut = rc_test::read_bytes(kFixtures / "art/tiny.bmp");
        cut.resize(30);
        scratch.write("cut.bmp", std::string(cut.begin(), cut.end()));
    }
    rc::Description parse(const std::string& text) {
        return rc::parse_description(text, scratch.path() / "prog.rc");
    }
    std::vector<std::uint8_t> minus_file_header(const std::string& relative) {
        std::vector<std::uint8_t> bytes = rc_test::read_bytes(scratch.path() / relative);
        return {bytes.begin() + 14, bytes.end()};
    }
    Scratch scratch;
};

TEST_F(Compiler, ReadsNamesIdsCommentsAndOptions) {
    const std::string text = "\xEF\xBB\xBF// skiff's pictures\n"
                             "\n"
                             "   \t\n"
                             "All BITMAP \"art/tiny.bmp\"\n"
                             "1 BITMAP \"sub/dir/every_byte.bmp\" // trailing comment\n"
                             "  65535\tbitmap  MOVEABLE Pure \"sub\\\\dir\\\\every_byte.bmp\"\r\n"
                             "ship_2 Bitmap \"art\\tiny.bmp\"\n"
                             "0 BITMAP \"art/tiny.bmp\"";
    rc::Description d = parse(text);
    ASSERT_TRUE(d.ok()) << d.errors.front();
    struct Expected {
        const char* name;
        std::uint16_t id;
        int line;
        const char* file;
    };
    const Expected expected[] = {
        {"ALL", 0, 4, "art/tiny.bmp"},
        {"", 1, 5, "sub/dir/every_byte.bmp"},
        {"", 65535, 6, "sub/dir/every_byte.bmp"},
        {"SHIP_2", 0, 7, "art/tiny.bmp"},
        {"", 0, 8, "art/tiny.bmp"},
    };
    ASSERT_EQ(d.resources.size(), std::size(expected));
    for (std::size_t i = 0; i < d.resources.size(); ++i) {
        const rc::Resource& r = d.resources[i];
        SCOPED_TRACE(expected[i].line);
        EXPECT_EQ(r.name, expected[i].name);
        EXPECT_EQ(r.id, expected[i].id);
        EXPECT_EQ(r.line, expected[i].line);
        EXPECT_EQ(r.file.generic_string(), expected[i].file);
        EXPECT_EQ(r.dib, minus_file_header(expected[i].file));
    }
}

TEST_F(Compiler, EmptyDescriptionIsNoError) {
    rc::Description d = parse("// nothing yet\n\n");
    EXPECT_TRUE(d.ok());
    EXPECT_TRUE(d.resources.empty());
}

TEST_F(Compiler, ErrorsNameFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"1 ICON \"art/tiny.bmp\"", "unknown statement 'ICON'"},
        {"STRINGTABLE", "unknown statement 'STRINGTABLE'"},
        {"#include \"res.h\"", "unknown statement '#include'"},
        {"\"art/tiny.bmp\"", "unknown statement"},
        {"1 BITMAP \"art/missing.bmp\"", "cannot open 'art/missing.bmp'"},
        {"1 BITMAP \"art\"", "cannot open 'art'"},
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
        ASSERT_EQ(d.errors.size(), 1u) << c.line;
        const std::string prefix = (scratch.path() / "prog.rc").string() + ":2: error: ";
        EXPECT_EQ(d.errors[0].rfind(prefix, 0), 0u) << d.errors[0];
        EXPECT_NE(d.errors[0].find(c.message), std::string::npos) << d.errors[0];
    }
}

TEST_F(Compiler, DuplicatesAreErrorsWhateverTheCase) {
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

TEST_F(Compiler, EveryBadLineIsReported) {
    rc::Description d = parse("1 BITMAP \"art/tiny.bmp\"\n"
                              "2 ICON \"x.ico\"\n"
                              "// fine\n"
                              "3 BITMAP \"gone.bmp\"\n");
    ASSERT_EQ(d.errors.size(), 2u);
    EXPECT_NE(d.errors[0].find("prog.rc:2: error:"), std::string::npos);
    EXPECT_NE(d.errors[1].find("prog.rc:4: error:"), std::string::npos);
}

TEST_F(Compiler, MissingDescriptionIsAnError) {
    rc::Description d = rc::read_description(scratch.path() / "absent.rc");
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_NE(d.errors[0].find("absent.rc: error: cannot read"), std::string::npos);
}

} // namespace
