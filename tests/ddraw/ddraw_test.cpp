// The DirectDraw layer on the virtual-clock host: modes, the flip chain, blits, locks, device
// contexts, palettes, lost surfaces and their restore, reference counts and the testing session.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <ddraw.h>

#include "ddraw/testing.h"
#include "host/virtual_clock.h"
#include "platform_run.h"
#include "raster/surface.h"
#include "support/ddraw_setup.h"
#include "win32/platform.h"

namespace {

namespace dt = ddraw::testing;

using ddraw_setup::blank_desc;

// Each test runs on a platform, session and window of its own. dd_, primary_ and back_ stay null
// until the test calls open() and then chain(), in that order, since a flip chain needs the
// exclusive mode. A test releases the surfaces and palettes it made, while TearDown releases dd_
// and then compares the session's object count with the one taken in SetUp, so a forgotten Release
// fails the test that forgot it.
class DDraw : public testing::Test {
  protected:
    void SetUp() override {
        // The platform run comes first because the window and the messages pumped below belong to
        // it.
        host_ = &test_run::begin<host::VirtualClockHost>(platform_, config_);
        session_.emplace();
        wnd_ = ddraw_setup::plain_window("DDrawTest", "t", 320, 200);
        ASSERT_NE(wnd_, nullptr);
        pump();
        baseline_ = session_->live_objects();
    }
    // dd_ has to go before the count is compared, or it would itself be reported as left alive. A
    // test that releases dd_ on its own must therefore set it to null, or it would be released
    // twice here. The session ends before the platform it was opened on.
    void TearDown() override {
        if (dd_) {
            dd_->Release();
        }
        EXPECT_EQ(session_->live_objects(), baseline_) << "objects left alive";
        session_.reset();
        platform_.reset();
    }

    // PeekMessageA does not wait, so this returns as soon as the queue is empty. Focus changes
    // scripted with host_->queue() take effect only when they are pumped, which is why the tests
    // call this after queueing one.
    void pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    // The DirectDraw object in exclusive mode at w x h x bits.
    void open(DWORD bits = 16, DWORD w = 640, DWORD h = 480) {
        // The order is required: SetDisplayMode answers DDERR_NOEXCLUSIVEMODE until the window
        // holds the exclusive full-screen level. A failed ASSERT returns from this helper only,
        // and the calling test carries on.
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
        ASSERT_EQ(dd_->SetCooperativeLevel(wnd_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        ASSERT_EQ(dd_->SetDisplayMode(w, h, bits), DD_OK);
    }
    // The primary with one back buffer.
    void chain() { ASSERT_EQ(ddraw_setup::flip_chain(dd_, &primary_, &back_), DD_OK); }
    // With bits left at 0 the surface takes the depth of the display mode, so after open() it has
    // 16 bits. The caller owns the one reference returned.
    IDirectDrawSurface* offscreen(DWORD w, DWORD h, DWORD bits = 0) {
        DDSURFACEDESC d = ddraw_setup::offscreen_desc(w, h, bits);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        return s;
    }

    // Raw pixel access through Lock.
    static DWORD get(IDirectDrawSurface* s, int x, int y) {
        // The value is the raw pixel in the surface's own format, not an RGB colour: red reads as
        // 0xF800 in 565, and an 8-bit surface gives the palette index. A failed lock is recorded
        // as a test failure, so the 0 returned for it does not pass for black.
        DWORD v = 0;
        if (!ddraw_setup::read_pixel(s, x, y, v)) {
            ADD_FAILURE() << "lock failed";
            return 0;
        }
        return v;
    }
    // Writes the raw value to every pixel. Rows are stepped by lPitch, not by width times pixel
    // size, because they may be padded: a 16-bit row 3 pixels wide holds 6 bytes but is 8 long.
    // The copy takes the low bytes of value, 2 of them at 16 bits, which relies on a little-endian
    // machine.
    static void fill(IDirectDrawSurface* s, DWORD value) {
        DDSURFACEDESC d = blank_desc();
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        const int bytes = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
        for (DWORD y = 0; y < d.dwHeight; ++y) {
            for (DWORD x = 0; x < d.dwWidth; ++x) {
                std::memcpy(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, &value,
                            bytes);
            }
        }
        s->Unlock(nullptr);
    }
    // Each call is a full Lock and Unlock, so on the primary every put shows one more frame and
    // moves the host's frame count.
    static void put(IDirectDrawSurface* s, int x, int y, DWORD value) {
        DDSURFACEDESC d = blank_desc();
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        const int bytes = int(d.ddpfPixelFormat.dwRGBBitCount / 8);
        std::memcpy(static_cast<BYTE*>(d.lpSurface) + y * d.lPitch + x * bytes, &value, bytes);
        s->Unlock(nullptr);
    }

    // Kept as a member so that a test can begin a second run with the same settings.
    host::VirtualClockConfig config_;
    std::optional<win32::Platform> platform_;
    std::optional<dt::Session> session_;
    // Owned by platform_, so it dangles once that run ends. A test that begins another run must
    // store the new host here.
    host::VirtualClockHost* host_ = nullptr;
    HWND wnd_ = nullptr;
    int baseline_ = 0;
    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* primary_ = nullptr;
    // Not released by the tests: it goes with the primary's last Release, and the pointer must not
    // be used after that.
    IDirectDrawSurface* back_ = nullptr;
};

// dwSize has to match exactly, both in a description handed in and in one the layer is to fill.
// The sizes tried are zero, 108, which is too small where pointers take 8 bytes, and four bytes
// too many.
TEST_F(DDraw, RecordsMustCarryThisPlatformsSize) {
    open();
    ASSERT_NE(sizeof(DDSURFACEDESC), 108u); // it holds a pointer
    for (DWORD size : {DWORD(0), DWORD(108), DWORD(sizeof(DDSURFACEDESC) + 4)}) {
        SCOPED_TRACE(size);
        DDSURFACEDESC d = blank_desc();
        d.dwSize = size;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.dwWidth = d.dwHeight = 8;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
        EXPECT_EQ(s, nullptr);
    }
    DDSURFACEDESC f = blank_desc();
    f.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    f.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    f.dwWidth = f.dwHeight = 8;
    f.ddpfPixelFormat.dwRGBBitCount = 16; // its own size left 0
    IDirectDrawSurface* none = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&f, &none, nullptr), DDERR_INVALIDPARAMS);
    // The nested size is right now, so the refusal that follows comes from the depth alone.
    f.ddpfPixelFormat.dwSize = sizeof f.ddpfPixelFormat;
    f.ddpfPixelFormat.dwRGBBitCount = 24;
    EXPECT_NE(dd_->CreateSurface(&f, &none, nullptr), DD_OK); // a depth the layer does not make
    EXPECT_EQ(none, nullptr);

