#pragma once
// What every backend does alike to show its windows' changes: each window's changes waiting to
// be shown, and the display's refreshes, at each of which they are shown at most once. A backend
// shows in present() and while it waits, the two moments at which the caller has finished
// drawing, so nothing is shown half-drawn.

#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "host/host.h"
#include "raster/damage.h"
#include "raster/surface.h"

namespace host {

// The refreshes of a display of hz a second, at origin + floor(k * 1000 / hz) ms for k = 0, 1,
// 2..., so that a second holds exactly hz of them.
class FrameClock {
  public:
    FrameClock(int hz, std::uint64_t origin_ms);

    int hz() const { return hz_; }
    // Whether nothing has been shown yet in the refresh that holds now.
    bool due(std::uint64_t now_ms) const;
    // Something was shown at now.
    void shown(std::uint64_t now_ms);
    // The first refresh after the one that last showed something.
    std::uint64_t next_refresh() const;
    // The start of the refresh after the one that holds now.
    std::uint64_t refresh_after(std::uint64_t now_ms) const;
    // When a caller that waits until deadline_ms (UINT64_MAX: no deadline) with changes ready
    // should wake to show them: now when due, else the next refresh, or the deadline itself when
    // that refresh is less than half a refresh before it, so that the changes go out with the
    // drawing done then: one wake-up instead of two, and a fresher picture.
    std::uint64_t show_at(std::uint64_t now_ms, std::uint64_t deadline_ms) const;

  private:
    std::uint64_t slot(std::uint64_t t) const;
    std::uint64_t slot_start(std::uint64_t k) const;

    int hz_;
    std::uint64_t origin_;
    bool shown_any_ = false;
    std::uint64_t last_slot_ = 0;
};

// One window's changed rectangles that the display has not shown yet.
class WindowChanges {
  public:
    // Drawing of the caller's, clipped to bounds (the window's client area).
    void mark(const raster::Rect& r, const raster::Rect& bounds);
    // The display lost what the window showed; its pixels still hold it.
    void mark_all(const raster::Rect& bounds);
    // The window's pixels start afresh (just shown, resized, out of exclusive mode): all of them
    // are to be shown, but with the caller's next drawing, which paints them. Shown at once
    // instead, a window would first appear black and take the refresh its picture needs.
    void restart(const raster::Rect& bounds);
    // The caller waits: whatever it meant to paint is painted.
    void release() { held_ = false; }
    void clip(const raster::Rect& bounds) { rects_.clip(bounds); }
    void clear() { rects_.clear(); }

    void set_shown(bool shown) { shown_ = shown; }
    bool shown() const { return shown_; }
    // Something to show at the next refresh.
    bool ready() const { return shown_ && !held_ && !rects_.empty(); }
    bool empty() const { return rects_.empty(); }
    std::span<const raster::Rect> rects() const { return rects_.rects(); }

  private:
    raster::RectSet rects_;
    bool held_ = false;
    bool shown_ = false;
};

// A backend's windows' changes and its frame clock: what it shows, and when. The backend tells
// it of its windows and of what happens to them, and shows what it is handed through `show`.
class PendingChanges {
  public:
    using Show = std::function<void(WindowId, std::span<const raster::Rect>)>;
    PendingChanges(int hz, std::uint64_t origin_ms, Show show);

    void add_window(WindowId id, bool shown);
    void remove_window(WindowId id);
    // The window's changes; null for a window it was not told of.
    WindowChanges* find(WindowId id);

    // present(): shows what is ready when nothing has been shown in the refresh that holds now.
    void present(std::uint64_t now_ms);
    // A wait until deadline_ms (UINT64_MAX: none) begins or goes on at now: held windows are let
    // go, what is ready is shown when it is due now, and the return is when the wait should
    // wake next to show what is ready (deadline_ms when nothing waits for a refresh before it).
    std::uint64_t waiting(std::uint64_t now_ms, std::uint64_t deadline_ms);
    // Shows what is ready now, whatever the clock (a test's refresh).
    void show_now(std::uint64_t now_ms);

    bool any_ready() const;
    // Something of a shown window not yet shown, held or not.
    bool any_pending() const;
    FrameClock& clock() { return clock_; }

  private:
    FrameClock clock_;
    Show show_;
    std::map<WindowId, WindowChanges> windows_;
};

} // namespace host
