/*
 * Collects the damage the X server reports for the root window on a second thread, which alone
 * uses the connection from the constructor's end until the join. That thread and the callers share
 * the counters under one mutex, and a byte through a pipe ends the thread's poll early when a flag
 * needs looking at. A restart blocks until the thread has emptied its queue and reset the
 * counters; starting a span or reading the count only takes the lock and makes no X call.
 */
#include "support/screen_count.h"

#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace support {

double monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

struct DamageWatch::State {
    Display* display = nullptr;
    Damage damage = 0;
    XserverRegion parts = 0;
    int damage_event = 0;
    int wake[2] = {-1, -1}; // the caller's requests to the watching thread
    double gap_ns = 0;
    std::thread thread;

    mutable std::mutex m;
    std::condition_variable acked;
    bool stop = false;
    bool restart_asked = false;
    // Restart sets t0_ns, the zero of the first-damage times; span_ns, from which seconds is
    // measured, is moved by begin_span too.
    double t0_ns = 0, span_ns = 0, last_ns = 0;
    bool first_open = false; // the first update goes on
    ScreenCount counted;

    // On the watching thread: the area of what changed since the last read.
    std::uint64_t take_area() {
        // Moves all the damage into parts and leaves the damage object empty, which also arms the
        // next event. The region's rectangles don't overlap, so 40x30 areas at x 0 and x 20 drawn
        // together sum to 60 * 30 = 1800.
        XDamageSubtract(display, damage, None, parts);
        int n = 0;
        XRectangle* r = XFixesFetchRegion(display, parts, &n);
        std::uint64_t area = 0;
        for (int i = 0; i < n; ++i)
            area += std::uint64_t(r[i].width) * r[i].height;
        if (r)
            XFree(r);
        return area;
    }

    void run() {
        const int fd = ConnectionNumber(display);
        for (;;) {
            {
                std::unique_lock lock(m);
                if (stop)
                    return;
                if (restart_asked) {
                    lock.unlock();
                    // Every damage the server made before now is in the queue after the sync.
                    XSync(display, False);
                    XEvent e;
                    while (XPending(display))
                        XNextEvent(display, &e);
                    // Empties the damage whose events were just discarded; left non-empty, it
                    // would raise no event for the next drawing.
                    take_area();
                    lock.lock();
                    counted = {};
                    // With zero here the first damage always follows a gap and so counts as an
                    // update.
                    last_ns = 0;
                    first_open = false;
                    t0_ns = span_ns = monotonic_ns();
                    restart_asked = false;
                    acked.notify_all();
                }
            }
            // Drained before polling, since the round trip in take_area can move events into
            // Xlib's own queue, where poll on the socket would not see them.
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type != damage_event + XDamageNotify)
                    continue;
                const std::uint64_t area = take_area();
                const double now = monotonic_ns();
                std::lock_guard lock(m);
                // Measured from the previous damage, not the update's start: with a 3 ms gap,
                // damage at 10, 12 and 14 ms is one update and 18 ms begins another.
                const bool gap = now - last_ns > gap_ns;
                if (counted.first_ms < 0) {
                    counted.first_ms = (now - t0_ns) / 1e6;
                    first_open = true;
                } else if (gap) {
                    first_open = false;
                }
                if (first_open)
                    counted.first_frame_ms = (now - t0_ns) / 1e6;
                if (gap)
                    ++counted.updates;
                counted.pixels += area;
                last_ns = now;
            }
            pollfd p[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            poll(p, 2, 100);
            if (p[1].revents & POLLIN) {
                char c[16];
                (void)!read(wake[0], c, sizeof c);
            }
        }
    }

    void poke() const {
        const char c = 1;
        (void)!write(wake[1], &c, 1);
    }
};

DamageWatch::DamageWatch(double gap_ms) : s_(std::make_unique<State>()) {
    s_->gap_ns = gap_ms * 1e6;
    s_->display = XOpenDisplay(nullptr);
    if (!s_->display)
        return;
    int base = 0, error = 0;
    // The pipe comes last, so a failure here leaves only the display to close.
    if (!XDamageQueryExtension(s_->display, &s_->damage_event, &error) ||
        !XFixesQueryExtension(s_->display, &base, &error) || pipe(s_->wake) != 0) {
        XCloseDisplay(s_->display);
        s_->display = nullptr;
        return;
    }
    s_->damage = XDamageCreate(s_->display, DefaultRootWindow(s_->display), XDamageReportNonEmpty);
    s_->parts = XFixesCreateRegion(s_->display, nullptr, 0);
    XSync(s_->display, False);
    s_->thread = std::thread([s = s_.get()] { s->run(); });
}

DamageWatch::~DamageWatch() {
    if (!s_->display)
        return;
    {
        std::lock_guard lock(s_->m);
        s_->stop = true;
    }
    // The thread must be joined before the X objects and the pipe it uses go away.
    s_->poke();
    s_->thread.join();
    XFixesDestroyRegion(s_->display, s_->parts);
    XDamageDestroy(s_->display, s_->damage);
    XCloseDisplay(s_->display);
    close(s_->wake[0]);
    close(s_->wake[1]);
}

bool DamageWatch::ok() const {
    return s_->display != nullptr;
}

void DamageWatch::restart() {
    if (!ok())
        return;
    std::unique_lock lock(s_->m);
    s_->restart_asked = true;
    s_->poke();
    // The wait releases the mutex, which the thread needs to carry out the reset.
    s_->acked.wait(lock, [this] { return !s_->restart_asked; });
}

void DamageWatch::begin_span() {
    std::lock_guard lock(s_->m);
    const ScreenCount first = s_->counted;
    s_->counted = {};
    // Both times stay relative to the last restart, not to the new span.
    s_->counted.first_ms = first.first_ms;
    s_->counted.first_frame_ms = first.first_frame_ms;
    s_->span_ns = monotonic_ns();
}

ScreenCount DamageWatch::count() const {
    std::lock_guard lock(s_->m);
    ScreenCount c = s_->counted;
    c.seconds = (monotonic_ns() - s_->span_ns) / 1e9;
    return c;
}

} // namespace support