    IDirectDrawSurface* s = offscreen(8, 8);
    DDSURFACEDESC d = blank_desc();
    // Output records are checked too: a wrong size makes GetSurfaceDesc and Lock refuse instead of
    // writing past or short of the caller's record.
    d.dwSize = 108;
    EXPECT_EQ(s->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_INVALIDPARAMS);
    d = blank_desc();
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 8u);
    EXPECT_EQ(d.dwHeight, 8u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    s->Release();
}

TEST_F(DDraw, DisplayModesTheLayerCanShowAndThoseItRefuses) {
    struct Case {
        DWORD w, h, bits;
        HRESULT result;
    };
    const Case cases[] = {
        {640, 480, 16, DD_OK},
        {640, 480, 8, DD_OK},
        {800, 600, 32, DD_OK},
        {640, 480, 24, DDERR_INVALIDMODE},
        {640, 480, 15, DDERR_INVALIDMODE},
        {0, 480, 16, DDERR_INVALIDMODE},
        {100000, 480, 16, DDERR_INVALIDMODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bits);
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        // The exclusive level is taken first so that a refusal below is about the mode itself and
        // not DDERR_NOEXCLUSIVEMODE. Each case has its own object because the mode ends with the
        // object that set it.
        ASSERT_EQ(dd->SetCooperativeLevel(wnd_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        EXPECT_EQ(dd->SetDisplayMode(c.w, c.h, c.bits), c.result);
        const auto* st = host_->window(win32::host_window(wnd_));
        ASSERT_NE(st, nullptr);
        // A refused mode must leave the window as it was, so the host sees it exclusive exactly
        // when the call succeeded.
        EXPECT_EQ(st->exclusive, c.result == DD_OK);
        if (c.result == DD_OK) {
            EXPECT_EQ(st->exclusive_w, int(c.w));
            EXPECT_EQ(st->exclusive_h, int(c.h));
        }
        dd->Release();
        // The mode ends with the object.
        EXPECT_FALSE(host_->window(win32::host_window(wnd_))->exclusive);
    }
}

TEST_F(DDraw, NoModeWithoutExclusiveFullScreen) {
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    // Exclusive without full screen is refused, and so is a handle that belongs to no window.
    // Neither failure may leave a level behind that would let a mode be set.
    EXPECT_EQ(dd_->SetCooperativeLevel(wnd_, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd_->SetCooperativeLevel(reinterpret_cast<HWND>(0x1234),
                                       DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
              DDERR_INVALIDPARAMS);
    // The normal level is accepted but gives no right to change the mode, and a primary cannot be
    // made under it either.
    ASSERT_EQ(dd_->SetCooperativeLevel(wnd_, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    DDSURFACEDESC d = blank_desc();
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* s = nullptr;
    EXPECT_NE(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DDraw, FlipShowsTheBackBufferPacedByTheDisplay) {
    open();
    chain();
    DDSURFACEDESC d = blank_desc();
    ASSERT_EQ(back_->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u);
    EXPECT_EQ(d.dwHeight, 480u);
    EXPECT_TRUE(d.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);

    fill(back_, 0xF800); // red in 565
    ASSERT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    ASSERT_EQ(host_->exclusive_frame_count(), 1);
    const raster::Surface& frame = host_->last_exclusive_frame();
    EXPECT_EQ(frame.width(), 640);
    EXPECT_EQ(frame.height(), 480);
    std::uint32_t px = 0;
    // The far corner is read to show that the whole 640 x 480 frame arrived, not just its start.
    ASSERT_TRUE(raster::get_pixel(frame, 639, 479, px));
    EXPECT_EQ(px, 0xF800u);
    // The old front is now the back buffer.
    EXPECT_EQ(get(back_, 0, 0), 0u);
    EXPECT_EQ(get(primary_, 0, 0), 0xF800u);

    // A flip loop runs at the display's 60 Hz.
    const std::uint64_t start = host_->now_ms();
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    }
    // 60 flips at 60 Hz take 60 x 16.67 = 1000 ms on the virtual clock, and the tolerance of 17 ms
    // is about one frame. The flip count of 61 below includes the one made before the loop.
    EXPECT_NEAR(double(host_->now_ms() - start), 1000.0, 17.0);
    EXPECT_EQ(session_->flip_count(), 61);

    EXPECT_EQ(back_->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    primary_->Release();
}

TEST_F(DDraw, DrawingIntoThePrimaryIsShownWithoutAFlip) {
    open();
    chain();
    IDirectDrawSurface* one = offscreen(8, 8);
    fill(one, 0x07E0);
    RECT r{0, 0, 8, 8};
    ASSERT_EQ(primary_->BltFast(100, 50, one, &r, 0), DD_OK);
    ASSERT_EQ(host_->exclusive_frame_count(), 1);
    std::uint32_t px = 0;
    // The 8 x 8 block placed at (100, 50) ends at (107, 57), so its last pixel is the one checked.
    ASSERT_TRUE(raster::get_pixel(host_->last_exclusive_frame(), 107, 57, px));
    EXPECT_EQ(px, 0x07E0u);
    put(primary_, 0, 0, 0x001F); // Lock and Unlock
    ASSERT_EQ(host_->exclusive_frame_count(), 2);
    ASSERT_TRUE(raster::get_pixel(host_->last_exclusive_frame(), 0, 0, px));
    EXPECT_EQ(px, 0x001Fu);
    // The back buffer is not on the display: drawing there shows nothing until the flip.
    ASSERT_EQ(back_->BltFast(0, 0, one, &r, 0), DD_OK);
    put(back_, 1, 1, 0xFFFF);
    EXPECT_EQ(host_->exclusive_frame_count(), 2);
    EXPECT_EQ(session_->flip_count(), 0);
    one->Release();
    primary_->Release();
}

TEST_F(DDraw, BltFastCopiesWithAndWithoutTheSourceKey) {
    open();
    IDirectDrawSurface* src = offscreen(4, 2);
    IDirectDrawSurface* dst = offscreen(8, 8);
    fill(dst, 0x1234);
    put(src, 0, 0, 0x0001);
    put(src, 1, 0, 0xFFFF);
    put(src, 2, 0, 0x0001);
    put(src, 3, 0, 0x07E0);
    DDCOLORKEY key{0x0001, 0x0001};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    RECT row{0, 0, 4, 1};
    // The source row is 0001, FFFF, 0001, 07E0 with 0001 as the key. Drawn at x 2, the pixels at 2
    // and 4 keep the target's 0x1234, while 3 and 5 are replaced.
    ASSERT_EQ(dst->BltFast(2, 3, src, &row, DDBLTFAST_SRCCOLORKEY), DD_OK);
    EXPECT_EQ(get(dst, 2, 3), 0x1234u);
    EXPECT_EQ(get(dst, 3, 3), 0xFFFFu);
    EXPECT_EQ(get(dst, 4, 3), 0x1234u);
    EXPECT_EQ(get(dst, 5, 3), 0x07E0u);
    // The key set on the source counts only when the flag asks for it: here the 0001 pixels are
    // copied like the rest. The pixel at x 6 is the first past the row's 2 + 4 and must stay
    // untouched.
    ASSERT_EQ(dst->BltFast(2, 4, src, &row, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(get(dst, 2, 4), 0x0001u);
    EXPECT_EQ(get(dst, 4, 4), 0x0001u);
    EXPECT_EQ(get(dst, 6, 4), 0x1234u);

    DDCOLORKEY got{};
    ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &got), DD_OK);
    EXPECT_EQ(got.dwColorSpaceLowValue, 1u);
    // Only a key of a single colour is taken; a range whose low and high values differ is
    // unsupported.
    DDCOLORKEY range{1, 2};
    EXPECT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &range), DDERR_UNSUPPORTED);

    const auto& rec = session_->blt_calls();
    // Only the two BltFast calls are listed, in the order made. The pixel reads in between go
    // through Lock and leave no entry.
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].target, dst);
    EXPECT_EQ(rec[0].x, 2u);
    EXPECT_EQ(rec[0].y, 3u);
    EXPECT_EQ(rec[0].source.right, 4);
    EXPECT_EQ(rec[0].flags, DWORD(DDBLTFAST_SRCCOLORKEY));
    src->Release();
    dst->Release();
}

TEST_F(DDraw, BltFastRefusesRectanglesOutsideEitherSurface) {
    open();
    IDirectDrawSurface* src = offscreen(16, 16);
    IDirectDrawSurface* dst = offscreen(32, 32);
    fill(src, 0xAAAA);
    struct Case {
        DWORD x, y;
        RECT r;
    };
    // The source is 16 x 16 and the target 32 x 32, with right and bottom exclusive, so x 17 plus
    // a width of 16 gives 33 and is one too far. The large values catch 32-bit arithmetic:
    // 0xFFFFFFFF plus a width of 1 wraps to 0, and INT_MAX - INT_MIN wraps to -1, so a check made
    // in 32 bits could let them through or misjudge them.
    const Case cases[] = {
        {0, 0, {0, 0, 17, 16}},                       // source too wide
        {0, 0, {-1, 0, 4, 4}},                        // left of the source
        {0, 0, {4, 4, 4, 8}},                         // empty
        {0, 0, {8, 4, 4, 8}},                         // inverted
        {17, 0, {0, 0, 16, 16}},                      // past the target's right edge
        {0, 31, {0, 0, 1, 2}},                        // past the bottom edge
        {0xFFFFFFFF, 0, {0, 0, 1, 1}},                // a negative position
        {0x7FFFFFFF, 0, {0, 0, 1, 1}},                // far outside
        {0, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}, // a width that overflows 32 bits
        {0, 0, {INT_MAX - 1, 0, INT_MAX, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.r.left << "," << c.r.top
                                        << "," << c.r.right << "," << c.r.bottom);
        RECT r = c.r;
        EXPECT_EQ(dst->BltFast(c.x, c.y, src, &r, DDBLTFAST_NOCOLORKEY), DDERR_INVALIDRECT);
    }
    // A refused blit draws nothing at all, not even the part that would have fitted. The target
    // was never filled, so this also relies on new surfaces starting at 0.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(get(dst, x, y), 0u) << x << "," << y;
        }
    }
    // 16 + 16 is exactly 32, so a block touching both far edges is still inside.
    RECT corner{0, 0, 16, 16};
    EXPECT_EQ(dst->BltFast(16, 16, src, &corner, DDBLTFAST_NOCOLORKEY), DD_OK);
    EXPECT_EQ(get(dst, 31, 31), 0xAAAAu);
    EXPECT_EQ(dst->BltFast(0, 0, nullptr, &corner, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dst->BltFast(0, 0, src, &corner, DDBLTFAST_DESTCOLORKEY), DDERR_UNSUPPORTED);
    src->Release();
    dst->Release();
}

TEST_F(DDraw, LockGivesMemoryPitchAndBitCount) {
    struct Case {
        DWORD bits, width;
        LONG pitch;
    };
    // The pitch is the row's bytes rounded up to a multiple of 4: 5 pixels at 8 bits give 8, 3
    // pixels at 16 bits take 6 bytes and give 8, and 641 pixels at 8 bits give 644. The depth
    // asked for may differ from the 16 bits of the mode.
    const Case cases[] = {{8, 1, 4},       {8, 5, 8},  {16, 1, 4},      {16, 3, 8},
                          {16, 640, 1280}, {32, 1, 4}, {32, 641, 2564}, {8, 641, 644}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        IDirectDrawSurface* s = offscreen(c.width, 3, c.bits);
        ASSERT_NE(s, nullptr);
        DDSURFACEDESC d = blank_desc();
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        EXPECT_EQ(d.lPitch, c.pitch);
        EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits);
        EXPECT_NE(d.lpSurface, nullptr);
        std::memset(d.lpSurface, 0x5A, std::size_t(d.lPitch) * 3); // every byte is ours
        DDSURFACEDESC again = blank_desc();
        // Locks do not nest: while one is held, a second Lock and a GetDC are both refused. The
        // single Unlock then ends it, so another one finds nothing locked.
        EXPECT_EQ(s->Lock(nullptr, &again, 0, nullptr), DDERR_SURFACEBUSY);
        HDC dc = nullptr;
        EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
        EXPECT_EQ(s->Unlock(nullptr), DD_OK);
        EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);

        // A lock with a rectangle returns the address of the rectangle's top left pixel. This one
        // starts at row 1, so the address must be one pitch past that of the whole surface.
        RECT r{0, 1, 1, 3};
        ASSERT_EQ(s->Lock(&r, &d, 0, nullptr), DD_OK);
        void* row1 = d.lpSurface;
        s->Unlock(nullptr);
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        EXPECT_EQ(row1, static_cast<BYTE*>(d.lpSurface) + d.lPitch);
        s->Unlock(nullptr);
        // Rows 2 to 4 reach past the height of 3, and a lock is refused then, not clipped.
        RECT outside{0, 2, 1, 4};
        EXPECT_EQ(s->Lock(&outside, &d, 0, nullptr), DDERR_INVALIDRECT);
        s->Release();
    }
}

TEST_F(DDraw, GetDCDrawsIntoTheSurfaceInItsFormat) {
    open();
    IDirectDrawSurface* s = offscreen(64, 32);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    HDC second = nullptr;
    EXPECT_EQ(s->GetDC(&second), DDERR_DCALREADYCREATED);
    SetPixel(dc, 1, 1, RGB(255, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0, 1)); // truncates to black in 565
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 0, 0));

