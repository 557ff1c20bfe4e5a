/*
 * Turns true-colour canvases into indexed pictures. Canvas pixels are rounded to 8-bit triples,
 * those samples are boiled down to a small colour table, each pixel is then matched to a table
 * entry with optional dithering, and the indices and table are put together as a surface. Palette
 * building and pixel mapping share one weighted distance search, so colours are grouped by the
 * same measure that later picks them. From the 8-bit triples on, the arithmetic is in whole
 * numbers.
 */
#include "image.h"

#include <algorithm>

namespace artgen {

// Rounds halves up and limits the result before the cast, so a channel that strayed out of range
// saturates: 254.5 gives 255, 300 gives 255 and -3 gives 0.
Rgb8 to_rgb8(Colour c) {
    auto one = [](double v) {
        const double r = std::floor(v + 0.5);
        return r < 0.0 ? 0 : (r > 255.0 ? 255 : static_cast<int>(r));
    };
    return {one(c.x), one(c.y), one(c.z)};
}

namespace {

// Green counts most and blue least, roughly as the eye weighs them.
constexpr int kWeightR = 3, kWeightG = 4, kWeightB = 2;

// A distinct colour of the samples and how often it occurs.
struct Entry {
    int c[3];
    std::int64_t n;
};

// A group of neighbouring entries that will become one palette colour. The range is half-open, and
// the boxes together cover the entry array without overlap.
struct Box {
    std::size_t begin, end; // range of the entry array
    // Channel with the largest weighted extent, and that extent; a spread of 0 bars the box from
    // being split.
    int widest = 0, spread = 0;
    std::int64_t weight = 0;
};

// Finds the box's extent per channel and its sample count. Extents of 10, 8 and 20 in red, green
// and blue weigh 30, 32 and 40, so blue becomes the widest; on a tie the earlier channel stays.
void measure(Box& box, const std::vector<Entry>& e) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], e[i].c[k]);
            hi[k] = std::max(hi[k], e[i].c[k]);
        }
        box.weight += e[i].n;
    }
    const int weight[3] = {kWeightR, kWeightG, kWeightB};
    box.spread = -1;
    for (int k = 0; k < 3; ++k) {
        const int spread = (hi[k] - lo[k]) * weight[k];
        if (spread > box.spread) {
            box.spread = spread;
            box.widest = k;
        }
    }
}

// Mean colour weighted by occurrence, rounded to nearest by adding half the divisor: a sum of 5
// over 2 samples gives (5 + 1) / 2 = 3. The range must not be empty, or the division is by zero.
raster::Rgb mean_of(const std::vector<Entry>& e, std::size_t begin, std::size_t end) {
    std::int64_t sum[3] = {0, 0, 0}, n = 0;
    for (std::size_t i = begin; i < end; ++i) {
        for (int k = 0; k < 3; ++k) {
            sum[k] += e[i].c[k] * e[i].n;
        }
        n += e[i].n;
    }
    auto avg = [n](std::int64_t v) { return std::uint8_t((v + n / 2) / n); };
    return {avg(sum[0]), avg(sum[1]), avg(sum[2])};
}

// Channels must lie in 0..255 or they would run into each other. Comparing packed values orders by
// red, then green, then blue.
std::uint32_t pack(int r, int g, int b) {
    return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

} // namespace

