#include "store.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "png/png.h"

namespace artgen {

namespace fs = std::filesystem;
using raster::Rgb;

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

bool write_icons(const fs::path& root, const std::string& program, Icon icon) {
    bool ok = true;
    for (const int size : {48, 256}) {
        ok &= write_file(
            root / program / "art" / ("icon-" + std::to_string(size) + ".png"),
            png::encode({render_icon(icon, size), size, size, true}, png::Effort::Smallest));
    }
    return ok;
}

void pad(std::vector<Rgb>& palette, std::size_t count, Rgb fill) {
    if (!palette.empty()) {
        fill = palette.back();
    }
    while (palette.size() < count) {
        palette.push_back(fill);
    }
}

raster::Surface mask_surface(const Coverage& cover, int w, int h) {
    std::vector<std::uint8_t> index(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) {
        index[i] = cover[i] ? 0 : 1;
    }
    return make_surface(w, h, index, {Rgb{0, 0, 0}, Rgb{255, 255, 255}});
}

std::vector<std::uint8_t> map_figure(const Figure& f, const std::vector<Rgb>& palette, int first,
                                     int count, Dither dither) {
    std::vector<std::uint8_t> index(f.cover.size(), 0);
    map_to_palette(f.image, palette, first, count, dither, &f.cover, index);
    return index;
}

std::vector<std::vector<std::uint8_t>> map_figures(const std::vector<Figure>& figures,
                                                   const std::vector<Rgb>& palette, int first,
                                                   int count) {
    // Stacked into one canvas; without dithering no pixel's colour depends on another's.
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

std::vector<Rgb8> figure_samples(const std::vector<Figure>& figures) {
    std::vector<Rgb8> out;
    for (const Figure& f : figures) {
        const auto s = samples_of(f.image, 1, &f.cover);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

std::vector<Rgb> ground_and_colours(const std::vector<Rgb8>& samples) {
    std::vector<Rgb> palette{Rgb{0, 0, 0}};
    std::vector<Rgb> colours = make_palette(samples, 255);
    palette.insert(palette.end(), colours.begin(), colours.end());
    pad(palette, 256, Rgb{255, 255, 255});
    return palette;
}

raster::Surface indexed_background(const Canvas& bg, Dither dither) {
    std::vector<Rgb> palette = make_palette(samples_of(bg, 3, nullptr), 256);
    pad(palette, 256, Rgb{0, 0, 0});
    std::vector<std::uint8_t> index;
    map_to_palette(bg, palette, 0, 256, dither, nullptr, index);
    return make_surface(bg.w, bg.h, index, palette);
}

} // namespace artgen
