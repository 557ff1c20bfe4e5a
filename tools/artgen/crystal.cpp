// glimmer's sprite: the star crystal, two interpenetrating tetrahedra turning about their axis,
// ray-traced, with a glint that runs along its ridges.

#include <algorithm>
#include <array>

#include "figure.h"
#include "scenes.h"

namespace artgen {
namespace {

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

} // namespace artgen