// Squared distance under the channel weights. It is at most 9 * 255 * 255 = 585225, well below the
// starting value, so the first entry is taken at once; equal distances keep the lower index.
int nearest(const std::vector<raster::Rgb>& palette, int first, int count, Rgb8 c) {
    const raster::Rgb* p = palette.data();
    int best = first, best_d = 1 << 30;
    for (int i = first; i < first + count; ++i) {
        const int dr = int(p[i].r) - c.r, dg = int(p[i].g) - c.g, db = int(p[i].b) - c.b;
        const int d = kWeightR * dr * dr + kWeightG * dg * dg + kWeightB * db * db;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

std::vector<raster::Rgb> make_palette(const std::vector<Rgb8>& input, int count) {
    if (input.empty() || count <= 0) {
        return {};
    }
    // Distinct colours with their counts: far fewer than samples in smooth pictures.
    std::vector<std::uint32_t> keys;
    keys.reserve(input.size());
    for (const Rgb8& c : input) {
        keys.push_back(pack(c.r, c.g, c.b));
    }
    // Sorting brings equal colours together for counting and makes the result independent of the
    // order of the samples.
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> e;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j] == keys[i]) {
            ++j;
        }
        e.push_back({{int(keys[i] >> 16), int((keys[i] >> 8) & 0xFF), int(keys[i] & 0xFF)},
                     std::int64_t(j - i)});
        i = j;
    }
    std::vector<Box> boxes{{0, e.size()}};
    measure(boxes[0], e);
    while (int(boxes.size()) < count) {
        // Split the box whose colours are most spread out, weighted by how often they occur.
        std::size_t pick = boxes.size();
        // A score must exceed zero to be picked. A spread of 40 over 100 samples (4000) goes
        // before a spread of 300 over 10 (3000).
        std::int64_t best = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const std::int64_t score = std::int64_t(boxes[i].spread) * boxes[i].weight;
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].spread > 0 && score > best) {
                best = score;
                pick = i;
            }
        }
        // Nothing left to split, as when there are fewer distinct colours than asked for; the
        // palette then comes out shorter than `count`.
        if (pick == boxes.size()) {
            break;
        }
        // Only this box's own range is reordered, so the ranges of the other boxes stay valid.
        const Box box = boxes[pick];
        const int k = box.widest;
        // Entries are distinct, so ordering by the channel and then the whole colour is total.
        std::sort(e.begin() + std::ptrdiff_t(box.begin), e.begin() + std::ptrdiff_t(box.end),
                  [k](const Entry& a, const Entry& b) {
                      if (a.c[k] != b.c[k]) {
                          return a.c[k] < b.c[k];
                      }
                      return pack(a.c[0], a.c[1], a.c[2]) < pack(b.c[0], b.c[1], b.c[2]);
                  });
        // Split at the weighted median, keeping equal channel values on one side.
        std::int64_t acc = 0;
        // Counts of 1, 1 and 6 put the cut before the third entry. With 6, 1 and 1 the first entry
        // alone passes half, so the cut is moved on by one to keep the left side from being empty.
        std::size_t m = box.begin;
        while (m < box.end && 2 * (acc + e[m].n) <= box.weight) {
            acc += e[m].n;
            ++m;
        }
        if (m == box.begin) {
            ++m;
        }
        while (m < box.end && m > box.begin && e[m].c[k] == e[m - 1].c[k]) {
            ++m;
        }
        // The run of equal values reached the end of the box, so try again from the middle entry,
        // this time walking back to the start of its run.
        if (m == box.end) {
            m = box.begin + (box.end - box.begin) / 2;
            while (m > box.begin && e[m].c[k] == e[m - 1].c[k]) {
                --m;
            }
        }
        // No cut found. Zeroing the spread takes the box out of later picks; otherwise the same
        // box would be chosen again without end.
        if (m == box.begin || m == box.end) {
            boxes[pick].spread = 0;
            continue;
        }
        Box lo{box.begin, m}, hi{m, box.end};
        measure(lo, e);
        measure(hi, e);
        boxes[pick] = lo;
        boxes.push_back(hi);
    }
    std::vector<raster::Rgb> palette;
    for (const Box& box : boxes) {
        palette.push_back(mean_of(e, box.begin, box.end));
    }
    // k-means refinement in whole numbers.
    const int n = int(palette.size());
    // Each round assigns every entry to its nearest colour in the palette as it stood, and only
    // then moves the colours to the means of their entries.
    for (int round = 0; round < 5; ++round) {
        std::vector<std::int64_t> sum(std::size_t(n) * 4, 0);
        for (const Entry& entry : e) {
            const int j = nearest(palette, 0, n, Rgb8{entry.c[0], entry.c[1], entry.c[2]});
            std::int64_t* a = &sum[std::size_t(j) * 4];
            for (int k = 0; k < 3; ++k) {
                a[k] += entry.c[k] * entry.n;
            }
            a[3] += entry.n;
        }
        for (int j = 0; j < n; ++j) {
            const std::int64_t* a = &sum[std::size_t(j) * 4];
            // A colour that attracted no entries has no mean and stays where it is.
            if (a[3] == 0) {
                continue;
            }
            auto avg = [&](std::int64_t v) { return std::uint8_t((v + a[3] / 2) / a[3]); };
            palette[std::size_t(j)] = {avg(a[0]), avg(a[1]), avg(a[2])};
        }
    }
    // Dark to light, so the tables read sensibly.
    std::sort(palette.begin(), palette.end(), [](const raster::Rgb& a, const raster::Rgb& b) {
        const int la = 3 * a.r + 4 * a.g + 2 * a.b, lb = 3 * b.r + 4 * b.g + 2 * b.b;
        if (la != lb) {
            return la < lb;
        }
        return pack(a.r, a.g, a.b) < pack(b.r, b.g, b.b);
    });
    return palette;
}

// Steps through the pixels as one flat array, so the stride carries over from row to row. `step`
// must be at least 1, and `include`, when given, needs an element for each pixel.
std::vector<Rgb8> samples_of(const Canvas& canvas, int step, const Coverage* include) {
    std::vector<Rgb8> out;
    for (std::size_t i = 0; i < canvas.px.size(); i += std::size_t(step)) {
        if (include == nullptr || (*include)[i] != 0) {
            out.push_back(to_rgb8(canvas.px[i]));
        }
    }
    return out;
}