    // An 8-bit DIB section stretched in is converted through its colour table.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 2;
    // A negative height makes the bitmap top-down.
    h.biHeight = -1;
    h.biPlanes = 1;
    h.biBitCount = 8;
    std::memcpy(info.data(), &h, sizeof h);
    // RGBQUAD is stored blue, green, red, so {255, 0, 0, 0} is blue. Only entries 7 and 9 are set,
    // the two indices the bitmap's pixels use, so a blit that ignored the table would not give
    // these colours.
    const RGBQUAD blue{255, 0, 0, 0}, green{0, 255, 0, 0};
    std::memcpy(info.data() + sizeof h + 4 * 7, &blue, 4);
    std::memcpy(info.data() + sizeof h + 4 * 9, &green, 4);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                                  DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bm, nullptr);
    static_cast<BYTE*>(bits)[0] = 7;
    static_cast<BYTE*>(bits)[1] = 9;
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, bm);
    // Two source pixels stretched over 64 columns take 32 each: columns 0 to 31 become blue and 32
    // to 63 green, on rows 10 to 31. The checks below read both sides of that border and the far
    // corner.
    ASSERT_TRUE(StretchBlt(dc, 0, 10, 64, 22, mem, 0, 0, 2, 1, SRCCOPY));
    // The memory context goes first because a bitmap still selected into a context cannot be
    // deleted.
    DeleteDC(mem);
    DeleteObject(bm);
    EXPECT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->ReleaseDC(dc), DDERR_NODC);

    EXPECT_EQ(get(s, 1, 1), 0xF800u);
    EXPECT_EQ(get(s, 2, 1), 0x0000u);
    EXPECT_EQ(get(s, 0, 10), 0x001Fu);
    EXPECT_EQ(get(s, 31, 31), 0x001Fu);
    EXPECT_EQ(get(s, 32, 10), 0x07E0u);
    EXPECT_EQ(get(s, 63, 31), 0x07E0u);
    s->Release();
}

