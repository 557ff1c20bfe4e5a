// glimmer's utilities: palettes from resources, files and the 3-3-2 cube, colour matching on
// surfaces of each depth, and copying bitmaps onto surfaces. They keep no state, so these run in
// one process on a platform on the virtual clock per test.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <ddraw.h>

#include "ddraw/testing.h"
#include "ddutil.h"
#include "host/virtual_clock.h"
#include "platform_run.h"
#include "support/ddraw_setup.h"
#include "win32/platform.h"

namespace {

namespace dt = ddraw::testing;

// Checks palette loading, colour matching, colour keys and bitmap copying by calling them on
// DirectDraw objects and comparing exact entries, pixel values and return codes. The fixture opens
// a 640 x 480, 16-bit display for each test, keeps the palettes and surfaces made through it, and
// releases them before asking the session whether any object is still alive. The session also
// records calls and makes a chosen one fail, which is how retries and error paths are reached.
// Expected palettes come from cube(), from formulas, or from the bitmap files' own bytes.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
           std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24;
}

const std::string kFixtures = STARFALL_SOURCE_DIR "/tests/glimmer/fixtures/";

struct Entry {
    // flags holds the fourth byte of a palette entry: 0 for swapped colours, or whatever byte the
    // file had where entries are taken as read.
    int r, g, b, flags;
    friend bool operator==(const Entry&, const Entry&) = default;
};
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.r << "," << e.g << "," << e.b << "," << e.flags << ")";
}

// The index splits into bits rrrgggbb, each part scaled to 255 with truncating division: 0x75 is
// 3, 5, 1, giving 3*255/7 = 109, 5*255/7 = 182 and 1*255/3 = 85.
Entry cube(int i) {
    return {((i >> 5) & 7) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3, 0};
}

// Owns what a test creates. A surface obtained straight from a tested function must be added to
// surfaces_ by the test, or the live-object count in TearDown fails.
class DDUtil : public testing::Test {
  protected:
    // The platform comes first, then the session, so that the window and the DirectDraw object are
    // made under both.
    void SetUp() override {
        host_ = &test_run::begin<host::VirtualClockHost>(platform_);
        session_.emplace();
        wnd_ = ddraw_setup::plain_window("DDUtilTest", "t", 640, 480);
        ASSERT_EQ(ddraw_setup::open_exclusive(&dd_, wnd_, 640, 480, 16), DD_OK);
        char dir[] = "/tmp/ddutil-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    // Undoes SetUp in reverse: palettes and surfaces go before the DirectDraw object, and the
    // count is taken before the session ends. The files go before rmdir, which removes only an
    // empty directory.
    void TearDown() override {
        for (auto* p : palettes_) {
            p->Release();
        }
        for (auto* s : surfaces_) {
            s->Release();
        }
        dd_->Release();
        EXPECT_EQ(session_->live_objects(), 0);
        session_.reset();
        for (const auto& f : files_) {
            std::remove(f.c_str());
        }
        rmdir(dir_.c_str());
        platform_.reset();
    }

    std::vector<Entry> palette(LPCSTR name) {
        IDirectDrawPalette* p = DDLoadPalette(dd_, name);
        if (!p) {
            ADD_FAILURE() << "no palette";
            return {};
        }
        palettes_.push_back(p);
        PALETTEENTRY e[256];
        EXPECT_EQ(p->GetEntries(0, 0, 256, e), DD_OK);
        std::vector<Entry> out;
        for (const auto& x : e) {
            out.push_back({x.peRed, x.peGreen, x.peBlue, x.peFlags});
        }
        return out;
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        files_.push_back(path);
        return path;
    }

    IDirectDrawSurface* surface(DWORD w, DWORD h, DWORD bits) {
        DDSURFACEDESC d = ddraw_setup::offscreen_desc(w, h, bits);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&d, &s, nullptr), DD_OK);
        surfaces_.push_back(s);
        return s;
    }
    // Raw bytes of the surface's first row.
    static std::vector<BYTE> first_row(IDirectDrawSurface* s) {
        DDSURFACEDESC d = ddraw_setup::blank_desc();
        if (s->Lock(nullptr, &d, 0, nullptr) != DD_OK) {
            return {};
        }
        // A whole pitch of bytes, so any padding after the pixels is compared too.
        std::vector<BYTE> row(static_cast<BYTE*>(d.lpSurface),
                              static_cast<BYTE*>(d.lpSurface) + d.lPitch);
        s->Unlock(nullptr);
        return row;
    }
    static void set_first_row(IDirectDrawSurface* s, const std::vector<BYTE>& bytes) {
        DDSURFACEDESC d = ddraw_setup::blank_desc();
        ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DD_OK);
        std::memcpy(d.lpSurface, bytes.data(), std::min<std::size_t>(bytes.size(), d.lPitch));
        s->Unlock(nullptr);
    }
    static DWORD pixel(IDirectDrawSurface* s, int x, int y) {
        DWORD v = 0;
        // A failed read gives a value no 16-bit pixel can have, so comparisons fail.
        return ddraw_setup::read_pixel(s, x, y, v) ? v : 0xDEADBEEF;
    }

    std::optional<win32::Platform> platform_;
    std::optional<dt::Session> session_;
    host::VirtualClockHost* host_ = nullptr;
    HWND wnd_ = nullptr;
    IDirectDraw* dd_ = nullptr;
    std::string dir_;
    std::vector<std::string> files_;
    std::vector<IDirectDrawPalette*> palettes_;
    std::vector<IDirectDrawSurface*> surfaces_;
};

