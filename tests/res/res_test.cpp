/*
 * Checks resource lookup by name and by numeric id against a small table of four entries. The
 * fixture empties the registry and registers that table before each test, then empties it again
 * afterwards, so a table added inside one test does not reach the next. Hits are recognised by
 * comparing data pointers with the arrays the table was built from.
 */
#include "res/res.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

const std::uint8_t kOne[] = {1};
const std::uint8_t kTwo[] = {2, 2};
const std::uint8_t kThree[] = {3, 3, 3};

const std::array<res::Entry, 4> kTable = {{
    {"ALL", 0, res::kTypeBitmap, kOne, sizeof kOne},
    {nullptr, 1, res::kTypeBitmap, kTwo, sizeof kTwo},
    {"Moon_2", 0, res::kTypeBitmap, kThree, sizeof kThree},
    {nullptr, 7, 5, kThree, sizeof kThree}, // another type under an id used nowhere else
}};

class ResTable : public ::testing::Test {
  protected:
    void SetUp() override {
        res::clear();
        res::register_table(kTable);
    }
    void TearDown() override { res::clear(); }
};

TEST_F(ResTable, NamesIgnoreCaseAndMustMatchWhole) {
    struct Case {
        const char* wanted;
        const std::uint8_t* data;
    };
    const Case cases[] =
        {
            {"ALL", kOne},      {"all", kOne},   {"aLl", kOne},     {"MOON_2", kThree},
            {"moon_2", kThree}, {"AL", nullptr}, {"ALLX", nullptr}, {"", nullptr},
            {"1", nullptr}, // a numeric identifier is not a name
        };
    // A null data pointer marks a name that must not be found. The ASSERT ends the whole test on a
    // miss, before e is dereferenced.
    for (const Case& c : cases) {
        const res::Entry* e = res::find(c.wanted, res::kTypeBitmap);
        if (c.data == nullptr) {
            EXPECT_EQ(e, nullptr) << c.wanted;
        } else {
            ASSERT_NE(e, nullptr) << c.wanted;
            EXPECT_EQ(e->data, c.data) << c.wanted;
        }
    }
}

TEST_F(ResTable, IdsFindOnlyNumericEntriesOfTheType) {
    const res::Entry* one = res::find(std::uint16_t{1}, res::kTypeBitmap);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->data, kTwo);
    EXPECT_EQ(one->size, 2u);
    // Name entries carry id 0; that must not make them findable as id 0.
    EXPECT_EQ(res::find(std::uint16_t{0}, res::kTypeBitmap), nullptr);
    // Id 7 is registered under type 5 alone, so the bitmap lookup misses while the next one hits.
    EXPECT_EQ(res::find(std::uint16_t{7}, res::kTypeBitmap), nullptr);
    EXPECT_NE(res::find(std::uint16_t{7}, 5), nullptr);
    EXPECT_EQ(res::find("ALL", 5), nullptr);
}

TEST_F(ResTable, LaterTablesAreSearchedFirst) {
    const std::uint8_t other[] = {9};
    const std::array<res::Entry, 1> overriding = {{{"all", 0, res::kTypeBitmap, other, 1}}};
    // "all" now matches in both tables and the newer one wins; id 1 is absent from it, so that
    // search falls through to kTable.
    res::register_table(overriding);
    EXPECT_EQ(res::find("ALL", res::kTypeBitmap)->data, other);
    EXPECT_EQ(res::find(std::uint16_t{1}, res::kTypeBitmap)->data, kTwo);
}

TEST_F(ResTable, ClearForgetsEveryTable) {
    res::clear();
    EXPECT_EQ(res::find("ALL", res::kTypeBitmap), nullptr);
    EXPECT_EQ(res::find(std::uint16_t{1}, res::kTypeBitmap), nullptr);
}

} // namespace
