/*
 * Builds the contact sheet by running one layout routine twice. The width is settled first, from
 * the widest heading or row; lay_out then runs without an image to find the height, the pixels are
 * allocated and filled with the ground colour, and lay_out runs again to draw. Both runs must
 * advance y by the same steps, so every change to y stays outside the branches that test for an
 * image.
 */
#include "contact.h"

#include <algorithm>

namespace artgen {
namespace {

constexpr int kMargin = 16;
constexpr int kHeadingScale = 3, kLabelScale = 2;
constexpr int kLabelGap = 5;                                 // picture to its name
constexpr int kMinGap = 10;                                  // between a row's pictures
constexpr int kRowGap = 16, kCloseGap = 6, kSectionGap = 30; // between rows, sections
constexpr std::uint32_t kGround = 0x111219, kHeading = 0xE8EAF2, kRule = 0x2C2F3D;
constexpr std::uint32_t kLabel = 0xA9AFC2, kBorder = 0x3B3F50;

int row_width(const SheetRow& row) {
    int w = 0;
    for (const SheetPicture& p : row) {
        w += p.surface.width() * p.scale;
    }
    // The size is unsigned, so an empty row is tested for before subtracting one. Three pictures
    // 128 wide need 384 + 2 * 10 = 404.
    return w + kMinGap * int(row.size() > 0 ? row.size() - 1 : 0);
}

int row_height(const SheetRow& row) {
    int h = 0;
    for (const SheetPicture& p : row) {
        h = std::max(h, p.surface.height() * p.scale);
    }
    // An empty row still takes up the label gap and label height.
    return h + kLabelGap + kGlyphHeight * kLabelScale;
}

bool is_close(const SheetSection& s, std::size_t row) {
    return std::find(s.close_to_previous.begin(), s.close_to_previous.end(), row) !=
           s.close_to_previous.end();
}

// Walks the layout; with an image, draws it. Returns the sheet's height.
int lay_out(const std::vector<SheetSection>& sections, int content_w, RgbImage* image) {
    int y = kMargin;
    for (std::size_t si = 0; si < sections.size(); ++si) {
        const SheetSection& s = sections[si];
        if (si > 0) {
            y += kSectionGap;
        }
        if (image) {
            draw_text(*image, kMargin, y, s.heading, kHeadingScale, kHeading);
            for (int x = kMargin; x < kMargin + content_w; ++x) {
                image->set(x, y + kGlyphHeight * kHeadingScale + 6, kRule);
            }
        }
        // Space of 6 above the rule, 1 for the rule itself and 12 below it; the 6 must match the
        // offset used to draw the rule.
        y += kGlyphHeight * kHeadingScale + 6 + 1 + 12;
        for (std::size_t ri = 0; ri < s.rows.size(); ++ri) {
            const SheetRow& row = s.rows[ri];
            if (ri > 0) {
                y += is_close(s, ri) ? kCloseGap : kRowGap;
            }
            if (image && !row.empty()) {
                // The pictures spread from the left edge to the right one, the spare width
                // shared out evenly between them.
                int pictures_w = 0;
                for (const SheetPicture& p : row) {
                    pictures_w += p.surface.width() * p.scale;
                }
                const int spare = content_w - pictures_w;
                int x = kMargin, used = 0;
                for (std::size_t i = 0; i < row.size(); ++i) {
                    const SheetPicture& p = row[i];
                    const int w = p.surface.width() * p.scale, h = p.surface.height() * p.scale;
                    // The loops run one pixel past the picture on each side, so the border lies
                    // around it and covers none of it. The layout sizes leave the border out; it
                    // falls in the margins and gaps.
                    for (int py = -1; py <= h; ++py) {
                        for (int px = -1; px <= w; ++px) {
                            if (px < 0 || py < 0 || px == w || py == h) {
                                image->set(x + px, y + py, kBorder);
                                continue;
                            }
                            std::uint32_t v = 0;
                            // Whole division repeats each source pixel: at scale 3, px 0 to 2 all
                            // read column 0.
                            raster::get_pixel(p.surface, px / p.scale, py / p.scale, v);
                            const raster::Rgb c = raster::rgb_from_pixel(p.surface, v);
                            image->set(x + px, y + py,
                                       (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) |
                                           c.b);
                        }
                    }
                    draw_text(*image, x + (w - text_width(p.name, kLabelScale)) / 2,
                              y + h + kLabelGap, p.name, kLabelScale, kLabel);
                    if (row.size() > 1) {
                        // Each share is the running total due so far less what was already given,
                        // so rounding never builds up: a spare 100 among four pictures gives 33,
                        // 33 and 34, and the last picture ends at the right edge. A lone picture
                        // stays at the left, which also avoids dividing by zero.
                        const int share = int(std::int64_t(spare) * std::int64_t(i + 1) /
                                              std::int64_t(row.size() - 1)) -
                                          used;
                        used += share;
                        x += w + share;
                    }
                }
            }
            y += row_height(row);
        }
    }
    return y + kMargin;
}

} // namespace

RgbImage contact_sheet(const std::vector<SheetSection>& sections) {
    int content_w = 0;
    for (const SheetSection& s : sections) {
        content_w = std::max(content_w, text_width(s.heading, kHeadingScale));
        for (const SheetRow& row : s.rows) {
            content_w = std::max(content_w, row_width(row));
        }
    }
    RgbImage image;
    image.w = content_w + 2 * kMargin;
    image.h = lay_out(sections, content_w, nullptr);
    // Three bytes per pixel; the factors are widened before multiplying so the product is not
    // computed in int.
    image.px.resize(std::size_t(image.w) * std::size_t(image.h) * 3);
    for (int y = 0; y < image.h; ++y) {
        for (int x = 0; x < image.w; ++x) {
            image.set(x, y, kGround);
        }
    }
    lay_out(sections, content_w, &image);
    return image;
}

} // namespace artgen
