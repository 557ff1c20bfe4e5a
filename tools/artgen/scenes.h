#pragma once
// The pictures, rendered in true colour. Quantisation and storage happen in main.cpp.

#include "image.h"

namespace artgen {

// A figure on a black ground: its colours and which pixels it covers.
struct Figure {
    Canvas image;
    Coverage cover;
};

// glimmer: the 640 x 480 night sky with a nebula.
Canvas render_nebula_sky();
// glimmer: cell k (0..59) of the turning star crystal, 64 x 64.
Figure render_crystal(int k);

// skiff: the moon rising over the sea, 640 x 480.
Canvas render_moonrise();
// skiff: the 60 x 60 ship in one of two colourings (0 or 1); both share one silhouette.
Figure render_ship(int colouring);

// reel: the starry sky over the dunes, 640 x 480.
Canvas render_dunes();
// reel: frame f (0..35) of the ringed moon, 60 x 60, turned 10 degrees per frame.
Figure render_ringed_moon(int f);

} // namespace artgen
