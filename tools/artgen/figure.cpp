/*
 * Finishing steps on a rendered figure's colours: one sets a minimum brightness, the other blends
 * a rim colour into its outline, leaving the coverage as it was.
 */
#include "figure.h"

#include <algorithm>

namespace artgen {

Colour lift(Colour c, double floor_level) {
    const double m = std::max(c.x, std::max(c.y, c.z));
    if (m >= floor_level) {
        return c;
    }
    if (m <= 0.0) {
        return {floor_level, floor_level, floor_level};
    }
    // Scaling all channels alike keeps the hue: {10, 20, 40} with a floor of 80 becomes {20, 40,
    // 80}.
    return c * (floor_level / m);
}

void brighten_rim(Figure& f, Colour rim, double amount) {
    const int w = f.image.w, h = f.image.h;
    Coverage edge(f.cover.size(), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (f.cover[i] == 0) {
                continue;
            }
            auto ground = [&](int xx, int yy) {
                // Beyond the canvas counts as ground, and those tests come first to keep the index
                // in range.
                return xx < 0 || yy < 0 || xx >= w || yy >= h ||
                       f.cover[std::size_t(yy) * std::size_t(w) + std::size_t(xx)] == 0;
            };
            edge[i] = ground(x - 1, y) || ground(x + 1, y) || ground(x, y - 1) || ground(x, y + 1);
        }
    }
    for (std::size_t i = 0; i < edge.size(); ++i) {
        if (edge[i]) {
            f.image.px[i] = mix(f.image.px[i], rim, amount);
        }
    }
}

} // namespace artgen
