/*
 * Decides when changed rectangles reach the display, at most once per refresh slot for callers of
 * present() and waiting(). FrameClock turns times into slot numbers and back, WindowChanges
 * gathers one window's rectangles, and PendingChanges joins the two and hands ready windows to the
 * show callback. present() shows now or leaves the changes for later, while waiting() first
 * releases held changes, then either shows them or returns the time at which the caller should
 * stop.
 */
#include "host/refresh.h"

#include <algorithm>

namespace host {

FrameClock::FrameClock(int hz, std::uint64_t origin_ms)
    : hz_(std::clamp(hz, 1, 1000)), origin_(origin_ms) {}

// The last k whose start is at most t: floor(k * 1000 / hz) <= d holds for k * 1000 < (d + 1) *
// hz.
std::uint64_t FrameClock::slot(std::uint64_t t) const {
    const std::uint64_t d = t > origin_ ? t - origin_ : 0;
    // At 60 Hz, d = 15 gives 959 / 1000 = slot 0 and d = 16 gives 1019 / 1000 = slot 1, which
    // agrees with slot_start(1) = 16.
    return ((d + 1) * std::uint64_t(hz_) - 1) / 1000;
}

std::uint64_t FrameClock::slot_start(std::uint64_t k) const {
    return origin_ + k * 1000 / std::uint64_t(hz_);
}

bool FrameClock::due(std::uint64_t now_ms) const {
    return !shown_any_ || slot(now_ms) > last_slot_;
}

void FrameClock::shown(std::uint64_t now_ms) {
    shown_any_ = true;
    last_slot_ = slot(now_ms);
}

std::uint64_t FrameClock::next_refresh() const {
    return shown_any_ ? slot_start(last_slot_ + 1) : origin_;
}

std::uint64_t FrameClock::refresh_after(std::uint64_t now_ms) const {
    return slot_start(slot(now_ms) + 1);
}

// A deadline up to half a period past the refresh wins over it. At 60 Hz with the refresh at 16,
// slack is 8: deadline 24 returns 24, deadline 25 returns 16.
std::uint64_t FrameClock::show_at(std::uint64_t now_ms, std::uint64_t deadline_ms) const {
    if (due(now_ms)) {
        return now_ms;
    }
    const std::uint64_t refresh = next_refresh();
    const std::uint64_t slack = 1000 / (2 * std::uint64_t(hz_));
    return deadline_ms <= refresh + slack ? deadline_ms : refresh;
}

// A rectangle that misses bounds changes nothing, held_ included; one that lands inside clears the
// hold set by restart().
void WindowChanges::mark(const raster::Rect& r, const raster::Rect& bounds) {
    const raster::Rect c = raster::intersect(r, bounds);
    if (c.empty()) {
        return;
    }
    rects_.add(c);
    held_ = false;
}

void WindowChanges::mark_all(const raster::Rect& bounds) {
    rects_.clear();
    rects_.add(bounds);
}

void WindowChanges::restart(const raster::Rect& bounds) {
    mark_all(bounds);
    held_ = true;
}

PendingChanges::PendingChanges(int hz, std::uint64_t origin_ms, Show show)
    : clock_(hz, origin_ms), show_(std::move(show)) {}

void PendingChanges::add_window(WindowId id, bool shown) {
    windows_[id].set_shown(shown);
}

void PendingChanges::remove_window(WindowId id) {
    windows_.erase(id);
}

WindowChanges* PendingChanges::find(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

bool PendingChanges::any_ready() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const auto& w) { return w.second.ready(); });
}

bool PendingChanges::any_pending() const {
    return std::any_of(windows_.begin(), windows_.end(),
                       [](const auto& w) { return w.second.shown() && !w.second.empty(); });
}

void PendingChanges::show_now(std::uint64_t now_ms) {
    for (auto& [id, changes] : windows_) {
        if (!changes.ready()) {
            continue;
        }
        show_(id, changes.rects());
        changes.clear();
    }
    clock_.shown(now_ms);
}

void PendingChanges::present(std::uint64_t now_ms) {
    if (clock_.due(now_ms) && any_ready()) {
        show_now(now_ms);
    }
}

std::uint64_t PendingChanges::waiting(std::uint64_t now_ms, std::uint64_t deadline_ms) {
    for (auto& [id, changes] : windows_) {
        changes.release();
    }
    if (!any_ready()) {
        return deadline_ms;
    }
    const std::uint64_t show = clock_.show_at(now_ms, deadline_ms);
    // When show equals the deadline nothing is shown here, so a call with deadline_ms == now_ms
    // only releases held changes.
    if (show <= now_ms && show < deadline_ms) {
        show_now(now_ms);
        return deadline_ms;
    }
    return show;
}

} // namespace host
