// Device contexts and GDI objects on real bitmaps and windows of the layer.

#include <owl/dc.h>
#include <owl/except.h>
#include <owl/gdiobjec.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <res/res.h>

#include "owl_fixture.h"

namespace {

// Drives device contexts, bitmaps and fonts through the framework's wrappers and checks the
// outcome by reading pixels, attributes or raw handles back. A DcTest case draws into a fresh 64 x
// 48 window or into memory contexts made from its client context. Selection is the recurring
// concern: the platform refuses to delete an object that a context still holds, so cases select,
// restore and then examine the handles. The resource table is shared state, which TearDown empties
// for the next case. The colour and geometry checks at the end need no window.
class DcTest : public OwlTest {
  protected:
    void SetUp() override {
        // The base goes first: it resets the platform and installs the host, and make_window needs
        // both.
        OwlTest::SetUp();
        wnd_ = make_window(64, 48, "dc");
        ASSERT_NE(wnd_, nullptr);
    }
    void TearDown() override {
        res::clear();
        OwlTest::TearDown();
    }

    // Sets a w x h area of a context to one colour.
    static void fill(TDC& dc, int w, int h, TColor color) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dc.SetPixel(x, y, color);
    }

    HWND wnd_ = nullptr;
};

TEST_F(DcTest, AMissingBitmapResourceThrowsTXGdi) {
    res::clear();
    try {
        TBitmap bitmap(::GetModuleHandleA(0), 4);
        ADD_FAILURE() << "no exception";
    } catch (TXGdi& x) {
        EXPECT_EQ(x.why(), "GDI failure: bitmap resource 4 could not be loaded");
        // These conversions compile only if TXGdi derives publicly from TXOwl, and TXOwl from
        // TXBase.
        TXOwl& owl = x; // the framework's hierarchy, for handlers that catch the base
        TXBase& base = owl;
        EXPECT_STREQ(base.what(), x.why().c_str());
    }
    EXPECT_THROW(TBitmap(::GetModuleHandleA(0), "ALL"), TXGdi);
}

// A 2 x 3 DIB of 24 bits (bottom-up rows of 8 bytes), as a bitmap resource holds it.
std::vector<std::uint8_t> small_dib() {
    // Two pixels of 3 bytes make 6, padded to 8 per row, so the size is 40 + 24 = 64 bytes. The
    // zero fill leaves the unset pixels black.
    std::vector<std::uint8_t> dib(40 + 3 * 8, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib[at + i] = std::uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, 2);
    put32(8, 3);
    dib[12] = 1;  // planes
    dib[14] = 24; // bits per pixel
    // Top row (stored last): blue, green.
    std::uint8_t* top = dib.data() + 40 + 2 * 8;
    // Pixels are stored blue, green, red: byte 0 is the blue of pixel 0, and byte 4 = 3 + 1 is the
    // green of pixel 1.
    top[0] = 255;
    top[4] = 255;
    return dib;
}

TEST_F(DcTest, ABitmapResourceLoadsWithItsSize) {
    // The entry keeps a raw pointer into dib, and TearDown clears the table only after the body's
    // locals are gone, so both need static storage.
    static const std::vector<std::uint8_t> dib = small_dib();
    static const res::Entry entries[] = {{nullptr, 7, res::kTypeBitmap, dib.data(), dib.size()}};
    res::register_table(entries);
    TBitmap bitmap(::GetModuleHandleA(0), 7);
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Height(), 3);

    TClientDC client(wnd_);
    TMemoryDC mem(client);
    mem.SelectObject(bitmap);
    // Row 0 has to be the top row although the DIB stores it last; (0, 2) is the row stored first.
    EXPECT_EQ(mem.GetPixel(0, 0), TColor(0, 0, 255));
    EXPECT_EQ(mem.GetPixel(1, 0), TColor(0, 255, 0));
    EXPECT_EQ(mem.GetPixel(0, 2), TColor::Black);
}

