#pragma once
// A sprite as rendered, and what every sprite's renderer does with it.

#include "image.h"

namespace artgen {

// A figure on a black ground: its colours and which pixels it covers.
struct Figure {
    Canvas image;
    Coverage cover;
};

// Samples per pixel side when a figure is rendered.
constexpr int kSub = 4;

// Keeps a figure's colour clearly away from black, so no pixel of it reads as ground.
Colour lift(Colour c, double floor_level);

// Pixels of the figure that touch the ground get a brighter rim: a crisp edge, no dark fringe.
void brighten_rim(Figure& f, Colour rim, double amount);

} // namespace artgen
