#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "cp1252.h"
#include "faces.h"
#include "text/text.h"

namespace text {

namespace {

constexpr int kDefaultCellHeight = 16;
// Pixel sizes past this are clamped: a glyph is kept as spans and a larger em only costs memory.
constexpr int kMaxPixelSize = 2048;
// Fonts the cache keeps while nothing else holds them.
constexpr std::size_t kCacheCapacity = 64;

// FreeType and the list of installed faces, shared by every font; a font keeps them alive.
struct Engine {
    FT_Library library = nullptr;
    std::unique_ptr<Faces> faces;
    std::mutex face_mutex; // FT_New_Face and FT_Done_Face change the library's face list
    std::once_flag undrawn_reported;

    Engine() {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
        faces = installed_faces();
    }
    ~Engine() {
        faces.reset();
        if (library)
            FT_Done_FreeType(library);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Text without glyphs looks like a program fault; one line says why, however many fonts
    // and draws follow.
    void report_undrawn(const char* why) {
        std::call_once(undrawn_reported,
                       [why] { std::fprintf(stderr, "text: %s; text is not drawn\n", why); });
    }
};

// A run of glyph pixels on one row: dy from the baseline (negative above), dx from the pen.
struct Span {
    int dy, dx, len;
};

struct Glyph {
    int advance = 0;
    std::vector<Span> spans;
    int top = 0, bottom = 0, left = 0, right = 0; // bounds of the spans, half-open
};

long round_div(long long num, long long den) {
    // den > 0; rounds half away from zero
    return long(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

// The face's vertical extent and average width in font units, as the platform's font mapper
// takes them: OS/2 winAscent/winDescent and xAvgCharWidth where the face has them.
struct DesignMetrics {
    long units_per_em = 1000;
    long ascent = 800, descent = 200, average = 500;
    long underline_pos = -100, underline_size = 50; // centre of the stroke, below the baseline
    long strikeout_pos = 250, strikeout_size = 50;  // top of the stroke, above the baseline
};

DesignMetrics design_metrics(FT_Face face) {
    DesignMetrics m;
    if (face->units_per_EM > 0)
        m.units_per_em = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        m.ascent = os2->usWinAscent;
        m.descent = os2->usWinDescent;
    } else if (face->ascender - face->descender > 0) {
        m.ascent = face->ascender;
        m.descent = -face->descender;
    } else if (face->bbox.yMax - face->bbox.yMin > 0) {
        m.ascent = face->bbox.yMax;
        m.descent = -face->bbox.yMin;
    } else {
        m.ascent = m.units_per_em * 4 / 5;
        m.descent = m.units_per_em - m.ascent;
    }
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
        m.average = os2->xAvgCharWidth;
    } else if (FT_Load_Char(face, 'x', FT_LOAD_NO_SCALE) == 0 && face->glyph->advance.x > 0) {
        m.average = face->glyph->advance.x;
    } else {
        m.average = std::max(1L, m.units_per_em / 2);
    }
    if (face->underline_thickness > 0) {
        m.underline_pos = face->underline_position;
        m.underline_size = face->underline_thickness;
    } else {
        m.underline_pos = -m.units_per_em / 10;
        m.underline_size = m.units_per_em / 20;
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikeout_pos = os2->yStrikeoutPosition;
        m.strikeout_size = os2->yStrikeoutSize;
    } else {
        m.strikeout_pos = m.units_per_em / 4;
        m.strikeout_size = m.underline_size;
    }
    return m;
}

// Pixel sizes and cell of a description on a face.
struct Sizing {
    int x_ppem = 0, y_ppem = 0;
    int ascent = 0, descent = 0;
    int average_width = 0;
    int underline_top = 0, underline_rows = 1; // relative to the baseline, downwards positive
    int strikeout_top = 0, strikeout_rows = 1;
};

// Rows the hinted letters and digits cover above and below the baseline.
struct Ink {
    int above = 0, below = 0;
};

long long cell_request(const FontDesc& desc) {
    const long long height = desc.height == 0 ? kDefaultCellHeight : desc.height;
    return std::clamp<long long>(height, -kMaxPixelSize, 2 * kMaxPixelSize);
}

// The em as the platform's mapper picks it: for a cell height, the whole pixel size whose
// winAscent + winDescent comes closest to it; for a character height, that height.
Sizing pixel_sizes(const DesignMetrics& m, const FontDesc& desc) {
    Sizing s;
    const long long upem = m.units_per_em;
    const long long cell = cell_request(desc);
    if (cell > 0)
        s.y_ppem = int(
            std::clamp<long long>(round_div(cell * upem, m.ascent + m.descent), 1, kMaxPixelSize));
    else
        s.y_ppem = int(std::max<long long>(-cell, 1));
    if (desc.width > 0) {
        const long long width = std::min<long long>(desc.width, kMaxPixelSize);
        s.x_ppem = int(std::clamp<long long>(round_div(width * upem, m.average), 1, kMaxPixelSize));
    } else {
        s.x_ppem = s.y_ppem;
    }
    return s;
}

// Whether the hinted glyphs at these sizes fit a requested cell height.
bool fits(const FontDesc& desc, const Ink& ink) {
    const long long cell = cell_request(desc);
    return cell < 0 || ink.above + ink.below <= cell;
}

// Ascent and descent from winAscent/winDescent, moved just enough that the letters and digits
// keep all their pixels (hinting can push a descender a row lower than the design
// metrics say); a positive height stays exactly the cell height.
void place_cell(const DesignMetrics& m, const FontDesc& desc, const Ink& ink, Sizing& s) {
    const long long upem = m.units_per_em;
    const long long cell = cell_request(desc);
    const int design_ascent = int(round_div(m.ascent * s.y_ppem, upem));
    if (cell > 0) {
        if (ink.above + ink.below <= cell)
            s.ascent = std::clamp(design_ascent, ink.above, int(cell) - ink.below);
        else
            s.ascent = std::clamp(design_ascent, 0, int(cell));
        s.descent = int(cell) - s.ascent;
    } else {
        s.ascent = std::max(design_ascent, ink.above);
        s.descent = std::max(int(round_div(m.descent * s.y_ppem, upem)), ink.below);
    }
    s.average_width = int(std::max(1L, round_div(m.average * s.x_ppem, upem)));

    const int cell_rows = std::max(s.ascent + s.descent, 1);
    auto rows = [&](long size) { return int(std::max(1L, round_div(size * s.y_ppem, upem))); };
    // Both strokes stay inside the cell, so overdrawing the cell covers them.
    s.underline_rows = std::min(rows(m.underline_size), cell_rows);
    s.underline_top = int(round_div(-m.underline_pos * s.y_ppem, upem)) - s.underline_rows / 2;
    // Low bound last: a stroke as tall as the cell starts at its top.
    s.underline_top = std::max(std::min(s.underline_top, s.descent - s.underline_rows), -s.ascent);
    s.strikeout_rows = std::min(rows(m.strikeout_size), cell_rows);
    s.strikeout_top = -int(round_div(m.strikeout_pos * s.y_ppem, upem));
    s.strikeout_top = std::max(std::min(s.strikeout_top, s.descent - s.strikeout_rows), -s.ascent);
}

// Row writers, one per pixel width, chosen once per draw.
struct Fill1 {
    static void fill(std::uint8_t* row, int x0, int x1, std::uint32_t v) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t bit = std::uint8_t(0x80u >> (x & 7));
            row[x >> 3] =
                (v & 1) ? std::uint8_t(row[x >> 3] | bit) : std::uint8_t(row[x >> 3] & ~bit);
        }
    }
};
struct Fill4 {
    static void fill(std::uint8_t* row, int x0, int x1, std::uint32_t v) {
        const std::uint8_t n = std::uint8_t(v & 0x0F);
        for (int x = x0; x < x1; ++x) {
            std::uint8_t& b = row[x >> 1];
            b = (x & 1) ? std::uint8_t((b & 0xF0) | n) : std::uint8_t((b & 0x0F) | (n << 4));
        }
    }
};
struct Fill8 {
    static void fill(std::uint8_t* row, int x0, int x1, std::uint32_t v) {
        std::memset(row + x0, int(v & 0xFF), std::size_t(x1 - x0));
    }
};
// Whole-byte pixels, stored little-endian.
template <int Bytes> struct FillBytes {
    static void fill(std::uint8_t* row, int x0, int x1, std::uint32_t v) {
        for (std::uint8_t* p = row + Bytes * x0; p < row + Bytes * x1; p += Bytes) {
            for (int i = 0; i < Bytes; ++i)
                p[i] = std::uint8_t(v >> (8 * i));
        }
    }
};

// Bounds of the area a draw may change, as half-open intervals.
struct Area {
    long long x0, y0, x1, y1;
};

template <class Fill>
void fill_span(raster::Surface& dst, const Area& a, long long row, long long x0, long long x1,
               std::uint32_t pixel) {
    if (row < a.y0 || row >= a.y1)
        return;
    x0 = std::max(x0, a.x0);
    x1 = std::min(x1, a.x1);
    if (x0 >= x1)
        return;
    Fill::fill(dst.row(int(row)), int(x0), int(x1), pixel);
}

class FtFont final : public Font {
  public:
    // No face at all: metrics from the description, nothing but strokes drawn.
    explicit FtFont(const FontDesc& desc) : desc_(desc) {
        const DesignMetrics m;
        sizing_ = pixel_sizes(m, desc);
        place_cell(m, desc, Ink{}, sizing_);
    }

