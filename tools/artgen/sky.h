#pragma once
// What the three backgrounds' night skies share: their size, the stars and the fall of light
// from the zenith to the horizon.

#include "image.h"

namespace artgen {

constexpr int kSkyW = 640, kSkyH = 480;

// A star colour from its temperature class t in [0, 1]: blue-white to pale gold.
Colour star_tint(double t);

// One star as a small gaussian spot of peak `level` (0..1); bright ones get a halo and spikes.
void draw_star(Canvas& c, double sx, double sy, double level, Colour tint, double spikes);

// Smooth dark gradient from zenith to horizon.
Colour sky_gradient(double v, Colour top, Colour bottom);

// A field of stars; `density(x, y)` in [0, 1] thins it out, `keep_above` limits it to a sky.
template <class Density>
void star_field(Canvas& c, std::uint64_t seed, int count, int bright_count, double keep_above,
                Density density) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        const double x = rng.range(0.0, c.w), y = rng.range(0.0, keep_above);
        const double u = rng.uniform();
        const double t = rng.uniform();
        const double keep = rng.uniform();
        if (keep > density(x, y)) {
            continue;
        }
        // Most stars faint, few bright: a steep power of a uniform number.
        const double b = 0.12 + 0.88 * powi(u, 5);
        draw_star(c, x, y, b * 0.8, star_tint(t), 0.0);
    }
    for (int i = 0; i < bright_count; ++i) {
        const double x = rng.range(12.0, c.w - 12.0), y = rng.range(10.0, keep_above - 20.0);
        const double t = rng.uniform();
        const double s = rng.range(0.35, 1.0);
        draw_star(c, x, y, 1.0, star_tint(t), s);
    }
}

} // namespace artgen
