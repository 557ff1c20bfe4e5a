#pragma once
// A test's platform run on a host the test talks to.

#include <memory>
#include <optional>
#include <utility>

#include "win32/platform.h"

namespace test_run {

// Begins a platform run in `run` (ending the one there first) on a host of type H made from
// args, and returns that host, which lives as long as the run.
template <class H, class... Args> H& begin(std::optional<win32::Platform>& run, Args&&... args) {
    auto host = std::make_unique<H>(std::forward<Args>(args)...);
    H& made = *host;
    run.emplace(std::move(host));
    return made;
}

} // namespace test_run
