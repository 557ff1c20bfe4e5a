#pragma once
// The pictures, rendered in true colour; store.h makes the stored forms of them.

#include "figure.h"

namespace artgen {

// glimmer: the 640 x 480 night sky with a nebula.
Canvas render_nebula_sky();
// glimmer: cell k (0..59) of the turning star crystal, 64 x 64.
Figure render_crystal(int k);

// skiff: the moon rising out of a bank of cloud over the sea, 640 x 480.
Canvas render_moonrise();
// skiff: the 60 x 60 ship in one of two colourings (0 or 1); both share one silhouette.
Figure render_ship(int colouring);

// reel: the Milky Way over a mesa, hills and dunes, 640 x 480.
Canvas render_dunes();
// reel: frame f (0..35) of the ringed moon, 60 x 60, turned 10 degrees per frame.
Figure render_ringed_moon(int f);

// The same figures sampled at any point of their frame (64 x 64 for the crystal, 60 x 60 for the
// others), for pictures at other sizes: true and the colour where the figure is there.
bool sample_crystal(int k, double x, double y, Colour& out);
bool sample_ship(int colouring, double x, double y, Colour& out);
bool sample_ringed_moon(int f, double x, double y, Colour& out);

// The programs' icons, size x size with straight alpha, rows top-down, 4 bytes (RGBA) a pixel.
enum class Icon { Glimmer, Skiff, Reel };
std::vector<std::uint8_t> render_icon(Icon icon, int size);

} // namespace artgen