TEST_F(DDraw, LosingTheFocusLosesEverySurfaceUntilRestoredAfterReactivation) {
    open();
    chain();
    IDirectDrawSurface* one = offscreen(64, 64);
    fill(one, 0x4321);
    fill(back_, 0x1111);

    host_->queue(host::script::focus_lost());
    pump();
    RECT r{0, 0, 64, 64};
    HDC dc = nullptr;
    DDSURFACEDESC d = blank_desc();
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DDERR_SURFACELOST);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(one->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(one->GetDC(&dc), DDERR_SURFACELOST);
    EXPECT_EQ(one->IsLost(), DDERR_SURFACELOST);
    // Filling one and back_ shows nothing, and the refused Flip must not show a frame either.
    EXPECT_EQ(host_->exclusive_frame_count(), 0);

    // While the display is away nothing comes back.
    for (IDirectDrawSurface* s : {primary_, one}) {
        EXPECT_NE(s->Restore(), DD_OK);
        EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    }

    host_->queue(host::script::focus_gained());
    pump();
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DDERR_SURFACELOST); // still lost: not restored
    // The primary's Restore brings its back buffer with it, but an off-screen surface needs a
    // Restore of its own. Restoring returns the memory and not the picture, so a program has to
    // draw its contents again.
    EXPECT_EQ(primary_->Restore(), DD_OK);
    EXPECT_EQ(back_->IsLost(), DD_OK); // restored with its primary
    EXPECT_EQ(one->Restore(), DD_OK);
    EXPECT_EQ(get(one, 10, 10), 0u); // contents gone
    EXPECT_EQ(get(back_, 10, 10), 0u);
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DD_OK);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    one->Release();
    primary_->Release();
}

