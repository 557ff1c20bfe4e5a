// artgen: renders every picture the three programs carry and writes them as BMP files.
//   artgen ROOT
// writes ROOT/glimmer/art, ROOT/skiff/art, ROOT/reel/art (the programs' pictures and their
// icons), the three resource descriptions, and ROOT/docs/contact.png, a sheet of every picture
// under its resource name. The output is byte-for-byte the same on every run and every build.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "contact.h"
#include "png/png.h"
#include "raster/bmp.h"
#include "scenes.h"

namespace fs = std::filesystem;
using artgen::Canvas;
using artgen::Coverage;
using artgen::Dither;
using artgen::Figure;
using raster::Rgb;

namespace {

bool write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "artgen: nothing to write for %s\n", path.string().c_str());
        return false;
    }
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "artgen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

bool write_text(const fs::path& path, const std::string& text) {
    return write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Fills a palette range up to `count` entries by repeating its last colour.
void pad(std::vector<Rgb>& palette, std::size_t count, Rgb fill) {
    if (!palette.empty()) {
        fill = palette.back();
    }
    while (palette.size() < count) {
        palette.push_back(fill);
    }
}

// A colour the 16-bit display mode turns into its black key value.
bool keys_to_black(const Rgb& c) {
    return c.r < 8 && c.g < 4 && c.b < 8;
}

raster::Surface mask_surface(const Coverage& cover, int w, int h) {
    std::vector<std::uint8_t> index(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) {
        index[i] = cover[i] ? 0 : 1;
    }
    return artgen::make_surface(w, h, index, {Rgb{0, 0, 0}, Rgb{255, 255, 255}});
}

// Figure pixels onto palette[first, first + count), ground onto entry 0.
std::vector<std::uint8_t> map_figure(const Figure& f, const std::vector<Rgb>& palette, int first,
                                     int count, Dither dither) {
    std::vector<std::uint8_t> index(f.cover.size(), 0);
    artgen::map_to_palette(f.image, palette, first, count, dither, &f.cover, index);
    return index;
}

// Several figures of one size at once: stacked into one canvas so that one pass (and one
// memo of nearest colours) serves them all. Without dithering the result is the same as
// mapping each alone.
std::vector<std::vector<std::uint8_t>> map_figures(const std::vector<Figure>& figures,
                                                   const std::vector<Rgb>& palette, int first,
                                                   int count) {
    const int w = figures[0].image.w, h = figures[0].image.h;
    Figure all{Canvas(w, h * int(figures.size())), {}};
    for (std::size_t i = 0; i < figures.size(); ++i) {
        std::copy(figures[i].image.px.begin(), figures[i].image.px.end(),
                  all.image.px.begin() + std::ptrdiff_t(i * figures[i].image.px.size()));
        all.cover.insert(all.cover.end(), figures[i].cover.begin(), figures[i].cover.end());
    }
    const std::vector<std::uint8_t> index = map_figure(all, palette, first, count, Dither::None);
    std::vector<std::vector<std::uint8_t>> out;
    const std::size_t one = std::size_t(w) * std::size_t(h);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        out.emplace_back(index.begin() + std::ptrdiff_t(i * one),
                         index.begin() + std::ptrdiff_t((i + 1) * one));
    }
    return out;
}

// Samples of a figure in which strongly coloured pixels count four times: with only 15
// colours the small bright details (canopy, lights, flame) would otherwise be averaged away.
std::vector<artgen::Rgb8> vivid_weighted(const Figure& f) {
    std::vector<artgen::Rgb8> out;
    for (const artgen::Rgb8& c : artgen::samples_of(f.image, 1, &f.cover)) {
        const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
        for (int i = spread > 90 ? 4 : 1; i > 0; --i) {
            out.push_back(c);
        }
    }
    return out;
}

// A whole-screen background in 256 colours of its own.
raster::Surface indexed_background(const Canvas& bg, Dither dither) {
    std::vector<Rgb> palette = artgen::make_palette(artgen::samples_of(bg, 3, nullptr), 256);
    pad(palette, 256, Rgb{0, 0, 0});
    std::vector<std::uint8_t> index;
    artgen::map_to_palette(bg, palette, 0, 256, dither, nullptr, index);
    return artgen::make_surface(bg.w, bg.h, index, palette);
}

