#pragma once
// From rendered pictures to the programs' stored ones: colour tables, indexed surfaces and masks,
// and the files they are written to.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scenes.h"

namespace artgen {

// Writes the bytes to path, making its folder; false, having said why, when it cannot.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
bool write_text(const std::filesystem::path& path, const std::string& text);

// A program's icons at the two sizes the package installs, as ROOT/PROGRAM/art/icon-SIZE.png.
bool write_icons(const std::filesystem::path& root, const std::string& program, Icon icon);

// Fills a palette range up to `count` entries by repeating its last colour.
void pad(std::vector<raster::Rgb>& palette, std::size_t count, raster::Rgb fill);

// The mask of a figure: black where it covers, white over the ground, two colours.
raster::Surface mask_surface(const Coverage& cover, int w, int h);

// Figure pixels onto palette[first, first + count), ground onto entry 0.
std::vector<std::uint8_t> map_figure(const Figure& f, const std::vector<raster::Rgb>& palette,
                                     int first, int count, Dither dither);

// Several figures of one size at once, undithered: the same as mapping each alone, but in one
// pass (and one memo of nearest colours) for them all.
std::vector<std::vector<std::uint8_t>> map_figures(const std::vector<Figure>& figures,
                                                   const std::vector<raster::Rgb>& palette,
                                                   int first, int count);

// Every covered pixel of the figures, for one colour table they all share.
std::vector<Rgb8> figure_samples(const std::vector<Figure>& figures);

// The black ground at entry 0, then 255 colours of the samples.
std::vector<raster::Rgb> ground_and_colours(const std::vector<Rgb8>& samples);

// A whole-screen background in 256 colours of its own.
raster::Surface indexed_background(const Canvas& bg, Dither dither);

} // namespace artgen
