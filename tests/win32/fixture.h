/*
 * Runs each test inside a platform run of its own on a test host and records every message that
 * reaches the shared window procedure. SetUp begins the run and publishes the fixture through a
 * static pointer, because the procedure is a plain callback without an object. Tests create
 * windows, pump the queue with step or drain, and then inspect the record, or set a handler to
 * answer messages themselves.
 */
#pragma once
// A test host and a window procedure that records what it is sent, for USER and GDI tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform_run.h"
#include "support/test_host.h"
#include "win32.h"
#include "win32/platform.h"

namespace w32test {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    std::uint64_t time;
};

class Win32Test : public testing::Test {
  protected:
    void SetUp() override {
        host_ = &test_run::begin<support::TestHost>(platform_, config());
        current_ = this;
    }
    void TearDown() override {
        // The run ends before the pointer is cleared, because proc dereferences current_ for any
        // message sent while windows go away.
        platform_.reset();
        current_ = nullptr;
    }
    virtual host::VirtualClockConfig config() { return {}; }

    // Handlers may answer a message themselves; otherwise it goes to DefWindowProcA.
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = current_;
        // Recording comes before the handler runs, so a handler already finds its own message in
        // seen_, and nested sends appear in the order they were entered.
        self->seen_.push_back({h, m, w, l, self->host_->now_ms()});
        if (self->handler_)
            if (auto r = self->handler_(h, m, w, l))
                return *r;
        return DefWindowProcA(h, m, w, l);
    }

    // The default brush is looked up at each call, hence inside the current run.
    void register_class(HBRUSH brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = proc;
        wc.hInstance = win32::instance();
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = brush;
        wc.lpszClassName = "Test";
        RegisterClassA(&wc);
    }

    HWND make_window(int w = 320, int h = 240, DWORD style = WS_POPUP) {
        // The result of registering is ignored, so a test can make several windows of the one
        // class.
        register_class();
        return CreateWindowExA(0, "Test", "test", style, 0, 0, w, h, nullptr, nullptr,
                               win32::instance(), nullptr);
    }

    // The message numbers seen, optionally only those in keep.
    std::vector<UINT> messages(std::initializer_list<UINT> keep = {}) const {
        std::vector<UINT> out;
        for (auto& s : seen_)
            if (keep.size() == 0 || std::find(keep.begin(), keep.end(), s.msg) != keep.end())
                out.push_back(s.msg);
        return out;
    }
    std::vector<Seen> seen(UINT msg) const {
        std::vector<Seen> out;
        for (auto& s : seen_)
            if (s.msg == msg)
                out.push_back(s);
        return out;
    }

    // Retrieves and dispatches one message; false on WM_QUIT.
    bool step(MSG* out = nullptr) {
        MSG m;
        const BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (out)
            *out = m;
        // Covers the -1 of a failed GetMessageA as well as WM_QUIT; out is filled in either case.
        if (r <= 0)
            return false;
        TranslateMessage(&m);
        DispatchMessageA(&m);
        return true;
    }
    // Dispatches until the queue would block or WM_QUIT came; the messages retrieved.
    std::vector<UINT> drain() {
        std::vector<UINT> got;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            got.push_back(m.message);
            // WM_QUIT is included in the result but not dispatched, and messages queued behind it
            // stay there.
            if (m.message == WM_QUIT)
                break;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        return got;
    }

    std::optional<win32::Platform> platform_;
    // Borrowed from the run, so it is not usable after platform_ is reset.
    support::TestHost* host_ = nullptr;
    Handler handler_;
    std::vector<Seen> seen_;
    static inline Win32Test* current_ = nullptr;
};

} // namespace w32test
