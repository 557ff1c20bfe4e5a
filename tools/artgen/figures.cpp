// The sprites: the star crystal (glimmer), the ship (skiff), the ringed moon (reel).

#include <algorithm>
#include <array>

#include "scenes.h"

namespace artgen {
namespace {

constexpr int kSub = 4; // samples per pixel side

// Keeps a figure's colour clearly away from black, so no pixel of it reads as ground.
Colour lift(Colour c, double floor_level) {
    const double m = std::max(c.x, std::max(c.y, c.z));
    if (m >= floor_level) {
        return c;
    }
    if (m <= 0.0) {
        return {floor_level, floor_level, floor_level};
    }
    return c * (floor_level / m);
}

// Pixels of the figure that touch the ground get a brighter rim: a crisp edge, no dark fringe.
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

// ---------------------------------------------------------------- the star crystal

// Two interpenetrating tetrahedra (a stella octangula). Tetrahedron A has the corners of
// the cube (+-1)^3 with an even count of minus signs; B is A mirrored through the centre.
const std::array<V3, 4> kCornersA = {{{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}};

struct Hit {
    double t = 0;
    int tetra = -1; // 0 for A, 1 for B
    int face = 0;   // the plane entered, numbered by the opposite corner
    V3 point;       // in body space
};

// Ray o + t d against one tetrahedron: face i is {x : s * -corner_i . x <= 1}.
bool hit_tetra(V3 o, V3 d, double sign, Hit& hit) {
    double t_in = -1e30, t_out = 1e30;
    int face = -1;
    for (int i = 0; i < 4; ++i) {
        const V3 n = kCornersA[std::size_t(i)] * (-sign);
        const double nd = dot(n, d), no = dot(n, o);
        if (nd == 0.0) {
            if (no > 1.0) {
                return false;
            }
            continue;
        }
        const double t = (1.0 - no) / nd;
        if (nd < 0.0) {
            if (t > t_in) {
                t_in = t;
                face = i;
            }
        } else if (t < t_out) {
            t_out = t;
        }
    }
    if (face < 0 || t_in > t_out) {
        return false;
    }
    hit.t = t_in;
    hit.face = face;
    hit.point = o + d * t_in;
    return true;
}

bool hit_star(V3 o, V3 d, Hit& hit) {
    Hit a, b;
    const bool ha = hit_tetra(o, d, 1.0, a), hb = hit_tetra(o, d, -1.0, b);
    if (!ha && !hb) {
        return false;
    }
    if (ha && (!hb || a.t <= b.t)) {
        hit = a;
        hit.tetra = 0;
    } else {
        hit = b;
        hit.tetra = 1;
    }
    return true;
}

struct CrystalView {
    V3 axis_body = normalize(V3{1, 1, 1});
    V3 u, xv, w; // images of the body basis (axis, b, c) in view space
    V3 b_body = normalize(V3{1, -1, 0});
    V3 c_body;
    double spin = 0;
    CrystalView(double spin_angle, double tilt) : spin(spin_angle) {
        c_body = cross(axis_body, b_body);
        u = {0.0, cos_det(tilt), sin_det(tilt)};
        xv = {1.0, 0.0, 0.0};
        w = cross(u, xv);
    }
    V3 to_view(V3 p) const {
        const V3 r = rotate(p, axis_body, spin);
        return u * dot(r, axis_body) + xv * dot(r, b_body) + w * dot(r, c_body);
    }
    V3 to_body(V3 v) const {
        const V3 r = axis_body * dot(v, u) + b_body * dot(v, xv) + c_body * dot(v, w);
        return rotate(r, axis_body, -spin);
    }
};

// Soft colours of the eight tips: icy blues and violets with a warm pair.
const std::array<Colour, 8> kTipTint = {{{110, 185, 255},
                                         {185, 130, 255},
                                         {255, 130, 205},
                                         {120, 235, 255},
                                         {80, 135, 255},
                                         {220, 150, 255},
                                         {255, 196, 120},
                                         {110, 255, 205}}};

Colour shade_crystal(const CrystalView& view, const Hit& hit) {
    const double sign = hit.tetra == 0 ? 1.0 : -1.0;
    const V3 n_body = normalize(kCornersA[std::size_t(hit.face)] * (-sign));
    const V3 n = view.to_view(n_body);
    // The facet's tip: the corner of its face nearest the point.
    int tip = 0;
    double best = 1e30;
    for (int i = 0; i < 4; ++i) {
        if (i == hit.face) {
            continue;
        }
        const V3 corner = kCornersA[std::size_t(i)] * sign;
        const V3 d = hit.point - corner;
        if (dot(d, d) < best) {
            best = dot(d, d);
            tip = i;
        }
    }
    const Colour tint =
        mix(Colour{215, 235, 255}, kTipTint[std::size_t(hit.tetra * 4 + tip)], 0.85);
    const V3 key = normalize(V3{-0.45, 0.65, 0.62});
    const V3 fill = normalize(V3{0.75, -0.35, 0.45});
    const V3 sparkle = normalize(V3{0.7, 0.55, 0.5});
    const V3 eye{0, 0, 1};
    const double diff = std::max(0.0, dot(n, key));
    const double specular = powi(std::max(0.0, dot(n, normalize(key + eye))), 36) +
                            powi(std::max(0.0, dot(n, normalize(sparkle + eye))), 60);
    const double fill_d = std::max(0.0, dot(n, fill));
    // Light gathers towards each tip, as if bounced inside the stone.
    const double tipness = 1.0 - clamp01(std::sqrt(best) / 1.7);
    // What the facet mirrors: a deep blue below, ice above, a rosy horizon between.
    const V3 r = n * (2.0 * dot(n, eye)) - eye;
    Colour env = mix(Colour{30, 40, 120}, Colour{215, 238, 255}, smoothstep(-0.3, 0.8, r.y));
    env = env + Colour{255, 130, 215} * (0.45 * exp_det(-r.y * r.y / 0.02));
    Colour c = tint * ((0.22 + 0.90 * diff) * (0.70 + 0.60 * tipness)) + env * 0.30 +
               Colour{255, 255, 255} * (1.4 * specular) + Colour{160, 120, 255} * (0.35 * fill_d);
    // Ridges (the tetrahedron's own edges) shine; valleys where the two meet are shaded.
    double ridge = 1e30;
    for (int i = 0; i < 4; ++i) {
        if (i != hit.face) {
            const V3 m = kCornersA[std::size_t(i)] * (-sign);
            ridge = std::min(ridge, (1.0 - dot(m, hit.point)) / length(m));
        }
    }
    double valley = 1e30;
    for (int i = 0; i < 4; ++i) {
        const V3 m = kCornersA[std::size_t(i)] * sign;
        valley = std::min(valley, (dot(m, hit.point) - 1.0) / length(m));
    }
    c = mix(c, Colour{245, 250, 255}, 0.75 * (1.0 - smoothstep(0.0, 0.07, ridge)));
    c = c * (0.72 + 0.28 * smoothstep(0.0, 0.09, valley));
    return c;
}

constexpr int kCell = 64;
constexpr double kScale = 15.0; // pixels per body unit; the tips reach sqrt(3) units

CrystalView crystal_view(int k) {
    return CrystalView(2.0 * kPi * k / 60.0, 0.33);
}

} // namespace

bool sample_crystal(int k, double x, double y, Colour& out) {
    const CrystalView view = crystal_view(k);
    const V3 o{(x - 32.0) / kScale, (32.0 - y) / kScale, 4.0};
    Hit hit;
    if (!hit_star(view.to_body(o), view.to_body(V3{0, 0, -1}), hit)) {
        return false;
    }
    out = shade_crystal(view, hit);
    return true;
}

Figure render_crystal(int k) {
    const CrystalView view = crystal_view(k);
    Figure f{Canvas(kCell, kCell), Coverage(kCell * kCell, 0)};
    auto to_view_xy = [&](double px, double py) {
        return V3{(px - 32.0) / kScale, (32.0 - py) / kScale, 4.0};
    };
    const V3 dir_body = view.to_body(V3{0, 0, -1});
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            Colour sum{};
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const V3 o = to_view_xy(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
                    Hit hit;
                    if (hit_star(view.to_body(o), dir_body, hit)) {
                        sum = sum + shade_crystal(view, hit);
                        ++hits;
                    }
                }
            }
            if (hits * 16 >= 7 * kSub * kSub) {
                const std::size_t i = std::size_t(y) * kCell + std::size_t(x);
                f.cover[i] = 1;
                f.image.px[i] = sum * (1.0 / hits);
            }
        }
    }
    brighten_rim(f, Colour{225, 240, 255}, 0.35);

    // The glint travels along the ridges of tetrahedron A, one edge every 15 cells, and is
    // brightest as it passes a tip. It hides while its point is behind the crystal.
    const int seg = k / 15;
    const double along = (k % 15) / 15.0;
    const V3 from = kCornersA[std::size_t(seg % 4)], to = kCornersA[std::size_t((seg + 1) % 4)];
    const V3 p = view.to_view(mix(from, to, along));
    const double gx = 32.0 + p.x * kScale, gy = 32.0 - p.y * kScale;
    Hit front;
    const V3 o = to_view_xy(gx, gy);
    const bool seen = hit_star(view.to_body(o), dir_body, front) &&
                      std::fabs(view.to_view(front.point).z - p.z) < 0.2;
    if (seen) {
        const double power = 0.65 + 0.35 * cos_det(2.0 * kPi * along);
        const double len = std::min({7.0 + 11.0 * power, gx - 1.0, 62.0 - gx, gy - 1.0, 62.0 - gy});
        for (int y = 0; y < kCell; ++y) {
            for (int x = 0; x < kCell; ++x) {
                const double dx = x + 0.5 - gx, dy = y + 0.5 - gy;
                const double ax = std::fabs(dx), ay = std::fabs(dy);
                const double d2 = dx * dx + dy * dy;
                double v = 1.2 * exp_det(-d2 / 3.0);
                v += exp_det(-dy * dy / 0.3) * std::max(0.0, 1.0 - ax / len);
                v += exp_det(-dx * dx / 0.3) * std::max(0.0, 1.0 - ay / len);
                const double u1 = (dx + dy) * 0.70710678, u2 = (dx - dy) * 0.70710678;
                const double dlen = 0.45 * len;
                v += 0.6 * exp_det(-u2 * u2 / 0.25) * std::max(0.0, 1.0 - std::fabs(u1) / dlen);
                v += 0.6 * exp_det(-u1 * u1 / 0.25) * std::max(0.0, 1.0 - std::fabs(u2) / dlen);
                v *= power;
                const std::size_t i = std::size_t(y) * kCell + std::size_t(x);
                const Colour glint{235, 245, 255};
                if (f.cover[i]) {
                    f.image.px[i] = f.image.px[i] + glint * std::min(1.0, v);
                } else if (v >= 0.3) {
                    // Beyond the crystal only the spike's bright core is drawn: no faint ends.
                    f.cover[i] = 1;
                    f.image.px[i] = mix(Colour{150, 200, 255}, glint, clamp01(v));
                }
            }
        }
    }
    for (std::size_t i = 0; i < f.cover.size(); ++i) {
        if (f.cover[i]) {
            f.image.px[i] = lift(f.image.px[i], 72.0);
        }
    }
    return f;
}

