#include "events.h"

extern "C" {
// web_host.js: copies the oldest input record into fields, 0 when there is none.
int starfall_next_event(int* fields);
}

namespace host::web {
namespace {

// A record's fields, as web_host.js writes them.
enum Field {
    kType,
    kVk,
    kAlt,
    kButton,
    kX,
    kY,
    kButtons,
    kShift,
    kControl,
    kWidth,
    kHeight,
    kQuarters,
    kFields
};

// Record types.
enum PageEvent {
    kKeyDown = 1,
    kKeyUp,
    kButtonDown,
    kButtonUp,
    kMouseMove,
    kFocusGained,
    kFocusLost,
    kResized,
};

// A pointer event's button (0 main, 1 middle, 2 secondary; more on mice with more) and buttons
// (1 main, 2 secondary, 4 middle), as the DOM numbers them.
Button button(int b) {
    return b == 2 ? Button::Right : b == 1 ? Button::Middle : Button::Left;
}

std::uint8_t held_of(const int* f) {
    const int b = f[kButtons];
    return std::uint8_t((b & 1 ? held::kLeft : 0) | (b & 2 ? held::kRight : 0) |
                        (b & 4 ? held::kMiddle : 0) | (f[kShift] ? held::kShift : 0) |
                        (f[kControl] ? held::kControl : 0));
}

} // namespace

bool next_page_event(Event& event, int& quarters) {
    int f[kFields] = {};
    while (starfall_next_event(f)) {
        event = Event{};
        switch (f[kType]) {
        case kKeyDown:
        case kKeyUp:
            event.type = f[kType] == kKeyDown ? Event::Type::KeyDown : Event::Type::KeyUp;
            event.vk = f[kVk];
            event.alt = f[kAlt] != 0;
            return true;
        case kButtonDown:
        case kButtonUp:
            // The platform has messages for three buttons only.
            if (f[kButton] < 0 || f[kButton] > 2)
                continue;
            [[fallthrough]];
        case kMouseMove:
            event.type = f[kType] == kButtonDown ? Event::Type::ButtonDown
                         : f[kType] == kButtonUp ? Event::Type::ButtonUp
                                                 : Event::Type::MouseMove;
            event.button = button(f[kButton]);
            event.x = f[kX];
            event.y = f[kY];
            event.held = held_of(f);
            return true;
        case kFocusGained:
        case kFocusLost:
            event.type =
                f[kType] == kFocusGained ? Event::Type::FocusGained : Event::Type::FocusLost;
            return true;
        case kResized:
            event.type = Event::Type::Resized;
            event.width = f[kWidth];
            event.height = f[kHeight];
            quarters = f[kQuarters];
            return true;
        default:
            continue;
        }
    }
    return false;
}

} // namespace host::web