    // Takes the face; size it with set_size() before use.
    FtFont(std::shared_ptr<Engine> engine, FT_Face face, const MatchedFace& match,
           const FontDesc& desc)
        : engine_(std::move(engine)), face_(face), file_(match.file), family_(match.family),
          desc_(desc) {}

    ~FtFont() override {
        if (face_) {
            std::lock_guard lock(engine_->face_mutex);
            FT_Done_Face(face_);
        }
    }
    FtFont(const FtFont&) = delete;
    FtFont& operator=(const FtFont&) = delete;

    // Opens the matched file at the description's size; null when FreeType cannot use it.
    static std::shared_ptr<FtFont> open(const std::shared_ptr<Engine>& engine,
                                        const MatchedFace& match, const FontDesc& desc) {
        if (!engine->library)
            return nullptr;
        FT_Face face = nullptr;
        {
            std::lock_guard lock(engine->face_mutex);
            if (FT_New_Face(engine->library, match.file.c_str(), match.index, &face) != 0)
                return nullptr;
        }
        auto font = std::make_shared<FtFont>(engine, face, match, desc);
        if (!FT_IS_SCALABLE(face) || !font->set_size())
            return nullptr;
        return font;
    }

    const std::string& file() const override { return file_; }
    const std::string& family() const override { return family_; }
    int ascent() const override { return sizing_.ascent; }
    int descent() const override { return sizing_.descent; }
    int average_width() const override { return sizing_.average_width; }