TEST_F(DcTest, CompatibleBitmapsBlitAndStretchIntoTheWindow) {
    TClientDC client(wnd_);
    TBitmap bitmap(client, 4, 4);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Height(), 4);
    {
        TMemoryDC mem(client);
        mem.SelectObject(bitmap);
        fill(mem, 4, 4, TColor(200, 100, 50));
        // One odd pixel marks where the source origin lands; a uniform square would hide a shift
        // within the block.
        mem.SetPixel(0, 0, TColor(1, 2, 3));

        EXPECT_TRUE(client.BitBlt(10, 10, 4, 4, mem, 0, 0, SRCCOPY));
        EXPECT_EQ(client.GetPixel(10, 10), TColor(1, 2, 3));
        // A 4 x 4 copy to (10, 10) covers 10 to 13 both ways, so (13, 13) is its last pixel and
        // (14, 14) stays untouched.
        EXPECT_EQ(client.GetPixel(13, 13), TColor(200, 100, 50));
        EXPECT_EQ(client.GetPixel(14, 14), TColor::Black);

        // Each source pixel becomes a 2 x 2 block.
        EXPECT_TRUE(client.StretchBlt(TRect(20, 20, 28, 28), mem, TRect(0, 0, 4, 4)));
        EXPECT_EQ(client.GetPixel(21, 21), TColor(1, 2, 3));
        EXPECT_EQ(client.GetPixel(22, 21), TColor(200, 100, 50));
        EXPECT_EQ(client.GetPixel(27, 27), TColor(200, 100, 50));

        // The mask rule: AND clears, OR paints.
        fill(mem, 4, 4, TColor::Black);
        // Right and bottom are exclusive, so this clears 10 and 11 both ways; (12, 12) keeps the
        // colour of the first blit, as the last check shows.
        client.BitBlt(TRect(10, 10, 12, 12), mem, TPoint(0, 0), SRCAND);
        EXPECT_EQ(client.GetPixel(11, 11), TColor::Black);
        fill(mem, 4, 4, TColor(0, 0, 255));
        client.BitBlt(10, 10, 1, 1, mem, 0, 0, SRCPAINT);
        EXPECT_EQ(client.GetPixel(10, 10), TColor(0, 0, 255));
        EXPECT_EQ(client.GetPixel(12, 12), TColor(200, 100, 50));
    }
    // The memory context gave the bitmap back when it went: it can be deleted now.
    HBITMAP handle = bitmap;
    EXPECT_TRUE(::DeleteObject(handle));
}

TEST_F(DcTest, RestoreBitmapSelectsTheOriginalAgain) {
    TClientDC client(wnd_);
    TBitmap first(client, 2, 2), second(client, 2, 2);
    TMemoryDC mem(client);
    mem.SelectObject(first);
    // RestoreBitmap has to go back past first to the bitmap the context began with. Remembering
    // just the previous selection would leave first selected.
    mem.SelectObject(second);
    mem.RestoreBitmap();
    // Neither is selected any more: selecting one returns the context's own original.
    HGDIOBJ original = ::SelectObject(mem, HGDIOBJ(HBITMAP(first)));
    EXPECT_NE(original, HGDIOBJ(HBITMAP(first)));
    EXPECT_NE(original, HGDIOBJ(HBITMAP(second)));
    ::SelectObject(mem, original);
}

