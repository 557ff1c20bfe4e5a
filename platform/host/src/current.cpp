#include "host/host.h"

namespace host {
namespace {
// The one host of the process, as the platform keeps one connection to its display. Never
// destroyed at exit: whoever ends the process with exit() (Xlib does when its display goes away)
// must not have a host talk to a display from a static destructor. main releases it.
std::unique_ptr<Host>& slot() {
    static auto* host = new std::unique_ptr<Host>;
    return *host;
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
