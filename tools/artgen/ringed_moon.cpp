// reel's sprite: the ringed moon, cratered and spinning under a tilted ring, 36 frames a turn.

#include <vector>

#include "figure.h"
#include "scenes.h"

namespace artgen {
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
