// Fonts and text output: glyph-only transparent drawing, exact overdraw, cell placement, the
// opaque background, and the device context's save stack.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "fixture.h"

namespace {

using w32test::Win32Test;

// Draws text into a 200 by 60 memory bitmap and judges the result by reading pixels back. Set-up
// selects the bitmap into dc_ and paints it black, the ground that several tests later compare
// with. Most tests set the mode and colour, draw, and take a snapshot with pixels(), sometimes
// clearing with fill() between two drawings. The last test draws in a real window instead and
// inspects what the host put on its screen.
class Text : public Win32Test {
  protected:
    void SetUp() override {
        Win32Test::SetUp();
        HWND w = make_window(16, 16);
        dc_ = CreateCompatibleDC(nullptr);
        // The bitmap is made from the window's context because a new memory context on Windows
        // holds a one-bit bitmap, and a bitmap compatible with that would have no colours.
        HDC wdc = GetDC(w);
        bitmap_ = CreateCompatibleBitmap(wdc, 200, 60);
        ReleaseDC(w, wdc);
        SelectObject(dc_, bitmap_);
        fill(RGB(0, 0, 0));
    }
    void fill(COLORREF c) {
        const RECT all{0, 0, 200, 60};
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc_, &all, b);
        DeleteObject(b);
    }
    static LOGFONTA font(LONG height, LONG width, const char* face) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWidth = width;
        lf.lfWeight = FW_NORMAL;
        lf.lfQuality = PROOF_QUALITY;
        lf.lfPitchAndFamily = FF_DECORATIVE | VARIABLE_PITCH;
        // At most 31 characters are copied into the zeroed structure, so the name stays terminated
        // even when the face is longer.
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        return lf;
    }
    // Every pixel's COLORREF, row by row.
    std::vector<COLORREF> pixels() const {
        // Pixel (x, y) ends up at index y * 200 + x, which the placement test uses to compare two
        // snapshots.
        std::vector<COLORREF> out;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                out.push_back(GetPixel(dc_, x, y));
        return out;
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

TEST_F(Text, TransparentChangesOnlyGlyphPixels) {
    fill(RGB(10, 20, 30));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 255, 0));
    ASSERT_TRUE(TextOutA(dc_, 5, 5, "Testing AI INTERFACE", 20));
    int glyph = 0;
    for (COLORREF c : pixels()) {
        // Two colours and nothing between them: a blended glyph edge or a filled cell would bring
        // in a third.
        ASSERT_TRUE(c == RGB(10, 20, 30) || c == RGB(0, 255, 0)) << std::hex << c;
        glyph += c == RGB(0, 255, 0);
    }
    EXPECT_GT(glyph, 50);
}

TEST_F(Text, OpaqueFillsTheCellWithTheBackground) {
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(0, 0, 200));
    SetTextColor(dc_, RGB(255, 255, 255));
    SIZE cell{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc_, "Hello", 5, &cell));
    ASSERT_GT(cell.cx, 0);
    ASSERT_GT(cell.cy, 0);
    ASSERT_TRUE(TextOutA(dc_, 20, 10, "Hello", 5));
    // The cell is half open: it covers x from 20 to 20 + cx - 1 and y from 10 to 10 + cy - 1. The
    // three checks after the loop read the pixels just left of it, right of it and below it, which
    // must still be black.
    for (int y = 10; y < 10 + cell.cy; ++y)
        for (int x = 20; x < 20 + cell.cx; ++x) {
            const COLORREF c = GetPixel(dc_, x, y);
            ASSERT_TRUE(c == RGB(0, 0, 200) || c == RGB(255, 255, 255)) << x << "," << y;
        }
    EXPECT_EQ(GetPixel(dc_, 19, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc_, 20 + cell.cx, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc_, 20, 10 + cell.cy), RGB(0, 0, 0));
}

TEST_F(Text, BlackOverdrawRemovesTheTextExactly) {
    const auto before = pixels();
    SetBkMode(dc_, TRANSPARENT);
    LOGFONTA lf = font(13, 8, "Stop");
    HFONT f = CreateFontIndirectA(&lf);
    SelectObject(dc_, f);
    SetTextColor(dc_, RGB(201, 0, 0));
    TextOutA(dc_, 3, 30, "Under MOONRISE - By: NIGHT OWL LABS", 35);
    // Without this check the test would also pass if neither call drew anything.
    ASSERT_NE(pixels(), before);
    SetTextColor(dc_, RGB(0, 0, 0));
    // The same string, font and point must touch the same pixels again. A blended edge in the
    // first drawing would leave a trace here.
    TextOutA(dc_, 3, 30, "Under MOONRISE - By: NIGHT OWL LABS", 35);
    EXPECT_EQ(pixels(), before);
}

TEST_F(Text, TextSitsWithItsTopLeftAtThePoint) {
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    TextOutA(dc_, 0, 0, "Tg", 2);
    const auto at_origin = pixels();
    fill(RGB(0, 0, 0));
    TextOutA(dc_, 17, 9, "Tg", 2);
    const auto moved = pixels();
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const COLORREF a = at_origin[std::size_t(y * 200 + x)];
            if (a == RGB(0, 0, 0))
                continue;
            ++ink;
            // These bounds keep the index honest: past column 199 it would run on into the next
            // row. Ink at (2, 3), for example, is looked up at (19, 12), index 12 * 200 + 19 =
            // 2419.
            ASSERT_LT(x + 17, 200);
            ASSERT_LT(y + 9, 60);
            ASSERT_EQ(moved[std::size_t((y + 9) * 200 + x + 17)], a) << x << "," << y;
        }
    ASSERT_GT(ink, 0);
    // The ink lies inside the cell below and to the right of the point.
    SIZE cell{};
    GetTextExtentPoint32A(dc_, "Tg", 2, &cell);
    // The first loop visits only pixels that had ink at the origin. This one starts from the moved
    // picture, so stray ink above or to the left of the point is caught too.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (moved[std::size_t(y * 200 + x)] != RGB(0, 0, 0)) {
                EXPECT_GE(x, 17);
                EXPECT_GE(y, 9);
                EXPECT_LT(y, 9 + cell.cy);
            }
}

