#pragma once
// The start-up code's end pipe, as the host's waits see it: each byte in it asks the program to
// end.

#include <cstdint>

namespace host::sdl {

class EndPipe {
  public:
    explicit EndPipe(int fd) : fd_(fd) {}
    // -1 for none.
    int fd() const { return fd_; }

    // What a wait's poll saw of the pipe: readable (or the wait was cut short by a signal), or
    // found empty, which stands for a read of it.
    void looked(bool readable);
    // Whether a byte was there. The pipe is read when a wait saw it readable, else once
    // kCheckMs have passed without a read or a look: a program that waits between its ticks
    // reads it only when it has something, one that never waits still hears of its end at once,
    // for a person.
    bool requested();

  private:
    static constexpr std::uint64_t kCheckMs = 20;
    int fd_;
    bool ready_ = true;
    std::uint64_t next_check_ = 0;
};

} // namespace host::sdl
