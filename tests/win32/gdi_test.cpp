// GDI through device contexts: bitmaps of every kind, copies across formats, pixels, objects,
// loading pictures from resources and files.

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "fixture.h"
#include "raster/bmp.h"
#include "res/res.h"
#include "testdata.h"

namespace {

using w32test::Win32Test;

class Gdi : public Win32Test {
  protected:
    void TearDown() override {
        // Registered entries point into vectors owned by the derived fixture, so the table is
        // emptied here, before those members are destroyed.
        res::clear();
        Win32Test::TearDown();
    }

    // An 8-bit DIB section w x h with a 256-entry table: entry i = (i, 255 - i, i / 2).
    HBITMAP dib8(int w, int h, void** bits = nullptr) {
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        BITMAPINFOHEADER hdr{};
        hdr.biSize = sizeof hdr;
        hdr.biWidth = w;
        // A negative height makes the section top-down: row 0 comes first in memory, and tests can
        // address a pixel as y * stride + x.
        hdr.biHeight = -h;
        hdr.biPlanes = 1;
        hdr.biBitCount = 8;
        hdr.biCompression = BI_RGB;
        std::memcpy(info.data(), &hdr, sizeof hdr);
        for (int i = 0; i < 256; ++i) {
            // RGBQUAD stores blue, green, red, the reverse of RGB's arguments. Entry 200 is
            // therefore written as 100, 55, 200 and reads back as RGB(200, 55, 100), which is what
            // entry(200) returns.
            RGBQUAD q{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
            std::memcpy(info.data() + sizeof hdr + 4 * i, &q, 4);
        }
        void* b = nullptr;
        HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                                      DIB_RGB_COLORS, &b, nullptr, 0);
        if (bits)
            *bits = b;
        return bm;
    }
    static COLORREF entry(int i) { return RGB(i, 255 - i, i / 2); }

