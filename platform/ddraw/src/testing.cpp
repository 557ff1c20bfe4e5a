// The testing layer (ddraw/testing.h): subclasses of the layer's objects whose listed methods
// first take the scripted or random result due, and which record what they did and count
// themselves. DirectDrawCreate makes them once install_maker has been given make_directdraw.

#include "ddraw/testing.h"

#include <memory>
#include <random>

#include "objects.h"
#include "win32/platform.h"

namespace ddraw::testing {
namespace {

// One scripted result: the method's next skip calls run normally, then count calls get result
// instead of running.
struct Fault {
    Method method;
    HRESULT result;
    int count;
    int skip;
};

// All that the tests script and all that is recorded, in one object, so that reset() can replace
// the whole at once.
struct Faults {
    std::vector<Fault> scripted;
    bool random = false;
    std::mt19937 generator;
    int lost_per_mille = 0;
    int busy_per_mille = 0;
    std::vector<BltCall> blts;
    int flips = 0;
    std::vector<std::uint64_t> flip_times;
    std::vector<Method> calls;

    // Notes the call and gives the result scripted for it, or DD_OK to run it.
    HRESULT take(Method method) {
        calls.push_back(method);
        // Only the first entry for the method is looked at; later ones wait until it is used up.
        // With count 2 and skip 1, the first call runs, the second and third get the result, and
        // the fourth goes on to the next entry or to the random faults.
        for (auto it = scripted.begin(); it != scripted.end(); ++it) {
            if (it->method != method) {
                continue;
            }
            if (it->skip > 0) {
                --it->skip;
                return DD_OK;
            }
            // Copied out first, because the erase below destroys the entry. A count of 0 or less
            // still gives the result once.
            HRESULT result = it->result;
            if (--it->count <= 0) {
                scripted.erase(it);
            }
            return result;
        }
        if (random && (method == Method::BltFast || method == Method::Flip)) {
            // One roll of 0 to 999 decides both faults. With 50 lost and 100 busy per mille, 0 to
            // 49 is lost, 50 to 149 is busy and the rest run. Only calls that no script entry
            // matched use up a number, so the same seed with the same calls repeats the same
            // faults.
            int roll = int(generator() % 1000);
            if (roll < lost_per_mille) {
                return DDERR_SURFACELOST;
            }
            if (roll < lost_per_mille + busy_per_mille) {
                return DDERR_WASSTILLDRAWING;
            }
        }
        return DD_OK;
    }
};

// Declared ahead because Installed hands it over before its definition, which itself needs gated()
// and the test classes.
HRESULT make_directdraw(LPDIRECTDRAW* out);

// The testing layer of the platform context; the first use installs it.
struct Installed {
    Installed() { install_maker(make_directdraw); }
    Faults faults;
    // Outside Faults, so that reset() does not forget objects that still exist; shared with the
    // objects, so that one outliving the context counts itself out of its own.
    std::shared_ptr<int> live = std::make_shared<int>(0);
};

Installed& installed() {
    return win32::context_slot<Installed>();
}

// The faults in force.
Faults& faults() {
    return installed().faults;
}

// Runs call unless a result is scripted for method.
template <class Call> HRESULT gated(Method method, Call&& call) {
    // The call is noted even when it does not run. For any result but DD_OK the real method is
    // skipped entirely, so its out parameters stay as the caller left them; a scripted DD_OK
    // simply lets it run.
    HRESULT r = faults().take(method);
    return r == DD_OK ? call() : r;
}

// Counts the objects of class Base alive.
template <class Base> class Counted : public Base {
  public:
    template <class... Args>
    explicit Counted(Args&&... args) : Base(std::forward<Args>(args)...), live_(installed().live) {
        ++*live_;
    }
    ~Counted() override { --*live_; }

  private:
    std::shared_ptr<int> live_;
};

class TestPalette final : public Counted<Palette> {
  public:
    using Counted::Counted;
};

class TestSurface final : public Counted<Surface> {
  public:
    using Counted::Counted;

    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect,
                    DWORD flags) override {
        // Surface:: names the base method directly; a virtual call would come straight back here.
        const HRESULT r = losing(
            Method::BltFast, [&] { return Surface::BltFast(x, y, source, source_rect, flags); });
        // Recorded after the call, with its final result, so refused and faulted copies are listed
        // too. A null source rectangle is stored as all zeros.
        faults().blts.push_back(
            {this, x, y, source_rect ? *source_rect : RECT{0, 0, 0, 0}, flags, r});
        return r;
    }
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override {
        // The clock before the flip waits for the display.
        const std::uint64_t at = win32::host().now_ms();
        const HRESULT r = losing(Method::Flip, [&] { return Surface::Flip(target, flags); });
        // Only flips that succeeded are counted and timed, while the list of calls holds the
        // failed ones as well.
        if (r == DD_OK) {
            ++faults().flips;
            faults().flip_times.push_back(at);
        }
        return r;
    }
    HRESULT GetDC(HDC* dc) override {
        return losing(Method::GetDC, [&] { return Surface::GetDC(dc); });
    }
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override {
        return losing(Method::Lock, [&] { return Surface::Lock(rect, desc, flags, event); });
    }
    HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** attached) override {
        return gated(Method::GetAttachedSurface,
                     [&] { return Surface::GetAttachedSurface(caps, attached); });
    }
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
        return gated(Method::SetColorKey, [&] { return Surface::SetColorKey(flags, key); });
    }
    HRESULT SetPalette(IDirectDrawPalette* palette) override {
        return gated(Method::SetPalette, [&] { return Surface::SetPalette(palette); });
    }
    HRESULT Restore() override {
        return gated(Method::Restore, [&] { return Surface::Restore(); });
    }

  private:
    // As gated; a scripted DDERR_SURFACELOST first loses the surfaces as losing the display does.
    template <class Call> HRESULT losing(Method method, Call&& call) {
        const HRESULT r = gated(method, call);
        // This holds for random losses and for ones the layer reports itself, not just scripted
        // ones. Every surface of the object then stays lost until restored, so a program that
        // merely retries keeps failing. An orphaned surface has no owner to tell.
        if (r == DDERR_SURFACELOST && owner()) {
            owner()->lose_surfaces();
        }
        return r;
    }
};

