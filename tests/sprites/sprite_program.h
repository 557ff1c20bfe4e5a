#pragma once
// Running skiff or reel whole (their WinMain) on the virtual-clock host, with a look at the window
// between two ticks, and a model of the pictures to check the pixels against.
//
// The message loop waits on the host whenever nothing is ready; on the virtual clock every tick is
// followed by such a wait (the next deadline lies 10 ms ahead), so the test looks at the window
// there: after tick n, with every message of that tick handled. Ticks are told by the virtual
// clock: the 10 ms timer is due every 10 ms, and nothing else moves the clock while it runs.

#include <gtest/gtest.h>

#include <owl/applicat.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <platform_run.h>
#include <raster/blit.h>
#include <raster/bmp.h>
#include <res/res.h>
#include <support/test_host.h>
#include <win32/platform.h>

#include "sprites/spritewin.h"
#include "support/sprite_window.h"

#if defined(__SANITIZE_ADDRESS__)
#define PROGTEST_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define PROGTEST_LEAK_CHECKER 1
#endif
#endif
#ifdef PROGTEST_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace progtest {

// A window constructor that throws leaves the pictures it had loaded to the process's end, as
// the program was written to; while this lives the leak checker does not count them.
struct IgnoreLeaks {
#ifdef PROGTEST_LEAK_CHECKER
    IgnoreLeaks() {
        __lsan_disable();
    }
    ~IgnoreLeaks() {
        __lsan_enable();
    }
#else
    IgnoreLeaks() {}
    ~IgnoreLeaks() {}
#endif
    IgnoreLeaks(const IgnoreLeaks&) = delete;
    IgnoreLeaks& operator=(const IgnoreLeaks&) = delete;
};

// 0x00RRGGBB pictures, rows top-down, for the model.
struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * std::size_t(w) + x]; }
    std::uint32_t& at(int x, int y) { return px[std::size_t(y) * std::size_t(w) + x]; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    friend bool operator==(const Image&, const Image&) = default;
};

inline Image from_surface(const raster::Surface& s) {
    raster::Surface x = s.format() == raster::PixelFormat::Xrgb8888
                            ? s
                            : raster::convert(s, raster::PixelFormat::Xrgb8888);
    Image img{x.width(), x.height(), {}};
    img.px.resize(std::size_t(img.w) * std::size_t(img.h));
    for (int y = 0; y < img.h; ++y)
        for (int xx = 0; xx < img.w; ++xx) {
            std::uint32_t p;
            std::memcpy(&p, x.row(y) + 4 * xx, 4);
            img.at(xx, y) = p & 0xFFFFFF;
        }
    return img;
}

// A bitmap resource of the program, decoded from the linked table.
inline Image picture(int id) {
    const res::Entry* e = res::find(std::uint16_t(id), res::kTypeBitmap);
    if (!e)
        return {};
    raster::DibResult d = raster::decode_dib({e->data, e->size});
    return d ? from_surface(d.dib->image) : Image{};
}

inline Image bitmap_pixels(const TBitmap& b) {
    const raster::Surface* s = win32::bitmap_surface(HBITMAP(b));
    return s ? from_surface(*s) : Image{};
}

// Nearest neighbour: destination x takes source x * sw / dw, the whole picture onto w x h.
inline Image stretched(const Image& src, int w, int h) {
    Image out{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) =
                src.at(int(std::int64_t(x) * src.w / w), int(std::int64_t(y) * src.h / h));
    return out;
}

inline Image crop(const Image& src, int x0, int y0, int w, int h) {
    Image out{w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) = src.contains(x0 + x, y0 + y) ? src.at(x0 + x, y0 + y) : 0;
    return out;
}

// The transparency rule: destination AND mask, then OR image, clipped to the destination.
inline void lay_sprite(Image& dst, int x0, int y0, const Image& mask, const Image& image) {
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x)
            if (dst.contains(x0 + x, y0 + y)) {
                std::uint32_t& d = dst.at(x0 + x, y0 + y);
                d = (d & mask.at(x, y)) | image.at(x, y);
            }
}