    // The window is made on first use and shared by later calls in the same test, mostly as a
    // source of the display format.
    HDC window_dc() {
        if (!window_)
            window_ = make_window(200, 150);
        return GetDC(window_);
    }
    HWND window_ = nullptr;
};

// A file that cannot be opened gives an empty vector, which the caller has to check for.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kPal8 = testdata::path("bmpsuite/g/pal8.bmp");

TEST_F(Gdi, NewMemoryDcHoldsTheOneByOneMonochromeBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(window_dc(), 10, 10);
    // The initial bitmap of a memory DC can only be reached as the object that the first selection
    // replaces. It is put back before bm is deleted, because a selected bitmap cannot be deleted.
    HGDIOBJ stock = SelectObject(dc, bm);
    ASSERT_NE(stock, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(stock, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmHeight, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(dc, stock), bm) << "SelectObject returns what it replaced";
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Gdi, CompatibleBitmapsFollowTheirContext) {
    BITMAP info{};
    HBITMAP from_window = CreateCompatibleBitmap(window_dc(), 75, 75);
    GetObjectA(from_window, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 32) << "the display format";
    // 75 pixels of 4 bytes make 300, already a multiple of 4, so the row needs no padding.
    EXPECT_EQ(info.bmWidthBytes, 300);
    EXPECT_EQ(info.bmBits, nullptr) << "not a DIB section";

    HDC mem = CreateCompatibleDC(window_dc());
    HBITMAP from_fresh_mem = CreateCompatibleBitmap(mem, 8, 8);
    GetObjectA(from_fresh_mem, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1) << "as on Windows: a fresh memory DC holds a mono bitmap";

    raster::Surface s565 = raster::Surface::create(16, 16, raster::PixelFormat::Rgb565);
    // The empty callback means that nobody listens for changes; only the surface's 16-bit format
    // matters here.
    HDC sdc = win32::create_surface_dc(&s565, {});
    HBITMAP from_surface = CreateCompatibleBitmap(sdc, 4, 4);
    GetObjectA(from_surface, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 16);

    // A zero dimension yields the 1 x 1 monochrome bitmap instead of null, and the display format
    // of the DC is not used.
    HBITMAP empty = CreateCompatibleBitmap(window_dc(), 0, 5);
    GetObjectA(empty, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 1);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteDC(sdc);
}

TEST_F(Gdi, GetObjectChecksItsSize) {
    void* bits = nullptr;
    HBITMAP bm = dib8(13, 7, &bits);
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(GetObjectA(bm, 0, nullptr), int(sizeof(BITMAP)));
    BITMAP info;
    // The filler makes sure that the values checked below were written by GetObjectA and are not
    // leftovers.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(GetObjectA(bm, 23, &info), 0) << "too small for the record";
    // Four 4-byte fields and two 2-byte fields take 20 bytes, and alignment of the 8-byte pointer
    // pads them to 24. One byte less is refused outright, with a result of 0.
    EXPECT_EQ(GetObjectA(bm, 24, &info), 24) << "the fields before bmBits";
    EXPECT_EQ(info.bmWidth, 13);
    EXPECT_EQ(info.bmHeight, 7);
    // Rows are padded to a multiple of 4 bytes, so 13 one-byte pixels take 16.
    EXPECT_EQ(info.bmWidthBytes, 16);
    EXPECT_EQ(info.bmPlanes, 1);
    EXPECT_EQ(info.bmBitsPixel, 8);
    EXPECT_EQ(GetObjectA(bm, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBits, bits);
}

TEST_F(Gdi, ABitmapLivesInOneContextAndIsNotDeletedWhileSelected) {
    HBITMAP bm = CreateCompatibleBitmap(window_dc(), 4, 4);
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HGDIOBJ stock = SelectObject(a, bm);
    ASSERT_NE(stock, nullptr);
    // While a holds the bitmap, b refuses it and DeleteObject fails. Selecting the stock bitmap
    // back into a is what frees it for b.
    EXPECT_EQ(SelectObject(b, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_EQ(SelectObject(a, bm), bm) << "selecting it again where it is changes nothing";
    SelectObject(a, stock);
    EXPECT_NE(SelectObject(b, bm), nullptr);
    DeleteDC(b);
    EXPECT_TRUE(DeleteObject(bm)) << "deleting the DC let it go";
    // The handle is dead after the successful delete, so deleting it again reports failure and
    // does no harm to other objects.
    EXPECT_FALSE(DeleteObject(bm));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects ignore deletes";
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_EQ(SelectObject(window_dc(), CreateCompatibleBitmap(window_dc(), 2, 2)), nullptr)
        << "a window DC takes no bitmap";
}

TEST_F(Gdi, EightBitDibToDisplayBitmapConvertsThroughItsTable) {
    void* bits = nullptr;
    HBITMAP src = dib8(16, 4, &bits);
    auto* p = static_cast<std::uint8_t*>(bits);
    // The 16-byte rows need no padding, so one running index covers the whole bitmap. The largest
    // value is 63 * 4 = 252, which still fits a byte, and every pixel gets a different table
    // entry.
    for (int i = 0; i < 16 * 4; ++i)
        p[i] = std::uint8_t(i * 4);
    HBITMAP dst = CreateCompatibleBitmap(window_dc(), 16, 4);
    HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    SelectObject(s, src);
    SelectObject(d, dst);
    // Pixel (3, 1) is byte 19, holding 76, so GetPixel must return the table's colour RGB(76, 179,
    // 38) and not the index.
    EXPECT_EQ(GetPixel(s, 3, 1), entry((16 + 3) * 4));
    ASSERT_TRUE(BitBlt(d, 0, 0, 16, 4, s, 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(GetPixel(d, x, y), entry((y * 16 + x) * 4)) << x << "," << y;
    // Copies are clipped to both bitmaps.
    ASSERT_TRUE(BitBlt(d, 10, 2, 50, 50, s, 0, 0, SRCCOPY));
    // Only 6 x 2 pixels of the 50 x 50 request fit at (10, 2). Target (15, 3) reads source (5, 1),
    // which is byte 21, while (9, 3) lies left of the copy and keeps its earlier value from byte
    // 57.
    EXPECT_EQ(GetPixel(d, 15, 3), entry((16 + 5) * 4));
    EXPECT_EQ(GetPixel(d, 9, 3), entry((3 * 16 + 9) * 4));
}

TEST_F(Gdi, StretchIsNearestNeighbourOverTheWholeRectangle) {
    void* bits = nullptr;
    HBITMAP src = dib8(2, 2, &bits);
    auto* p = static_cast<std::uint8_t*>(bits);
    p[0] = 10, p[1] = 20, p[4] = 30, p[5] = 40; // rows are 4 bytes apart
    HBITMAP dst = CreateCompatibleBitmap(window_dc(), 8, 6);
    HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    SelectObject(s, src);
    SelectObject(d, dst);
    // Each source pixel covers 4 x 3 target pixels. Column 3 maps to 3 * 2 / 8 = 0 and column 4 to
    // 1; row 2 maps to 2 * 2 / 6 = 0 and row 3 to 1. The probes sit on both sides of these
    // borders.
    ASSERT_TRUE(StretchBlt(d, 0, 0, 8, 6, s, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(d, 3, 2), entry(10));
    EXPECT_EQ(GetPixel(d, 4, 2), entry(20));
    EXPECT_EQ(GetPixel(d, 3, 3), entry(30));
    EXPECT_EQ(GetPixel(d, 7, 5), entry(40));
    // A negative width is refused here instead of flipping the picture, and an unsupported raster
    // operation also returns FALSE.
    EXPECT_FALSE(StretchBlt(d, 0, 0, -8, 6, s, 0, 0, 2, 2, SRCCOPY)) << "no mirroring";
    EXPECT_FALSE(StretchBlt(d, 0, 0, 8, 6, s, 0, 0, 2, 2, 0x00660046)) << "unknown rop";
}

TEST_F(Gdi, SurfaceDcDrawsInto565AndReportsChanges) {
    raster::Surface target = raster::Surface::create(32, 16, raster::PixelFormat::Rgb565);
    std::vector<raster::Rect> changes;
    HDC sdc =
        win32::create_surface_dc(&target, [&](const raster::Rect& r) { changes.push_back(r); });
    ASSERT_NE(sdc, nullptr);
    EXPECT_EQ(win32::dc_surface(sdc), &target);
    // Truncation: blue 1 is black in 565, the colour key glimmer relies on.
    EXPECT_EQ(SetPixel(sdc, 0, 0, RGB(0, 0, 1)), RGB(0, 0, 0));
    // SetPixel returns the colour actually stored. Green 128 keeps 6 bits, 32, which widens to
    // 130; blue 64 keeps 5 bits, 8, which widens to 66; red 255 survives unchanged.
    EXPECT_EQ(SetPixel(sdc, 1, 0, RGB(255, 128, 64)), RGB(255, 130, 66));
    EXPECT_EQ(GetPixel(sdc, 1, 0), RGB(255, 130, 66));
    ASSERT_EQ(changes.size(), 2u);
    // A change is given as x, y, width and height, and each SetPixel reports its own single pixel.
    EXPECT_EQ(changes[1], (raster::Rect{1, 0, 1, 1}));

    void* bits = nullptr;
    HBITMAP src = dib8(4, 4, &bits);
    std::memset(bits, 200, 16);
    HDC mem = CreateCompatibleDC(nullptr);
    SelectObject(mem, src);
    // Dropping the two earlier reports lets the next check show that one stretch gives one report
    // for its whole rectangle, not one per row or pixel.
    changes.clear();
    ASSERT_TRUE(StretchBlt(sdc, 0, 0, 32, 16, mem, 0, 0, 4, 4, SRCCOPY));
    const COLORREF c = entry(200); // (200, 55, 100) -> 565 -> (206, 52, 99)
    EXPECT_EQ(GetPixel(sdc, 31, 15), RGB(206, 52, 99)) << std::hex << c;
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (raster::Rect{0, 0, 32, 16}));
    EXPECT_TRUE(DeleteDC(sdc));
    // The deleted handle no longer reaches the surface, although the surface itself is a local of
    // this test and still exists.
    EXPECT_EQ(GetPixel(sdc, 0, 0), CLR_INVALID);
}

TEST_F(Gdi, MaskAndThenPaintComposeASprite) {
    // Background: blue. Mask: white (transparent) left half, black (opaque) right half.
    // Sprite: black left half, red right half.
    HBITMAP back = CreateCompatibleBitmap(window_dc(), 4, 1);
    HBITMAP mask = CreateCompatibleBitmap(window_dc(), 4, 1);
    HBITMAP sprite = CreateCompatibleBitmap(window_dc(), 4, 1);
    HDC b = CreateCompatibleDC(nullptr), m = CreateCompatibleDC(nullptr),
        s = CreateCompatibleDC(nullptr);
    SelectObject(b, back);
    SelectObject(m, mask);
    SelectObject(s, sprite);
    for (int x = 0; x < 4; ++x) {
        SetPixel(b, x, 0, RGB(0, 0, 255));
        SetPixel(m, x, 0, x < 2 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        SetPixel(s, x, 0, x < 2 ? RGB(0, 0, 0) : RGB(255, 0, 0));
    }
    // AND keeps the blue where the mask is white and clears it to black elsewhere; OR then adds
    // the sprite, whose black half changes nothing. At x = 2, blue becomes black and then red.
    // With the two copies swapped, the mask would wipe out the sprite.
    ASSERT_TRUE(BitBlt(b, 0, 0, 4, 1, m, 0, 0, SRCAND));
    ASSERT_TRUE(BitBlt(b, 0, 0, 4, 1, s, 0, 0, SRCPAINT));
    EXPECT_EQ(GetPixel(b, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(b, 1, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(b, 2, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(b, 3, 0), RGB(255, 0, 0));
}

TEST_F(Gdi, MonochromeBitmapTakesTheDestinationColours) {
    HDC mono_dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(mono_dc, 2, 1); // monochrome
    SelectObject(mono_dc, mono);
    SetPixel(mono_dc, 0, 0, RGB(0, 0, 0));
    SetPixel(mono_dc, 1, 0, RGB(255, 255, 255));
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateCompatibleBitmap(window_dc(), 2, 1));
    // The colours for expanding a monochrome source come from the destination DC, so they are set
    // on d and not on mono_dc.
    SetTextColor(d, RGB(1, 2, 3));
    SetBkColor(d, RGB(40, 50, 60));
    ASSERT_TRUE(BitBlt(d, 0, 0, 2, 1, mono_dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(d, 0, 0), RGB(1, 2, 3)) << "0 bits take the text colour";
    EXPECT_EQ(GetPixel(d, 1, 0), RGB(40, 50, 60)) << "1 bits the background colour";
    // Colour into monochrome: the source's background colour becomes white.
    SetBkColor(d, RGB(1, 2, 3));
    // Now d is the source, and its background colour has just been set to the value of pixel 0.
    // That pixel matches and turns white; pixel 1, RGB(40, 50, 60), does not match and turns
    // black.
    ASSERT_TRUE(BitBlt(mono_dc, 0, 0, 2, 1, d, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mono_dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono_dc, 1, 0), RGB(0, 0, 0));
}

TEST_F(Gdi, OverlappingCopyWithinOneBitmap) {
    HBITMAP bm = CreateCompatibleBitmap(window_dc(), 4, 1);
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, bm);
    for (int x = 0; x < 4; ++x)
        SetPixel(d, x, 0, RGB(x * 10, 0, 0));
    // Reds 0, 10, 20, 30 must become 0, 0, 10, 20. A plain left-to-right copy would read pixels it
    // had just overwritten and spread the first 0 over the whole row.
    ASSERT_TRUE(BitBlt(d, 1, 0, 3, 1, d, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(d, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(d, 2, 0), RGB(10, 0, 0));
    EXPECT_EQ(GetPixel(d, 3, 0), RGB(20, 0, 0));
}

// A screen-wide device bitmap (its rows laid out as this layer likes) against a DIB section of
// the same size (rows fixed at 4096 bytes): copies either way, stretches and an overlapping copy
// within it keep every row's pixels where they belong.
TEST_F(Gdi, ScreenWideBitmapsKeepEveryRow) {
    constexpr int kW = 1024, kH = 4;
    HBITMAP device = CreateCompatibleBitmap(window_dc(), kW, kH);
    BITMAP info{};
    GetObjectA(device, sizeof info, &info);
    EXPECT_EQ(info.bmWidthBytes, 4096) << "a row as a DIB stores it";

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    auto* px = static_cast<std::uint32_t*>(bits);
    // Red encodes the row and the lower two bytes the column, so each pixel is unique and a
    // misplaced row or column shows up. Row 3, column 1023 gives 0xC1 and 0x3FF, that is 0xC103FF.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[y * kW + x] = std::uint32_t(y * 0x40 + 1) << 16 | std::uint32_t(x);
    const auto at = [](int x, int y) { return RGB(y * 0x40 + 1, (x >> 8) & 0xFF, x & 0xFF); };

    HDC d = CreateCompatibleDC(nullptr), s = CreateCompatibleDC(nullptr);
    SelectObject(d, device);
    SelectObject(s, dib);
    ASSERT_TRUE(BitBlt(d, 0, 0, kW, kH, s, 0, 0, SRCCOPY));
    for (int y = 0; y < kH; ++y)
        for (int x : {0, 1, 511, 1022, 1023})
            ASSERT_EQ(GetPixel(d, x, y), at(x, y)) << x << ", " << y;

    // Clearing the section first proves that the pixels checked next came back from the device
    // bitmap and are not the ones written above.
    std::memset(bits, 0, std::size_t(kW) * kH * 4);
    ASSERT_TRUE(BitBlt(s, 0, 0, kW, kH, d, 0, 0, SRCCOPY));
    EXPECT_EQ(px[3 * kW + 1023], 0xC103FFu);
    EXPECT_EQ(px[1 * kW + 0], 0x410000u);

    // Halving the width makes target column 511 read source column 1022, which is 0x3FE; row 2
    // contributes 0x81. Only the section is written, so the device bitmap still holds the full
    // pattern for the overlapping copy below.
    ASSERT_TRUE(StretchBlt(s, 0, 0, kW / 2, kH, d, 0, 0, kW, kH, SRCCOPY));
    EXPECT_EQ(px[2 * kW + 511], 0x8103FEu) << "every other column of row 2";

    // Source and target share rows 1 and 2, so those rows must be read before they are
    // overwritten. Target (1023, 3) receives (1020, 2), and columns 0 to 2 are outside the copy.
    ASSERT_TRUE(BitBlt(d, 3, 1, kW - 3, kH - 1, d, 0, 0, SRCCOPY)); // down and right
    EXPECT_EQ(GetPixel(d, 3, 1), at(0, 0));
    EXPECT_EQ(GetPixel(d, 1023, 3), at(1020, 2));
    EXPECT_EQ(GetPixel(d, 2, 3), at(2, 3)) << "left of the copy";
    // The contexts go first because each still holds its bitmap, and a selected bitmap cannot be
    // deleted.
    DeleteDC(d);
    DeleteDC(s);
    DeleteObject(device);
    DeleteObject(dib);
}

TEST_F(Gdi, PixelsOutsideTheBitmapFail) {
    HDC d = CreateCompatibleDC(nullptr);
    SelectObject(d, CreateCompatibleBitmap(window_dc(), 3, 3));
    EXPECT_EQ(GetPixel(d, 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(d, -1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(d, 0, 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(GetDC(nullptr), 0, 0), CLR_INVALID) << "the screen DC has no pixels";
}

// A bitmap resource: the DIB of an 8-bit 3 x 2 picture without its file header.
class GdiResources : public Gdi {
  protected:
    // The six pixels hold indices 5, 15, 25 in the top row and 35, 45, 55 in the bottom row, and
    // the table turns index i into RGB(i, 0, 255 - i), so every pixel has its own colour.
    void SetUp() override {
        Gdi::SetUp();
        raster::Surface pic = raster::Surface::create(3, 2, raster::PixelFormat::Index8);
        std::vector<raster::Rgb> table(256);
        for (int i = 0; i < 256; ++i)
            table[std::size_t(i)] = {std::uint8_t(i), 0, std::uint8_t(255 - i)};
        pic.set_palette(table);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                raster::set_pixel(pic, x, y, std::uint32_t(10 * (y * 3 + x) + 5));
        file_ = raster::encode_bmp(pic, raster::BmpForm::Index8);
        auto dib = raster::strip_file_header(file_);
        // 60 bytes are fewer than the 1024 that a table of 256 four-byte entries needs by itself,
        // so this resource breaks off before any pixel data.
        truncated_.assign(dib.begin(), dib.begin() + 60);
        // Entries hold raw pointers and sizes, so the bytes behind them are kept in members that
        // live until the table has been cleared. An entry is found by its name, or by its number
        // where the name is null.
        entries_ = {
            {"PIC", 0, res::kTypeBitmap, dib.data(), dib.size()},
            {nullptr, 7, res::kTypeBitmap, dib.data(), dib.size()},
            {"BROKEN", 0, res::kTypeBitmap, truncated_.data(), truncated_.size()},
        };
        res::register_table(entries_);
    }
    static COLORREF colour(int index) { return RGB(index, 0, 255 - index); }

    std::vector<std::uint8_t> file_, truncated_;
    std::vector<res::Entry> entries_;
};

TEST_F(GdiResources, LoadImageFromAResource) {
    struct Case {
        LPCSTR name;
        UINT flags;
        int bits;
    };
    // The cases cover a name, the same name in lower case, a number, and that number written as
    // "#7". Without LR_CREATEDIBSECTION the 8-bit picture is converted to the 32-bit display
    // format and exposes no bits.
    for (auto c : {Case{"PIC", LR_CREATEDIBSECTION, 8}, Case{"pic", 0, 32},
                   Case{MAKEINTRESOURCE(7), LR_CREATEDIBSECTION, 8}, Case{"#7", 0, 32}}) {
        HBITMAP bm = static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), c.name, IMAGE_BITMAP, 0, 0, c.flags));
        ASSERT_NE(bm, nullptr);
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 3);
        EXPECT_EQ(info.bmHeight, 2);
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        EXPECT_EQ(info.bmBits != nullptr, c.bits == 8) << "DIB sections have bits";
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bm);
        EXPECT_EQ(GetPixel(dc, 0, 0), colour(5));
        EXPECT_EQ(GetPixel(dc, 2, 1), colour(55));
        DeleteDC(dc);
        DeleteObject(bm);
    }
}

TEST_F(GdiResources, LoadImageStretchesToAWantedSize) {
    // Doubling 3 x 2 to 6 x 4 turns each source pixel into a 2 x 2 block: (1, 1) still shows index
    // 5, (2, 1) starts index 15, and (5, 3) ends index 55. The section keeps its 8-bit depth.
    HBITMAP bm = static_cast<HBITMAP>(
        LoadImageA(win32::instance(), "PIC", IMAGE_BITMAP, 6, 4, LR_CREATEDIBSECTION));
    ASSERT_NE(bm, nullptr);
    BITMAP info{};
    GetObjectA(bm, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 6);
    EXPECT_EQ(info.bmHeight, 4);
    EXPECT_EQ(info.bmBitsPixel, 8);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bm);
    EXPECT_EQ(GetPixel(dc, 1, 1), colour(5));
    EXPECT_EQ(GetPixel(dc, 2, 1), colour(15));
    EXPECT_EQ(GetPixel(dc, 5, 3), colour(55));
}

TEST_F(GdiResources, MissingOrMalformedGivesNull) {
    const HINSTANCE self = win32::instance();
    EXPECT_EQ(LoadImageA(self, "NOPE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(self, "BROKEN", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "PIC", IMAGE_BITMAP, 0, 0, 0), nullptr)
        << "no module: system bitmaps, of which there are none";
    EXPECT_EQ(LoadImageA(self, "PIC", 1 /* an icon */, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "/no/such/file.bmp", IMAGE_BITMAP, 0, 0,
                         LR_LOADFROMFILE | LR_CREATEDIBSECTION),
              nullptr);
    // A folder, a device, and a regular file whose reads fail.
    for (const char* not_a_file : {"/tmp", "/dev/null", "/proc/self/mem"})
        EXPECT_EQ(LoadImageA(nullptr, not_a_file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr)
            << not_a_file;
    EXPECT_EQ(LoadBitmapA(self, MAKEINTRESOURCE(8)), nullptr);
    // The same module and table do deliver number 7, so the null for number 8 is due to the
    // missing entry and not to a failed registration.
    EXPECT_NE(LoadBitmapA(self, MAKEINTRESOURCE(7)), nullptr);
}

TEST_F(Gdi, LoadImageFromAFile) {
    SKIP_WITHOUT_TESTDATA();
    const auto bytes = read_file(kPal8);
    ASSERT_FALSE(bytes.empty()) << kPal8;
    auto decoded = raster::decode_bmp_file(bytes);
    ASSERT_TRUE(decoded) << decoded.error;
    // The reference refers into decoded, which has to stay alive for the whole test. Expected
    // colours come from the decoder, so the loop checks the loading path against it rather than
    // against fixed values.
    const raster::Surface& ref = decoded.dib->image;
    auto colour_at = [&](int x, int y) {
        std::uint32_t p = 0;
        raster::get_pixel(ref, x, y, p);
        return raster::colorref_from_pixel(ref, p);
    };
    struct Case {
        UINT flags;
        int w, h, bits;
    };
    for (auto c :
         {Case{LR_LOADFROMFILE | LR_CREATEDIBSECTION, 0, 0, 8}, Case{LR_LOADFROMFILE, 0, 0, 32},
          Case{LR_LOADFROMFILE | LR_CREATEDIBSECTION, ref.width() * 2, ref.height(), 8}}) {
        HBITMAP bm = static_cast<HBITMAP>(
            LoadImageA(nullptr, kPal8.c_str(), IMAGE_BITMAP, c.w, c.h, c.flags));
        ASSERT_NE(bm, nullptr);
        BITMAP info{};
        GetObjectA(bm, sizeof info, &info);
        // Only the width is ever doubled, as the third case asks for the original height. Source
        // column x then starts at target column 2x, while y stays as it is.
        const int sx = c.w ? 2 : 1;
        EXPECT_EQ(info.bmWidth, ref.width() * sx);
        EXPECT_EQ(info.bmHeight, ref.height());
        EXPECT_EQ(info.bmBitsPixel, c.bits);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bm);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{ref.width() - 1, ref.height() - 1},
                            std::pair{ref.width() / 2, ref.height() / 3}})
            EXPECT_EQ(GetPixel(dc, x * sx, y), colour_at(x, y)) << x << "," << y;
        DeleteDC(dc);
    }
}

TEST_F(Gdi, DibSectionsOfEveryDepth) {
    struct Case {
        WORD bits;
        DWORD compression;
        DWORD masks[3];
        bool ok;
    };
    // Of the two mask sets only 5-6-5 is accepted; 4-4-4 is refused, as are a compressed section
    // and a depth of 7.
    for (auto c :
         {Case{1, BI_RGB, {}, true}, Case{4, BI_RGB, {}, true}, Case{8, BI_RGB, {}, true},
          Case{16, BI_RGB, {}, true}, Case{16, BI_BITFIELDS, {0xF800, 0x07E0, 0x1F}, true},
          Case{16, BI_BITFIELDS, {0xF00, 0xF0, 0xF}, false}, Case{24, BI_RGB, {}, true},
          Case{32, BI_RGB, {}, true}, Case{8, BI_RLE8, {}, false}, Case{7, BI_RGB, {}, false}}) {
        // The zeroed buffer has room for the largest colour table, so every depth can share it,
        // and any table read from it is black.
        std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        BITMAPINFOHEADER hdr{};
        hdr.biSize = sizeof hdr;
        hdr.biWidth = 5;
        hdr.biHeight = 3;
        hdr.biPlanes = 1;
        hdr.biBitCount = c.bits;
        hdr.biCompression = c.compression;
        std::memcpy(info.data(), &hdr, sizeof hdr);
        // Bit-field masks belong directly after the 40-byte header. For the other cases these 12
        // bytes are zero and leave the table black.
        std::memcpy(info.data() + sizeof hdr, c.masks, sizeof c.masks);
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(bm != nullptr, c.ok) << c.bits << "/" << c.compression;
        if (!bm)
            continue;
        BITMAP b{};
        GetObjectA(bm, sizeof b, &b);
        EXPECT_EQ(b.bmBitsPixel, c.bits);
        EXPECT_EQ(b.bmBits, bits);
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bm);
        // Every depth holds white and black; colour tables here are all black, so for indexed
        // depths white maps to entry 0.
        const COLORREF white = c.bits <= 8 ? RGB(0, 0, 0) : RGB(255, 255, 255);
        // (4, 2) is the last pixel of the 5 x 3 section, so the write also reaches the far corner
        // of its storage.
        EXPECT_EQ(SetPixel(dc, 4, 2, RGB(255, 255, 255)), white);
        DeleteDC(dc);
    }
}

TEST_F(Gdi, PaintDcClipsStretchesToo) {
    HWND w = make_window(40, 40);
    ShowWindow(w, SW_SHOWNORMAL);
    // The first paint is finished before anything is invalidated, so the later WM_PAINT covers
    // only the chosen part and the rest keeps the black class brush.
    drain();
    // window_dc makes a second window here, because window_ is not w; it only lends its display
    // format.
    HBITMAP src = CreateCompatibleBitmap(window_dc(), 1, 1);
    HDC s = CreateCompatibleDC(nullptr);
    SelectObject(s, src);
    SetPixel(s, 0, 0, RGB(255, 255, 255));
    const RECT part{10, 10, 20, 20};
    InvalidateRect(w, &part, FALSE);
    // The handler serves every window of the class, so it paints the window it is given.
    handler_ = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The stretch asks for all 40 x 40 pixels, and the clip of the paint DC alone limits it to
        // the invalid part.
        StretchBlt(dc, 0, 0, 40, 40, s, 0, 0, 1, 1, SRCCOPY);
        EndPaint(h, &ps);
        return 0;
    };
    drain();
    HDC dc = GetDC(w);
    // The right and bottom edges of a RECT are exclusive, so 10 to 19 are painted, while 20 and 9
    // stay black.
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 19, 19), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 20, 19), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 15), RGB(0, 0, 0));
}

} // namespace
