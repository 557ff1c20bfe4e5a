// skiff's sprite: the ship, seen from above, in two colourings of one silhouette.

#include <vector>

#include "figure.h"
#include "scenes.h"

namespace artgen {
namespace {

struct Pt {
    double x, y;
};

bool inside(const std::vector<Pt>& poly, double x, double y) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            in = !in;
        }
    }
    return in;
}

std::vector<Pt> mirrored(const std::vector<Pt>& poly) {
    std::vector<Pt> out;
    for (auto it = poly.rbegin(); it != poly.rend(); ++it) {
        out.push_back({60.0 - it->x, it->y});
    }
    return out;
}

struct ShipColours {
    Colour hull, wing, stripe, nacelle, canopy, flame, flame_core, exhaust;
};

const ShipColours kShipColours[2] = {
    {{185, 198, 222},
     {118, 132, 178},
     {70, 120, 235},
     {88, 98, 128},
     {80, 225, 255},
     {255, 150, 50},
     {255, 238, 170},
     {110, 175, 255}},
    {{225, 180, 105},
     {168, 110, 72},
     {200, 50, 70},
     {112, 82, 62},
     {255, 105, 200},
     {60, 215, 210},
     {200, 255, 245},
     {90, 240, 180}},
};

// Light from the upper left, in image axes (x right, y down, z up out of the picture).
const V3 kShipLight = normalize(V3{-0.55, -0.6, 0.6});

Colour lit(Colour base, V3 n, double shine) {
    const double diff = std::max(0.0, dot(n, kShipLight));
    const double specular = powi(std::max(0.0, dot(n, normalize(kShipLight + V3{0, 0, 1}))), 24);
    return base * (0.32 + 0.78 * diff) + Colour{255, 255, 255} * (shine * specular);
}

double hull_half_width(double y) {
    const double t = (y - 4.0) / 48.0;
    if (t <= 0.0 || t > 1.0) {
        return 0.0;
    }
    return 6.6 * std::sqrt(t) * (1.0 - 0.38 * t * t);
}

