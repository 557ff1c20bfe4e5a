// USER's state: what a context starts with, and finding its windows.

#include "user_state.h"

#include <algorithm>

namespace win32::detail {

// Each number is stored in both directions: LoadCursorA and LoadIconA go from number to handle,
// while SetCursor checks a handle against cursors.
UserState::UserState() {
    for (int id : {32512, 32513, 32514, 32515, 32516, 32646, 32648, 32649, 32650}) {
        const auto h = new_handle();
        cursors[h] = id;
        system_cursors[id] = handle_of<HCURSOR>(h);
    }
    for (int id : {32512, 32513, 32514, 32515, 32516, 32517}) {
        const auto h = new_handle();
        icons[h] = id;
        system_icons[id] = handle_of<HICON>(h);
    }
    // This must follow the loop: before it, operator[] would insert a null handle.
    current_cursor = system_cursors[32512];
}

Window* find_window(HWND hwnd) {
    return find_in(user().windows, hwnd);
}

std::string lower(std::string_view s) {
    std::string out(s);
    // Only ASCII letters change, whatever the locale: 'A' (65) becomes 97.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

} // namespace win32::detail
