#pragma once
// What reaches an X server's screen, as the server itself reports it: a DAMAGE object on the
// root window (which takes in every window's drawing) watched from a connection and a thread of
// its own. It counts the changed area (the union of what changed between two reads of the
// damage, so a pixel drawn twice in one update counts once), the updates (bursts of damage
// separated by a quiet gap), and the time of the first damage after a given moment: the first
// pixel of a program started then, and the end of the update it began, its first frame whole (a
// frame sent through the connection arrives in strips).

#include <cstdint>
#include <memory>

namespace support {

struct ScreenCount {
    double seconds = 0;       // how long the count ran
    std::uint64_t pixels = 0; // changed area, in pixels
    std::uint64_t updates = 0;
    double first_ms = -1;       // the first damage after the moment given to restart, < 0: none yet
    double first_frame_ms = -1; // the last damage of the update the first one began

    double mpx_per_second() const { return seconds > 0 ? double(pixels) / seconds / 1e6 : 0; }
    double updates_per_second() const { return seconds > 0 ? double(updates) / seconds : 0; }
    double pixels_per_update() const { return updates ? double(pixels) / double(updates) : 0; }
};

class DamageWatch {
  public:
    // Damage closer together than gap_ms is one update: a program's puts of one frame reach the
    // server within a fraction of a millisecond, its frames at least 10 ms apart.
    explicit DamageWatch(double gap_ms = 3.0);
    ~DamageWatch();
    DamageWatch(const DamageWatch&) = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // False when the display named by DISPLAY cannot be opened or lacks DAMAGE or XFIXES.
    bool ok() const;

    // Forgets what was counted, dropping damage the server made before the call, and waits for
    // the first damage after it returns: start the program right after.
    void restart();
    // Starts the counted span now, keeping the first-pixel time.
    void begin_span();
    // The count since restart or begin_span.
    ScreenCount count() const;

  private:
    struct State;
    std::unique_ptr<State> s_;
};

// CLOCK_MONOTONIC in nanoseconds.
double monotonic_ns();

} // namespace support
