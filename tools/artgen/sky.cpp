// The three backgrounds: nebula sky (glimmer), moonrise (skiff), dunes under the Milky Way (reel).

#include <algorithm>

#include "scenes.h"

namespace artgen {
namespace {

constexpr int kW = 640, kH = 480;

// A star colour from its temperature class t in [0, 1]: blue-white to pale gold.
Colour star_tint(double t) {
    const Colour blue{170, 200, 255}, white{255, 250, 245}, gold{255, 215, 160};
    return t < 0.6 ? mix(blue, white, t / 0.6) : mix(white, gold, (t - 0.6) / 0.4);
}

// One star as a small gaussian spot of peak `level` (0..1); bright ones get a halo and spikes.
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

// Smooth dark gradient from zenith to horizon.
Colour sky_gradient(double v, Colour top, Colour bottom) {
    return mix(top, bottom, v * v * (3.0 - 2.0 * v) * 0.5 + v * 0.5);
}

} // namespace

Canvas render_nebula_sky() {
    Canvas c(kW, kH);
    const Colour top{2, 3, 12}, bottom{9, 10, 30};
    const Colour violet{110, 40, 150}, magenta{190, 60, 135}, teal{30, 130, 165};
    const Colour core{255, 215, 235};
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double px = x / 170.0, py = y / 170.0;
            const double qx = fbm2(px, py, 4, 11), qy = fbm2(px + 5.2, py + 1.3, 4, 12);
            const double n = fbm2(px + 1.9 * qx, py + 1.9 * qy, 6, 13);
            // The cloud keeps to a band that winds across the sky from upper left to lower right.
            const double centre = 110.0 + 0.42 * x + 38.0 * sin_det(x / 95.0);
            const double d = (y - centre) / 150.0;
            const double band = exp_det(-d * d);
            const double dust = smoothstep(0.50, 0.72, fbm2(px * 2.3 + 3.0, py * 2.3 + 7.0, 5, 14));
            const double dens = smoothstep(0.33, 0.80, n) * band * (1.0 - 0.85 * dust);
            const double hue = fbm2(px * 1.2 + qx, py * 1.2 + qy, 4, 15);
            Colour neb = hue < 0.5 ? mix(teal, violet, smoothstep(0.30, 0.50, hue))
                                   : mix(violet, magenta, smoothstep(0.50, 0.68, hue));
            Colour col = sky_gradient(double(y) / kH, top, bottom);
            col = col * (1.0 - 0.5 * dust * band);
            const double wisp = smoothstep(0.55, 0.75, fbm2(px * 3.1 + qx * 2.0, py * 3.1, 4, 16));
            col = col + neb * (0.95 * dens) + core * (0.55 * dens * dens * dens) +
                  mix(teal, magenta, hue) * (0.25 * wisp * band * (1.0 - dust));
            c.at(x, y) = col;
        }
    }
    star_field(c, 0x5EEDC0DEull, 2600, 16, kH, [](double x, double y) {
        const double centre = 110.0 + 0.42 * x + 38.0 * sin_det(x / 95.0);
        const double d = (y - centre) / 160.0;
        return 0.45 + 0.55 * exp_det(-d * d);
    });
    return c;
}

namespace {

// Hills and headlands: a silhouette height for each column, above the sea line.
double ridge(double x, double base, double amp, double scale, std::uint32_t seed) {
    return base - amp * fbm2(x / scale, 0.5, 5, seed);
}

// Clouds are built of puffs: soft ellipses laid one over the other, back to front, each dark
// inside and lit along the side that faces the light, and faintly along its top by the sky.
// Noise frays a puff's outline by up to kFray pixels and it fades in over kSoft, so a puff is
// wholly there where it reaches kFray + kSoft inside.
constexpr double kFray = 3.5, kSoft = 2.5;

struct Puff {
    double x, y, a, b; // centre, half width, half height
    double tone;       // 0 for the darkest, the heart of a cloud, to 1 for its lighter fringes
    double opacity;
};

struct CloudLook {
    Colour heart, fringe; // unlit, by tone
    Colour skylit;        // the sky's light along a puff's top
    Colour lit;           // the light's colour, times its strength
    std::uint32_t seed;
};

// Swellings of a cloud's outline: the tallest of `count` rounded lumps over column x.
double lumps(double x, std::uint32_t seed, int count, double height) {
    double most = 0.0;
    for (int i = 0; i < count; ++i) {
        const double at = -40.0 + 720.0 * hash_unit(i, 0, 0, seed);
        const double w = 18.0 + 40.0 * hash_unit(i, 1, 0, seed);
        const double h = height * (0.3 + 0.7 * hash_unit(i, 2, 0, seed));
        most = std::max(most, h * exp_det(-powi((x - at) / w, 2)));
    }
    return most;
}

// The clouds of a scene. A cloud may have a dense heart along a row: the heart's own puffs cover
// the rows within 4 of it wholly, and there every puff takes the heart's dark, unlit look, which
// gives way to the puff's own over the next rows by a frayed, wandering edge.
class Clouds {
  public:
    Clouds(std::uint64_t seed, const CloudLook& look) : rng_(seed), look_(look) {}

