#pragma once
// A recording's input: one event a line, "TIME EVENT [ARGUMENTS]", TIME in milliseconds of the
// recording; '#' starts a comment.
//   2500 click 400 300         a left click at client (400, 300); "click right X Y", "middle"
//   4000 key Escape            a key press: Escape, Return, Space, Tab, F1..F12, A..Z, 0..9,
//                              Left, Up, Right, Down, Print; "Alt+F4" holds Alt (names in
//                              any case)
//   6000 focus-lost            the window loses the keyboard focus; "focus-gained" gives it back

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace startup {

struct TimedEvent {
    std::uint64_t time_ms = 0;
    std::vector<host::Event> events; // a press and its release come together
};

struct InputScript {
    std::vector<TimedEvent> events;
    std::string error; // "line N: ..." when the text is not a script
};

// Clicks must fall on the screen the recording has, screen_w x screen_h. A UTF-8 byte-order mark
// that an editor put first is skipped.
InputScript parse_input_script(const std::string& text, int screen_w, int screen_h);

} // namespace startup
