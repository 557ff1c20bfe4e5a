// The platform context: what ending one ends, and what a later one starts from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/scripted.h"
#include "win32.h"
#include "win32/platform.h"

namespace {

using testing::ElementsAre;

std::vector<char> g_ended;

// A layer's state that notes when its context ends it.
template <char Name> struct Noted {
    int value = 0;
    ~Noted() { g_ended.push_back(Name); }
};

class Context : public testing::Test {
  protected:
    void SetUp() override {
        g_ended.clear();
        host_ = &host::ScriptedHost::install();
    }
    void TearDown() override { host::release_current(); }

    HWND make_window() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "ContextTest";
        RegisterClassA(&wc);
        return CreateWindowExA(0, "ContextTest", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr,
                               win32::instance(), nullptr);
    }

    host::ScriptedHost* host_ = nullptr;
};

TEST_F(Context, EndingItEndsEveryLayersStateNewestFirstAndItsWindows) {
    host::WindowId shown = 0;
    {
        win32::PlatformContext platform;
        win32::context_slot<Noted<'a'>>().value = 1;
        win32::context_slot<Noted<'b'>>().value = 2;
        EXPECT_EQ(win32::context_slot<Noted<'a'>>().value, 1) << "one slot per type";
        shown = win32::host_window(make_window());
        ASSERT_NE(host_->window(shown), nullptr);
    }
    EXPECT_THAT(g_ended, ElementsAre('b', 'a'));
    EXPECT_EQ(host_->window(shown), nullptr);

    win32::PlatformContext next;
    EXPECT_EQ(win32::context_slot<Noted<'a'>>().value, 0);
}

// A handle kept from an ended context names nothing in a later one, however the later one
// began.
TEST_F(Context, HandlesNeverRepeatAcrossContexts) {
    std::vector<HBRUSH> made;
    auto make_some = [&] {
        for (int i = 0; i < 3; ++i)
            made.push_back(CreateSolidBrush(RGB(i, 0, 0)));
    };
    {
        win32::PlatformContext platform;
        make_some();
        win32::reset_for_tests();
        make_some();
    }
    win32::PlatformContext last;
    make_some();
    for (std::size_t i = 0; i < made.size(); ++i) {
        ASSERT_NE(made[i], nullptr);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(made[i], made[j]);
    }
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_FALSE(DeleteObject(made[i])) << "brush " << i << " of an ended context";
}

TEST_F(Context, TheSeedAndTheActivationHookEndWithTheirContext) {
    int heard = 0;
    auto draws = [] {
        srand(1);
        const int a = rand();
        srand(2);
        return std::vector<int>{a, rand()};
    };
    {
        win32::PlatformContext platform;
        win32::fix_random_seed(9u);
        win32::on_activation([&](HWND, bool) { ++heard; });
        const auto fixed = draws();
        EXPECT_EQ(fixed[0], fixed[1]);
    }
    win32::PlatformContext next;
    const auto free = draws();
    EXPECT_NE(free[0], free[1]);
    HWND w = make_window();
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_EQ(heard, 0);
}

} // namespace
