#include "probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>

namespace host::sdl {
namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    bool local = false; // the unix sockets of display `number`
    std::string host;   // else TCP to host:6000+number
    int number = 0;
};

std::optional<Target> parse(std::string_view name) {
    if (name.empty() || name.front() == '/')
        return std::nullopt; // a socket path of its own (launchd and the like)
    const std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos || (colon > 0 && name[colon - 1] == ':'))
        return std::nullopt; // no display number, or DECnet
    std::string_view host = name.substr(0, colon);
    std::string_view rest = name.substr(colon + 1);
    rest = rest.substr(0, rest.find('.'));
    if (rest.empty() || rest.size() > 9 || rest.find_first_not_of("0123456789") != rest.npos)
        return std::nullopt;
    Target t;
    for (char c : rest)
        t.number = t.number * 10 + (c - '0');
    std::string_view protocol;
    if (const std::size_t slash = host.find('/'); slash != host.npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    t.local = host.empty() || host == "unix" || protocol == "unix" || protocol == "local";
    t.host = host.empty() || host == "unix" ? "localhost" : std::string(host);
    return t;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Whether fd became ready for `events` before the deadline. A signal that cuts the wait short is
// no answer and no silence: the wait goes on for the time left.
bool ready_by(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, remaining_ms(deadline));
        if (n >= 0 || errno != EINTR)
            return n == 1;
    }
}

// A connected non-blocking socket, or -1 (nothing listens, or no connection in time).
int connect_by(int family, const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    const int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, address, length) == 0)
        return fd;
    if (errno == EINPROGRESS || errno == EAGAIN) {
        int error = 0;
        socklen_t size = sizeof error;
        if (ready_by(fd, POLLOUT, deadline) &&
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
            return fd;
    }
    close(fd);
    return -1;
}

int connect_local(int number, bool abstract, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    const std::size_t offset = abstract ? 1 : 0; // abstract names start with a zero byte
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return connect_by(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, deadline);
}

int connect_tcp(const std::string& host, int number, Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next)
        fd = connect_by(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
    freeaddrinfo(found);
    return fd;
}

} // namespace

void ProbeConnection::hold(int fd) {
    close();
    fd_ = fd;
}

void ProbeConnection::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

XProbe probe_x_server(std::string_view display, int timeout_ms, ProbeConnection& held) {
    const std::optional<Target> target = parse(display);
    if (!target)
        return XProbe::Unknown;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Where Xlib looks: the abstract socket, the socket file, then TCP (a local display falls
    // back to TCP on localhost too).
    int fd = -1;
    if (target->local) {
        fd = connect_local(target->number, true, deadline);
        if (fd < 0)
            fd = connect_local(target->number, false, deadline);
    }
    if (fd < 0 && target->number <= 65535 - 6000)
        fd = connect_tcp(target->host, target->number, deadline);
    if (fd < 0)
        return remaining_ms(deadline) > 0 ? XProbe::NoServer : XProbe::Silent;
    // The connection setup: byte order, protocol 11.0, no authorisation. Any reply will do, a
    // refusal included: the server is alive, and Xlib's own setup then fails or succeeds quickly.
    const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    held.hold(fd);
    if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) != ssize_t(sizeof setup))
        return XProbe::Answers; // closed at once: a server is there, and Xlib will say what it says
    return ready_by(fd, POLLIN, deadline) ? XProbe::Answers : XProbe::Silent;
}

} // namespace host::sdl
