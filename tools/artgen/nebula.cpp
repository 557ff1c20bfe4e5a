// glimmer's background: the night sky with a nebula winding across it.

#include "scenes.h"
#include "sky.h"

namespace artgen {

// Builds the sky pixel by pixel from layered noise: a gradient darkened by dust, then cloud
// colour, bright cores and faint wisps added on top. Stars go in last, over the finished sky.
// Noise, seeds and coefficients are fixed, so each call computes the same picture.
Canvas render_nebula_sky() {
    Canvas c(kSkyW, kSkyH);
    const Colour top{2, 3, 12}, bottom{9, 10, 30};
    const Colour violet{110, 40, 150}, magenta{190, 60, 135}, teal{30, 130, 165};
    const Colour core{255, 215, 235};
    for (int y = 0; y < kSkyH; ++y) {
        for (int x = 0; x < kSkyW; ++x) {
            const double px = x / 170.0, py = y / 170.0;
            const double qx = fbm2(px, py, 4, 11), qy = fbm2(px + 5.2, py + 1.3, 4, 12);
            // Shifting the lookup by two other noise fields bends the cloud into filaments instead
            // of round blobs.
            const double n = fbm2(px + 1.9 * qx, py + 1.9 * qy, 6, 13);
            // The cloud keeps to a band that winds across the sky from upper left to lower right.
            const double centre = 110.0 + 0.42 * x + 38.0 * sin_det(x / 95.0);
            const double d = (y - centre) / 150.0;
            const double band = exp_det(-d * d);
            const double dust = smoothstep(0.50, 0.72, fbm2(px * 2.3 + 3.0, py * 2.3 + 7.0, 5, 14));
            const double dens = smoothstep(0.33, 0.80, n) * band * (1.0 - 0.85 * dust);
            const double hue = fbm2(px * 1.2 + qx, py * 1.2 + qy, 4, 15);
            // Both ramps give pure violet at hue 0.5, so the switch leaves no seam.
            Colour neb = hue < 0.5 ? mix(teal, violet, smoothstep(0.30, 0.50, hue))
                                   : mix(violet, magenta, smoothstep(0.50, 0.68, hue));
            Colour col = sky_gradient(double(y) / kSkyH, top, bottom);
            col = col * (1.0 - 0.5 * dust * band);
            const double wisp = smoothstep(0.55, 0.75, fbm2(px * 3.1 + qx * 2.0, py * 3.1, 4, 16));
            // The cube confines the core to dense cloud: at dens 0.5 its weight is 0.07, at 1 it
            // is 0.55.
            col = col + neb * (0.95 * dens) + core * (0.55 * dens * dens * dens) +
                  mix(teal, magenta, hue) * (0.25 * wisp * band * (1.0 - dust));
            c.at(x, y) = col;
        }
    }
    star_field(c, 0x5EEDC0DEull, 2600, 16, kSkyH, [](double x, double y) {
        // Same centre line as the cloud band above; change both together or the stars drift off
        // it.
        const double centre = 110.0 + 0.42 * x + 38.0 * sin_det(x / 95.0);
        const double d = (y - centre) / 160.0;
        return 0.45 + 0.55 * exp_det(-d * d);
    });
    return c;
}

} // namespace artgen