    // A heart along row y from x0 to x1; past x1 it fades out over 90 columns.
    void heart(double y, double x0, double x1) {
        for (double x = x0; x < x1;) {
            const double a = rng_.range(44.0, 70.0);
            hearts_.push_back({x, y + rng_.range(-1.5, 1.5), a, rng_.range(12.0, 14.0), 0.0, 1.0});
            x += a * rng_.range(0.7, 0.9);
        }
        lines_.push_back({y, x1});
    }

    // Puffs filling a cloud between top(x) and base(x) from x0 to x1, their tones in
    // [tone_lo, tone_hi]; over its last 120 columns the cloud thins to opacity_end.
    template <class Top, class Base>
    void body(double x0, double x1, Top top, Base base, double opacity_end, double tone_lo,
              double tone_hi) {
        for (double x = x0; x < x1; x += rng_.range(10.0, 18.0)) {
            const double t = top(x), h = base(x) - t;
            const double fade = 1.0 - (1.0 - opacity_end) * smoothstep(x1 - 120.0, x1, x);
            for (int k = 0, n = 1 + int(h / 10.0); k < n; ++k) {
                const double b = std::min(rng_.range(6.0, 14.0), 0.5 * h);
                fill_.push_back({x, rng_.range(t + b, t + h - b), b * rng_.range(1.7, 2.6), b,
                                 rng_.range(tone_lo, tone_hi), fade});
            }
        }
    }

    // The hearts, then the other puffs, the upper ones behind the lower. `light(x, y, ux, uy)`
    // gives the unit direction towards the light and returns its strength.
    template <class Light> void paint(Canvas& c, Light light) {
        std::stable_sort(fill_.begin(), fill_.end(),
                         [](const Puff& p, const Puff& q) { return p.y - p.b < q.y - q.b; });
        for (const Puff& p : hearts_) {
            paint_puff(c, p, light);
        }
        for (const Puff& p : fill_) {
            paint_puff(c, p, light);
        }
    }

  private:
    struct Line {
        double y, x1;
    };

    double in_heart(double x, double y) const {
        const double fray = 6.0 * (fbm2(x / 24.0, y / 6.0, 3, look_.seed + 2) - 0.5);
        const double reach = 7.0 + 16.0 * fbm2(x / 70.0, y / 40.0, 3, look_.seed + 3);
        double most = 0.0;
        for (const Line& l : lines_) {
            const double along = 1.0 - smoothstep(l.x1 - 20.0, l.x1 + 70.0, x);
            most = std::max(
                most, along * (1.0 - smoothstep(7.0, reach + 6.0, std::fabs(y - l.y) + fray)));
        }
        return most;
    }

    template <class Light> void paint_puff(Canvas& c, const Puff& p, Light light) const {
        const int x0 = std::max(0, int(std::floor(p.x - p.a - kFray)));
        const int x1 = std::min(c.w - 1, int(std::ceil(p.x + p.a + kFray)));
        const int y0 = std::max(0, int(std::floor(p.y - p.b - kFray)));
        const int y1 = std::min(c.h - 1, int(std::ceil(p.y + p.b + kFray)));
        const Colour body = mix(look_.heart, look_.fringe, p.tone);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double fx = x + 0.5, fy = y + 0.5;
                const double dx = (fx - p.x) / p.a, dy = (fy - p.y) / p.b;
                const double q = std::max(1e-9, std::sqrt(dx * dx + dy * dy));
                // How far inside the outline, along the way out from the centre.
                const double out_x = p.a * dx / q, out_y = p.b * dy / q;
                const double depth = (1.0 - q) * std::sqrt(out_x * out_x + out_y * out_y) +
                                     kFray * (2.0 * fbm2(x / 14.0, y / 4.5, 4, look_.seed) - 1.0);
                const double cover = smoothstep(0.0, kSoft, depth) * p.opacity;
                if (cover <= 0.0) {
                    continue;
                }
                double ux = 0.0, uy = 0.0;
                const double strength = light(fx, fy, ux, uy);
                // Where on the puff, from the side away from the light (-1) to the side facing
                // it (1).
                const double facing = (dx * ux + dy * uy) / std::max(q, 0.35);
                const double rim = exp_det(-std::max(0.0, depth) / 2.0);
                const double lit = smoothstep(0.1, 0.95, facing) * rim;
                const double top = smoothstep(0.2, 0.95, -dy / std::max(q, 0.35)) * rim;
                const double mottle = 0.8 + 0.4 * fbm2(x / 26.0, y / 8.0, 3, look_.seed + 1);
                const Colour col =
                    mix(body * mottle + look_.skylit * top + look_.lit * (strength * lit),
                        look_.heart * mottle, in_heart(fx, fy));
                c.at(x, y) = mix(c.at(x, y), col, cover);
            }
        }
    }

    Rng rng_;
    CloudLook look_;
    std::vector<Puff> hearts_, fill_;
    std::vector<Line> lines_;
};

} // namespace

