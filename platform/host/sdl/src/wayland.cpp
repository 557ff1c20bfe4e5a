/*
 * Opens a Wayland connection of its own, notes which globals the compositor announces and closes
 * it again, giving an empty string or a reason. connect_socket makes the descriptor, libwayland
 * takes it over, and read_until runs the event loop until the sync callback sets a flag. The
 * listeners write into locals of probe_wayland through their data pointers. Connecting, flushing
 * and reading share one absolute deadline, so retries do not lengthen the wait.
 */
#include "wayland.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

namespace host::sdl {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
    // Rounding up turns a remaining 0.3 ms into 1, so poll() sleeps instead of spinning on a zero
    // timeout. A passed deadline gives 0, because poll() takes a negative timeout as no limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A connected socket, or -1 with errno set. A compositor whose queue of connections is full
// refuses a non-blocking connect for now (EAGAIN), so that is retried until the deadline.
int connect_socket(const std::string& path, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The caller has checked that path is shorter than sun_path, so the zeroed rest of the array
    // ends it with a NUL.
    std::memcpy(address.sun_path, path.data(), path.size());
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return fd;
        // close() may overwrite errno, and both the retry test and the caller need the value from
        // connect().
        const int error = errno;
        close(fd);
        errno = error;
        if (error != EAGAIN || remaining_ms(deadline) == 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct Globals {
    bool compositor = false, shell = false, seat = false;
};

void global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    const std::string_view name(interface);
    g.compositor |= name == "wl_compositor";
    g.shell |= name == "xdg_wm_base";
    g.seat |= name == "wl_seat";
}

// libwayland calls the listener's entries without a choice to skip one, so the slot needs a
// function even though removals are ignored.
void global_remove(void*, wl_registry*, std::uint32_t) {}

void synced(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_registry_listener kRegistryListener = {global, global_remove};
const wl_callback_listener kSyncListener = {synced};

struct DisplayDeleter {
    void operator()(wl_display* d) const { wl_display_disconnect(d); }
};
struct RegistryDeleter {
    void operator()(wl_registry* r) const { wl_registry_destroy(r); }
};
struct CallbackDeleter {
    void operator()(wl_callback* c) const { wl_callback_destroy(c); }
};

std::string failed(wl_display* display) {
    const int error = wl_display_get_error(display);
    return std::string("the connection failed: ") + std::strerror(error ? error : errno);
}

// Reads events until `done`, within the deadline; empty on success.
std::string read_until(wl_display* display, const bool& done, Clock::time_point deadline) {
    const int fd = wl_display_get_fd(display);
    while (!done) {
        // Preparing to read is refused while events are still queued, so those are dispatched
        // first. Once it succeeds, each way out must either read or cancel.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return failed(display);
        // The dispatch above may have run synced; polling now would wait for data that need not
        // come.
        if (done) {
            wl_display_cancel_read(display);
            break;
        }
        int flushed;
        while ((flushed = wl_display_flush(display)) < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, remaining_ms(deadline)) == 0)
                break;
        }
        pollfd p{fd, POLLIN, 0};
        // A failed flush skips the wait and counts as a failed poll, with errno left from the
        // flush: EAGAIN there means the socket took no more data before the deadline.
        const int ready = flushed < 0 ? -1 : poll(&p, 1, remaining_ms(deadline));
        if (ready <= 0) {
            const int error = errno;
            wl_display_cancel_read(display);
            if (ready < 0 && error == EINTR)
                continue;
            if (ready == 0 || error == EAGAIN)
                return "the compositor does not answer";
            errno = error;
            return failed(display);
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return failed(display);
    }
    return {};
}

} // namespace

std::string probe_wayland(std::string_view display, std::string_view runtime_dir, int timeout_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string path(display);
    if (!display.starts_with('/'))
        path = std::string(runtime_dir) + "/" + path;
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return "the socket's path is too long";
    const int fd = connect_socket(path, deadline);
    if (fd < 0)
        return errno == ENOENT || errno == ECONNREFUSED
                   ? std::string("no Wayland compositor there")
                   : std::string("cannot connect: ") + std::strerror(errno);
    // The connection owns the socket from here, closing it on failure too.
    std::unique_ptr<wl_display, DisplayDeleter> connection(wl_display_connect_to_fd(fd));
    if (!connection)
        return std::string("cannot connect: ") + std::strerror(errno);
    Globals found;
    bool done = false;
    // Declared after connection and so destroyed before it, as proxies must go before the display
    // is disconnected.
    std::unique_ptr<wl_registry, RegistryDeleter> registry(
        wl_display_get_registry(connection.get()));
    // The compositor handles requests in order, so asking for this after the registry means its
    // event arrives once the globals have been listed.
    std::unique_ptr<wl_callback, CallbackDeleter> sync(wl_display_sync(connection.get()));
    if (!registry || !sync)
        return failed(connection.get());
    wl_registry_add_listener(registry.get(), &kRegistryListener, &found);
    wl_callback_add_listener(sync.get(), &kSyncListener, &done);
    if (std::string why_not = read_until(connection.get(), done, deadline); !why_not.empty())
        return why_not;
    if (!found.compositor)
        return "the compositor offers no wl_compositor";
    if (!found.shell)
        return "the compositor offers no xdg_wm_base shell";
    if (!found.seat)
        return "the compositor offers no seat";
    return {};
}

} // namespace host::sdl
