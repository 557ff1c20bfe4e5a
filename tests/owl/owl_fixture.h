#pragma once
// A scripted host and a clean platform for each test.

#include <gtest/gtest.h>

#include <host/scripted.h>
#include <win32/platform.h>

class OwlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        win32::reset_for_tests();
        host::ScriptedConfig config;
        config.screen_width = 1024;
        config.screen_height = 768;
        host_ = &host::ScriptedHost::install(config);
    }
    void TearDown() override {
        win32::reset_for_tests();
        host::release_current();
    }

    // The colour of a client pixel of a window as it is in its framebuffer.
    COLORREF pixel(HWND wnd, int x, int y) {
        HDC dc = ::GetDC(wnd);
        COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(wnd, dc);
        return c;
    }

    host::ScriptedHost* host_ = nullptr;
};
