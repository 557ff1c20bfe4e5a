#pragma once
// The DirectDraw layer's one access point for tests (library ddraw_testing). The first call of any
// function here in a platform context installs the testing layer in it: from then on, until the
// context ends, DirectDrawCreate makes objects that take scripted and seeded random results,
// record the blits, flips and calls made, and are counted while they live. Objects made before
// that are the layer's own and are seen by none of this; a program, which never calls these, runs
// the layer's own code only.

#include <cstdint>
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

// The next `count` calls of method, after `skip` calls that run normally, return result without
// doing their work. DDERR_SURFACELOST really loses the surfaces first, through the path losing
// the display takes, so that a later Restore has something to do.
void fail_next(Method method, HRESULT result, int count = 1, int skip = 0);

// Every BltFast and Flip call fails with DDERR_SURFACELOST with probability lost_per_mille/1000
// and with DDERR_WASSTILLDRAWING with probability busy_per_mille/1000, from a seeded generator.
void set_random_faults(std::uint32_t seed, int lost_per_mille, int busy_per_mille);

// Drops scripted and random faults and the records (not the count of live objects).
void reset();
// Drops the records alone: blits, flips and calls.
void clear_records();

struct BltCall {
    IDirectDrawSurface* target;
    DWORD x, y;
    RECT source;
    DWORD flags;
    HRESULT result;
};
const std::vector<BltCall>& blt_calls();
// Flips that showed a frame, and the host's clock at each (before the flip waited for the display).
int flip_count();
const std::vector<std::uint64_t>& flip_times();

// Every call of a listed method, in call order (also those that failed or were scripted).
const std::vector<Method>& calls();

// DirectDraw objects, surfaces and palettes made since the testing layer was installed in this
// context and alive now (back buffers count as surfaces).
int live_objects();

} // namespace ddraw::testing
