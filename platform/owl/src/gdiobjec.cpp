/*
 * Creates, loads and describes fonts and bitmaps. Constructors that make an object throw TXGdi
 * when they get no handle, and the base destructor deletes what they made. Those that wrap an
 * existing handle do not check it, and own it only with AutoDelete.
 */
#include <owl/dc.h>
#include <owl/gdiobjec.h>

#include <cstring>
#include <string>

TGdiObject::~TGdiObject() {
    if (Handle && ShouldDelete)
        ::DeleteObject(Handle);
}

void TGdiObject::CheckValid(const std::string& why) const {
    if (!Handle)
        throw TXGdi("GDI failure: " + why);
}

TFont::TFont(HFONT handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

TFont::TFont(const LOGFONT* logFont) {
    Handle = logFont ? ::CreateFontIndirectA(logFont) : 0;
    if (!Handle) {
        // A face name may fill all LF_FACESIZE characters without a terminator, hence the bounded
        // length.
        std::string face =
            logFont ? std::string(logFont->lfFaceName, ::strnlen(logFont->lfFaceName, LF_FACESIZE))
                    : std::string();
        CheckValid("font \"" + face + "\" could not be created");
    }
}

bool TFont::GetObject(LOGFONT& logFont) const {
    return ::GetObjectA(Handle, sizeof logFont, &logFont) == int(sizeof logFont);
}

TBitmap::TBitmap(HBITMAP handle, TAutoDelete autoDelete) : TGdiObject(handle, autoDelete) {}

TBitmap::TBitmap(HINSTANCE instance, TResId resId) {
    Handle = ::LoadBitmapA(instance, resId);
    CheckValid("bitmap resource " + resId.ToString() + " could not be loaded");
}

TBitmap::TBitmap(const TDC& dc, int width, int height, bool) {
    // The bitmap takes the format of what dc has selected: a fresh memory context yields a
    // monochrome one, a window's context a colour one on a colour display.
    Handle = ::CreateCompatibleBitmap(dc, width, height);
    CheckValid("a " + std::to_string(width) + " x " + std::to_string(height) +
               " bitmap could not be created");
}

bool TBitmap::GetObject(BITMAP& bitmap) const {
    return ::GetObjectA(Handle, sizeof bitmap, &bitmap) == int(sizeof bitmap);
}

// Asks GDI on each call, and gives 0 when the handle cannot be described as a bitmap.
int TBitmap::Width() const {
    BITMAP bm{};
    return GetObject(bm) ? int(bm.bmWidth) : 0;
}

int TBitmap::Height() const {
    BITMAP bm{};
    return GetObject(bm) ? int(bm.bmHeight) : 0;
}

int TBitmap::BitsPixel() const {
    BITMAP bm{};
    return GetObject(bm) ? int(bm.bmBitsPixel) : 0;
}
