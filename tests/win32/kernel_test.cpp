// KERNEL and the runtime: tick count, module and resources, file reads, debug output, random
// numbers.

#include <gmock/gmock.h>

#include <cstring>
#include <ctime>

#include "fixture.h"
#include "res/res.h"
#include "testdata.h"

namespace {

using w32test::Win32Test;

// Runs the kernel-style calls and the random number functions against a virtual-clock host that
// the fixture starts just under the 32-bit limit. Resource tests register a table, then follow a
// handle from find to load to lock, and tear-down empties the registry again. File tests read one
// bitmap front to back through a single handle, so each read depends on where the last one
// stopped. Random tests share one global generator, so every comparison of sequences begins by
// seeding it.
class Kernel : public Win32Test {
  protected:
    host::VirtualClockConfig config() override {
        host::VirtualClockConfig c;
        c.start_ms = 0xFFFFFFFFull - 4; // five ticks before the wrap
        return c;
    }
    void TearDown() override {
        res::clear();
        Win32Test::TearDown();
    }
};

TEST_F(Kernel, TickCountWrapsAtTwoToThe32) {
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFBu);
    // The clock starts at 0xFFFFFFFB, so 4 ms reach the largest 32-bit value and one more gives 0
    // while the host's 64-bit clock runs on.
    host_->advance(4);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    host_->advance(1);
    EXPECT_EQ(GetTickCount(), 0u);
    host_->advance(100);
    EXPECT_EQ(GetTickCount(), 100u);
}

TEST_F(Kernel, ResourcesByNameAndNumber) {
    static const std::uint8_t all[] = {40, 0, 0, 0, 1, 2, 3};
    static const std::uint8_t one[] = {9, 9};
    // An entry is known either by name or, with a null name, by number. The sizes differ (7 and 2
    // bytes), so a mix-up would show.
    const res::Entry table[] = {{"ALL", 0, res::kTypeBitmap, all, sizeof all},
                                {nullptr, 1, res::kTypeBitmap, one, sizeof one}};
    res::register_table(table);
    EXPECT_EQ(GetModuleHandleA(nullptr), win32::instance());
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);

    // Lower case on purpose: the entry was registered as "ALL", so name lookup has to ignore case.
    HRSRC r = FindResourceA(nullptr, "all", RT_BITMAP);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, r), sizeof all);
    HGLOBAL g = LoadResource(nullptr, r);
    ASSERT_NE(g, nullptr);
    const void* p = LockResource(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, all, sizeof all), 0);

    // The number packed into the pointer and the text "#1" are two spellings of the same
    // identifier.
    for (LPCSTR name : std::initializer_list<LPCSTR>{MAKEINTRESOURCE(1), "#1"}) {
        HRSRC n = FindResourceA(GetModuleHandleA(nullptr), name, RT_BITMAP);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(LockResource(LoadResource(nullptr, n)), static_cast<const void*>(one));
    }
    EXPECT_EQ(FindResourceA(nullptr, "ALL", MAKEINTRESOURCE(3)), nullptr) << "wrong type";
    EXPECT_EQ(FindResourceA(nullptr, "NONE", RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(std::uintptr_t(0x1234)), "ALL", RT_BITMAP),
              nullptr);
}

TEST_F(Kernel, FileReads) {
    EXPECT_EQ(_lopen("/no/such/file", OF_READ), HFILE_ERROR);
    // POSIX lets a folder be opened for reading, so a plain open would succeed here.
    EXPECT_EQ(_lopen("/tmp", OF_READ), HFILE_ERROR) << "a folder is no file";
    SKIP_WITHOUT_TESTDATA();
    const std::string path = testdata::path("bmpsuite/g/pal8.bmp");
    EXPECT_EQ(_lopen(path.c_str(), 1 /* OF_WRITE */), HFILE_ERROR) << "read-only";
    HFILE f = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    BITMAPFILEHEADER bf{};
    static_assert(sizeof bf == 14);
    EXPECT_EQ(_lread(f, &bf, sizeof bf), 14u);
    EXPECT_EQ(bf.bfType, 0x4D42); // "BM"
    BITMAPINFOHEADER bi{};
    EXPECT_EQ(_lread(f, &bi, sizeof bi), 40u);
    EXPECT_EQ(bi.biSize, 40u);
    EXPECT_EQ(bi.biBitCount, 8);
    // One MiB is meant to exceed what is left after the 14 and 40 header bytes, so the read stops
    // at the end of the file.
    std::vector<char> rest(1 << 20);
    const UINT n = _lread(f, rest.data(), UINT(rest.size()));
    EXPECT_EQ(n, bf.bfSize - 54) << "a short read gives what there was";
    EXPECT_EQ(_lread(f, rest.data(), 10), 0u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    EXPECT_EQ(_lread(f, rest.data(), 10), UINT(HFILE_ERROR));
}

TEST_F(Kernel, DebugOutputIsRecordedNotShown) {
    OutputDebugStringA("handle is null\n");
    // A null string must neither crash nor add a line.
    OutputDebugStringA(nullptr);
    EXPECT_THAT(host_->debug_lines(), testing::ElementsAre("handle is null\n"));
    EXPECT_TRUE(host_->message_boxes().empty());
}

std::vector<int> draw(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(rand());
    return v;
}

TEST_F(Kernel, RandomSequenceFollowsItsSeed) {
    srand(1);
    const auto a = draw(50);
    srand(1);
    EXPECT_EQ(draw(50), a);
    srand(2);
    EXPECT_NE(draw(50), a);
    for (int v : a)
        EXPECT_GE(v, 0);
    for (int i = 0; i < 1000; ++i) {
        const long r = _lrand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 0x7FFFFFFFL);
    }
}

TEST_F(Kernel, FixedSeedOverridesTheTime) {
    win32::fix_random_seed(42u);
    // While a seed is fixed, the argument is ignored: both calls start from 42 although they pass
    // different values.
    srand(unsigned(time(nullptr)));
    const auto a = draw(20);
    srand(unsigned(time(nullptr)) + 12345u);
    EXPECT_EQ(draw(20), a);
    win32::fix_random_seed(std::nullopt);
    srand(42u);
    EXPECT_EQ(draw(20), a) << "the fixed seed is the value itself";
}

} // namespace
