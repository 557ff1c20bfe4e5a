#pragma once
// GDI objects: each wraps one platform handle and, when it owns it, deletes it when destroyed.

#include <owl/color.h>
#include <owl/except.h>
#include <owl/geometry.h>
#include <owl/module.h>

class TDC;

class TGdiObject {
  public:
    virtual ~TGdiObject();
    TGdiObject(const TGdiObject&) = delete;
    TGdiObject& operator=(const TGdiObject&) = delete;

    HGDIOBJ GetHandle() const { return Handle; }
    operator HGDIOBJ() const { return Handle; }
    bool IsGDIObject() const { return Handle != 0; }

  protected:
    TGdiObject() = default;
    TGdiObject(HGDIOBJ handle, TAutoDelete autoDelete)
        : Handle(handle), ShouldDelete(autoDelete == AutoDelete) {}
    // Throws TXGdi with why when the handle could not be had.
    void CheckValid(const std::string& why) const;

    HGDIOBJ Handle = 0;
    bool ShouldDelete = true;
};

class TFont : public TGdiObject {
  public:
    TFont(HFONT handle, TAutoDelete autoDelete = NoAutoDelete);
    explicit TFont(const LOGFONT* logFont);
    explicit TFont(const LOGFONT& logFont) : TFont(&logFont) {}

    operator HFONT() const { return HFONT(Handle); }
    // The description the font was made from.
    bool GetObject(LOGFONT& logFont) const;
};

class TBitmap : public TGdiObject {
  public:
    TBitmap(HBITMAP handle, TAutoDelete autoDelete = NoAutoDelete);
    // A bitmap resource of the module; throws TXGdi when it cannot be loaded.
    TBitmap(HINSTANCE instance, TResId resId);
    // A w x h bitmap in the format of the context's surface, its pixels undefined until drawn.
    // Discardable bitmaps are ordinary ones here, as on 32-bit Windows.
    TBitmap(const TDC& dc, int width, int height, bool discardable = false);

    operator HBITMAP() const { return HBITMAP(Handle); }
    bool GetObject(BITMAP& bitmap) const;
    int Width() const;
    int Height() const;
    TSize Size() const { return TSize(Width(), Height()); }
    int BitsPixel() const;
};