TEST_F(DDraw, AnObjectStillHearsOfTheFocusAfterAnotherIsReleased) {
    open();
    chain();
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    // If this release also took away the hook that listens for activation, the first object would
    // miss the focus loss below and its primary would still report DD_OK.
    other->Release();
    host_->queue(host::script::focus_lost());
    pump();
    EXPECT_EQ(primary_->IsLost(), DDERR_SURFACELOST);
    primary_->Release();
}

// A new platform run and a session of its own while objects of the old ones still live: those
// count themselves out of their own session and keep its faults, and their release leaves the
// new run alone.
TEST_F(DDraw, AnObjectOutlivingItsContextLeavesTheNextOneAlone) {
    open();
    IDirectDrawSurface* kept = offscreen(8, 8);
    session_->fail_next(dt::Method::Flip, DDERR_WASSTILLDRAWING);
    EXPECT_EQ(session_->live_objects(), 2);
    // Taken out of dd_ so that open() can store the new object there while the old one is still to
    // be released.
    IDirectDraw* old = std::exchange(dd_, nullptr);

    host_ = &test_run::begin<host::VirtualClockHost>(platform_, config_);
    dt::Session next;
    int heard = 0;
    // Registered in the new run before the old objects go, so that a release which cleared the
    // current run's hooks would show as heard staying 0 when the next window is activated.
    win32::on_activation([&](HWND, bool) { ++heard; });
    kept->Release();
    old->Release();
    EXPECT_EQ(session_->live_objects(), 0);
    EXPECT_EQ(next.live_objects(), 0);

    wnd_ = ddraw_setup::plain_window("DDrawNext", "n", 320, 200);
    EXPECT_EQ(heard, 1) << "the hook of the new context is still there";
    const std::size_t old_calls = session_->calls().size();
    open();
    chain();
    // The DirectDraw object, the primary and its back buffer.
    EXPECT_EQ(next.live_objects(), 3);
    EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK)
        << "the old session's faults are its own";
    EXPECT_EQ(next.flip_count(), 1);
    EXPECT_EQ(session_->calls().size(), old_calls);
    primary_->Release();
    // Released here and not in TearDown because next ends with this test body, and its count has
    // to be read while it exists. dd_ becomes null, so TearDown leaves it alone.
    std::exchange(dd_, nullptr)->Release();
    EXPECT_EQ(next.live_objects(), 0);
}

