#pragma once
// The virtual-clock host with the switches only tests need: windows or timers refused, the
// pointer put somewhere.

#include <optional>
#include <string_view>
#include <utility>

#include "host/virtual_clock.h"

namespace support {

class TestHost : public host::VirtualClockHost {
  public:
    using VirtualClockHost::VirtualClockHost;

    // While set, create_window gives 0, as a display that cannot make a window.
    void set_create_window_fails(bool fails) { create_fails_ = fails; }
    void set_timers_available(bool available) { timers_ = available; }
    // Where cursor_position() says the pointer is, in place of where mouse events left it.
    void set_cursor_position(int x, int y) { cursor_ = {x, y}; }

    host::WindowId create_window(int x, int y, int w, int h, std::string_view title) override {
        return create_fails_ ? 0 : VirtualClockHost::create_window(x, y, w, h, title);
    }
    bool timers_available() const override { return timers_; }
    void cursor_position(int& x, int& y) const override {
        if (cursor_) {
            x = cursor_->first;
            y = cursor_->second;
            return;
        }
        VirtualClockHost::cursor_position(x, y);
    }

  private:
    bool create_fails_ = false;
    bool timers_ = true;
    std::optional<std::pair<int, int>> cursor_;
};

} // namespace support
