// skiff's pictures: the moonrise, the ship in its first colouring, the ship's mask, and its
// second colouring.

#include <algorithm>

#include "art.h"
#include "raster/bmp.h"
#include "store.h"

namespace artgen {
namespace {

using raster::Rgb;

// Samples of a figure in which strongly coloured pixels count four times: with only 15
// colours the small bright details (canopy, lights, flame) would otherwise be averaged away.
std::vector<Rgb8> vivid_weighted(const Figure& f) {
    std::vector<Rgb8> out;
    for (const Rgb8& c : samples_of(f.image, 1, &f.cover)) {
        const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
        for (int i = spread > 90 ? 4 : 1; i > 0; --i) {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

bool write_skiff_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet) {
    // The moonrise without dithering, so that its rows compress.
    raster::Surface background = indexed_background(render_moonrise(), Dither::None);
    bool ok = write_file(root / "skiff/art/background.bmp",
                         raster::encode_bmp(background, raster::BmpForm::Index8Rle8));

    // The first colouring in 16 colours, the second in 256; one mask serves both.
    const Figure ship1 = render_ship(0), ship2 = render_ship(1);
    std::vector<Rgb> p1{Rgb{0, 0, 0}};
    std::vector<Rgb> c1 = make_palette(vivid_weighted(ship1), 15);
    pad(c1, 15, Rgb{255, 255, 255});
    p1.insert(p1.end(), c1.begin(), c1.end());
    raster::Surface s1 = make_surface(60, 60, map_figure(ship1, p1, 1, 15, Dither::None), p1);
    ok &= write_file(root / "skiff/art/ship1.bmp",
                     raster::encode_bmp(s1, raster::BmpForm::Index4Rle4));

    raster::Surface mask = mask_surface(ship1.cover, 60, 60);
    ok &=
        write_file(root / "skiff/art/mask.bmp", raster::encode_bmp(mask, raster::BmpForm::Index8));

    const std::vector<Rgb> p2 = ground_and_colours(samples_of(ship2.image, 1, &ship2.cover));
    raster::Surface s2 = make_surface(60, 60, map_figure(ship2, p2, 1, 255, Dither::None), p2);
    ok &= write_file(root / "skiff/art/ship2.bmp", raster::encode_bmp(s2, raster::BmpForm::Index8));
    ok &= write_text(
        root / "skiff/skiff.rc",
        "// skiff's pictures: the moonrise, the ship, its mask, the ship's second colouring.\n"
        "// Written by tools/artgen.\n"
        "1 BITMAP \"art/background.bmp\"\n"
        "2 BITMAP \"art/ship1.bmp\"\n"
        "3 BITMAP \"art/mask.bmp\"\n"
        "4 BITMAP \"art/ship2.bmp\"\n");
    ok &= write_icons(root, "skiff", Icon::Skiff);

    // The ship and its mask at three times their size.
    sheet.push_back(
        {"SKIFF",
         {{{"1", std::move(background), 1}},
          {{"2", std::move(s1), 3}, {"3", std::move(mask), 3}, {"4", std::move(s2), 3}}},
         {}});
    return ok;
}

} // namespace artgen
