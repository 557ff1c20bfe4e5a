// SDL's own wait, on its millisecond clock (the one now_ms reads), so that a caller that computed
// its timeout from now_ms() wakes once, not once more for a rounding rest.

#include <algorithm>
#include <climits>

#include "wait.h"

namespace host::sdl {
namespace {

class SdlWaiter final : public Waiter {
  public:
    bool next(SDL_Event& e, std::uint64_t until_ms, EndPipe& end) override {
        // SDL's wait does not see the end pipe: with one, it waits in slices.
        const bool sliced = end.fd() >= 0;
        if (until_ms == UINT64_MAX)
            return (sliced ? SDL_WaitEventTimeout(&e, kEndSliceMs) : SDL_WaitEvent(&e)) == 1;
        const std::uint64_t now = SDL_GetTicks64();
        if (now >= until_ms)
            return SDL_PollEvent(&e) == 1;
        int wait = int(std::min<std::uint64_t>(until_ms - now, INT_MAX));
        if (sliced)
            wait = std::min(wait, kEndSliceMs);
        return SDL_WaitEventTimeout(&e, wait) == 1;
    }

  private:
    static constexpr int kEndSliceMs = 50;
};

} // namespace

std::unique_ptr<Waiter> make_sdl_waiter() {
    return std::make_unique<SdlWaiter>();
}

} // namespace host::sdl