// ---------------------------------------------------------------- the ship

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

// ---------------------------------------------------------------- the ringed moon

namespace {

struct Crater {
    V3 centre; // unit vector in body space
    double radius, depth;
};

std::vector<Crater> make_craters() {
    Rng rng(0xC4A7E125ull);
    std::vector<Crater> out;
    for (int i = 0; i < 70; ++i) {
        V3 d;
        do {
            d = {rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1)};
        } while (dot(d, d) > 1.0 || dot(d, d) < 0.01);
        const double size = rng.uniform();
        out.push_back({normalize(d), 0.05 + 0.30 * powi(size, 4), 0.5 + 0.5 * rng.uniform()});
    }
    return out;
}

struct MoonScene {
    double radius = 14.5;
    double ring_in = 19.5, ring_out = 27.8, gap_in = 23.0, gap_out = 23.9;
    V3 axis; // the spin axis and ring normal, in view space (x right, y up, z to the viewer)
    V3 light = normalize(V3{-0.80, 0.40, 0.45});
    std::vector<Crater> craters = make_craters();
    MoonScene() {
        // Tip the ring towards the viewer, then roll it a little.
        const double tilt = 0.36, roll = -0.38;
        V3 a{0.0, cos_det(tilt), sin_det(tilt)};
        axis = normalize(rotate(a, V3{0, 0, 1}, roll));
    }
};