class TestDirectDraw final : public Counted<DirectDraw> {
  public:
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        return gated(Method::SetCooperativeLevel,
                     [&] { return DirectDraw::SetCooperativeLevel(window, flags); });
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        return gated(Method::SetDisplayMode,
                     [&] { return DirectDraw::SetDisplayMode(width, height, bits); });
    }
    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out,
                          IUnknown* outer) override {
        return gated(Method::CreateSurface,
                     [&] { return DirectDraw::CreateSurface(desc, out, outer); });
    }
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY table, IDirectDrawPalette** out,
                          IUnknown* outer) override {
        return gated(Method::CreatePalette,
                     [&] { return DirectDraw::CreatePalette(flags, table, out, outer); });
    }

  private:
    // Used for the primary, its back buffer and off-screen surfaces alike, so all of them take
    // faults and are counted. A DirectDraw object with a flip chain and one palette makes 4 live
    // objects.
    std::unique_ptr<Surface> make_surface(raster::Surface pixels, DWORD caps) override {
        return std::make_unique<TestSurface>(this, std::move(pixels), caps);
    }
    Palette* make_palette(const PALETTEENTRY* entries) override { return new TestPalette(entries); }
};

HRESULT make_directdraw(LPDIRECTDRAW* out) {
    // Creation can be made to fail as well; no object is made then and out is not written.
    return gated(Method::DirectDrawCreate, [&] {
        *out = new TestDirectDraw();
        return DD_OK;
    });
}

} // namespace

void fail_next(Method method, HRESULT result, int count, int skip) {
    // Entries for one method take effect in the order they were added.
    faults().scripted.push_back({method, result, count, skip});
}

// Stays in force until reset(). Scripted results still come first.
void set_random_faults(std::uint32_t seed, int lost_per_mille, int busy_per_mille) {
    Faults& f = faults();
    f.random = true;
    f.generator.seed(seed);
    f.lost_per_mille = lost_per_mille;
    f.busy_per_mille = busy_per_mille;
}

void reset() {
    // Drops the scripts, the random faults and the records. The count of live objects is kept,
    // since those objects still have their destructors to run.
    faults() = Faults{};
}

void clear_records() {
    // Clears only what was recorded, so pending scripts and random faults carry on.
    Faults& f = faults();
    f.blts.clear();
    f.flips = 0;
    f.flip_times.clear();
    f.calls.clear();
}

const std::vector<Method>& calls() {
    // A reference to the list itself: it grows with later calls and is emptied by clear_records()
    // and reset().
    return faults().calls;
}

const std::vector<BltCall>& blt_calls() {
    return faults().blts;
}

int flip_count() {
    return faults().flips;
}

const std::vector<std::uint64_t>& flip_times() {
    return faults().flip_times;
}

int live_objects() {
    return *installed().live;
}

} // namespace ddraw::testing
