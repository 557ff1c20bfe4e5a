#pragma once
// The page's input as the host's events: the listeners of web_host.js record keys already as
// virtual-key codes, pointers (a touch as the left button) in the canvas's device pixels, and the
// canvas's size in device pixels, with the page's pixel scale, when the page lays it out anew.

#include "host/host.h"

namespace host::web {

// The next input the page has recorded, false when there is none: of no window yet (window 0),
// x and y on the canvas; a Resized event is the canvas's new size, and sets `quarters` to the
// page's pixel scale then (device pixels to each of the program's, in quarters).
bool next_page_event(Event& event, int& quarters);

} // namespace host::web