// Only an open session makes test objects: the layer's own, made before one opens or after it
// ends, are neither scripted nor counted; of nested sessions the inner one is in force until it
// ends.
TEST_F(DDraw, OnlyAnOpenSessionMakesTestObjects) {
    session_.reset();
    IDirectDraw* own = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &own, nullptr), DD_OK);
    session_.emplace();
    session_->fail_next(dt::Method::SetCooperativeLevel, DDERR_GENERIC);
    // own was made with no session open, so the scripted failure passes it by and stays waiting
    // for outer, which gets it below.
    EXPECT_EQ(own->SetCooperativeLevel(wnd_, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(session_->live_objects(), 0);
    EXPECT_TRUE(session_->calls().empty());

    IDirectDraw* outer = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &outer, nullptr), DD_OK);
    EXPECT_EQ(outer->SetCooperativeLevel(wnd_, DDSCL_NORMAL), DDERR_GENERIC);
    EXPECT_EQ(session_->live_objects(), 1);
    {
        dt::Session inner;
        // One failure is scripted, so the first creation fails and the second succeeds. Only the
        // inner session counts the result; the outer one stays at 1.
        inner.fail_next(dt::Method::DirectDrawCreate, DDERR_OUTOFMEMORY);
        IDirectDraw* none = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &none, nullptr), DDERR_OUTOFMEMORY);
        IDirectDraw* in = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &in, nullptr), DD_OK);
        EXPECT_EQ(inner.live_objects(), 1);
        EXPECT_EQ(session_->live_objects(), 1);
        in->Release();
        EXPECT_EQ(inner.live_objects(), 0);
    }
    IDirectDraw* again = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &again, nullptr), DD_OK);
    EXPECT_EQ(session_->live_objects(), 2) << "the outer session is in force again";
    again->Release();
    outer->Release();
    EXPECT_EQ(session_->calls().size(), 3u);

    session_.reset();
    IDirectDraw* after = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &after, nullptr), DD_OK);
    session_.emplace();
    EXPECT_EQ(session_->live_objects(), 0);
    // Releasing objects that were never counted must not take the open session's count below zero.
    after->Release();
    own->Release();
    EXPECT_EQ(session_->live_objects(), 0);
}