    int text_width(std::string_view cp1252) const override {
        std::lock_guard lock(mutex_);
        long long width = 0;
        for (char c : cp1252) {
            width += glyph(std::uint8_t(c)).advance;
            if (width >= INT_MAX)
                return INT_MAX;
        }
        return int(width);
    }

    raster::Rect draw(raster::Surface& dst, int x, int y, std::string_view cp1252,
                      std::uint32_t pixel, raster::Rect clip) const override {
        switch (dst.format()) {
        case raster::PixelFormat::Index1:
            return draw_with<Fill1>(dst, x, y, cp1252, pixel, clip);
        case raster::PixelFormat::Index4:
            return draw_with<Fill4>(dst, x, y, cp1252, pixel, clip);
        case raster::PixelFormat::Index8:
            return draw_with<Fill8>(dst, x, y, cp1252, pixel, clip);
        case raster::PixelFormat::Rgb555:
        case raster::PixelFormat::Rgb565:
            return draw_with<FillBytes<2>>(dst, x, y, cp1252, pixel, clip);
        case raster::PixelFormat::Rgb24:
            return draw_with<FillBytes<3>>(dst, x, y, cp1252, pixel, clip);
        case raster::PixelFormat::Xrgb8888:
            return draw_with<FillBytes<4>>(dst, x, y, cp1252, pixel, clip);
        }
        return {};
    }