Canvas render_moonrise() {
    Canvas c(kW, kH);
    // The sea horizon and the moon, rising out of a bank of cloud that lies on the horizon.
    const double sea = 384.0;
    const double mx = 150.0, my = 322.0, mr = 28.0;
    const Colour top{3, 5, 17}, low{17, 24, 54};
    const Colour moonlight{255, 236, 200};
    for (int y = 0; y < kH; ++y) {
        const Colour row_sky = sky_gradient(clamp01(y / sea), top, low);
        for (int x = 0; x < kW; ++x) {
            const double dx = x + 0.5 - mx, dy = y + 0.5 - my;
            const double d = std::sqrt(dx * dx + dy * dy);
            Colour col = row_sky;
            if (y < sea) {
                const double glow = 1.0 / (1.0 + powi(std::max(0.0, d - mr) / 48.0, 2));
                col = col + Colour{40, 38, 40} * (glow * glow);
            }
            c.at(x, y) = col;
        }
    }
    star_field(c, 0xB0A7ull, 520, 5, sea - 8.0, [&](double x, double y) {
        const double dx = x - mx, dy = y - my;
        return clamp01((std::sqrt(dx * dx + dy * dy) - 60.0) / 120.0); // washed out near the moon
    });
    // The moon: pale disc, darker seas, a soft limb; 4 x 4 samples per pixel at its edge.
    for (int y = int(my - mr) - 1; y <= int(my + mr) + 1; ++y) {
        for (int x = int(mx - mr) - 1; x <= int(mx + mr) + 1; ++x) {
            Colour sum{};
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double fx = x + (sx + 0.5) / 4.0, fy = y + (sy + 0.5) / 4.0;
                    const double nx = (fx - mx) / mr, ny = (fy - my) / mr;
                    const double r2 = nx * nx + ny * ny;
                    if (r2 >= 1.0) {
                        continue;
                    }
                    const double nz = std::sqrt(1.0 - r2);
                    const double maria =
                        smoothstep(0.48, 0.62, fbm3(nx * 1.8, ny * 1.8, nz * 1.8, 6, 21));
                    const double fine = fbm3(nx * 7.0, ny * 7.0, nz * 7.0, 3, 22);
                    const double limb = 0.72 + 0.28 * nz;
                    // Low in the sky the moon is warmer towards its lower edge.
                    const Colour tone =
                        mix(Colour{250, 246, 232}, Colour{255, 214, 165}, clamp01(ny * 0.5 + 0.5));
                    sum = sum + tone * (limb * (1.0 - 0.26 * maria) * (0.88 + 0.12 * fine));
                    ++hits;
                }
            }
            if (hits > 0) {
                const double a = hits / 16.0;
                c.at(x, y) = mix(c.at(x, y), sum * (1.0 / hits), a);
            }
        }
    }
    // Clouds lit by the moon: a mass above it that thins out to the right, and the bank on the
    // horizon it rises from. Their dark hearts hold the rows the banner's line falls on at
    // 1920 x 1080 (picture rows 244 to 249, the mass's left part) and at 768 lines (rows 344 to
    // 351, the whole width), so that the banner's black trail lies on dark cloud; the hearts
    // reach 7 rows past those rows each way.
    {
        const auto by_moon = [&](double x, double y, double& ux, double& uy) {
            const double dx = mx - x, dy = my - y;
            const double d = std::max(1.0, std::sqrt(dx * dx + dy * dy));
            ux = dx / d;
            uy = dy / d;
            const double fall = 1.0 / (1.0 + powi(std::max(0.0, d - mr) / 55.0, 2));
            return fall * fall;
        };
        Clouds clouds(0xC10D5ull, {Colour{2.5, 3.5, 8.0}, Colour{4.5, 6, 14}, Colour{7, 9, 18},
                                   moonlight * 0.9, 71});
        // The mass above the moon, tall at the left, thinning out and rising to the right.
        clouds.heart(247.5, -30.0, 400.0);
        clouds.body(
            -30.0, 560.0,
            [](double x) {
                return 236.0 - 30.0 * (1.0 - smoothstep(0.0, 320.0, x)) -
                       lumps(std::min(x, 420.0), 91, 9, 26.0) - 6.0 * fbm2(x / 40.0, 0.5, 3, 81) +
                       8.0 * smoothstep(380.0, 560.0, x);
            },
            [](double x) {
                return 258.0 + 20.0 * (1.0 - smoothstep(160.0, 420.0, x)) +
                       lumps(std::min(x, 380.0), 92, 12, 18.0) - 14.0 * smoothstep(380.0, 560.0, x);
            },
            0.3, 0.35, 0.85);
        // The bank on the horizon, its billows lower beside the moon.
        clouds.heart(347.5, -30.0, 1e9);
        clouds.body(
            -30.0, 680.0,
            [&](double x) {
                const double beside_moon = exp_det(-powi((x - mx) / 45.0, 2));
                const double rise = lumps(x, 93, 12, 50.0);
                return std::min(335.0, mix(334.0 - 8.0 * fbm2(x / 45.0, 4.5, 3, 83) - rise, 333.0,
                                           beside_moon));
            },
            [](double) { return 404.0; }, 1.0, 0.1, 0.45);
        clouds.paint(c, by_moon);
    }
    // The sea: dark, with a broken path of moonlight below the moon.
    for (int y = int(sea); y < kH; ++y) {
        const double depth = (y - sea) / (kH - sea);
        const Colour water = mix(Colour{10, 14, 34}, Colour{3, 4, 12}, std::sqrt(depth));
        for (int x = 0; x < kW; ++x) {
            const double spread = 10.0 + 70.0 * depth;
            const double off = (x + 0.5 - mx) / spread;
            const double path = exp_det(-off * off);
            // Ripples: thin horizontal streaks that get longer and wider nearer the viewer.
            const double rip = value_noise2(x / (3.0 + 10.0 * depth), y / (0.6 + 1.6 * depth), 31);
            const double sparkle = smoothstep(0.55, 0.85, rip) * path;
            c.at(x, y) = water + moonlight * (0.55 * sparkle * (1.0 - 0.6 * depth)) +
                         Colour{6, 8, 14} * path;
        }
    }
    // Headlands: a far low one on the right, a near dark one on both sides.
    for (int x = 0; x < kW; ++x) {
        const double fx = x;
        const double right = smoothstep(330.0, 470.0, fx);
        const double far = ridge(fx, sea + 2.0, 30.0 * right, 90.0, 41) + 18.0 * (1.0 - right);
        const double left = 1.0 - smoothstep(20.0, 90.0, fx);
        const double near_right = smoothstep(500.0, 600.0, fx);
        const double nearh = std::max(left, near_right);
        const double near = ridge(fx, sea + 30.0, 120.0 * nearh, 60.0, 42) + 40.0 * (1.0 - nearh);
        for (int y = 0; y < kH; ++y) {
            if (y + 0.5 >= near) {
                c.at(x, y) = Colour{2, 3, 7};
            } else if (y + 0.5 >= far && y < sea + 6) {
                // Moonlight catches the far headland faintly on its left flank.
                c.at(x, y) = Colour{5, 7, 15};
            }
        }
    }
    return c;
}

