#pragma once
// glimmer's objects made as its set-up makes them (with the program's own loading utilities), and
// frames drawn by calling updateFrame directly at chosen virtual times.

#include <string>

#include "ddutil.h"
#include "harness.h"
#include "support/ddraw_setup.h"

namespace glimmer_test {

inline void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The window, the flip chain, the palette and the keyed atlas; false when any step failed.
inline bool open_objects() {
    HWND wnd = ddraw_setup::plain_window("GlimmerFrames", "frames", 640, 480);
    if (!wnd) {
        return false;
    }
    pump();
    if (ddraw_setup::open_exclusive(&lpDD, wnd, 640, 480, 16) != DD_OK ||
        ddraw_setup::flip_chain(lpDD, &lpDDSPrimary, &lpDDSBack) != DD_OK) {
        return false;
    }
    lpDDPal = DDLoadPalette(lpDD, szBitmap);
    lpDDSOne = DDLoadBitmap(lpDD, szBitmap, 0, 0);
    if (!lpDDSOne) {
        return false;
    }
    DDSetColorKey(lpDDSOne, RGB(0, 0, 1));
    return true;
}

// open_objects, its outcome noted as o["setup"]; the layer's records start afresh after it.
inline bool set_up(Obs& o) {
    if (!open_objects()) {
        o["setup"] = "failed";
        return false;
    }
    o["setup"] = "ok";
    session().reset();
    return true;
}

inline std::string key(const char* name, std::size_t i) {
    return std::string(name) + "." + std::to_string(i);
}

// The atlas cell of a sprite blit's source rectangle.
inline int cell_of(const RECT& r) {
    return (r.top - 480) / 64 * 10 + r.left / 64;
}

struct Frames {
    std::uint64_t start_ms = 1000;
    std::vector<std::uint64_t> at; // virtual time of each frame, after start_ms
    std::function<void()> before;  // after set-up, before the first frame
    std::function<void(std::size_t)> before_frame;
};

// Per frame i: "cells.i" (cell of each sprite blit attempt), "pos.i" (its x,y), "state.i"
// (x,y,dx,dy of each sprite after the frame), "out.i" (standard output written), "flipped.i",
// "calls.i", "row479.i" (the last row of the latest frame shown).
inline Obs run_frames(const Frames& f) {
    return isolated([&](Obs& o) {
        host::VirtualClockConfig config;
        config.refresh_hz = 1000; // a flip moves the clock by one millisecond
        config.start_ms = f.start_ms;
        auto& h = fresh_platform(config);
        StdoutCapture out;
        if (!set_up(o)) {
            return;
        }
        if (f.before) {
            f.before();
        }
        std::size_t written = 0;
        for (std::size_t i = 0; i < f.at.size(); ++i) {
            const std::uint64_t target = f.start_ms + f.at[i];
            if (h.now_ms() > target) {
                o["late"] += std::to_string(i) + " ";
            } else {
                h.advance(target - h.now_ms());
            }
            if (f.before_frame) {
                f.before_frame(i);
            }
            const std::size_t b0 = session().blt_calls().size(), c0 = session().calls().size();
            const int f0 = session().flip_count();
            updateFrame();
            std::string cells, pos, state;
            for (std::size_t b = b0; b < session().blt_calls().size(); ++b) {
                const auto& call = session().blt_calls()[b];
                if (call.flags != DDBLTFAST_SRCCOLORKEY) {
                    continue;
                }
                cells += (cells.empty() ? "" : " ") + std::to_string(cell_of(call.source));
                pos += (pos.empty() ? "" : " ") + std::to_string(call.x) + "," +
                       std::to_string(call.y);
            }
            for (int s = 0; s < 3; ++s) {
                state += (s ? " " : "") + std::to_string(xpos[s]) + "," + std::to_string(ypos[s]) +
                         "," + std::to_string(xdir[s]) + "," + std::to_string(ydir[s]);
            }
            const std::string text = out.text();
            o[key("cells", i)] = cells;
            o[key("pos", i)] = pos;
            o[key("state", i)] = state;
            o[key("out", i)] = text.substr(written);
            written = text.size();
            o[key("flipped", i)] = session().flip_count() > f0 ? "yes" : "no";
            o[key("calls", i)] = calls_since(c0);
            o[key("row479", i)] = frame_row(h.last_exclusive_frame(), 479);
        }
        finiObjects();
        o["left"] = std::to_string(session().live_objects());
    });
}

inline std::vector<std::uint64_t> every_ms(std::uint64_t n) {
    std::vector<std::uint64_t> v;
    for (std::uint64_t i = 0; i < n; ++i) {
        v.push_back(i);
    }
    return v;
}

} // namespace glimmer_test
