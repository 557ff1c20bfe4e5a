/*
 * Supplies the arithmetic under the pictures: easing curves, series for sin, cos and exp, a vector
 * type, a seeded generator and lattice noise. Randomness comes in two kinds. Rng carries state, so
 * its results depend on the order of calls, while hash3 and the noise built on it depend on
 * nothing but coordinates and seed and may be sampled in any order. Noise is layered: hash3 feeds
 * hash_unit, value_noise3 blends eight of those values, and fbm3 sums several scales of the
 * result.
 */
#pragma once
// Math the renderer relies on, written out so that every build (any compiler, any optimisation
// level) computes the same bits: only +, -, *, /, sqrt and floor, which IEEE fixes exactly.

#include <cmath>
#include <cstdint>

namespace artgen {

constexpr double kPi = 3.14159265358979323846;

inline double clamp01(double v) {
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}
inline double clampd(double v, double lo, double hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
inline double mix(double a, double b, double t) {
    return a + (b - a) * t;
}
// The edges must differ, because their distance is the divisor. From 0.50 to 0.72, x = 0.61 gives
// t = 0.5 and the result 0.5; the slope is zero at both ends, so the ramp joins its flat parts
// without a crease.
inline double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// sin and cos by quadrant reduction and Taylor series on [-pi/4, pi/4].
inline void sincos_det(double x, double& s, double& c) {
    // The nearest whole number of quarter turns, which leaves a remainder small enough for the
    // short series. For x = 3.0, q = floor(1.91 + 0.5) = 2 and r = -0.1416; quadrant 2 then
    // negates sr and gives s = 0.141.
    const double q = std::floor(x * (2.0 / kPi) + 0.5);
    const double r = x - q * (kPi / 2.0);
    const double r2 = r * r;
    const double sr =
        r *
        (1.0 -
         r2 / 6.0 * (1.0 - r2 / 20.0 * (1.0 - r2 / 42.0 * (1.0 - r2 / 72.0 * (1.0 - r2 / 110.0)))));
    const double cr =
        1.0 -
        r2 / 2.0 * (1.0 - r2 / 12.0 * (1.0 - r2 / 30.0 * (1.0 - r2 / 56.0 * (1.0 - r2 / 90.0))));
    long long quadrant = static_cast<long long>(q) % 4;
    // The remainder of a negative number is negative in C++: q = -1 gives -1, which becomes
    // quadrant 3.
    if (quadrant < 0) {
        quadrant += 4;
    }
    switch (quadrant) {
    case 0:
        s = sr, c = cr;
        break;
    case 1:
        s = cr, c = -sr;
        break;
    case 2:
        s = -sr, c = -cr;
        break;
    default:
        s = -cr, c = sr;
        break;
    }
}
inline double sin_det(double x) {
    double s, c;
    sincos_det(x, s, c);
    return s;
}
inline double cos_det(double x) {
    double s, c;
    sincos_det(x, s, c);
    return c;
}

// e^x by reduction to [-ln2/2, ln2/2] and a Taylor series.
inline double exp_det(double x) {
    // These limits keep k within about 1010 either way, so the cast to int is in range and ldexp
    // stays finite.
    if (x < -700.0) {
        return 0.0;
    }
    if (x > 700.0) {
        x = 700.0;
    }
    constexpr double kLn2 = 0.69314718055994530942;
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;
    double term = 1.0, sum = 1.0;
    // Each term is built from the one before, so no factorial is needed. For x = 1, k = 1 and r =
    // 0.3069; the sum is 1.3591, and doubling it gives 2.7183.
    for (int i = 1; i <= 13; ++i) {
        term = term * r / double(i);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// x^n for a whole n >= 0, by squaring.
inline double powi(double x, unsigned n) {
    double result = 1.0;
    // Each set bit of n multiplies in one repeated square: n = 5 takes x and x^4. For n = 0 the
    // loop is skipped and the result is 1.
    while (n != 0) {
        if (n & 1u) {
            result *= x;
        }
        x *= x;
        n >>= 1;
    }
    return result;
}

struct V3 {
    double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline V3 operator*(V3 a, V3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(V3 a) {
    return std::sqrt(dot(a, a));
}
inline V3 normalize(V3 a) {
    const double l = length(a);
    // A zero vector comes back unchanged, which avoids a division by zero.
    return l > 0.0 ? a * (1.0 / l) : a;
}
inline V3 mix(V3 a, V3 b, double t) {
    return a + (b - a) * t;
}

// Rotation about a unit axis (Rodrigues), used for spinning bodies.
inline V3 rotate(V3 v, V3 axis, double angle) {
    double s, c;
    sincos_det(angle, s, c);
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1.0 - c));
}

// splitmix64: a small generator with a fixed, documented sequence.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits fit a double exactly, so scaling by 2^-53 stays below 1.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uses up one step of the sequence; an added or removed call shifts the draws after it.
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

  private:
    std::uint64_t state_;
};

inline std::uint32_t hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B1u;
    h ^= std::uint32_t(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= std::uint32_t(y) * 0xC2B2AE3Du;
    h = (h << 17) | (h >> 15);
    h ^= std::uint32_t(z) * 0x27D4EB2Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}
inline double hash_unit(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    // 24 bits over 2^24: the largest result is 16777215/16777216, still below 1.
    return double(hash3(x, y, z, seed) >> 8) * (1.0 / 16777216.0);
}

// Value noise on an integer lattice with quintic fade, in [0, 1).
inline double value_noise3(double x, double y, double z, std::uint32_t seed) {
    // Rounding down, not towards zero, keeps the fraction in [0, 1) for negative input: -0.3 lies
    // in cell -1 at 0.7.
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy),
               iz = static_cast<std::int32_t>(fz);
    auto fade = [](double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); };
    const double tx = fade(x - fx), ty = fade(y - fy), tz = fade(z - fz);
    double layer[2];
    for (int k = 0; k < 2; ++k) {
        const double a = hash_unit(ix, iy, iz + k, seed), b = hash_unit(ix + 1, iy, iz + k, seed);
        const double c = hash_unit(ix, iy + 1, iz + k, seed),
                     d = hash_unit(ix + 1, iy + 1, iz + k, seed);
        layer[k] = mix(mix(a, b, tx), mix(c, d, tx), ty);
    }
    return mix(layer[0], layer[1], tz);
}
inline double value_noise2(double x, double y, std::uint32_t seed) {
    return value_noise3(x, y, 0.0, seed);
}

// Fractal sum of value noise, normalised to [0, 1).
inline double fbm3(double x, double y, double z, int octaves, std::uint32_t seed) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // A separate seed for each octave keeps them from repeating one lattice.
        sum += amp * value_noise3(x, y, z, seed + std::uint32_t(i) * 1013u);
        norm += amp;
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.7;
        z = z * 2.03 + 11.3;
        amp *= 0.5;
    }
    // Dividing by the summed weights (0.75 for two octaves) restores the range; octaves must be at
    // least 1, or this is 0/0.
    return sum / norm;
}
inline double fbm2(double x, double y, int octaves, std::uint32_t seed) {
    return fbm3(x, y, 0.0, octaves, seed);
}

} // namespace artgen
