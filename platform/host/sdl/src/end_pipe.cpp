/*
 * Rations reads of the end pipe: a poll's finding or elapsed time decides when requested() spends
 * a read.
 */
#include "end_pipe.h"

#include <SDL.h>
#include <unistd.h>

namespace host::sdl {

void EndPipe::looked(bool readable) {
    if (readable)
        ready_ = true;
    else
        next_check_ = SDL_GetTicks64() + kCheckMs;
}

bool EndPipe::requested() {
    if (fd_ < 0)
        return false;
    const std::uint64_t now = SDL_GetTicks64();
    if (!ready_ && now < next_check_)
        return false;
    // One look buys one read, even if more bytes are waiting.
    ready_ = false;
    next_check_ = now + kCheckMs;
    char byte;
    return read(fd_, &byte, 1) == 1;
}

} // namespace host::sdl
