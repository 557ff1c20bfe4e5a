// reel's pictures: the dunes, then each of the ringed moon's 36 frames followed by its mask.

#include <cstdio>
#include <string>

#include "art.h"
#include "raster/bmp.h"
#include "store.h"

namespace artgen {

// Renders the dunes and the moon's frames, writes each picture and its mask as a BMP, and builds
// the resource script alongside, so that ids and file names stay in step. The same surfaces are
// then moved into one sheet section. A failed write only clears the result: the remaining files
// are still attempted and the section is still appended.
bool write_reel_art(const std::filesystem::path& root, std::vector<SheetSection>& sheet) {
    // The dunes dithered; the frames share one colour table.
    raster::Surface background = indexed_background(render_dunes(), Dither::FloydSteinberg);
    bool ok = write_file(root / "reel/art/background.bmp",
                         raster::encode_bmp(background, raster::BmpForm::Index8));
    SheetSection section{"REEL", {}, {}};
    section.rows.push_back({{"1", std::move(background), 1}});

    // All frames are rendered before any is stored, because the shared palette is drawn from
    // samples of the whole set.
    std::vector<Figure> frames;
    for (int f = 0; f < 36; ++f) {
        frames.push_back(render_ringed_moon(f));
    }
    const std::vector<raster::Rgb> palette = ground_and_colours(figure_samples(frames));
    std::string rc = "// reel's pictures: the dunes, then each frame of the ringed moon "
                     "followed by its mask.\n"
                     "// Written by tools/artgen.\n"
                     "1 BITMAP \"art/background.bmp\"\n";
    const auto frame_index = map_figures(frames, palette, 1, 255);
    // On the sheet the frames go in rows of nine, each row's masks close under it.
    constexpr int kPerRow = 9;
    for (int f = 0; f < 36; ++f) {
        if (f % kPerRow == 0) {
            section.rows.emplace_back();
            section.rows.emplace_back();
            // Row 0 holds the dunes, so frame 0 opens rows 1 and 2 and frame 9 rows 3 and 4; the
            // even ones are the mask rows recorded here.
            section.close_to_previous.push_back(section.rows.size() - 1);
        }
        char name[32];
        raster::Surface frame = make_surface(60, 60, frame_index[std::size_t(f)], palette);
        std::snprintf(name, sizeof name, "frame%02d.bmp", f);
        ok &= write_file(root / "reel/art" / name,
                         raster::encode_bmp(frame, raster::BmpForm::Index8));
        // Frames take even ids and masks the odd id after: frame 0 is 2 and 3, frame 35 is 72 and
        // 73. This must come before name is reused for the mask.
        rc += std::to_string(2 * f + 2) + " BITMAP \"art/" + name + "\"\n";
        raster::Surface mask = mask_surface(frames[std::size_t(f)].cover, 60, 60);
        std::snprintf(name, sizeof name, "mask%02d.bmp", f);
        ok &=
            write_file(root / "reel/art" / name, raster::encode_bmp(mask, raster::BmpForm::Index8));
        rc += std::to_string(2 * f + 3) + " BITMAP \"art/" + name + "\"\n";
        // The surfaces are moved from here on, so both must already be encoded.
        section.rows[section.rows.size() - 2].push_back(
            {std::to_string(2 * f + 2), std::move(frame), 1});
        section.rows.back().push_back({std::to_string(2 * f + 3), std::move(mask), 1});
    }
    ok &= write_text(root / "reel/reel.rc", rc);
    ok &= write_icons(root, "reel", Icon::Reel);
    sheet.push_back(std::move(section));
    return ok;
}

} // namespace artgen
