#include "host/host.h"

namespace host {
namespace {
// The one host of the process, as the platform keeps one connection to its display.
std::unique_ptr<Host>& slot() {
    static std::unique_ptr<Host> host;
    return host;
}
} // namespace

Host* current() {
    return slot().get();
}
void set_current(std::unique_ptr<Host> host) {
    slot() = std::move(host);
}
std::unique_ptr<Host> release_current() {
    return std::move(slot());
}

} // namespace host