TEST_F(DDraw, ReleaseCountsReferencesAndThePrimaryTakesItsBackBuffer) {
    open();
    const int before = session_->live_objects();
    chain();
    EXPECT_EQ(session_->live_objects(), before + 2);
    // The back buffer already has two references after chain(), so AddRef answers 3. The primary
    // has one, and its last Release ends both objects even though back_ still counted two.
    EXPECT_EQ(back_->AddRef(), 3u);
    EXPECT_EQ(back_->Release(), 2u);
    EXPECT_EQ(primary_->AddRef(), 2u);
    EXPECT_EQ(primary_->Release(), 1u);
    EXPECT_EQ(primary_->Release(), 0u);
    EXPECT_EQ(session_->live_objects(), before);

    // The DirectDraw object's release leaves the mode; what the program still holds stays safe.
    chain();
    IDirectDrawSurface* one = offscreen(8, 8);
    PALETTEENTRY table[256] = {};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, table, &pal, nullptr), DD_OK);
    // The answer is 0 although surfaces and a palette still live, so they hold no reference to the
    // object. They can still be called, but drawing, flipping and restoring fail from here on, and
    // each must still be released.
    EXPECT_EQ(dd_->Release(), 0u);
    dd_ = nullptr;
    EXPECT_FALSE(host_->window(win32::host_window(wnd_))->exclusive);
    RECT r{0, 0, 8, 8};
    EXPECT_NE(back_->BltFast(0, 0, one, &r, 0), DD_OK);
    EXPECT_NE(primary_->Flip(nullptr, 0), DD_OK);
    EXPECT_NE(one->Restore(), DD_OK);
    EXPECT_EQ(primary_->Release(), 0u);
    EXPECT_EQ(one->Release(), 0u);
    EXPECT_EQ(pal->Release(), 0u);
}

TEST_F(DDraw, EightBitModeShowsThroughThePrimarysPalette) {
    open(8);
    chain();
    PALETTEENTRY table[256] = {};
    table[5] = {10, 200, 30, 0};
    table[6] = {250, 0, 128, 0};
    IDirectDrawPalette* pal = nullptr;
    EXPECT_EQ(dd_->CreatePalette(0, table, &pal, nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, table, &pal, nullptr), DD_OK);

    // An off-screen surface made before the palette: blits copy its indices as they are.
    IDirectDrawSurface* one = offscreen(4, 4);
    fill(one, 6);
    // The palette belongs to the primary alone. The pixels stay indices in every surface and
    // become colours only when a frame is shown.
    ASSERT_EQ(primary_->SetPalette(pal), DD_OK);
    pal->Release(); // the primary holds it
    fill(back_, 5);
    RECT r{0, 0, 4, 4};
    ASSERT_EQ(back_->BltFast(0, 0, one, &r, 0), DD_OK);
    EXPECT_EQ(get(back_, 3, 3), 6u);
    ASSERT_EQ(primary_->Flip(nullptr, 0), DD_OK);
    const raster::Surface& frame = host_->last_exclusive_frame();
    std::uint32_t a = 0, b = 0;
    // Pixel (0, 0) lies in the 4 x 4 block and has index 6, while (100, 100) lies outside it and
    // has the back buffer's 5, so the frame must show entries 6 and 5 of the table.
    ASSERT_TRUE(raster::get_pixel(frame, 0, 0, a));
    ASSERT_TRUE(raster::get_pixel(frame, 100, 100, b));
    EXPECT_EQ(raster::rgb_from_pixel(frame, a), (raster::Rgb{250, 0, 128}));
    EXPECT_EQ(raster::rgb_from_pixel(frame, b), (raster::Rgb{10, 200, 30}));

    PALETTEENTRY back[2] = {};
    // pal may still be used here because the primary's reference keeps it alive, but not after the
    // primary is released. Two entries from 5 are 5 and 6, so back[1] is entry 6; two from 255
    // would run past the last of the 256.
    ASSERT_EQ(pal->GetEntries(0, 5, 2, back), DD_OK);
    EXPECT_EQ(back[1].peRed, 250);
    EXPECT_EQ(pal->GetEntries(0, 255, 2, back), DDERR_INVALIDPARAMS);
    one->Release();
    primary_->Release();
}