TEST_F(DDUtil, WithoutANameThePaletteIsTheColourCube) {
    const auto p = palette(nullptr);
    ASSERT_EQ(p.size(), 256u);
    EXPECT_EQ(p[0], (Entry{0, 0, 0, 0}));
    EXPECT_EQ(p[255], (Entry{255, 255, 255, 0}));
    EXPECT_EQ(p[0xE0], (Entry{255, 0, 0, 0}));
    EXPECT_EQ(p[0x1C], (Entry{0, 255, 0, 0}));
    EXPECT_EQ(p[0x03], (Entry{0, 0, 255, 0}));
    EXPECT_EQ(p[0x24], (Entry{36, 36, 0, 0}));
    EXPECT_EQ(p[0x75], (Entry{109, 182, 85, 0}));
    // A name that is neither a resource nor a file keeps the cube too.
    EXPECT_EQ(palette("NO-SUCH-BITMAP"), p);
}

TEST_F(DDUtil, TheAtlasGivesAllItsOwn256Colours) {
    const auto file = read_file(STARFALL_SOURCE_DIR "/glimmer/art/all.bmp");
    ASSERT_GT(file.size(), 14u + 40 + 1024);
    // The colour table follows the 14-byte file header and the info header, whose length is its
    // own first field at offset 14.
    const std::size_t table = 14 + le32(file, 14);
    const auto p = palette("ALL");
    ASSERT_EQ(p.size(), 256u);
    int differ_from_cube = 0;
    for (int i = 0; i < 256; ++i) {
        // Colours lie in the file as blue, green, red and a spare byte, hence the reversed
        // offsets.
        const Entry want{file[table + 4 * i + 2], file[table + 4 * i + 1], file[table + 4 * i], 0};
        EXPECT_EQ(p[i], want) << i;
        differ_from_cube += !(p[i] == cube(i));
    }
    // Without this, an atlas table equal to the default cube would let a loader that read nothing
    // pass.
    EXPECT_GT(differ_from_cube, 200);
}

TEST_F(DDUtil, AFourBitResourceGivesSixteenColoursAndTheCubeAfter) {
    const auto p = palette("FOUR");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p[i], (Entry{16 * i + 1, 200 - 8 * i, i * 3 + 7, 0})) << i;
    }
    for (int i = 16; i < 256; ++i) {
        EXPECT_EQ(p[i], cube(i)) << i;
    }
}

TEST_F(DDUtil, AResourceWithA108ByteHeaderHasItsTableAfterTheHeader) {
    const auto p = palette("V4");
    for (int i = 0; i < 256; ++i) {
        // Red wraps at 256: entry 40 is (280 & 255, 215, 40), so (24, 215, 40). The formula
        // matches only if reading starts past all 108 header bytes.
        EXPECT_EQ(p[i], (Entry{(i * 7) & 255, 255 - i, i, 0})) << i;
    }
}

TEST_F(DDUtil, AFileWithA108ByteHeaderGivesTheBytesReadUnswapped) {
    const auto file = read_file(kFixtures + "v4.bmp");
    const auto p = palette((kFixtures + "v4.bmp").c_str());
    // The table is read as if the header were 40 bytes long, and no colour is taken from it.
    for (std::size_t i = 0; i < 256; ++i) {
        // 54 is 14 + 40. The real header runs to 14 + 108 = 122, so entries 0 to 16 are header
        // bytes and entry 17 starts the bytes after it.
        const std::size_t at = 54 + 4 * i;
        const Entry raw{file[at], file[at + 1], file[at + 2], file[at + 3]};
        EXPECT_EQ(p[i], raw) << i;
    }
}

