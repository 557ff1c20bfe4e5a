#pragma once
// The platform context: the state of one platform run (win32::Platform), in parts beside their
// sources (USER's in user_state.h, GDI's in gdi_state.h, KERNEL's in kernel_state.h), the host
// the run shows on, and the state the layers above keep in it (context_slot). Every call of the
// layer works in the current context.

#include <memory>
#include <utility>
#include <vector>

#include "gdi_state.h"
#include "host/host.h"
#include "kernel_state.h"
#include "user_state.h"
#include "win32/platform.h"

namespace win32::detail {

struct Context {
    explicit Context(host::Host& host) : host(host) {}
    // The one order a context ends in: the layers above first, newest first, since their state
    // may still name windows and GDI objects; then USER's windows, which close their host
    // windows; then GDI's objects; KERNEL's files last.
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    host::Host& host;
    // Begun in this order, and ended in the reverse.
    KernelState kernel;
    GdiState gdi;
    UserState user;
    // The layers above, in the order they first asked for their state.
    std::vector<std::pair<const void*, std::unique_ptr<SlotBase>>> slots;
};

// The current context. A call of the layer outside every platform run is the caller's fault: it
// ends the process with one line saying so.
Context& current();

} // namespace win32::detail