// Crater relief: a bowl with a raised rim; returns the slope along the surface.
V3 crater_slope(const MoonScene& s, V3 n) {
    V3 g{};
    for (const Crater& c : s.craters) {
        const V3 d = n - c.centre;
        const double dist = length(d);
        const double u = dist / c.radius;
        if (u >= 1.6 || dist < 1e-9) {
            continue;
        }
        // Profile f(u): -(1 - u^2) inside, a rim bump around u = 1; its derivative here.
        double fp;
        if (u < 1.0) {
            fp = 2.0 * u;
        } else {
            const double v = (u - 1.0) / 0.6;
            fp = -1.2 * (1.0 - v) * 2.0;
        }
        fp += 0.9 * (u - 1.0) * exp_det(-(u - 1.0) * (u - 1.0) / 0.02) * (-2.0 / 0.02);
        g = g + d * (c.depth * fp / (c.radius * dist));
    }
    return g - n * dot(g, n);
}

double ring_density(const MoonScene& s, double r) {
    if (r < s.ring_in || r > s.ring_out) {
        return 0.0;
    }
    // The gap is only thinner, not empty: at this size a hole would break the ring into dots.
    if (r > s.gap_in && r < s.gap_out) {
        return 0.2;
    }
    return 0.55 + 0.45 * value_noise2(r * 1.7, 0.0, 77);
}