TEST_F(DDUtil, AFileWithA40ByteHeaderSwapsItsColoursAndKeepsWhatFollows) {
    const auto file = read_file(kFixtures + "four.bmp");
    // 14 + 40 bytes of headers, 16 colours of 4 bytes and 16 bytes of pixels. Those pixels fill
    // four more entries, 16 to 19.
    ASSERT_EQ(file.size(), 134u);
    const auto p = palette((kFixtures + "four.bmp").c_str());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(p[i], (Entry{16 * i + 1, 200 - 8 * i, i * 3 + 7, 0})) << i;
    }
    // The pixels after the table land in the table as read; past the end of the file the
    // defaults stay.
    for (int i = 16; i < 20; ++i) {
        const std::size_t at = 54 + 4 * std::size_t(i);
        EXPECT_EQ(p[i], (Entry{file[at], file[at + 1], file[at + 2], file[at + 3]})) << i;
    }
    for (int i = 20; i < 256; ++i) {
        EXPECT_EQ(p[i], cube(i)) << i;
    }
}

TEST_F(DDUtil, AFileTooShortForItsHeadersKeepsTheCube) {
    auto file = read_file(kFixtures + "four.bmp");
    // Nothing, part of the file header, that header alone, and one byte less than the 54 of both
    // headers.
    for (std::size_t len : {std::size_t(0), std::size_t(10), std::size_t(14), std::size_t(53)}) {
        SCOPED_TRACE(len);
        const std::vector<std::uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(len));
        const auto p = palette(write("short" + std::to_string(len) + ".bmp", cut).c_str());
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(p[i], cube(i)) << i;
        }
    }
}

TEST_F(DDUtil, AColourCountAbove256TakesTheWholeTableAndNoMore) {
    auto file = read_file(kFixtures + "v4.bmp");
    // The same colours behind a 40-byte header, announcing 1000 colours.
    std::vector<std::uint8_t> f(file.begin(), file.begin() + 54);
    // Offset 14 is the info header's length and offset 46, 32 bytes into it, its count of colours
    // used: 0x03E8 is 1000, or 4000 bytes of table where a palette takes 1024.
    f[14] = 40;
    f[46] = 0xE8;
    f[47] = 0x03;
    f.insert(f.end(), file.begin() + 14 + 108, file.end());
    const auto p = palette(write("many.bmp", f).c_str());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(p[i], (Entry{(i * 7) & 255, 255 - i, i, 0})) << i;
    }
}