TEST_F(Text, SaveAndRestoreBringBackFontColourAndMode) {
    HGDIOBJ default_font = GetStockObject(SYSTEM_FONT);
    SetTextColor(dc_, RGB(1, 1, 1));
    SetBkMode(dc_, OPAQUE);
    // SaveDC returns the depth of the stack, so the first save gives 1 and the one below gives 2.
    const int level = SaveDC(dc_);
    EXPECT_EQ(level, 1);
    LOGFONTA lf = font(12, 6, "Times New Roman");
    HFONT f = CreateFontIndirectA(&lf);
    EXPECT_EQ(SelectObject(dc_, f), default_font);
    SetTextColor(dc_, RGB(2, 2, 2));
    SetBkMode(dc_, TRANSPARENT);
    EXPECT_EQ(SaveDC(dc_), 2);
    SetTextColor(dc_, RGB(3, 3, 3));
    // A font that is selected into a context can't be deleted. The same call succeeds further
    // down, once the restores have put the stock font back.
    EXPECT_FALSE(DeleteObject(f)) << "selected: kept";

    // A negative number counts back from the top, so -1 undoes the latest save and leaves one. The
    // positive 1 below names that remaining level directly.
    EXPECT_TRUE(RestoreDC(dc_, -1));
    EXPECT_EQ(GetTextColor(dc_), RGB(2, 2, 2));
    EXPECT_TRUE(RestoreDC(dc_, 1));
    EXPECT_EQ(GetTextColor(dc_), RGB(1, 1, 1));
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
    // SelectObject returns what was selected before, so selecting the stock font again reveals
    // which font the restore brought back.
    EXPECT_EQ(SelectObject(dc_, default_font), default_font) << "the font came back";
    EXPECT_FALSE(RestoreDC(dc_, -1)) << "nothing left to restore";
    EXPECT_FALSE(RestoreDC(dc_, 1));
    EXPECT_TRUE(DeleteObject(f));

    // The selected bitmap is part of the state too.
    SaveDC(dc_);
    HBITMAP other = CreateCompatibleBitmap(dc_, 2, 2);
    SelectObject(dc_, other);
    EXPECT_TRUE(RestoreDC(dc_, -1));
    // Both calls must name the very same surface. Only then is the other bitmap free to be
    // deleted.
    EXPECT_EQ(win32::dc_surface(dc_), win32::bitmap_surface(bitmap_));
    EXPECT_TRUE(DeleteObject(other));
}

TEST_F(Text, FontsDescribeThemselves) {
    LOGFONTA lf = font(13, 8, "Stop");
    HFONT f = CreateFontIndirectA(&lf);
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(f, sizeof back, &back), int(sizeof back));
    EXPECT_EQ(back.lfHeight, 13);
    EXPECT_STREQ(back.lfFaceName, "Stop");
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    // Two fonts from one description draw alike.
    HFONT g = CreateFontIndirectA(&lf);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    SelectObject(dc_, f);
    TextOutA(dc_, 0, 0, "abc", 3);
    const auto one = pixels();
    // Transparent drawing leaves old ink in place, so without clearing, missing pixels in the
    // second drawing would go unnoticed.
    fill(RGB(0, 0, 0));
    SelectObject(dc_, g);
    TextOutA(dc_, 0, 0, "abc", 3);
    EXPECT_EQ(pixels(), one);
}

TEST_F(Text, WindowTextIsHandedToTheHost) {
    HWND w = make_window(100, 40);
    ShowWindow(w, SW_SHOWNORMAL);
    drain();
    // The first paint is shown before any text is drawn, so that the rectangle examined later
    // belongs to the text alone.
    host_->show_pending();
    HDC dc = GetDC(w);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, 2, 2, "MMMM", 4);
    ReleaseDC(w, dc);
    host_->advance(100);
    drain();
    host_->show_pending();
    const raster::Surface* screen = host_->screen(win32::host_window(w));
    ASSERT_NE(screen, nullptr);
    // What was shown is the box of the glyphs' pixels: every lit pixel, no more.
    const auto* state = host_->window(win32::host_window(w));
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->last_shown.size(), 1u);
    const raster::Rect shown = state->last_shown[0];
    // The limits start outside the 100 by 40 window, so the first lit pixel replaces all four.
    int lit = 0, left = 100, top = 40, right = -1, bottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            std::uint32_t p = 0;
            raster::get_pixel(*screen, x, y, p);
            if ((p & 0xFFFFFF) != 0xFFFFFF)
                continue;
            ++lit;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x), bottom = std::max(bottom, y);
        }
    EXPECT_GT(lit, 20);
    // The right and bottom limits are inclusive, hence the + 1: lit columns 3 to 40 make a width
    // of 38.
    EXPECT_EQ(shown, (raster::Rect{left, top, right + 1 - left, bottom + 1 - top}));
}

} // namespace
