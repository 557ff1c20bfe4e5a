// The platform's runs: what ending one ends and in which order, what a later one starts from,
// and calls made outside every run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/virtual_clock.h"
#include "platform_run.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

using testing::ElementsAre;

std::vector<std::string> g_ended;

// A layer's state that notes when its context ends it, and whether the window it names is still
// there then.
template <char Name> struct Noted {
    HWND window = nullptr;
    ~Noted() { g_ended.push_back(std::string(1, Name) + (IsWindow(window) ? "+window" : "")); }
};

// A virtual-clock host that notes the host windows closed and its own end.
class NotingHost : public host::VirtualClockHost {
  public:
    using VirtualClockHost::VirtualClockHost;
    ~NotingHost() override { g_ended.push_back("host"); }
    void destroy_window(host::WindowId window) override {
        g_ended.push_back("host window");
        VirtualClockHost::destroy_window(window);
    }
};

HWND make_window() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ContextTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ContextTest", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                           win32::instance(), nullptr);
}

int open_descriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

class Context : public testing::Test {
  protected:
    void SetUp() override { g_ended.clear(); }
    std::optional<win32::Platform> run_;
};

TEST_F(Context, EndingARunEndsTheLayersNewestFirstThenItsWindowsThenItsHost) {
    NotingHost& host = test_run::begin<NotingHost>(run_);
    EXPECT_EQ(&win32::host(), &host);
    const int before = open_descriptors();
    ASSERT_NE(_lopen("/proc/self/stat", OF_READ), HFILE_ERROR);
    EXPECT_EQ(open_descriptors(), before + 1);
    HWND window = make_window();
    ASSERT_NE(window, nullptr);
    win32::context_slot<Noted<'a'>>().window = window;
    win32::context_slot<Noted<'b'>>().window = window;
    EXPECT_EQ(win32::context_slot<Noted<'a'>>().window, window) << "one slot per type";

    run_.reset();
    EXPECT_THAT(g_ended, ElementsAre("b+window", "a+window", "host window", "host"));
    EXPECT_EQ(open_descriptors(), before) << "the file it left open is closed";

    test_run::begin<host::VirtualClockHost>(run_);
    EXPECT_EQ(win32::context_slot<Noted<'a'>>().window, nullptr);
    EXPECT_FALSE(IsWindow(window));
}

// A handle kept from an ended run names nothing in a later one, however the later one began, and
// a run begun inside another is the current one until it ends.
TEST_F(Context, HandlesNeverRepeatAcrossRuns) {
    std::vector<HBRUSH> made;
    auto make_some = [&] {
        for (int i = 0; i < 3; ++i)
            made.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    };
    test_run::begin<host::VirtualClockHost>(run_);
    make_some();
    test_run::begin<host::VirtualClockHost>(run_);
    make_some();
    {
        win32::Platform inner;
        make_some();
        EXPECT_TRUE(DeleteObject(made.back())) << "the inner run's own brush";
    }
    EXPECT_TRUE(DeleteObject(made[3])) << "the outer run is current again";
    make_some();
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(made[i], made[j]);
    }
    for (std::size_t i : {0, 1, 2, 6, 7})
        EXPECT_FALSE(DeleteObject(made[i])) << "brush " << i << " of an ended run";
}

TEST_F(Context, TheSeedAndTheActivationHookEndWithTheirRun) {
    int heard = 0;
    auto draws = [] {
        srand(1);
        const int a = rand();
        srand(2);
        return std::vector<int>{a, rand()};
    };
    test_run::begin<host::VirtualClockHost>(run_);
    win32::fix_random_seed(9u);
    win32::on_activation([&](HWND, bool) { ++heard; });
    const auto fixed = draws();
    EXPECT_EQ(fixed[0], fixed[1]);

    test_run::begin<host::VirtualClockHost>(run_);
    const auto free = draws();
    EXPECT_NE(free[0], free[1]);
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(heard, 0);
}

// Nothing begins a context behind the caller's back: a call with no run is the caller's fault.
TEST(ContextDeathTest, ACallOutsideEveryRunEndsTheProcessSayingSo) {
    EXPECT_EXIT(CreateSolidBrush(0), testing::KilledBySignal(SIGABRT),
                "a call outside every platform run");
    EXPECT_EXIT(
        {
            { win32::Platform ended; }
            GetTickCount();
        },
        testing::KilledBySignal(SIGABRT), "a call outside every platform run");
}

} // namespace