TEST_F(DDUtil, ColourMatchReadsOnePixelOfTheSurfacesDepth) {
    struct Case {
        DWORD bits;
        std::vector<BYTE> row; // first bytes of the top row before the match
        COLORREF colour;
        // The surface's own pixel value, not a COLORREF: RGB(0x12, 0x34, 0x56) is the number
        // 0x563412, while the 32-bit pixel has red on top.
        DWORD want;
    };
    const Case cases[] = {
        // 8 bits: the cube's index of pure red, the bytes after it masked off.
        {8, {0x00, 0xAB, 0xCD, 0xEF}, RGB(255, 0, 0), 0xE0},
        // 16 bits: red, green 0, blue 1 truncates to black.
        {16, {0x34, 0x12, 0xEF, 0xBE}, RGB(0, 0, 1), 0x0000},
        {16, {0x34, 0x12, 0xEF, 0xBE}, RGB(255, 255, 255), 0xFFFF},
        // 32 bits: the whole word.
        {32, {0x11, 0x22, 0x33, 0x00}, RGB(0x12, 0x34, 0x56), 0x00123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, colour " << std::hex << c.colour);
        IDirectDrawSurface* s = surface(4, 2, c.bits);
        set_first_row(s, c.row);
        const auto before = first_row(s);
        EXPECT_EQ(DDColorMatch(s, c.colour), c.want);
        // The top-left pixel got back the colour GetPixel read from it.
        EXPECT_EQ(first_row(s), before);
    }
    IDirectDrawSurface* s16 = surface(4, 2, 16);
    set_first_row(s16, {0x34, 0x12, 0xEF, 0xBE});
    // The nearest match is left open; only the width is checked, so the non-zero bytes of the
    // neighbouring pixels must not leak in.
    EXPECT_LT(DDColorMatch(s16, RGB(200, 100, 50)), 0x10000u);
    IDirectDrawSurface* s8 = surface(4, 2, 8);
    set_first_row(s8, {0x00, 0xAB, 0xCD, 0xEF});
    EXPECT_LT(DDColorMatch(s8, RGB(200, 100, 50)), 256u);
}

TEST_F(DDUtil, ColourMatchWithNoColourWritesNothing) {
    IDirectDrawSurface* s = surface(4, 2, 16);
    set_first_row(s, {0x34, 0x12, 0xEF, 0xBE});
    // Marks where the recorded calls stand, so that the Lock made by set_first_row is left out.
    const std::size_t from = session_->calls().size();
    EXPECT_EQ(DDColorMatch(s, CLR_INVALID), 0x1234u);
    std::vector<dt::Method> calls(session_->calls().begin() + std::ptrdiff_t(from),
                                  session_->calls().end());
    EXPECT_EQ(calls, std::vector<dt::Method>{dt::Method::Lock});
}

TEST_F(DDUtil, ColourMatchRetriesABusyLockAndFailsOnALockThatFails) {
    IDirectDrawSurface* s = surface(4, 2, 16);
    set_first_row(s, {0x34, 0x12});
    // Three busy answers, then success: four Lock calls in the match, and the one more counted
    // below is set_first_row's.
    session_->fail_next(dt::Method::Lock, DDERR_WASSTILLDRAWING, 3);
    EXPECT_EQ(DDColorMatch(s, CLR_INVALID), 0x1234u);
    EXPECT_EQ(std::count(session_->calls().begin(), session_->calls().end(), dt::Method::Lock),
              4 + 1);

    // This error is not retried, and the match returns CLR_INVALID. DDSetColorKey still succeeds
    // and stores that value, 0xFFFFFFFF, at both ends of the key.
    session_->fail_next(dt::Method::Lock, DDERR_GENERIC);
    EXPECT_EQ(DDColorMatch(s, RGB(1, 2, 3)), CLR_INVALID);
    session_->fail_next(dt::Method::Lock, DDERR_GENERIC);
    EXPECT_EQ(DDSetColorKey(s, RGB(1, 2, 3)), DD_OK);
    DDCOLORKEY key{};
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xFFFFFFFFu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0xFFFFFFFFu);
}

TEST_F(DDUtil, SetColorKeyKeysTheMatchedPixelValue) {
    IDirectDrawSurface* s = surface(4, 2, 16);
    EXPECT_EQ(DDSetColorKey(s, RGB(255, 0, 0)), DD_OK);
    DDCOLORKEY key{};
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Full red in 5-6-5 is 31 << 11 = 0xF800. Low and high are equal, so the key covers one value.
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xF800u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0xF800u);
}

// A 4 x 4 bitmap in four quadrants of colours that 16 bits hold exactly.
HBITMAP quadrants() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 4;
    // A negative height puts the top row first in memory, so px[y * 4 + x] counts down from the
    // top.
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bm) {
        return nullptr;
    }
    auto* px = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool right = x >= 2, bottom = y >= 2;
            // Red and blue are multiples of 8 and green of 4, so 5-6-5 drops no set bit: 0xF8FCF8
            // becomes 0xFFFF.
            px[y * 4 + x] = !right && !bottom  ? 0xF80000 // red
                            : right && !bottom ? 0x00FC00 // green
                            : !right           ? 0x0000F8 // blue
                                               : 0xF8FCF8;          // white
        }
    }
    // Becomes 0x0820: 8 >> 3 is 1 at bit 11 and 4 >> 2 is 1 at bit 5.
    px[15] = 0x080400; // a darker bottom-right corner pixel
    return bm;
}