Canvas render_dunes() {
    Canvas c(kW, kH);
    const Colour top{2, 3, 12}, low{12, 14, 36};
    const Colour band_a{70, 80, 120}, band_b{120, 90, 130};
    auto band_centre = [](double x) { return 420.0 - 0.55 * x + 20.0 * sin_det(x / 130.0); };
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const double px = x / 120.0, py = y / 120.0;
            const double d = (y - band_centre(x)) / 70.0;
            const double band = exp_det(-d * d);
            const double n = fbm2(px, py, 6, 51);
            const double dust = smoothstep(0.52, 0.70, fbm2(px * 1.7 + 2.0, py * 3.1, 5, 52));
            const double glow = band * (0.35 + 0.65 * smoothstep(0.3, 0.8, n)) * (1.0 - 0.8 * dust);
            const Colour tint = mix(band_a, band_b, fbm2(px * 0.6, py * 0.6, 3, 53));
            Colour col = sky_gradient(double(y) / kH, top, low);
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
    for (int x = 0; x < kW; ++x) {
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
        for (int y = std::max(0, int(crest)); y < kH; ++y) {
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
        for (int x = 0; x < kW; ++x) {
            // Dune crests: peaks of a folded sine, their heights varied by noise.
            const double wobble = fbm2(x / scale[layer], 0.3 * layer, 3, 61 + std::uint32_t(layer));
            const double fold =
                1.0 - std::fabs(sin_det(x / scale[layer] * 1.3 + 1.7 * layer + 2.0 * wobble));
            const double crest =
                base[layer] - amp[layer] * (0.3 + 0.7 * fold * fold) * (0.6 + 0.8 * wobble);
            for (int y = 0; y < kH; ++y) {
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
