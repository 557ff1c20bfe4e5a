#pragma once
// Device contexts. A TDC draws through an output handle and keeps its attributes (text colour,
// background mode, ...) on an attribute handle; both are the same context here, but the setters
// reach both when they differ, as the framework has always done.
//
// The state-changing and text members are virtual so that a derived context can watch what is
// drawn through it (and forward to these).

#include <owl/color.h>
#include <owl/gdiobjec.h>
#include <owl/geometry.h>

class TDC {
  public:
    // Wraps a context made elsewhere; it is not deleted with the object.
    explicit TDC(HDC handle);
    virtual ~TDC();
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    operator HDC() const { return Handle; }
    virtual HDC GetAttributeHDC() const { return Handle; }

    // Pushes the context's state; returns its save level, 0 on failure.
    virtual int SaveDC() const;
    // Pops back to a saved level (-1: the latest).
    virtual bool RestoreDC(int savedIndex = -1);

    // The first object of a kind selected through the TDC remembers what it replaced, so that
    // the Restore calls (and the destructor) can put the original back.
    virtual void SelectObject(const TFont& font);
    virtual void SelectObject(const TBitmap& bitmap);
    virtual void RestoreFont();
    virtual void RestoreBitmap();
    virtual void RestoreObjects();

    virtual TColor GetTextColor() const;
    virtual TColor SetTextColor(TColor color);
    virtual TColor SetBkColor(TColor color);
    virtual int GetBkMode() const;
    virtual int SetBkMode(int mode);

    // count -1 draws the whole zero-terminated text.
    virtual bool TextOut(int x, int y, const char* str, int count = -1);
    bool TextOut(const TPoint& p, const char* str, int count = -1) {
        return TextOut(p.x, p.y, str, count);
    }
    TSize GetTextExtent(const char* str, int count = -1) const;

    bool BitBlt(int dstX, int dstY, int w, int h, const TDC& srcDC, int srcX, int srcY,
                uint32 rop = SRCCOPY);
    bool BitBlt(const TRect& dst, const TDC& srcDC, const TPoint& src, uint32 rop = SRCCOPY) {
        return BitBlt(dst.left, dst.top, dst.Width(), dst.Height(), srcDC, src.x, src.y, rop);
    }
    bool StretchBlt(int dstX, int dstY, int dstW, int dstH, const TDC& srcDC, int srcX, int srcY,
                    int srcW, int srcH, uint32 rop = SRCCOPY);
    bool StretchBlt(const TRect& dst, const TDC& srcDC, const TRect& src, uint32 rop = SRCCOPY) {
        return StretchBlt(dst.left, dst.top, dst.Width(), dst.Height(), srcDC, src.left, src.top,
                          src.Width(), src.Height(), rop);
    }

    TColor GetPixel(int x, int y) const;
    TColor GetPixel(const TPoint& p) const { return GetPixel(p.x, p.y); }
    TColor SetPixel(int x, int y, TColor color);
    TColor SetPixel(const TPoint& p, TColor color) { return SetPixel(p.x, p.y, color); }

  protected:
    TDC() = default;

    HDC Handle = 0;
    bool ShouldDelete = false; // DeleteDC at destruction
    HFONT OrgFont = 0;
    HBITMAP OrgBitmap = 0;
};

// The client area of a window: GetDC, and ReleaseDC when destroyed.
class TClientDC : public TDC {
  public:
    explicit TClientDC(HWND wnd);
    ~TClientDC() override;

  protected:
    HWND Wnd;
};

// A context for WM_PAINT: BeginPaint, and EndPaint when destroyed.
class TPaintDC : public TDC {
  public:
    explicit TPaintDC(HWND wnd);
    ~TPaintDC() override;

    PAINTSTRUCT Ps;

  protected:
    HWND Wnd;
};

// An off-screen context compatible with another one (or with the screen). Its destructor puts
// back the original bitmap and deletes it.
class TMemoryDC : public TDC {
  public:
    TMemoryDC();
    explicit TMemoryDC(const TDC& dc);
    ~TMemoryDC() override;
};