  private:
    template <class Fill>
    raster::Rect draw_with(raster::Surface& dst, int x, int y, std::string_view cp1252,
                           std::uint32_t pixel, raster::Rect clip) const {
        if (dst.empty() || cp1252.empty())
            return {};
        // The clip, the surface and the cell rows: glyph pixels outside the cell are dropped,
        // so a cell-sized overdraw or erase always covers a text.
        const long long cell_top = y, cell_bottom = (long long)y + sizing_.ascent + sizing_.descent;
        Area a{std::max<long long>({clip.x, 0}), std::max<long long>({clip.y, 0, cell_top}),
               std::min<long long>((long long)clip.x + clip.w, dst.width()),
               std::min<long long>({(long long)clip.y + clip.h, dst.height(), cell_bottom})};
        if (clip.empty() || a.x0 >= a.x1 || a.y0 >= a.y1)
            return {};

        // What was written: the glyphs' boxes and the strokes, within the area.
        Area ink{LLONG_MAX, LLONG_MAX, LLONG_MIN, LLONG_MIN};
        const auto inked = [&](long long x0, long long y0, long long x1, long long y1) {
            x0 = std::max(x0, a.x0), y0 = std::max(y0, a.y0);
            x1 = std::min(x1, a.x1), y1 = std::min(y1, a.y1);
            if (x0 >= x1 || y0 >= y1)
                return;
            ink = {std::min(ink.x0, x0), std::min(ink.y0, y0), std::max(ink.x1, x1),
                   std::max(ink.y1, y1)};
        };
        const long long baseline = (long long)y + sizing_.ascent;
        std::lock_guard lock(mutex_);
        long long pen = x;
        for (char c : cp1252) {
            const Glyph& g = glyph(std::uint8_t(c));
            if (!g.spans.empty()) {
                const long long gx = pen, gy = baseline;
                if (gx + g.left >= a.x0 && gx + g.right <= a.x1 && gy + g.top >= a.y0 &&
                    gy + g.bottom <= a.y1) {
                    for (const Span& s : g.spans)
                        Fill::fill(dst.row(int(gy + s.dy)), int(gx + s.dx), int(gx + s.dx + s.len),
                                   pixel);
                    inked(gx + g.left, gy + g.top, gx + g.right, gy + g.bottom);
                } else if (gx + g.right > a.x0 && gx + g.left < a.x1 && gy + g.bottom > a.y0 &&
                           gy + g.top < a.y1) {
                    for (const Span& s : g.spans)
                        fill_span<Fill>(dst, a, gy + s.dy, gx + s.dx, gx + s.dx + s.len, pixel);
                    inked(gx + g.left, gy + g.top, gx + g.right, gy + g.bottom);
                }
            }
            pen += g.advance;
        }
        if (desc_.underline || desc_.strikeout) {
            auto stroke = [&](int top, int rows) {
                for (int r = 0; r < rows; ++r)
                    fill_span<Fill>(dst, a, baseline + top + r, x, pen, pixel);
                inked(x, baseline + top, pen, baseline + top + rows);
            };
            if (desc_.underline)
                stroke(sizing_.underline_top, sizing_.underline_rows);
            if (desc_.strikeout)
                stroke(sizing_.strikeout_top, sizing_.strikeout_rows);
        }
        if (ink.x0 >= ink.x1)
            return {};
        return {int(ink.x0), int(ink.y0), int(ink.x1 - ink.x0), int(ink.y1 - ink.y0)};
    }

