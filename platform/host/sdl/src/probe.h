#pragma once
// Whether an X server answers, found out within a bounded time: Xlib waits without limit for a
// server that accepts a connection and never answers.

#include <string>
#include <string_view>

namespace host::sdl {

enum class XProbe {
    Answers,  // a server answered the connection setup (whatever it said)
    NoServer, // nothing accepts a connection at that address
    Silent,   // a connection was accepted, and no answer came in time
    Unknown,  // a display name of a kind not probed here (Xlib is left to it)
};

// The probe's connection, kept open until the real one is made: an X server with no client left
// resets itself, and refuses connections while it does.
class ProbeConnection {
  public:
    ProbeConnection() = default;
    ProbeConnection(const ProbeConnection&) = delete;
    ProbeConnection& operator=(const ProbeConnection&) = delete;
    ~ProbeConnection() { close(); }
    void hold(int fd);
    void close();

  private:
    int fd_ = -1;
};

// Connects to the server of an X display name (":0", "unix:0", "host:0.1", "[::1]:0") as Xlib
// would, sends the connection setup and waits at most timeout_ms for any reply. The connection
// is left in held.
XProbe probe_x_server(std::string_view display, int timeout_ms, ProbeConnection& held);

} // namespace host::sdl
