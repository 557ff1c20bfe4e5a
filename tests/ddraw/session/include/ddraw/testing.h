#pragma once
// A testing session of the DirectDraw layer (library ddraw_testing). While a session is open,
// DirectDrawCreate makes objects that take scripted and seeded random results, record the
// blits, flips and calls made, and are counted while they live; before it opens and after it
// ends, DirectDrawCreate makes the layer's own objects, which none of this sees. An object made
// in a session keeps to that session's records and faults for as long as it lives. Sessions
// nest: one opened inside another is in force until it ends, and then the outer one is again.

#include <cstdint>
#include <memory>
#include <vector>

#include <ddraw.h>

namespace ddraw::testing {

enum class Method {
    DirectDrawCreate,
    SetCooperativeLevel,
    SetDisplayMode,
    CreateSurface,
    CreatePalette,
    GetAttachedSurface,
    SetPalette,
    SetColorKey,
    BltFast,
    Flip,
    Restore,
    GetDC,
    Lock,
};

struct BltCall {
    IDirectDrawSurface* target;
    DWORD x, y;
    RECT source;
    DWORD flags;
    HRESULT result;
};

class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The next `count` calls of method, after `skip` calls that run normally, return result
    // without doing their work. DDERR_SURFACELOST really loses the surfaces first, through the
    // path losing the display takes, so that a later Restore has something to do.
    void fail_next(Method method, HRESULT result, int count = 1, int skip = 0);

    // Every BltFast and Flip call fails with DDERR_SURFACELOST with probability
    // lost_per_mille/1000 and with DDERR_WASSTILLDRAWING with probability busy_per_mille/1000,
    // from a seeded generator.
    void set_random_faults(std::uint32_t seed, int lost_per_mille, int busy_per_mille);

    // Drops scripted and random faults and the records (not the count of live objects).
    void reset();
    // Drops the records alone: blits, flips and calls.
    void clear_records();

    const std::vector<BltCall>& blt_calls() const;
    // Flips that showed a frame, and the host's clock at each (before the flip waited for the
    // display).
    int flip_count() const;
    const std::vector<std::uint64_t>& flip_times() const;
    // Every call of a listed method, in call order (also those that failed or were scripted).
    const std::vector<Method>& calls() const;

    // DirectDraw objects, surfaces and palettes made in this session and alive now (back
    // buffers count as surfaces).
    int live_objects() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace ddraw::testing
