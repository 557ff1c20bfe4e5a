// An executable built with starfall_add_resources: its table is registered before main and
// holds each picture exactly as the file has it after the 14-byte file header.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "raster/bmp.h"
#include "res/res.h"

namespace {

// Expects the fixture to be readable and at least 14 bytes long, as the copy starts at that
// offset.
std::vector<std::uint8_t> dib_of(const char* relative) {
    std::ifstream in(std::filesystem::path(STARFALL_SOURCE_DIR) / "tests/rc/fixtures" / relative,
                     std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    return {bytes.begin() + 14, bytes.end()};
}

// Copies the entry's bytes into a vector so that a comparison covers size and content at once.
std::vector<std::uint8_t> bytes_of(const res::Entry& e) {
    return {e.data, e.data + e.size};
}

TEST(LinkedTable, NamedPictureIsFoundInAnyCase) {
    for (const char* name : {"TINY", "tiny", "Tiny"}) {
        const res::Entry* e = res::find(name, res::kTypeBitmap);
        ASSERT_NE(e, nullptr) << name;
        // Wrapped in std::string to compare the text, not the two pointers. The stored name is
        // upper case whichever spelling was asked for.
        EXPECT_EQ(e->name, std::string("TINY"));
        EXPECT_EQ(e->type, res::kTypeBitmap);
        EXPECT_EQ(bytes_of(*e), dib_of("art/tiny.bmp"));
    }
}

TEST(LinkedTable, NumberedPictureHoldsEveryByteValue) {
    // The explicit type selects lookup by number. A numbered entry has a null name.
    const res::Entry* e = res::find(std::uint16_t{7}, res::kTypeBitmap);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, nullptr);
    EXPECT_EQ(bytes_of(*e), dib_of("art/every_byte.bmp"));
    raster::DibResult dib = raster::decode_dib({e->data, e->size});
    ASSERT_TRUE(dib) << dib.error;
    EXPECT_EQ(dib.dib->image.width(), 16);
    EXPECT_EQ(dib.dib->header.bit_count, 8);
}

TEST(LinkedTable, OnlyWhatTheDescriptionLists) {
    // The text "7" does not match the number 7, an unlisted number is not found, and a listed name
    // is not found under another type.
    EXPECT_EQ(res::find("7", res::kTypeBitmap), nullptr);
    EXPECT_EQ(res::find(std::uint16_t{1}, res::kTypeBitmap), nullptr);
    EXPECT_EQ(res::find("TINY", 3), nullptr);
}

} // namespace