void map_to_palette(const Canvas& canvas, const std::vector<raster::Rgb>& palette, int first,
                    int count, Dither dither, const Coverage* include,
                    std::vector<std::uint8_t>& out) {
    static constexpr int kBayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
    const int w = canvas.w, h = canvas.h;
    // Indices already in a buffer of this size survive, so calls with different masks and palette
    // ranges can fill one picture between them.
    out.resize(std::size_t(w) * std::size_t(h), 0);
    // Exact nearest-entry answers, remembered per colour; worth it only for big pictures.
    std::vector<std::uint16_t> memo;
    // The table has a two-byte slot for each 24-bit colour, 32 MiB to fill, against a picture of
    // at least 256 x 256 pixels. It holds answers for this palette range only and so lives for one
    // call.
    if (std::size_t(w) * std::size_t(h) >= 65536) {
        memo.assign(std::size_t(1) << 24, 0xFFFF);
    }
    auto lookup = [&](Rgb8 c) {
        if (memo.empty()) {
            return nearest(palette, first, count, c);
        }
        std::uint16_t& slot =
            memo[(std::size_t(c.r) << 16) | (std::size_t(c.g) << 8) | std::size_t(c.b)];
        if (slot == 0xFFFF) {
            slot = std::uint16_t(nearest(palette, first, count, c));
        }
        return int(slot);
    };
    // Error rows in sixteenths of a level, one pixel of margin either side.
    std::vector<int> err_now(std::size_t(w + 2) * 3, 0), err_next(std::size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        // Odd rows run right to left, which keeps the diffused error from always drifting to the
        // same side.
        const bool reverse = dither == Dither::FloydSteinberg && (y & 1) != 0;
        // After the swap this buffer still holds the errors of an earlier row, so it is cleared
        // before new shares are added.
        std::fill(err_next.begin(), err_next.end(), 0);
        for (int step = 0; step < w; ++step) {
            const int x = reverse ? w - 1 - step : step;
            const std::size_t i = std::size_t(y) * std::size_t(w) + std::size_t(x);
            if (include != nullptr && (*include)[i] == 0) {
                continue;
            }
            const Rgb8 base = to_rgb8(canvas.px[i]);
            Rgb8 want = base;
            int* e = &err_now[std::size_t(x + 1) * 3];
            if (dither == Dither::FloydSteinberg) {
                auto adj = [](int v, int err) {
                    const int t = std::clamp(v * 16 + err, 0, 255 * 16);
                    return (t + 8) / 16;
                };
                want = {adj(base.r, e[0]), adj(base.g, e[1]), adj(base.b, e[2])};
            } else if (dither == Dither::Ordered) {
                // Whole-number division turns the matrix values 0..63 into offsets from -4 to 4
                // levels, the same for all three channels.
                const int offset = (kBayer[y & 7][x & 7] * 2 - 63) * 5 / 64;
                want = {std::clamp(base.r + offset, 0, 255), std::clamp(base.g + offset, 0, 255),
                        std::clamp(base.b + offset, 0, 255)};
            }
            const int j = lookup(want);
            // Indices are stored in one byte, so the palette range has to end within 256 entries.
            out[i] = std::uint8_t(j);
            if (dither != Dither::FloydSteinberg) {
                continue;
            }
            const raster::Rgb& got = palette[std::size_t(j)];
            // The error is taken from the wanted value before rounding, so fractions of a level
            // are carried on too. The clamp stops error from piling up where no colour can repay
            // it: 250 with 8 levels carried in counts as 255, not 258.
            const int err[3] = {std::clamp(base.r * 16 + e[0], 0, 255 * 16) - got.r * 16,
                                std::clamp(base.g * 16 + e[1], 0, 255 * 16) - got.g * 16,
                                std::clamp(base.b * 16 + e[2], 0, 255 * 16) - got.b * 16};
            const int ahead = reverse ? -1 : 1;
            // Adds a neighbour's share of the error. Wanting 100 and getting 96 leaves 64
            // sixteenths, shared as 28 ahead and 12, 20 and 4 in the row below.
            auto spread = [&](std::vector<int>& row, int xx, int k, int part) {
                if (xx < 0 || xx >= w) {
                    return;
                }
                const std::size_t ii = std::size_t(y) * std::size_t(w) + std::size_t(xx);
                // Only the current row needs the mask test here; a share left on an excluded pixel
                // below is never read, because that pixel is skipped.
                if (include != nullptr && (*include)[ii] == 0 && &row == &err_now) {
                    return;
                }
                row[std::size_t(xx + 1) * 3 + std::size_t(k)] += err[k] * part / 16;
            };
            for (int k = 0; k < 3; ++k) {
                spread(err_now, x + ahead, k, 7);
                spread(err_next, x - ahead, k, 3);
                spread(err_next, x, k, 5);
                spread(err_next, x + ahead, k, 1);
            }
        }
        std::swap(err_now, err_next);
    }
}

// `index` must hold w * h values in row order; they are copied row by row through the surface's
// own row pointers.
raster::Surface make_surface(int w, int h, const std::vector<std::uint8_t>& index,
                             const std::vector<raster::Rgb>& palette) {
    raster::Surface s = raster::Surface::create(w, h, raster::PixelFormat::Index8);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = s.row(y);
        for (int x = 0; x < w; ++x) {
            row[x] = index[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        }
    }
    s.set_palette(palette);
    return s;
}

} // namespace artgen