// Every covered pixel of the figures, for one colour table they all share.
std::vector<artgen::Rgb8> figure_samples(const std::vector<Figure>& figures) {
    std::vector<artgen::Rgb8> out;
    for (const Figure& f : figures) {
        const auto s = artgen::samples_of(f.image, 1, &f.cover);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// The black ground at entry 0, then 255 colours of the samples.
std::vector<Rgb> ground_and_colours(const std::vector<artgen::Rgb8>& samples) {
    std::vector<Rgb> palette{Rgb{0, 0, 0}};
    std::vector<Rgb> colours = artgen::make_palette(samples, 255);
    palette.insert(palette.end(), colours.begin(), colours.end());
    pad(palette, 256, Rgb{255, 255, 255});
    return palette;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen ROOT\n");
        return 2;
    }
    const fs::path root = argv[1];
    bool ok = true;
    // The pictures as the contact sheet shows them, each program's in the order of its
    // resource description.
    raster::Surface atlas_shown, skiff_shown[4], reel_background;
    std::vector<raster::Surface> reel_frames, reel_masks;

    // glimmer: sky and crystal cells in one atlas with one colour table. Entry 0 is the black
    // ground, 1..79 the crystal's colours (all clearly bright), 80..255 the sky's.
    {
        constexpr int kCrystal = 79;
        const Canvas sky = artgen::render_nebula_sky();
        std::vector<Figure> cells;
        for (int k = 0; k < 60; ++k) {
            cells.push_back(artgen::render_crystal(k));
        }
        std::vector<Rgb> palette{Rgb{0, 0, 0}};
        std::vector<Rgb> crystal = artgen::make_palette(figure_samples(cells), kCrystal);
        pad(crystal, kCrystal, Rgb{255, 255, 255});
        for (const Rgb& c : crystal) {
            if (keys_to_black(c)) {
                std::fprintf(stderr, "artgen: crystal colour would turn transparent\n");
                return 1;
            }
        }
        palette.insert(palette.end(), crystal.begin(), crystal.end());
        std::vector<Rgb> sky_palette =
            artgen::make_palette(artgen::samples_of(sky, 3, nullptr), 256 - 1 - kCrystal);
        pad(sky_palette, 256 - 1 - kCrystal, Rgb{0, 0, 0});
        palette.insert(palette.end(), sky_palette.begin(), sky_palette.end());

        std::vector<std::uint8_t> atlas(640 * 864, 0), part;
        artgen::map_to_palette(sky, palette, 1 + kCrystal, 256 - 1 - kCrystal,
                               Dither::FloydSteinberg, nullptr, part);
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
        raster::Surface s = artgen::make_surface(640, 864, atlas, palette);
        ok &= write_file(root / "glimmer/art/all.bmp",
                         raster::encode_bmp(s, raster::BmpForm::Index8));
        atlas_shown = std::move(s);
        ok &= write_text(
            root / "glimmer/glimmer.rc",
            "// glimmer's one picture: the night sky above sixty cells of the turning crystal.\n"
            "// Written by tools/artgen.\n"
            "ALL BITMAP \"art/all.bmp\"\n");
    }

    // skiff: the moonrise without dithering, so that its rows compress; the ship twice and its
    // mask.
    {
        raster::Surface s = indexed_background(artgen::render_moonrise(), Dither::None);
        ok &= write_file(root / "skiff/art/background.bmp",
                         raster::encode_bmp(s, raster::BmpForm::Index8Rle8));
        skiff_shown[0] = std::move(s);

        const Figure ship1 = artgen::render_ship(0), ship2 = artgen::render_ship(1);
        std::vector<Rgb> p1{Rgb{0, 0, 0}};
        std::vector<Rgb> c1 = artgen::make_palette(vivid_weighted(ship1), 15);
        pad(c1, 15, Rgb{255, 255, 255});
        p1.insert(p1.end(), c1.begin(), c1.end());
        raster::Surface s1 =
            artgen::make_surface(60, 60, map_figure(ship1, p1, 1, 15, Dither::None), p1);
        ok &= write_file(root / "skiff/art/ship1.bmp",
                         raster::encode_bmp(s1, raster::BmpForm::Index4Rle4));

        raster::Surface mask = mask_surface(ship1.cover, 60, 60);
        ok &= write_file(root / "skiff/art/mask.bmp",
                         raster::encode_bmp(mask, raster::BmpForm::Index8));

        const std::vector<Rgb> p2 =
            ground_and_colours(artgen::samples_of(ship2.image, 1, &ship2.cover));
        raster::Surface s2 =
            artgen::make_surface(60, 60, map_figure(ship2, p2, 1, 255, Dither::None), p2);
        ok &= write_file(root / "skiff/art/ship2.bmp",
                         raster::encode_bmp(s2, raster::BmpForm::Index8));
        skiff_shown[1] = std::move(s1);
        skiff_shown[2] = std::move(mask);
        skiff_shown[3] = std::move(s2);
        ok &= write_text(
            root / "skiff/skiff.rc",
            "// skiff's pictures: the moonrise, the ship, its mask, the ship's second colouring.\n"
            "// Written by tools/artgen.\n"
            "1 BITMAP \"art/background.bmp\"\n"
            "2 BITMAP \"art/ship1.bmp\"\n"
            "3 BITMAP \"art/mask.bmp\"\n"
            "4 BITMAP \"art/ship2.bmp\"\n");
    }

    // reel: the dunes, dithered; 36 frames of the ringed moon with one shared table, and masks.
    {
        raster::Surface s = indexed_background(artgen::render_dunes(), Dither::FloydSteinberg);
        ok &= write_file(root / "reel/art/background.bmp",
                         raster::encode_bmp(s, raster::BmpForm::Index8));
        reel_background = std::move(s);

        std::vector<Figure> frames;
        for (int f = 0; f < 36; ++f) {
            frames.push_back(artgen::render_ringed_moon(f));
        }
        const std::vector<Rgb> fp = ground_and_colours(figure_samples(frames));
        std::string rc = "// reel's pictures: the dunes, then each frame of the ringed moon "
                         "followed by its mask.\n"
                         "// Written by tools/artgen.\n"
                         "1 BITMAP \"art/background.bmp\"\n";
        const auto frame_index = map_figures(frames, fp, 1, 255);
        for (int f = 0; f < 36; ++f) {
            char name[32];
            const Figure& fig = frames[std::size_t(f)];
            raster::Surface frame = artgen::make_surface(60, 60, frame_index[std::size_t(f)], fp);
            std::snprintf(name, sizeof name, "frame%02d.bmp", f);
            ok &= write_file(root / "reel/art" / name,
                             raster::encode_bmp(frame, raster::BmpForm::Index8));
            rc += std::to_string(2 * f + 2) + " BITMAP \"art/" + name + "\"\n";
            raster::Surface mask = mask_surface(fig.cover, 60, 60);
            std::snprintf(name, sizeof name, "mask%02d.bmp", f);
            ok &= write_file(root / "reel/art" / name,
                             raster::encode_bmp(mask, raster::BmpForm::Index8));
            rc += std::to_string(2 * f + 3) + " BITMAP \"art/" + name + "\"\n";
            reel_frames.push_back(std::move(frame));
            reel_masks.push_back(std::move(mask));
        }
        ok &= write_text(root / "reel/reel.rc", rc);
    }

    // The icons the desktop shows, at the two sizes the package installs.
    const std::pair<artgen::Icon, const char*> icons[] = {{artgen::Icon::Glimmer, "glimmer"},
                                                          {artgen::Icon::Skiff, "skiff"},
                                                          {artgen::Icon::Reel, "reel"}};
    for (const auto& [icon, program] : icons) {
        for (const int size : {48, 256}) {
            ok &= write_file(root / program / "art" / ("icon-" + std::to_string(size) + ".png"),
                             png::encode({artgen::render_icon(icon, size), size, size, true},
                                         png::Effort::Smallest));
        }
    }

    // The sheet: the atlas and the backgrounds as they are, skiff's ship and mask at three times
    // their size, and reel's frames in rows of nine, each row's masks under it.
    std::vector<artgen::SheetSection> sheet = {
        {"GLIMMER", {{{"ALL", &atlas_shown, 1}}}, {}},
        {"SKIFF",
         {{{"1", &skiff_shown[0], 1}},
          {{"2", &skiff_shown[1], 3}, {"3", &skiff_shown[2], 3}, {"4", &skiff_shown[3], 3}}},
         {}},
        {"REEL", {{{"1", &reel_background, 1}}}, {}},
    };
    constexpr int kPerRow = 9;
    for (int first = 0; first < int(reel_frames.size()); first += kPerRow) {
        artgen::SheetRow frames, masks;
        for (int f = first; f < first + kPerRow && f < int(reel_frames.size()); ++f) {
            frames.push_back({std::to_string(2 * f + 2), &reel_frames[std::size_t(f)], 1});
            masks.push_back({std::to_string(2 * f + 3), &reel_masks[std::size_t(f)], 1});
        }
        sheet.back().rows.push_back(std::move(frames));
        sheet.back().rows.push_back(std::move(masks));
        sheet.back().close_to_previous.push_back(sheet.back().rows.size() - 1);
    }
    const artgen::RgbImage contact = artgen::contact_sheet(sheet);
    ok &= write_file(root / "docs/contact.png",
                     png::encode({contact.px, contact.w, contact.h, false}, png::Effort::Smallest));
    return ok ? 0 : 1;
}
