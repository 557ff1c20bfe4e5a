// glimmer's one picture: the night sky and sixty cells of the turning crystal in one atlas with
// one colour table, for the 16-bit display mode whose colour key is black.

#include <cstdio>

#include "art.h"
#include "raster/bmp.h"
#include "store.h"

namespace artgen {
namespace {

using raster::Rgb;

// A colour the 16-bit display mode turns into its black key value.
bool keys_to_black(const Rgb& c) {
    return c.r < 8 && c.g < 4 && c.b < 8;
}

} // namespace

bool write_glimmer_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet) {
    // Entry 0 is the black ground, 1..79 the crystal's colours (all clearly bright), 80..255 the
    // sky's.
    constexpr int kCrystal = 79;
    const Canvas sky = render_nebula_sky();
    std::vector<Figure> cells;
    for (int k = 0; k < 60; ++k) {
        cells.push_back(render_crystal(k));
    }
    std::vector<Rgb> palette{Rgb{0, 0, 0}};
    std::vector<Rgb> crystal = make_palette(figure_samples(cells), kCrystal);
    pad(crystal, kCrystal, Rgb{255, 255, 255});
    for (const Rgb& c : crystal) {
        if (keys_to_black(c)) {
            std::fprintf(stderr, "artgen: crystal colour would turn transparent\n");
            return false;
        }
    }
    palette.insert(palette.end(), crystal.begin(), crystal.end());
    std::vector<Rgb> sky_palette = make_palette(samples_of(sky, 3, nullptr), 256 - 1 - kCrystal);
    pad(sky_palette, 256 - 1 - kCrystal, Rgb{0, 0, 0});
    palette.insert(palette.end(), sky_palette.begin(), sky_palette.end());

    // The sky fills the top 480 rows; under it the cells, ten to a row.
    std::vector<std::uint8_t> atlas(640 * 864, 0), part;
    map_to_palette(sky, palette, 1 + kCrystal, 256 - 1 - kCrystal, Dither::FloydSteinberg, nullptr,
                   part);
    std::copy(part.begin(), part.end(), atlas.begin());
    const auto cell_index = map_figures(cells, palette, 1, kCrystal);
    for (int k = 0; k < 60; ++k) {
        const std::vector<std::uint8_t>& cell = cell_index[std::size_t(k)];
        const int ox = 64 * (k % 10), oy = 480 + 64 * (k / 10);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                atlas[std::size_t(oy + y) * 640 + std::size_t(ox + x)] =
                    cell[std::size_t(y) * 64 + std::size_t(x)];
            }
        }
    }
    raster::Surface s = make_surface(640, 864, atlas, palette);
    bool ok =
        write_file(root / "glimmer/art/all.bmp", raster::encode_bmp(s, raster::BmpForm::Index8));
    ok &= write_text(
        root / "glimmer/glimmer.rc",
        "// glimmer's one picture: the night sky above sixty cells of the turning crystal.\n"
        "// Written by tools/artgen.\n"
        "ALL BITMAP \"art/all.bmp\"\n");
    ok &= write_icons(root, "glimmer", Icon::Glimmer);
    sheet.push_back({"GLIMMER", {{{"ALL", std::move(s), 1}}}, {}});
    return ok;
}

} // namespace artgen