// The colour of the ship at a sample point, or false where the ground shows.
bool ship_sample(double x, double y, const ShipColours& col, Colour& out) {
    static const std::vector<Pt> wing_l = {{27.5, 24.0}, {16.0, 36.0}, {6.5, 45.5},
                                           {7.0, 49.5},  {12.5, 48.5}, {27.5, 43.0}};
    static const std::vector<Pt> wing_r = mirrored(wing_l);
    static const std::vector<Pt> fin_l = {{27.0, 40.0}, {21.0, 52.0}, {23.5, 53.5}, {28.0, 47.0}};
    static const std::vector<Pt> fin_r = mirrored(fin_l);
    const double cx = 30.0;
    bool hit = false;
    // Flame first (it lies under the hull's tail), then wings, fins, pods, hull, canopy, lights.
    {
        const double t = (y - 50.0) / 8.5;
        const double half = 2.6 * (1.0 - t) * (0.6 + 0.4 * std::sqrt(std::max(0.0, 1.0 - t)));
        if (t >= 0.0 && t < 1.0 && std::fabs(x - cx) < half) {
            const double core = 1.0 - std::fabs(x - cx) / half;
            out = mix(col.flame, col.flame_core, clamp01(core * (1.0 - t) * 1.6));
            hit = true;
        }
    }
    for (int side = 0; side < 2; ++side) {
        const std::vector<Pt>& wing = side == 0 ? wing_l : wing_r;
        if (inside(wing, x, y)) {
            // Two bevels meet along the spar from the root to the tip.
            const double sx = side == 0 ? x : 60.0 - x;
            const Pt root{27.5, 33.5}, tip{7.0, 47.5};
            const double cr = (tip.x - root.x) * (y - root.y) - (tip.y - root.y) * (sx - root.x);
            V3 n = cr < 0.0 ? V3{0.0, -0.45, 0.89} : V3{0.0, 0.42, 0.9};
            n.x = side == 0 ? -0.25 : 0.25;
            Colour c = lit(col.wing, normalize(n), 0.35);
            // A coloured stripe near the trailing edge and a lit leading-edge rim.
            const double band = std::fabs(cr / 22.0 - 2.6);
            if (band < 0.7 && sx < 25.0 && sx > 11.0) {
                c = lit(col.stripe, normalize(n), 0.5);
            }
            out = c;
            hit = true;
        }
    }
    for (int side = 0; side < 2; ++side) {
        if (inside(side == 0 ? fin_l : fin_r, x, y)) {
            out = lit(col.wing * 0.85, normalize(V3{side == 0 ? -0.35 : 0.35, 0.2, 0.9}), 0.3);
            hit = true;
        }
    }
    // Engine pods on the wings, with glowing exhausts.
    for (int side = 0; side < 2; ++side) {
        const double px = side == 0 ? 19.5 : 40.5;
        const double dx = (x - px) / 2.4;
        if (std::fabs(dx) < 1.0 && y > 34.0 && y < 49.0) {
            const V3 n = normalize(V3{dx, y < 36.0 ? -0.8 : 0.0, std::sqrt(1.0 - dx * dx)});
            out = lit(col.nacelle, n, 0.8);
            hit = true;
        } else if (std::fabs(dx) < 0.75 && y >= 49.0 && y < 52.5) {
            out = mix(col.exhaust, Colour{235, 250, 255}, 0.5 * (1.0 - std::fabs(dx)));
            hit = true;
        }
    }
    const double hw = hull_half_width(y);
    if (hw > 0.0 && std::fabs(x - cx) < hw) {
        const double nx = (x - cx) / hw;
        const V3 n = normalize(V3{nx, -0.25, std::sqrt(std::max(0.0, 1.0 - nx * nx))});
        Colour c = lit(col.hull, n, 0.9);
        // Panel seams across the hull and a stripe down its spine.
        if (std::fabs(y - 31.0) < 0.45 || std::fabs(y - 41.0) < 0.45) {
            c = c * 0.72;
        }
        if (std::fabs(x - cx) < 0.9 && y > 28.0 && y < 47.0) {
            c = lit(col.stripe, n, 0.6);
        }
        out = c;
        hit = true;
    }
    {
        const double ex = (x - cx) / 3.1, ey = (y - 19.0) / 6.5;
        const double r2 = ex * ex + ey * ey;
        if (r2 < 1.0) {
            const V3 n = normalize(V3{ex, ey, std::sqrt(1.0 - r2)});
            Colour c = col.canopy * (0.45 + 0.55 * std::max(0.0, dot(n, kShipLight)));
            c = c +
                Colour{255, 255, 255} *
                    (1.1 * powi(std::max(0.0, dot(n, normalize(kShipLight + V3{0, 0, 1}))), 20));
            out = c;
            hit = true;
        }
    }
    // Navigation lights on the wing tips: red to port, green to starboard.
    const double l2 = (x - 8.0) * (x - 8.0) + (y - 47.6) * (y - 47.6);
    const double r2 = (x - 52.0) * (x - 52.0) + (y - 47.6) * (y - 47.6);
    if (l2 < 1.7) {
        out = Colour{255, 70, 60};
        hit = true;
    } else if (r2 < 1.7) {
        out = Colour{70, 255, 110};
        hit = true;
    }
    return hit;
}

} // namespace

bool sample_ship(int colouring, double x, double y, Colour& out) {
    return ship_sample(x, y, kShipColours[colouring], out);
}

Figure render_ship(int colouring) {
    constexpr int kSize = 60;
    const ShipColours& col = kShipColours[colouring];
    Figure f{Canvas(kSize, kSize), Coverage(kSize * kSize, 0)};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Colour sum{};
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    Colour c;
                    if (ship_sample(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub, col, c)) {
                        sum = sum + c;
                        ++hits;
                    }
                }
            }
            // The silhouette depends on the geometry only, so both colourings share it.
            if (hits * 2 >= kSub * kSub) {
                const std::size_t i = std::size_t(y) * kSize + std::size_t(x);
                f.cover[i] = 1;
                f.image.px[i] = lift(sum * (1.0 / hits), 48.0);
            }
        }
    }
    return f;
}

} // namespace artgen
