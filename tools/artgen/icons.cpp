// The programs' icons: each program's figure on a round patch of its night sky, drawn from the
// same figures as the sprites, sampled afresh at the icon's size instead of scaled up.

#include <algorithm>

#include "scenes.h"

namespace artgen {
namespace {

struct Star {
    double x, y; // in units of the icon's size, 0..1
    double level;
    Colour tint;
};

struct IconLook {
    Colour sky_top, sky_low, glow; // the patch of sky and the light behind the figure
    std::uint64_t star_seed;
    double figure_size;                  // the figure's frame, as a fraction of the icon
    double turn;                         // radians, clockwise on the screen
    double glint_x, glint_y, glint_size; // a sparkle over the figure, in units of the icon; 0: none
};

IconLook look_of(Icon icon) {
    switch (icon) {
    case Icon::Glimmer:
        return {{4, 6, 26}, {30, 16, 66}, {70, 40, 120}, 0x61A5ull, 1.2, 0.0, 0.5, 0.15, 0.15};
    case Icon::Skiff:
        return {{3, 5, 20}, {20, 30, 66}, {36, 46, 84}, 0x5C1Full, 0.9, 0.62, 0.0, 0.0, 0.0};
    case Icon::Reel:
        return {{4, 6, 22}, {26, 24, 60}, {50, 48, 84}, 0x8EE1ull, 1.0, 0.0, 0.0, 0.0, 0.0};
    }
    return {};
}

// The figure at a point of its frame, the icon's pixel space mapped into it.
bool figure_at(Icon icon, double fx, double fy, Colour& out) {
    switch (icon) {
    case Icon::Glimmer:
        return sample_crystal(6, fx, fy, out);
    case Icon::Skiff:
        return sample_ship(0, fx, fy, out);
    case Icon::Reel:
        return sample_ringed_moon(4, fx, fy, out);
    }
    return false;
}

double frame_of(Icon icon) {
    return icon == Icon::Glimmer ? 64.0 : 60.0;
}

std::vector<Star> stars_of(const IconLook& look) {
    Rng rng(look.star_seed);
    std::vector<Star> stars;
    const Colour blue{175, 205, 255}, gold{255, 222, 170};
    for (int i = 0; i < 26; ++i) {
        const double x = rng.range(0.12, 0.88), y = rng.range(0.1, 0.9);
        const double level = 0.25 + 0.75 * powi(rng.uniform(), 3);
        stars.push_back({x, y, level, mix(blue, gold, rng.uniform())});
    }
    return stars;
}

Colour star_light(const std::vector<Star>& stars, double px, double py, int size) {
    // At small sizes only the brighter stars, each at least a pixel wide.
    const double sigma = std::max(0.55, 0.0042 * size);
    const double faintest = size < 96 ? 0.55 : 0.0;
    Colour sum{};
    for (const Star& s : stars) {
        if (s.level < faintest) {
            continue;
        }
        const double dx = px - s.x * size, dy = py - s.y * size;
        const double d2 = dx * dx + dy * dy;
        if (d2 < 36.0 * sigma * sigma) {
            sum = sum + s.tint * (s.level * exp_det(-d2 / (2.0 * sigma * sigma)));
        }
    }
    return sum;
}

// The crystal's glint, as in its cells: a bright core with long straight spikes and short
// diagonal ones; `len` is the spike length in pixels.
double glint(double dx, double dy, double len) {
    const double ax = std::fabs(dx), ay = std::fabs(dy), d2 = dx * dx + dy * dy;
    const double core = 0.01 * len * len, thin = 0.0012 * len * len;
    double v = 1.2 * exp_det(-d2 / core);
    v += exp_det(-dy * dy / thin) * std::max(0.0, 1.0 - ax / len);
    v += exp_det(-dx * dx / thin) * std::max(0.0, 1.0 - ay / len);
    const double u1 = (dx + dy) * 0.70710678, u2 = (dx - dy) * 0.70710678;
    const double dlen = 0.45 * len;
    v += 0.6 * exp_det(-u2 * u2 / thin) * std::max(0.0, 1.0 - std::fabs(u1) / dlen);
    v += 0.6 * exp_det(-u1 * u1 / thin) * std::max(0.0, 1.0 - std::fabs(u2) / dlen);
    return v;
}

} // namespace

std::vector<std::uint8_t> render_icon(Icon icon, int size) {
    const IconLook look = look_of(icon);
    const std::vector<Star> stars = stars_of(look);
    const int sub = size < 96 ? 8 : 4;
    const double half = 0.5 * size;
    const double radius = 0.47 * size, rim = std::max(1.0, 0.012 * size);
    const double frame = frame_of(icon);
    const double to_frame = frame / (look.figure_size * size);
    double turn_sin, turn_cos;
    sincos_det(look.turn, turn_sin, turn_cos);
    std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Colour figure_sum{}, sky_sum{};
            int figure_hits = 0, sky_hits = 0;
            for (int sy = 0; sy < sub; ++sy) {
                for (int sx = 0; sx < sub; ++sx) {
                    const double px = x + (sx + 0.5) / sub, py = y + (sy + 0.5) / sub;
                    const double dx = px - half, dy = py - half;
                    const double ux = (dx * turn_cos + dy * turn_sin) * to_frame;
                    const double uy = (dy * turn_cos - dx * turn_sin) * to_frame;
                    Colour c;
                    if (figure_at(icon, 0.5 * frame + ux, 0.5 * frame + uy, c)) {
                        figure_sum = figure_sum + c;
                        ++figure_hits;
                        continue;
                    }
                    const double r = std::sqrt(dx * dx + dy * dy);
                    if (r >= radius) {
                        continue;
                    }
                    Colour s = mix(look.sky_top, look.sky_low, clamp01(py / size));
                    s = s + look.glow * (0.6 * exp_det(-(r * r) / (0.09 * size * size)));
                    // A pale edge keeps the patch apart from a dark panel behind it.
                    s = mix(s, Colour{120, 140, 200}, 0.55 * smoothstep(radius - rim, radius, r));
                    sky_sum = sky_sum + s;
                    ++sky_hits;
                }
            }
            const int hits = figure_hits + sky_hits;
            double alpha = double(hits) / double(sub * sub);
            Colour c{};
            if (hits > 0) {
                const Colour stars_here = star_light(stars, x + 0.5, y + 0.5, size);
                c = (figure_sum + sky_sum + stars_here * double(sky_hits)) * (1.0 / hits);
            }
            if (look.glint_size > 0.0) {
                // Laid over the figure, and past its edge only where it is bright.
                const double v = glint(x + 0.5 - look.glint_x * size, y + 0.5 - look.glint_y * size,
                                       look.glint_size * size);
                const double over = v >= 0.3 || hits > 0 ? clamp01(v) : 0.0;
                const Colour white{235, 245, 255};
                const double a = alpha + over * (1.0 - alpha);
                if (a > 0.0) {
                    c = (c * alpha + white * over) * (1.0 / a);
                }
                alpha = a;
            }
            if (alpha <= 0.0) {
                continue;
            }
            const Rgb8 v = to_rgb8(c);
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
            p[0] = std::uint8_t(v.r);
            p[1] = std::uint8_t(v.g);
            p[2] = std::uint8_t(v.b);
            p[3] = std::uint8_t(std::floor(alpha * 255.0 + 0.5));
        }
    }
    return rgba;
}

} // namespace artgen