// Pixels of a rectangle that differ between two pictures of the same size.
inline int differing(const Image& a, const Image& b, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (a.contains(x, y) && b.contains(x, y) && a.at(x, y) != b.at(x, y))
                ++n;
    return n;
}

inline std::uint64_t checksum(const Image& img) {
    std::uint64_t h = 1469598103934665603ull; // FNV-1a over the pixels' bytes, row by row
    for (std::uint32_t p : img.px)
        for (int k = 0; k < 3; ++k) {
            h ^= (p >> (8 * k)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

inline bool overlaps(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// The virtual-clock host with a look at the program whenever its message loop waits.
using WatchedHost = support::TestHost;

// A recorded golden frame: the screen, the seed, the ticks run and the frame's checksum.
struct GoldenCase {
    int w, h;
    unsigned seed;
    int ticks;
    std::uint64_t sum;
};

// Where the text effects draw: the teletype from (550, 320) (its long lines run past the
// panel), the banner along y 550.
constexpr raster::Rect kTeletypeArea{538, 294, 300, 212};
constexpr raster::Rect kBannerBand{0, 545, 4096, 30};

// A screen and the runtime's seed.
struct SceneCase {
    int w, h;
    unsigned seed;
};

// One run of a sprite-window program (a description of programs.h). Watchers are called after
// tick n (tick 0: the window shown and painted, before the first tick) with the program's window.
template <class Program> class ProgramTest : public ::testing::Test {
  protected:
    using Window = TZSpriteWindow<Program::kSlots>;
    using View = support::WindowView<Program::kSlots>;
    using Table = sprites::SpriteTable<Program::kSlots>;
    using Watcher = std::function<void(Window&)>;

    void TearDown() override { platform_.reset(); }

    // A fresh scripted screen of w x h; the runtime's generator seeded with seed.
    WatchedHost& start(int w, int h, unsigned seed) {
        host::VirtualClockConfig config;
        config.screen_width = w;
        config.screen_height = h;
        host_ = &test_run::begin<WatchedHost>(platform_, config);
        win32::fix_random_seed(seed);
        watchers_.clear();
        every_tick_ = nullptr;
        ticks_ = -1;
        host_->on_wait = [this] { look(); };
        return *host_;
    }

    void after_tick(int n, Watcher fn) { watchers_[n].push_back(std::move(fn)); }
    // Called after every tick (and tick 0); the tick number is ticks().
    void every_tick(Watcher fn) { every_tick_ = std::move(fn); }
    // Ends the run with a left click after tick n.
    void click_after(int n) {
        after_tick(n, [this](Window&) { host_->click(host::Button::Left, 300, 300); });
    }

    // WinMain of the program under test; its status.
    int run() { return WinMain(win32::instance(), 0, const_cast<char*>(""), SW_SHOWNORMAL); }

    // The checksum of the client area after a fixed run (screen, seed, ticks), the run then
    // ended with a click: a golden frame that guards the whole composition.
    std::uint64_t checksum_after(int w, int h, unsigned seed, int ticks) {
        start(w, h, seed);
        std::uint64_t sum = 0;
        after_tick(ticks, [&](Window&) { sum = checksum(frame()); });
        click_after(ticks);
        EXPECT_EQ(run(), 0);
        return sum;
    }

    // The window is a shown borderless pop-up at (0, 0), SM_CXFULLSCREEN wide and
    // SM_CYFULLSCREEN plus a caption high, and the cursor is hidden.
    void expect_covering_popup(Window& w) {
        EXPECT_EQ(w.Attr.Style, uint32(WS_POPUP));
        const auto* state = host_->window(host_->newest_window());
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->shown);
        EXPECT_EQ(state->x, 0);
        EXPECT_EQ(state->y, 0);
        EXPECT_EQ(state->w, GetSystemMetrics(SM_CXFULLSCREEN));
        EXPECT_EQ(state->h, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION));
        EXPECT_FALSE(host_->cursor_visible());
    }

    // run() with linked picture `missing` (one of 1..count) taken away, as a resource that
    // cannot be loaded; the whole table is linked again afterwards. The lookup keeps the tables
    // it is given, so both live as long as the process.
    int run_without_picture(int missing, int count) {
        static std::vector<res::Entry> all;
        static std::vector<res::Entry> without;
        if (all.empty())
            for (int id = 1; id <= count; ++id)
                all.push_back(*res::find(std::uint16_t(id), res::kTypeBitmap));
        without.clear();
        for (const res::Entry& e : all)
            if (e.id != missing)
                without.push_back(e);
        res::clear();
        res::register_table(without);
        int status;
        {
            IgnoreLeaks partial_window;
            status = run();
        }
        res::clear();
        res::register_table(all);
        return status;
    }

    // The program's window while its application lives, else null.
    static Window* window() { return support::main_window<Window>(); }

    static const Table& table(const Window& w) { return View::table(w); }

    // What the window's client area holds now.
    Image frame() { return from_surface(*host_->framebuffer(host_->newest_window())); }

    // The background picture stretched to the window's client area.
    static Image background(Window& w) {
        RECT r{};
        GetClientRect(w.HWindow, &r);
        return stretched(picture(Program::kBackgroundId), r.right, r.bottom);
    }
    // The background with every slot in play laid at its last drawn place, in slot order, with
    // the pictures it is drawn with: what a repaint shows.
    static Image repainted(Window& w) {
        Image img = background(w);
        const Table& t = table(w);
        for (int i = 0; i < t.NUM_SPRITES; ++i)
            lay_sprite(img, t.OldX[i], t.OldY[i], Program::mask(w, i), Program::image(w, i));
        return img;
    }

    // No slot but `slot` can have drawn into the w x h rectangle at (x, y) in the last tick (a
    // step is at most 11 pixels each way), and no text lies there.
    static bool clear_of_others(Window& w, int slot, int x, int y, int rw, int rh) {
        const Table& t = table(w);
        for (int j = 0; j < t.NUM_SPRITES; ++j)
            if (j != slot && overlaps(t.X[j] - 11, t.Y[j] - 11, 82, 82, x, y, rw, rh))
                return false;
        for (const raster::Rect& a : {kTeletypeArea, kBannerBand})
            if (overlaps(a.x, a.y, a.w, a.h, x, y, rw, rh))
                return false;
        return true;
    }
    static bool clear_of_others(Window& w, int slot, const sprites::UpdateRect& r) {
        return clear_of_others(w, slot, r.bx, r.by, r.bw, r.bh);
    }

    int ticks() const { return ticks_; }

    std::optional<win32::Platform> platform_;
    WatchedHost* host_ = nullptr;

  private:
    // Between ticks: counts the ticks by the clock since the window was first shown, and calls
    // the watchers due. A wait that comes between two ticks (for a refresh) sees no new tick.
    void look() {
        Window* w = window();
        if (!w || !w->HWindow || !IsWindowVisible(w->HWindow))
            return;
        const std::uint64_t now = host_->now_ms();
        if (ticks_ < 0) {
            shown_at_ = now;
            ticks_ = 0;
        } else {
            const int n = int((now - shown_at_) / 10);
            if (n == ticks_)
                return;
            ASSERT_EQ(n, ticks_ + 1) << "a tick went unseen";
            ticks_ = n;
        }
        if (every_tick_)
            every_tick_(*w);
        auto it = watchers_.find(ticks_);
        if (it != watchers_.end())
            for (auto& fn : it->second)
                fn(*w);
    }

    std::map<int, std::vector<Watcher>> watchers_;
    Watcher every_tick_;
    int ticks_ = -1;
    std::uint64_t shown_at_ = 0;
};

} // namespace progtest