TEST_F(DDraw, SixteenBitSurfacesTakeNoPalette) {
    open(16);
    chain();
    PALETTEENTRY table[256] = {};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(dd_->CreatePalette(DDPCAPS_8BIT, table, &pal, nullptr), DD_OK);
    EXPECT_NE(primary_->SetPalette(pal), DD_OK);
    pal->Release();
    primary_->Release();
}

TEST_F(DDraw, LeavingTheModeLosesTheChainForGood) {
    open();
    chain();
    ASSERT_EQ(dd_->RestoreDisplayMode(), DD_OK);
    EXPECT_FALSE(host_->window(win32::host_window(wnd_))->exclusive);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_NE(primary_->Restore(), DD_OK);
    // RestoreDisplayMode ended the mode but not the exclusive level, so a mode can be set again at
    // once. With the size and depth the chain was made for back in place, Restore works.
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    EXPECT_EQ(primary_->Restore(), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK); // the same mode again: nothing lost
    EXPECT_EQ(primary_->IsLost(), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(primary_->IsLost(), DDERR_SURFACELOST);
    EXPECT_NE(primary_->Restore(), DD_OK); // made for another mode
    // Back to the normal level: the mode ends with it.
    ASSERT_EQ(dd_->SetCooperativeLevel(wnd_, DDSCL_NORMAL), DD_OK);
    EXPECT_FALSE(host_->window(win32::host_window(wnd_))->exclusive);
    primary_->Release();
}

TEST_F(DDraw, SurfacesThatDoNotFitAreRefused) {
    open();
    struct Case {
        DWORD w, h;
    };
    // Besides a zero side and a very long one, 30000 x 30000 at the mode's 16 bits would ask for
    // 1.8 billion bytes. Each must fail cleanly and leave the pointer null.
    for (const Case& c : {Case{0, 10}, Case{10, 0}, Case{100000, 1}, Case{30000, 30000}}) {
        DDSURFACEDESC d = blank_desc();
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        d.dwWidth = c.w;
        d.dwHeight = c.h;
        IDirectDrawSurface* s = nullptr;
        EXPECT_NE(dd_->CreateSurface(&d, &s, nullptr), DD_OK) << c.w << "x" << c.h;
        EXPECT_EQ(s, nullptr);
    }
    DDSURFACEDESC d = blank_desc();
    d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    d.dwBackBufferCount = 2; // one back buffer is the chain offered
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DDraw, ScriptedResultsComeAfterTheSkippedCallsAndLoseForReal) {
    open();
    chain();
    IDirectDrawSurface* one = offscreen(8, 8);
    RECT r{0, 0, 8, 8};
    // The last two arguments are how many calls fail and how many pass first: with 2 and 1 the
    // first blit succeeds, the next two are busy and the fourth succeeds again.
    session_->fail_next(dt::Method::BltFast, DDERR_WASSTILLDRAWING, 2, 1);
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DD_OK);
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(back_->BltFast(0, 0, one, &r, 0), DD_OK);

    session_->fail_next(dt::Method::Flip, DDERR_SURFACELOST);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(one->IsLost(), DDERR_SURFACELOST); // every surface went
    // The script covered one call and is used up, so this answer comes from the surfaces really
    // being lost, not from the session.
    EXPECT_EQ(primary_->Flip(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(primary_->Restore(), DD_OK); // still active: restore works
    EXPECT_EQ(one->Restore(), DD_OK);
    EXPECT_EQ(primary_->Flip(nullptr, 0), DD_OK);

    // Random faults repeat with their seed.
    auto run = [&] {
        std::vector<HRESULT> got;
        session_->set_random_faults(42, 100, 300);
        for (int i = 0; i < 200; ++i) {
            HRESULT h = back_->BltFast(0, 0, one, &r, 0);
            got.push_back(h);
            // Without the restore every later blit would report a lost surface and swamp the
            // count. back_ needs no call of its own, as it returns with the primary.
            if (h == DDERR_SURFACELOST) {
                primary_->Restore();
                one->Restore();
            }
        }
        // Clears the faults so that the second run starts from the seed again, and so that the
        // releases at the end are not affected.
        session_->reset();
        return got;
    };
    const std::vector<HRESULT> a = run(), b = run();
    EXPECT_EQ(a, b);
    const auto lost = std::count(a.begin(), a.end(), DDERR_SURFACELOST);
    const auto busy = std::count(a.begin(), a.end(), DDERR_WASSTILLDRAWING);
    EXPECT_GT(lost, 5);
    EXPECT_LT(lost, 40);
    EXPECT_GT(busy, 35);
    EXPECT_LT(busy, 90);
    one->Release();
    primary_->Release();
}

} // namespace
