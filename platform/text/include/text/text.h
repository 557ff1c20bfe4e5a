#pragma once
// Fonts: a font description is matched to an installed face through fontconfig and its glyphs are
// drawn into raster surfaces with FreeType, monochrome, so that drawing a text again in black at
// the same place removes it exactly. Text bytes are Windows-1252.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "raster/surface.h"

namespace text {

// The parts of a LOGFONT the match uses.
struct FontDesc {
    // > 0: cell height (ascent + descent) in pixels; < 0: character height; 0: default 16
    int height = 0;
    int width = 0;    // average character width in pixels; 0: the face's own proportions
    int weight = 400; // 100..900
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    std::uint8_t pitch_and_family = 0; // low 2 bits pitch, bits 4..7 family (FF_ROMAN 0x10, ...)
    std::string face;                  // wanted face name; may be empty
};

// A matched face at a size, got from a FontCache.
class Font {
  public:
    virtual ~Font() = default;

    virtual const std::string& file() const = 0;   // the font file matched
    virtual const std::string& family() const = 0; // its family name
    virtual int ascent() const = 0;                // pixels above the baseline
    virtual int descent() const = 0;               // pixels below it
    int cell_height() const { return ascent() + descent(); }
    virtual int average_width() const = 0;
    virtual int text_width(std::string_view cp1252) const = 0; // advance of the whole text

    // Draws the text with the top-left corner of its cell at (x, y): only glyph pixels change, and
    // they get the raw value pixel. Clipped to clip and to the surface. Returns the bounds of the
    // pixels written (empty when none were), for the caller to show no more than that.
    virtual raster::Rect draw(raster::Surface& dst, int x, int y, std::string_view cp1252,
                              std::uint32_t pixel, raster::Rect clip) const = 0;
};

// Fonts by description: getting the same description again returns the same object, with its
// rasterised glyphs already cached. The platform context keeps the program's; a font keeps the
// FreeType and fontconfig state it needs alive after its cache is gone.
class FontCache {
  public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // Never null: a face that is not installed falls back by family and pitch (serif for roman
    // and decorative, sans for swiss, mono for fixed pitch), then to any listed face FreeType can
    // open, the closest in pitch and kind first. With no usable face at all, the font keeps its
    // cell and advances but shows no glyphs, and one line on standard error says so, once per
    // cache.
    std::shared_ptr<const Font> get(const FontDesc& desc);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace text