LOGFONT test_font(const char* face, int height) {
    LOGFONT lf{};
    lf.lfHeight = height;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed structure keeps the last byte as
    // terminator, even for a name that is too long.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

TEST_F(DcTest, SaveAndRestoreBringBackColourModeAndFont) {
    TClientDC dc(wnd_);
    TFont font(test_font("DejaVu Sans", 14));
    LOGFONT back{};
    ASSERT_TRUE(font.GetObject(back));
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");

    dc.SetTextColor(TColor(255, 0, 0));
    int level = dc.SaveDC();
    EXPECT_GT(level, 0);
    dc.SetTextColor(TColor(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(font);
    // -1 names the most recent save, so the colour, mode and font set since then are undone
    // together.
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), TColor(255, 0, 0));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    // The restore put the earlier font back, so the created one can be deleted.
    HFONT handle = font;
    HGDIOBJ current = ::SelectObject(dc, HGDIOBJ(handle));
    EXPECT_NE(current, HGDIOBJ(handle));
    ::SelectObject(dc, current);
}

TEST_F(DcTest, RestoreFontDeselectsTheFont) {
    TClientDC dc(wnd_);
    auto* font = new TFont(test_font("DejaVu Sans", 14));
    // The raw handle outlives the wrapper, so the platform can still be asked about it after the
    // delete.
    HFONT handle = *font;
    dc.SelectObject(*font);
    EXPECT_FALSE(::DeleteObject(HGDIOBJ(handle))); // still selected: the platform refuses
    dc.RestoreFont();
    delete font; // now it goes
    LOGFONT lf{};
    EXPECT_EQ(::GetObjectA(HGDIOBJ(handle), sizeof lf, &lf), 0);
}

// A context whose attributes live on a second handle, as a print preview's do.
class TSplitDC : public TDC {
  public:
    TSplitDC(HDC output, HDC attributes) : TDC(output), Attributes(attributes) {}
    // Attributes belongs to this class, so setters inherited from TDC can reach the second handle
    // just through this function.
    HDC GetAttributeHDC() const { return Attributes; }
    HDC Attributes;
};

TEST_F(DcTest, SetBkModeReachesBothHandlesWhenTheyDiffer) {
    TClientDC client(wnd_);
    TMemoryDC output(client), attributes(client);
    TSplitDC split(output, attributes);
    EXPECT_EQ(split.SetBkMode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(::GetBkMode(output), TRANSPARENT);
    EXPECT_EQ(::GetBkMode(attributes), TRANSPARENT);
    split.SetTextColor(TColor(9, 8, 7));
    EXPECT_EQ(::GetTextColor(output), RGB(9, 8, 7));
    EXPECT_EQ(::GetTextColor(attributes), RGB(9, 8, 7));
}

TEST_F(DcTest, TextOutDrawsTheFirstCountCharacters) {
    TClientDC dc(wnd_);
    TFont font(test_font("DejaVu Sans", 20));
    dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(TColor::White);
    // Counts the exactly white pixels in columns x0 to x1 - 1 over the window's 48 rows.
    auto lit = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = x0; x < x1; ++x)
                n += dc.GetPixel(x, y) == TColor::White;
        return n;
    };
    // The string has two letters but the count is 1: a second letter would light pixels from
    // column oneWidth on.
    EXPECT_TRUE(dc.TextOut(TPoint(0, 0), "II", 1));
    int oneWidth = dc.GetTextExtent("I").cx;
    EXPECT_GT(lit(0, oneWidth), 0);
    EXPECT_EQ(lit(oneWidth, 64), 0);
    // font was declared after dc and is destroyed before it, so it has to be deselected here for
    // its handle to be deletable.
    dc.RestoreFont();
}

TEST(ColorTest, ChannelsSitInTheirBytes) {
    TColor c(1, 2, 3);
    // Red is the low byte: 1 + (2 << 8) + (3 << 16) = 0x030201.
    EXPECT_EQ(COLORREF(c), 0x030201u);
    EXPECT_EQ(c.Red(), 1);
    EXPECT_EQ(c.Green(), 2);
    EXPECT_EQ(c.Blue(), 3);
    EXPECT_EQ(TColor(300, -1, 256), TColor(44, 255, 0)); // each channel keeps its low byte
    EXPECT_EQ(COLORREF(TColor::LtGreen), 0x00FF00u);
}

TEST(GeometryTest, RectanglesFromPointsAndSizes) {
    TRect r(TPoint(10, 20), TSize(30, 40));
    EXPECT_EQ(r, TRect(10, 20, 40, 60));
    EXPECT_EQ(r.Size(), TSize(30, 40));
    // The intersection takes the larger left and top and the smaller right and bottom: 30, 50, 40,
    // 60.
    EXPECT_EQ(r & TRect(30, 50, 100, 100), TRect(30, 50, 40, 60));
    EXPECT_TRUE((r & TRect(100, 100, 120, 120)).IsEmpty());
    EXPECT_EQ(r | TRect(0, 0, 5, 5), TRect(0, 0, 40, 60));
    EXPECT_TRUE(r.Contains(TPoint(10, 20)));
    // The right edge is 10 + 30 = 40 and is exclusive, so x = 40 is already outside.
    EXPECT_FALSE(r.Contains(TPoint(40, 20)));
}

} // namespace