    bool set_size() {
        std::lock_guard lock(mutex_);
        const DesignMetrics m = design_metrics(face_);
        Sizing s = pixel_sizes(m, desc_);
        Ink ink;
        for (;;) {
            if (FT_Set_Pixel_Sizes(face_, FT_UInt(s.x_ppem), FT_UInt(s.y_ppem)) != 0)
                return false;
            loaded_.fill(false);
            ink = measure_ink();
            // A face whose hinted glyphs overflow the cell asked for is taken smaller.
            if (fits(desc_, ink) || s.y_ppem == 1)
                break;
            // Scaled down in proportion (hinting rounds, so at least a pixel), which settles
            // in a step or two instead of a pixel at a time from a large size.
            const long long ink_rows = ink.above + ink.below;
            s.y_ppem = int(
                std::clamp<long long>(s.y_ppem * cell_request(desc_) / ink_rows, 1, s.y_ppem - 1));
            if (desc_.width <= 0)
                s.x_ppem = s.y_ppem;
        }
        place_cell(m, desc_, ink, s);
        sizing_ = s;
        return true;
    }

    // Caller holds mutex_. Letters and digits must keep every pixel; punctuation that reaches
    // past the face's ascent and descent is cut at the cell as on the platform.
    Ink measure_ink() const {
        Ink ink;
        for (const auto& [first, last] :
             {std::pair{'0', '9'}, std::pair{'A', 'Z'}, std::pair{'a', 'z'}})
            for (char c = first; c <= last; ++c)
                for (const Span& s : glyph(std::uint8_t(c)).spans) {
                    ink.above = std::max(ink.above, -s.dy);
                    ink.below = std::max(ink.below, s.dy + 1);
                }
        return ink;
    }

    // Caller holds mutex_.
    const Glyph& glyph(std::uint8_t byte) const {
        if (!loaded_[byte]) {
            glyphs_[byte] = render(byte);
            loaded_[byte] = true;
        }
        return glyphs_[byte];
    }

    Glyph render(std::uint8_t byte) const {
        Glyph g;
        if (!face_) {
            g.advance = sizing_.average_width;
            return g;
        }
        // A character the face lacks draws its missing-glyph shape, as on the platform.
        const FT_UInt index = FT_Get_Char_Index(face_, FT_ULong(cp1252_to_unicode(byte)));
        constexpr FT_Int32 flags = FT_LOAD_TARGET_MONO | FT_LOAD_RENDER;
        if (FT_Load_Glyph(face_, index, flags) != 0 &&
            (index == 0 || FT_Load_Glyph(face_, 0, flags) != 0))
            return g;
        const FT_GlyphSlot slot = face_->glyph;
        g.advance = int(std::clamp<FT_Pos>((slot->advance.x + 32) >> 6, 0, 4 * kMaxPixelSize));
        const FT_Bitmap& bm = slot->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.pixel_mode != FT_PIXEL_MODE_GRAY)
            return g;
        const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
        const unsigned stride = unsigned(std::abs(bm.pitch));
        for (unsigned r = 0; r < bm.rows; ++r) {
            const unsigned stored = bm.pitch < 0 ? bm.rows - 1 - r : r;
            const std::uint8_t* src = bm.buffer + std::size_t(stored) * stride;
            auto on = [&](unsigned c) {
                return mono ? (src[c >> 3] & (0x80u >> (c & 7))) != 0 : src[c] >= 128;
            };
            for (unsigned c = 0; c < bm.width;) {
                if (!on(c)) {
                    ++c;
                    continue;
                }
                const unsigned start = c;
                while (c < bm.width && on(c))
                    ++c;
                g.spans.push_back(
                    {int(r) - slot->bitmap_top, slot->bitmap_left + int(start), int(c - start)});
            }
        }
        if (!g.spans.empty()) {
            g.top = g.left = INT_MAX;
            g.bottom = g.right = INT_MIN;
            for (const Span& s : g.spans) {
                g.top = std::min(g.top, s.dy);
                g.bottom = std::max(g.bottom, s.dy + 1);
                g.left = std::min(g.left, s.dx);
                g.right = std::max(g.right, s.dx + s.len);
            }
        }
        return g;
    }

