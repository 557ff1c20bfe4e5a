// KERNEL's state: what ending a context closes.

#include "kernel_state.h"

#include <unistd.h>

namespace win32::detail {

KernelState::~KernelState() {
    for (auto& [h, f] : files)
        ::close(f.fd);
}

} // namespace win32::detail
