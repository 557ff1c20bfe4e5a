#pragma once
// A test host and a clean platform for each test, and plain pop-up windows to draw on (the
// framework's tests and the text-effect tests share it).

#include <gtest/gtest.h>

#include <optional>

#include <host/virtual_clock.h>
#include <platform_run.h>
#include <win32/platform.h>

class OwlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host::VirtualClockConfig config;
        config.screen_width = 1024;
        config.screen_height = 768;
        host_ = &test_run::begin<host::VirtualClockHost>(platform_, config);
    }
    void TearDown() override { platform_.reset(); }

    // A w x h pop-up at (0, 0) of a class that leaves every message to DefWindowProc; null when
    // the platform refuses it.
    HWND make_window(int w, int h, const char* title = "") {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "OwlTest";
        ::RegisterClassA(&wc); // a second registration of the class fails, and that is fine
        return ::CreateWindowExA(0, "OwlTest", title, WS_POPUP, 0, 0, w, h, 0, 0, 0, 0);
    }

    // The colour of a client pixel of a window as it is in its framebuffer.
    COLORREF pixel(HWND wnd, int x, int y) {
        HDC dc = ::GetDC(wnd);
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(wnd, dc);
        return c;
    }

    std::optional<win32::Platform> platform_;
    host::VirtualClockHost* host_ = nullptr;
};
