#pragma once
// The headless host: no screen and no windows (create_window gives 0), the real clock, message
// boxes written to standard error. What the win32 layer uses when no host is installed.

#include "host/host.h"

namespace host {

// The one headless host of the process.
Host& headless();

} // namespace host
