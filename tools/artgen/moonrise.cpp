// skiff's background: the moon rising out of a bank of cloud over the sea, between headlands.

#include <algorithm>

#include "scenes.h"
#include "sky.h"

namespace artgen {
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
    Canvas c(kSkyW, kSkyH);
    // The sea horizon and the moon, rising out of a bank of cloud that lies on the horizon.
    const double sea = 384.0;
    const double mx = 150.0, my = 322.0, mr = 28.0;
    const Colour top{3, 5, 17}, low{17, 24, 54};
    const Colour moonlight{255, 236, 200};
    for (int y = 0; y < kSkyH; ++y) {
        const Colour row_sky = sky_gradient(clamp01(y / sea), top, low);
        for (int x = 0; x < kSkyW; ++x) {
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
    for (int y = int(sea); y < kSkyH; ++y) {
        const double depth = (y - sea) / (kSkyH - sea);
        const Colour water = mix(Colour{10, 14, 34}, Colour{3, 4, 12}, std::sqrt(depth));
        for (int x = 0; x < kSkyW; ++x) {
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
    for (int x = 0; x < kSkyW; ++x) {
        const double fx = x;
        const double right = smoothstep(330.0, 470.0, fx);
        const double far = ridge(fx, sea + 2.0, 30.0 * right, 90.0, 41) + 18.0 * (1.0 - right);
        const double left = 1.0 - smoothstep(20.0, 90.0, fx);
        const double near_right = smoothstep(500.0, 600.0, fx);
        const double nearh = std::max(left, near_right);
        const double near = ridge(fx, sea + 30.0, 120.0 * nearh, 60.0, 42) + 40.0 * (1.0 - nearh);
        for (int y = 0; y < kSkyH; ++y) {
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

} // namespace artgen