TEST_F(DDUtil, CopyBitmapStretchesTheAreaOverTheWholeSurface) {
    HBITMAP bm = quadrants();
    ASSERT_NE(bm, nullptr);
    IDirectDrawSurface* s = surface(8, 8, 16);
    // A width and height of 0 take the whole bitmap. Each source pixel covers 2 x 2 here, so (4,
    // 4) shows source (2, 2) and (7, 7) the dark corner (3, 3).
    EXPECT_EQ(DDCopyBitmap(s, bm, 0, 0, 0, 0), DD_OK);
    EXPECT_EQ(pixel(s, 0, 0), 0xF800u);
    EXPECT_EQ(pixel(s, 7, 0), 0x07E0u);
    EXPECT_EQ(pixel(s, 0, 7), 0x001Fu);
    EXPECT_EQ(pixel(s, 4, 4), 0xFFFFu);
    EXPECT_EQ(pixel(s, 7, 7), 0x0820u);
    // The bottom-right quarter alone, stretched to the whole surface.
    EXPECT_EQ(DDCopyBitmap(s, bm, 2, 2, 2, 2), DD_OK);
    // Two source pixels now span eight, so each covers 4 x 4 and the dark corner begins at (4, 4).
    EXPECT_EQ(pixel(s, 0, 0), 0xFFFFu);
    EXPECT_EQ(pixel(s, 3, 3), 0xFFFFu);
    EXPECT_EQ(pixel(s, 0, 7), 0xFFFFu);
    EXPECT_EQ(pixel(s, 4, 4), 0x0820u);
    EXPECT_EQ(pixel(s, 7, 7), 0x0820u);
    DeleteObject(bm);
}

TEST_F(DDUtil, CopyBitmapWithANullArgumentFailsBeforeAnyRestore) {
    HBITMAP bm = quadrants();
    IDirectDrawSurface* s = surface(8, 8, 16);
    session_->fail_next(dt::Method::Lock, DDERR_SURFACELOST); // loses every surface
    DDSURFACEDESC d = ddraw_setup::blank_desc();
    // The armed failure takes effect at this Lock, which leaves the surface lost for the calls
    // below.
    ASSERT_EQ(s->Lock(nullptr, &d, 0, nullptr), DDERR_SURFACELOST);
    const std::size_t from = session_->calls().size();
    EXPECT_EQ(DDCopyBitmap(s, nullptr, 0, 0, 0, 0), E_FAIL);
    EXPECT_EQ(DDCopyBitmap(nullptr, bm, 0, 0, 0, 0), E_FAIL);
    // No recorded call was added, so the argument check comes before anything touches the surface.
    EXPECT_EQ(session_->calls().size(), from);
    EXPECT_EQ(s->IsLost(), DDERR_SURFACELOST);
    // With both, the surface is restored first and drawn.
    EXPECT_EQ(DDCopyBitmap(s, bm, 0, 0, 0, 0), DD_OK);
    EXPECT_EQ(pixel(s, 0, 0), 0xF800u);
    DeleteObject(bm);
}

TEST_F(DDUtil, LoadBitmapMakesASurfaceOfTheBitmapInTheDisplaysFormat) {
    IDirectDrawSurface* s = DDLoadBitmap(dd_, "ALL", 0, 0);
    ASSERT_NE(s, nullptr);
    surfaces_.push_back(s);
    DDSURFACEDESC d = ddraw_setup::blank_desc();
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 640u);
    EXPECT_EQ(d.dwHeight, 864u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(pixel(s, 0, 480), 0u); // the cells' black ground

    EXPECT_EQ(DDLoadBitmap(dd_, "NO-SUCH-BITMAP", 0, 0), nullptr);

    // A file when there is no such resource, stretched to a wanted size.
    IDirectDrawSurface* f = DDLoadBitmap(dd_, (kFixtures + "four.bmp").c_str(), 16, 12);
    ASSERT_NE(f, nullptr);
    surfaces_.push_back(f);
    ASSERT_EQ(f->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 16u);
    EXPECT_EQ(d.dwHeight, 12u);

    // A failed surface creation must give null and, by the count in TearDown, leave no object
    // behind.
    session_->fail_next(dt::Method::CreateSurface, DDERR_OUTOFMEMORY);
    EXPECT_EQ(DDLoadBitmap(dd_, "ALL", 0, 0), nullptr);
}

TEST_F(DDUtil, ReLoadBitmapReportsWhatFailedToTheDebugger) {
    IDirectDrawSurface* s = surface(8, 8, 16);
    EXPECT_EQ(DDReLoadBitmap(s, "NO-SUCH-BITMAP"), E_FAIL);
    // The bitmap loads, but drawing needs a device context, and the error from getting one is
    // passed back unchanged.
    session_->fail_next(dt::Method::GetDC, DDERR_GENERIC);
    EXPECT_EQ(DDReLoadBitmap(s, (kFixtures + "four.bmp").c_str()), DDERR_GENERIC);
    EXPECT_EQ(DDReLoadBitmap(s, (kFixtures + "four.bmp").c_str()), DD_OK);
    const auto& lines = host_->debug_lines();
    // One line for each failure, in order; the successful reload adds none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "handle is null\n");
    EXPECT_EQ(lines[1], "ddcopybitmap failed\n");
}

} // namespace