    std::shared_ptr<Engine> engine_;
    FT_Face face_ = nullptr;
    std::string file_, family_;
    FontDesc desc_;
    Sizing sizing_;

    mutable std::mutex mutex_; // the face and the glyph cache
    mutable std::array<Glyph, 256> glyphs_;
    mutable std::array<bool, 256> loaded_{};
};

bool same_desc(const FontDesc& a, const FontDesc& b) {
    return a.height == b.height && a.width == b.width && a.weight == b.weight &&
           a.italic == b.italic && a.underline == b.underline && a.strikeout == b.strikeout &&
           a.pitch_and_family == b.pitch_and_family && a.face == b.face;
}

std::shared_ptr<const Font> create(const std::shared_ptr<Engine>& engine, const FontDesc& desc) {
    for (const FamilyChoice& choice : family_choices(desc)) {
        if (auto match = engine->faces->match_family(choice, desc.weight, desc.italic))
            if (auto font = FtFont::open(engine, *match, desc))
                return font;
    }
    // fontconfig's pick may be a file removed since it was listed, or one FreeType refuses; any
    // other face beats text that is not there.
    const std::vector<MatchedFace> listed = engine->faces->list_faces(desc);
    for (const MatchedFace& face : listed)
        if (auto font = FtFont::open(engine, face, desc))
            return font;
    // No usable face on the system: the text takes its place but shows no glyphs.
    const char* unavailable = engine->faces->unavailable();
    engine->report_undrawn(unavailable        ? unavailable
                           : !engine->library ? "FreeType could not be initialised"
                           : listed.empty()   ? "no font is installed"
                                              : "no installed font can be opened");
    return std::make_shared<FtFont>(desc);
}

} // namespace

struct FontCache::State {
    struct Entry {
        FontDesc desc;
        std::shared_ptr<const Font> font;
        std::uint64_t last_use = 0;
    };
    std::mutex mutex;
    std::shared_ptr<Engine> engine; // begun at the first font: fontconfig's start is not free
    std::vector<Entry> entries;
    std::uint64_t clock = 0;
};

FontCache::FontCache() : state_(std::make_unique<State>()) {}
FontCache::~FontCache() = default;

std::shared_ptr<const Font> FontCache::get(const FontDesc& desc) {
    State& c = *state_;
    std::shared_ptr<const Font> evicted; // released after the lock
    std::lock_guard lock(c.mutex);
    ++c.clock;
    for (State::Entry& e : c.entries) {
        if (same_desc(e.desc, desc)) {
            e.last_use = c.clock;
            return e.font;
        }
    }
    if (c.entries.size() >= kCacheCapacity) {
        // The least recently used font nobody else holds; a font still in use stays.
        auto victim = c.entries.end();
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it)
            if (it->font.use_count() == 1 &&
                (victim == c.entries.end() || it->last_use < victim->last_use))
                victim = it;
        if (victim != c.entries.end()) {
            evicted = std::move(victim->font);
            c.entries.erase(victim);
        }
    }
    if (!c.engine)
        c.engine = std::make_shared<Engine>();
    auto font = create(c.engine, desc);
    c.entries.push_back({desc, font, c.clock});
    return font;
}

} // namespace text
