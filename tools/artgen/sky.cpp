#include "sky.h"

#include <algorithm>

namespace artgen {

Colour star_tint(double t) {
    const Colour blue{170, 200, 255}, white{255, 250, 245}, gold{255, 215, 160};
    return t < 0.6 ? mix(blue, white, t / 0.6) : mix(white, gold, (t - 0.6) / 0.4);
}

void draw_star(Canvas& c, double sx, double sy, double level, Colour tint, double spikes) {
    const double bright = level;
    const double sigma = 0.45 + 0.35 * bright;
    const int reach = spikes > 0.0 ? int(4.0 + 14.0 * spikes) : 2;
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    for (int y = y0 - reach; y <= y0 + reach; ++y) {
        for (int x = x0 - reach; x <= x0 + reach; ++x) {
            if (x < 0 || y < 0 || x >= c.w || y >= c.h) {
                continue;
            }
            const double dx = x + 0.5 - sx, dy = y + 0.5 - sy;
            const double d2 = dx * dx + dy * dy;
            double v = exp_det(-d2 / (2.0 * sigma * sigma));
            if (spikes > 0.0) {
                const double len = 3.0 + 14.0 * spikes;
                const double ax = std::fabs(dx), ay = std::fabs(dy);
                const double h = exp_det(-dy * dy / 0.18) * std::max(0.0, 1.0 - ax / len);
                const double vv = exp_det(-dx * dx / 0.18) * std::max(0.0, 1.0 - ay / len);
                v += 0.55 * spikes * (h * h + vv * vv);
                v += 0.22 * spikes * exp_det(-d2 / (2.0 * 2.6 * 2.6));
            }
            c.add(x, y, tint * (level * v));
        }
    }
}

Colour sky_gradient(double v, Colour top, Colour bottom) {
    return mix(top, bottom, v * v * (3.0 - 2.0 * v) * 0.5 + v * 0.5);
}

} // namespace artgen
