#pragma once
// The headless host: no screen and no windows (create_window gives 0), the real clock, message
// boxes written to standard error. What the win32 layer uses when no host is installed.

#include <memory>

#include "host/host.h"

namespace host {

// A headless host; the platform context keeps one for when no host is installed.
std::unique_ptr<Host> make_headless();

} // namespace host
