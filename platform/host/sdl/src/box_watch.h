#pragma once
// A message box and the end signals: SDL's box waits in a helper process of its own, deaf to
// the end pipe. While a box is up a watch of ours looks at the pipe (without reading it) and, when
// the process is asked to end, ends the helpers, so that the box returns, the program goes on
// after it, and the request still waiting in the pipe ends the program through its close path.

namespace host::sdl {

class BoxWatch {
  public:
    // end_fd: the end pipe's read end, or -1 for none (then nothing is watched).
    explicit BoxWatch(int end_fd);
    ~BoxWatch(); // the box has returned: the watch stops
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // Whether the box was taken down by an end request.
    bool ended() const;

  private:
    struct State;
    State* state_ = nullptr;
};

} // namespace host::sdl
