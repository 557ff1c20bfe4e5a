// reel's background: the Milky Way over a mesa, a butte, hills and dunes.

#include <algorithm>

#include "scenes.h"
#include "sky.h"

namespace artgen {

Canvas render_dunes() {
    Canvas c(kSkyW, kSkyH);
    const Colour top{2, 3, 12}, low{12, 14, 36};
    const Colour band_a{70, 80, 120}, band_b{120, 90, 130};
    auto band_centre = [](double x) { return 420.0 - 0.55 * x + 20.0 * sin_det(x / 130.0); };
    for (int y = 0; y < kSkyH; ++y) {
        for (int x = 0; x < kSkyW; ++x) {
            const double px = x / 120.0, py = y / 120.0;
            const double d = (y - band_centre(x)) / 70.0;
            const double band = exp_det(-d * d);
            const double n = fbm2(px, py, 6, 51);
            const double dust = smoothstep(0.52, 0.70, fbm2(px * 1.7 + 2.0, py * 3.1, 5, 52));
            const double glow = band * (0.35 + 0.65 * smoothstep(0.3, 0.8, n)) * (1.0 - 0.8 * dust);
            const Colour tint = mix(band_a, band_b, fbm2(px * 0.6, py * 0.6, 3, 53));
            Colour col = sky_gradient(double(y) / kSkyH, top, low);
            // A faint afterglow on the horizon, teal above, rose lower.
            const double h = clamp01((y - 230.0) / 110.0);
            col = col + mix(Colour{0, 10, 14}, Colour{18, 6, 14}, h) * (h * h);
            // The band's bright core, crossed by the same dust.
            const double core = band * band * band * smoothstep(0.45, 0.75, n) * (1.0 - 0.9 * dust);
            col = col + tint * (0.5 * glow) + Colour{70, 64, 80} * (0.45 * core);
            c.at(x, y) = col;
        }
    }
    star_field(c, 0xD00Eull, 3200, 9, 420.0, [&](double x, double y) {
        const double d = (y - band_centre(x)) / 60.0;
        return 0.25 + 0.75 * exp_det(-d * d);
    });
    // On the left a mesa, the Milky Way rising behind its cliff; a butte further right; between
    // and beyond them a range of low hills. The mesa's top stays above row 236 as far as column
    // 372, and the hills above row 336 all along, so that the rows the banner's line falls on
    // at 1920 x 1080 (picture rows 244 to 249, columns up to 360) and at 768 lines (rows 344 to
    // 351) are dark rock, and the banner's black trail hides in it.
    for (int x = 0; x < kSkyW; ++x) {
        const double fx = x + 0.5;
        const double hills = std::min(336.0, 334.0 - 40.0 * fbm2(fx / 85.0, 0.7, 5, 71));
        const double top = 222.0 + 12.0 * fbm2(fx / 40.0, 3.1, 4, 72);
        const double past = std::max(0.0, fx - 372.0);
        const double talus = 262.0 + 1.1 * std::max(0.0, fx - 380.0) +
                             0.004 * powi(std::max(0.0, fx - 380.0), 2) +
                             4.0 * fbm2(fx / 12.0, 1.7, 3, 75);
        const double mesa = std::max(top, std::min(top + 7.0 * past, talus));
        const double butte_side = std::max(0.0, std::fabs(fx - 566.0) - 16.0);
        const double butte = 296.0 + 3.0 * fbm2(fx / 10.0, 2.2, 3, 76) +
                             std::min(7.0 * butte_side, 14.0 + 1.3 * butte_side);
        const double crest = std::min({hills, mesa, butte}) - 1.5 * fbm2(fx / 4.0, 5.3, 2, 73);
        for (int y = std::max(0, int(crest)); y < kSkyH; ++y) {
            const double below = y + 0.5 - crest;
            if (below < 0.0) {
                continue;
            }
            const double grain = 0.85 + 0.3 * fbm2(fx / 14.0, y / 14.0, 3, 74);
            const Colour rock =
                mix(Colour{4.5, 4.5, 11}, Colour{3, 3, 7.5}, smoothstep(0.0, 30.0, below)) * grain;
            c.at(x, y) = mix(rock, Colour{22, 20, 36}, exp_det(-below / 1.4));
        }
    }
    // Dunes: three layers of smooth crests below the hills, each darker and nearer.
    const double base[3] = {420.0, 450.0, 478.0};
    const double amp[3] = {40.0, 45.0, 40.0};
    const double scale[3] = {110.0, 160.0, 210.0};
    const Colour shade[3] = {{10, 11, 24}, {6, 7, 16}, {2, 2, 6}};
    const Colour rim[3] = {{40, 38, 64}, {28, 26, 48}, {16, 14, 30}};
    for (int layer = 0; layer < 3; ++layer) {
        for (int x = 0; x < kSkyW; ++x) {
            // Dune crests: peaks of a folded sine, their heights varied by noise.
            const double wobble = fbm2(x / scale[layer], 0.3 * layer, 3, 61 + std::uint32_t(layer));
            const double fold =
                1.0 - std::fabs(sin_det(x / scale[layer] * 1.3 + 1.7 * layer + 2.0 * wobble));
            const double crest =
                base[layer] - amp[layer] * (0.3 + 0.7 * fold * fold) * (0.6 + 0.8 * wobble);
            for (int y = 0; y < kSkyH; ++y) {
                const double below = y + 0.5 - crest;
                if (below < 0.0) {
                    continue;
                }
                // Starlight leaves a thin pale edge on each crest.
                const double edge = exp_det(-below / 2.2);
                c.at(x, y) = mix(shade[layer], rim[layer], edge);
            }
        }
    }
    return c;
}

} // namespace artgen
