#pragma once
// The headless host: no screen and no windows (create_window gives 0), the real clock, message
// boxes written to standard error. What a platform run given no host runs on.

#include <memory>

#include "host/host.h"

namespace host {

std::unique_ptr<Host> make_headless();

} // namespace host
