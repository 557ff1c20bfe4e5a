// Palettes: 256 entries that 8-bit surfaces convert through.

#include <algorithm>

#include <ddraw.h>

#include "objects.h"

namespace ddraw {

// The caller must supply all 256 entries; there is no count to check.
Palette::Palette(const PALETTEENTRY* entries) {
    std::copy(entries, entries + 256, entries_.begin());
}

ULONG Palette::Release() {
    ULONG left = --refs_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
    // Testing base first keeps the unsigned subtraction from wrapping. From base 250, a count of 6
    // passes and 7 is refused.
    if (!out || base > 256 || count > 256 - base) {
        return DDERR_INVALIDPARAMS;
    }
    std::copy(entries_.begin() + base, entries_.begin() + base + count, out);
    return DD_OK;
}

HRESULT Palette::SetEntries(DWORD, DWORD first, DWORD count, LPPALETTEENTRY in) {
    if (!in || first > 256 || count > 256 - first) {
        return DDERR_INVALIDPARAMS;
    }
    // Surfaces hold converted copies of this table, so the change shows once a surface using the
    // palette next runs refresh_palette().
    std::copy(in, in + count, entries_.begin() + first);
    return DD_OK;
}

std::vector<raster::Rgb> Palette::table() const {
    std::vector<raster::Rgb> t(256);
    for (int i = 0; i < 256; ++i) {
        t[i] = {entries_[i].peRed, entries_[i].peGreen, entries_[i].peBlue};
    }
    return t;
}

} // namespace ddraw
