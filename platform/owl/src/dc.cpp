/*
 * Drawing goes to the output DC, text attributes are read from the attribute DC, and state changes
 * reach both when the two differ. Selecting a font or bitmap remembers the object it displaced, so
 * that it can be put back before the context is given up. Each derived class obtains its handle in
 * its own way, throws TXGdi when it gets none, and returns it with the matching platform call.
 */
#include <owl/dc.h>

#include <cstring>
#include <string>

namespace {

// Where the attributes live in a DC of their own, a state change reaches the output DC too;
// the answer is the attribute DC's.
template <class Call> auto on_both(const TDC& dc, Call call) {
    // When both are the same DC the call must run once only: a second SaveDC would push another
    // level, and a second SetTextColor would return the new colour as the old one.
    if (dc.GetHDC() != dc.GetAttributeHDC())
        call(dc.GetHDC());
    return call(dc.GetAttributeHDC());
}

} // namespace

TDC::TDC(HDC handle) : Handle(handle) {}

TDC::~TDC() {
    if (!Handle)
        return;
    // GDI does not delete an object while it is selected, so the original ones go back first and
    // the wrappers can then delete theirs.
    RestoreObjects();
    if (ShouldDelete)
        ::DeleteDC(Handle);
}

int TDC::SaveDC() const {
    return on_both(*this, [](HDC dc) { return ::SaveDC(dc); });
}

// One index serves both DCs, so a positive savedIndex fits only while both have been saved equally
// often.
bool TDC::RestoreDC(int savedIndex) {
    return on_both(*this, [&](HDC dc) { return ::RestoreDC(dc, savedIndex); }) != FALSE;
}

void TDC::SelectObject(const TFont& font) {
    HFONT old = HFONT(::SelectObject(GetHDC(), HGDIOBJ(HFONT(font))));
    // Only the first displaced font is kept: after selecting A and then B over the original S,
    // OrgFont is still S.
    if (old && !OrgFont)
        OrgFont = old;
}

void TDC::SelectObject(const TBitmap& bitmap) {
    HBITMAP old = HBITMAP(::SelectObject(GetHDC(), HGDIOBJ(HBITMAP(bitmap))));
    if (old && !OrgBitmap)
        OrgBitmap = old;
}

void TDC::RestoreFont() {
    if (OrgFont) {
        ::SelectObject(GetHDC(), HGDIOBJ(OrgFont));
        OrgFont = 0;
    }
}

void TDC::RestoreBitmap() {
    if (OrgBitmap) {
        ::SelectObject(GetHDC(), HGDIOBJ(OrgBitmap));
        OrgBitmap = 0;
    }
}

void TDC::RestoreObjects() {
    RestoreFont();
    RestoreBitmap();
}

TColor TDC::GetTextColor() const {
    return ::GetTextColor(GetAttributeHDC());
}

TColor TDC::SetTextColor(TColor color) {
    return on_both(*this, [&](HDC dc) { return ::SetTextColor(dc, color); });
}

TColor TDC::SetBkColor(TColor color) {
    return on_both(*this, [&](HDC dc) { return ::SetBkColor(dc, color); });
}

int TDC::GetBkMode() const {
    return ::GetBkMode(GetAttributeHDC());
}

int TDC::SetBkMode(int mode) {
    return on_both(*this, [&](HDC dc) { return ::SetBkMode(dc, mode); });
}

// A negative count means that str ends with a null character and is measured here.
bool TDC::TextOut(int x, int y, const char* str, int count) {
    if (!str)
        return false;
    if (count < 0)
        count = int(std::strlen(str));
    return ::TextOutA(GetHDC(), x, y, str, count) != FALSE;
}

TSize TDC::GetTextExtent(const char* str, int count) const {
    SIZE size{};
    if (str) {
        if (count < 0)
            count = int(std::strlen(str));
        ::GetTextExtentPoint32A(GetAttributeHDC(), str, count, &size);
    }
    return TSize(size);
}

bool TDC::BitBlt(int dstX, int dstY, int w, int h, const TDC& srcDC, int srcX, int srcY,
                 uint32 rop) {
    return ::BitBlt(GetHDC(), dstX, dstY, w, h, srcDC.GetHDC(), srcX, srcY, rop) != FALSE;
}

bool TDC::StretchBlt(int dstX, int dstY, int dstW, int dstH, const TDC& srcDC, int srcX, int srcY,
                     int srcW, int srcH, uint32 rop) {
    return ::StretchBlt(GetHDC(), dstX, dstY, dstW, dstH, srcDC.GetHDC(), srcX, srcY, srcW, srcH,
                        rop) != FALSE;
}

TColor TDC::GetPixel(int x, int y) const {
    return ::GetPixel(GetHDC(), x, y);
}

TColor TDC::SetPixel(int x, int y, TColor color) {
    return ::SetPixel(GetHDC(), x, y, color);
}

namespace {

void check_valid(HDC handle, const char* what) {
    if (!handle)
        throw TXGdi(std::string("GDI failure: ") + what + " could not be created");
}

} // namespace

TClientDC::TClientDC(HWND wnd) : TDC(::GetDC(wnd)), Wnd(wnd) {
    check_valid(Handle, "a client-area context");
}

TClientDC::~TClientDC() {
    if (!Handle)
        return;
    RestoreObjects();
    ::ReleaseDC(Wnd, Handle);
    // ~TDC runs next; a zero Handle keeps it away from the released context.
    Handle = 0;
}

TPaintDC::TPaintDC(HWND wnd) : Ps(), Wnd(wnd) {
    // Assigned in the body because BeginPaint fills Ps, a member that does not exist yet while the
    // base is constructed. EndPaint needs the same Ps.
    Handle = ::BeginPaint(wnd, &Ps);
    check_valid(Handle, "a paint context");
}

TPaintDC::~TPaintDC() {
    if (!Handle)
        return;
    RestoreObjects();
    ::EndPaint(Wnd, &Ps);
    Handle = 0;
}

TMemoryDC::TMemoryDC() : TDC(::CreateCompatibleDC(0)) {
    check_valid(Handle, "a memory context");
    // Makes ~TDC delete the context. Until a bitmap is selected, a new memory context has a
    // surface of one monochrome pixel.
    ShouldDelete = true;
}

TMemoryDC::TMemoryDC(const TDC& dc) : TDC(::CreateCompatibleDC(dc.GetHDC())) {
    check_valid(Handle, "a memory context");
    ShouldDelete = true;
}

TMemoryDC::~TMemoryDC() = default;
