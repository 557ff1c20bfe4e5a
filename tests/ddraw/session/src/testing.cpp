// The testing session (ddraw/testing.h): subclasses of the layer's objects whose listed methods
// first take the scripted or random result due, and which record what they did and count
// themselves. The session is DirectDrawCreate's maker while it is open; every object it made
// shares its state, so that one outliving the session still has records to write and a count to
// leave.

#include "ddraw/testing.h"

#include <memory>
#include <random>
#include <utility>

#include "objects.h"
#include "win32/platform.h"

namespace ddraw::testing {

namespace {

struct Fault {
    Method method;
    HRESULT result;
    int count;
    int skip;
};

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
        for (auto it = scripted.begin(); it != scripted.end(); ++it) {
            if (it->method != method) {
                continue;
            }
            if (it->skip > 0) {
                --it->skip;
                return DD_OK;
            }
            HRESULT result = it->result;
            if (--it->count <= 0) {
                scripted.erase(it);
            }
            return result;
        }
        if (random && (method == Method::BltFast || method == Method::Flip)) {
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

} // namespace

struct Session::State final : Maker, std::enable_shared_from_this<State> {
    HRESULT make(LPDIRECTDRAW* out) override;

    Faults faults;
    // Outside Faults, so that reset() does not forget objects that still exist.
    int live = 0;
    // What was in force when the session opened, and is again when it ends.
    Maker* outer = nullptr;
};

namespace {

using State = Session::State;

// Runs call unless a result is scripted for method.
template <class Call> HRESULT gated(State& state, Method method, Call&& call) {
    HRESULT r = state.faults.take(method);
    return r == DD_OK ? call() : r;
}

// Counts the objects of class Base alive in their session, and keeps the session's state for
// them.
template <class Base> class Counted : public Base {
  public:
    template <class... Args>
    explicit Counted(std::shared_ptr<State> state, Args&&... args)
        : Base(std::forward<Args>(args)...), state_(std::move(state)) {
        ++state_->live;
    }
    ~Counted() override { --state_->live; }

  protected:
    State& state() const { return *state_; }

  private:
    std::shared_ptr<State> state_;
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
        const HRESULT r = losing(
            Method::BltFast, [&] { return Surface::BltFast(x, y, source, source_rect, flags); });
        state().faults.blts.push_back(
            {this, x, y, source_rect ? *source_rect : RECT{0, 0, 0, 0}, flags, r});
        return r;
    }
    HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override {
        // The clock before the flip waits for the display.
        const std::uint64_t at = win32::host().now_ms();
        const HRESULT r = losing(Method::Flip, [&] { return Surface::Flip(target, flags); });
        if (r == DD_OK) {
            ++state().faults.flips;
            state().faults.flip_times.push_back(at);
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
        return gated(state(), Method::GetAttachedSurface,
                     [&] { return Surface::GetAttachedSurface(caps, attached); });
    }
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
        return gated(state(), Method::SetColorKey,
                     [&] { return Surface::SetColorKey(flags, key); });
    }
    HRESULT SetPalette(IDirectDrawPalette* palette) override {
        return gated(state(), Method::SetPalette, [&] { return Surface::SetPalette(palette); });
    }
    HRESULT Restore() override {
        return gated(state(), Method::Restore, [&] { return Surface::Restore(); });
    }

  private:
    // As gated; a scripted DDERR_SURFACELOST first loses the surfaces as losing the display does.
    template <class Call> HRESULT losing(Method method, Call&& call) {
        const HRESULT r = gated(state(), method, call);
        if (r == DDERR_SURFACELOST && owner()) {
            owner()->lose_surfaces();
        }
        return r;
    }
};

class TestDirectDraw final : public Counted<DirectDraw> {
  public:
    using Counted::Counted;

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        return gated(state(), Method::SetCooperativeLevel,
                     [&] { return DirectDraw::SetCooperativeLevel(window, flags); });
    }
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override {
        return gated(state(), Method::SetDisplayMode,
                     [&] { return DirectDraw::SetDisplayMode(width, height, bits); });
    }
    HRESULT CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** out,
                          IUnknown* outer) override {
        return gated(state(), Method::CreateSurface,
                     [&] { return DirectDraw::CreateSurface(desc, out, outer); });
    }
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY table, IDirectDrawPalette** out,
                          IUnknown* outer) override {
        return gated(state(), Method::CreatePalette,
                     [&] { return DirectDraw::CreatePalette(flags, table, out, outer); });
    }

  private:
    std::unique_ptr<Surface> make_surface(raster::Surface pixels, DWORD caps) override {
        return std::make_unique<TestSurface>(state().shared_from_this(), this, std::move(pixels),
                                             caps);
    }
    Palette* make_palette(const PALETTEENTRY* entries) override {
        return new TestPalette(state().shared_from_this(), entries);
    }
};

} // namespace

HRESULT Session::State::make(LPDIRECTDRAW* out) {
    return gated(*this, Method::DirectDrawCreate, [&] {
        *out = new TestDirectDraw(shared_from_this());
        return DD_OK;
    });
}

Session::Session() : state_(std::make_shared<State>()) {
    state_->outer = set_maker(state_.get());
}

Session::~Session() {
    set_maker(state_->outer);
}

void Session::fail_next(Method method, HRESULT result, int count, int skip) {
    state_->faults.scripted.push_back({method, result, count, skip});
}

void Session::set_random_faults(std::uint32_t seed, int lost_per_mille, int busy_per_mille) {
    Faults& f = state_->faults;
    f.random = true;
    f.generator.seed(seed);
    f.lost_per_mille = lost_per_mille;
    f.busy_per_mille = busy_per_mille;
}

void Session::reset() {
    state_->faults = Faults{};
}

void Session::clear_records() {
    Faults& f = state_->faults;
    f.blts.clear();
    f.flips = 0;
    f.flip_times.clear();
    f.calls.clear();
}

const std::vector<Method>& Session::calls() const {
    return state_->faults.calls;
}

const std::vector<BltCall>& Session::blt_calls() const {
    return state_->faults.blts;
}

int Session::flip_count() const {
    return state_->faults.flips;
}

const std::vector<std::uint64_t>& Session::flip_times() const {
    return state_->faults.flip_times;
}

int Session::live_objects() const {
    return state_->live;
}

} // namespace ddraw::testing