Colour ring_colour(const MoonScene& s, double r) {
    const double t = (r - s.ring_in) / (s.ring_out - s.ring_in);
    const Colour inner{120, 170, 230}, mid{245, 215, 160}, outer{200, 175, 235};
    Colour c = t < 0.5 ? mix(inner, mid, t * 2.0) : mix(mid, outer, (t - 0.5) * 2.0);
    return c * ((0.80 + 0.30 * value_noise2(r * 3.1, 1.0, 78)) * (0.3 + 0.7 * ring_density(s, r)));
}

Colour shade_moon(const MoonScene& s, V3 p, double spin) {
    const V3 n = p * (1.0 / s.radius);
    const V3 nb = rotate(n, s.axis, -spin);
    const V3 slope = crater_slope(s, nb);
    const V3 nbump = normalize(nb - slope * 0.09);
    const V3 nv = rotate(nbump, s.axis, spin);
    double diff = std::max(0.0, dot(nv, s.light));
    // The ring's shadow on the moon.
    const double denom = dot(s.axis, s.light);
    if (denom != 0.0) {
        const double t = -dot(s.axis, p) / denom;
        if (t > 0.0) {
            const V3 q = p + s.light * t;
            diff *= 1.0 - 0.6 * ring_density(s, length(q));
        }
    }
    const double maria = smoothstep(0.5, 0.66, fbm3(nb.x * 1.6, nb.y * 1.6, nb.z * 1.6, 5, 81));
    const double grit = fbm3(nb.x * 6.0, nb.y * 6.0, nb.z * 6.0, 3, 82);
    const Colour albedo =
        mix(Colour{242, 234, 216}, Colour{146, 144, 156}, maria) * (0.82 + 0.18 * grit);
    const Colour earthshine{34, 42, 78};
    return albedo * diff * 1.2 + earthshine * ((0.6 + 0.4 * n.z) * (1.0 - diff) * (1.0 - diff));
}

Colour shade_ring(const MoonScene& s, V3 p, double r) {
    const double lit_side = std::fabs(dot(s.axis, s.light));
    double light = 0.55 + 0.75 * lit_side;
    // The moon's shadow across the ring: does the way to the light pass through the moon?
    const double along = dot(p, s.light) * -1.0;
    if (along > 0.0) {
        const V3 closest = p + s.light * along;
        if (dot(closest, closest) < s.radius * s.radius) {
            light *= 0.25;
        }
    }
    return ring_colour(s, r) * (1.3 * light);
}

// One sample of the scene at view position (vx, vy); shades it when `out` is given.
bool moon_sample(const MoonScene& scene, double vx, double vy, double spin, Colour* out) {
    double ring_z = -1e30, ring_r = 0.0;
    if (scene.axis.z != 0.0) {
        const double z = -(scene.axis.x * vx + scene.axis.y * vy) / scene.axis.z;
        const double r = std::sqrt(vx * vx + vy * vy + z * z);
        if (ring_density(scene, r) > 0.0) {
            ring_z = z;
            ring_r = r;
        }
    }
    const double r2 = scene.radius * scene.radius;
    const double d2 = vx * vx + vy * vy;
    const double moon_z = d2 < r2 ? std::sqrt(r2 - d2) : -1e30;
    if (moon_z == -1e30 && ring_z == -1e30) {
        return false;
    }
    if (out != nullptr) {
        *out = ring_z > moon_z ? shade_ring(scene, V3{vx, vy, ring_z}, ring_r)
                               : shade_moon(scene, V3{vx, vy, moon_z}, spin);
    }
    return true;
}

const MoonScene& moon_scene() {
    static const MoonScene scene;
    return scene;
}

} // namespace

bool sample_ringed_moon(int frame, double x, double y, Colour& out) {
    return moon_sample(moon_scene(), x - 30.0, 30.0 - y, 2.0 * kPi * frame / 36.0, &out);
}

Figure render_ringed_moon(int frame) {
    constexpr int kSize = 60;
    const MoonScene& scene = moon_scene();
    const double spin = 2.0 * kPi * frame / 36.0;
    Figure f{Canvas(kSize, kSize), Coverage(kSize * kSize, 0)};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Coverage from 4 x 4 samples of the geometry, colour from 2 x 2 shaded ones.
            int hits = 0;
            double first_x = 0, first_y = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const double vx = x + (sx + 0.5) / kSub - 30.0;
                    const double vy = 30.0 - (y + (sy + 0.5) / kSub);
                    if (moon_sample(scene, vx, vy, spin, nullptr)) {
                        if (hits == 0) {
                            first_x = vx, first_y = vy;
                        }
                        ++hits;
                    }
                }
            }
            if (hits * 2 < kSub * kSub) {
                continue;
            }
            Colour sum{};
            int shaded = 0;
            for (int sy = 0; sy < 2; ++sy) {
                for (int sx = 0; sx < 2; ++sx) {
                    Colour c;
                    if (moon_sample(scene, x + 0.25 + 0.5 * sx - 30.0, 30.0 - (y + 0.25 + 0.5 * sy),
                                    spin, &c)) {
                        sum = sum + c;
                        ++shaded;
                    }
                }
            }
            if (shaded == 0) {
                moon_sample(scene, first_x, first_y, spin, &sum);
                shaded = 1;
            }
            const std::size_t i = std::size_t(y) * kSize + std::size_t(x);
            f.cover[i] = 1;
            f.image.px[i] = sum * (1.0 / shaded);
        }
    }
    brighten_rim(f, Colour{200, 210, 240}, 0.12);
    for (std::size_t i = 0; i < f.cover.size(); ++i) {
        if (f.cover[i]) {
            f.image.px[i] = lift(f.image.px[i], 40.0);
        }
    }
    return f;
}

} // namespace artgen
