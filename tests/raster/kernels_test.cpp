// The fast paths against the generic path: the same random operations through both must give
// the same bytes.

#include "kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "raster_test_util.h"

namespace raster {
namespace {

using detail::Op;
using detail::Paths;

// Selects which of the three detail entry points run() calls.
enum class Call { Blit, Keyed, Stretch };

// The arguments of one random operation, kept together so that both paths receive exactly the same
// ones. Blit and Keyed place the result with dx and dy, Stretch with dst_rect; key matters to
// Keyed alone, which in turn ignores rop.
struct Job {
    Call call;
    Rop rop;
    Rect src_rect, dst_rect;
    int dx, dy;
    std::uint32_t key;
};

// Gives -12 to size + 11, so a start can lie before the surface, inside it or beyond its far edge.
// For size 10 that is -12 to 21.
int coord(std::mt19937& rng, int size) {
    return int(rng() % std::uint32_t(size + 24)) - 12;
}
// Gives -2 to most, so that empty and negative sizes turn up among the ordinary ones.
int extent(std::mt19937& rng, int most) {
    return int(rng() % std::uint32_t(most + 3)) - 2;
}

// The braces fix the order of the four generator calls from left to right, so a seed gives the
// same rectangle with each compiler.
Rect random_rect(std::mt19937& rng, const Surface& s, int most) {
    return {coord(rng, s.width()), coord(rng, s.height()), extent(rng, most), extent(rng, most)};
}

// Palettes: sometimes the same for both, sometimes different, short or missing.
void give_palettes(std::mt19937& rng, Surface& src, Surface& dst) {
    // No table at all, tables that fit 1-bit and 4-bit pixels, one too short for 8-bit pixels, and
    // a full one.
    const std::size_t sizes[] = {0, 2, 16, 100, 256};
    src.set_palette(test::random_palette(rng, sizes[rng() % 5]));
    // Two random tables with entries would hardly ever come out equal, so the case of a shared
    // palette is made on purpose.
    if (rng() % 2) {
        dst.set_palette(src.palette());
    } else {
        dst.set_palette(test::random_palette(rng, sizes[rng() % 5]));
    }
}

// Both runs of a job go through here and differ only in paths, so any difference in the bytes
// comes from the kernel that was chosen.
void run(const Job& j, Surface& dst, const Surface& src, Paths paths) {
    switch (j.call) {
    case Call::Blit:
        detail::blit(dst, j.dx, j.dy, src, j.src_rect, j.rop, paths);
        break;
    case Call::Keyed:
        detail::blit_keyed(dst, j.dx, j.dy, src, j.src_rect, j.key, paths);
        break;
    case Call::Stretch:
        detail::stretch(dst, j.dst_rect, src, j.src_rect, j.rop, paths);
        break;
    }
}

// Gives the operation under which the job is looked up by name. Keyed must be tested first,
// because such a job still carries a rop that means nothing; a rop other than SrcCopy and SrcAnd
// counts as Paint.
Op op_of(const Job& j) {
    if (j.call == Call::Keyed) {
        return Op::Keyed;
    }
    return j.rop == Rop::SrcCopy ? Op::Copy : j.rop == Rop::SrcAnd ? Op::And : Op::Paint;
}

// Each round applies one random job to two copies of the same target, once by each path. With 49
// format pairs, 24 rounds and 3 + 1 + 3 combinations of call and rop, that makes 8232 rounds.
TEST(Kernels, FastPathsMatchTheGenericPath) {
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(20261218);
    std::set<std::string> used;
    const Call calls[] = {Call::Blit, Call::Keyed, Call::Stretch};
    const Rop rops[] = {Rop::SrcCopy, Rop::SrcAnd, Rop::SrcPaint};
    for (PixelFormat sf : test::kAllFormats) {
        for (PixelFormat df : test::kAllFormats) {
            for (Call call : calls) {
                for (Rop rop : rops) {
                    // The keyed blit takes no rop, so one pass through the rops is enough for it.
                    if (call == Call::Keyed && rop != Rop::SrcCopy) {
                        continue;
                    }
                    for (int round = 0; round < 24; ++round) {
                        // Sides start at 1: the surfaces are never empty, and the modulo by
                        // src.width() further down never divides by zero.
                        Surface src =
                            test::random_surface(rng, 1 + int(rng() % 40), 1 + int(rng() % 30), sf);
                        Surface fast =
                            test::random_surface(rng, 1 + int(rng() % 50), 1 + int(rng() % 30), df);
                        give_palettes(rng, src, fast);
                        Job j{call,
                              rop,
                              random_rect(rng, src, 48),
                              random_rect(rng, fast, 64),
                              coord(rng, fast.width()),
                              coord(rng, fast.height()),
                              0};
                        // Rounds 0, 4, 8 and so on, 6 of the 24. The random values are drawn first
                        // and then replaced, so the generator advances equally in either case.
                        if (round % 4 == 0) { // whole surfaces, the common case
                            j.src_rect = src.bounds();
                            j.dst_rect = fast.bounds();
                            j.dx = j.dy = 0;
                        }
                        // A random key would seldom occur in the source, so two rounds in three
                        // take a pixel from its top row. The other rounds use 0x12345, which needs
                        // 17 bits and so cannot equal a pixel of 16 bits or fewer.
                        std::uint32_t probe = 0;
                        get_pixel(src, int(rng() % std::uint32_t(src.width())), 0, probe);
                        j.key = round % 3 == 0 ? 0x12345 : probe;

                        // Must be copied before the first run. SrcAnd and SrcPaint read the old
                        // target, and bytes outside the clipped area have to stay the same in
                        // both.
                        Surface generic = fast;
                        run(j, fast, src, Paths::Fast);
                        run(j, generic, src, Paths::GenericOnly);
                        const std::string name(
                            detail::kernel_name(fast, src, op_of(j), call == Call::Stretch));
                        used.insert(name);
                        // bytes_of includes row padding and the X byte, so a kernel that writes
                        // past its pixels fails here even if the picture looks right.
                        ASSERT_EQ(test::bytes_of(fast), test::bytes_of(generic))
                            << "kernel " << name << ", " << int(sf) << "->" << int(df) << ", call "
                            << int(call) << ", round " << round;
                    }
                }
            }
        }
    }
    // Every fast path in the table took part.
    for (const detail::FastPath& p : detail::fast_paths()) {
        // A name missing from the set means no job above selected that path, so the comparisons
        // would have said nothing about it.
        EXPECT_TRUE(used.count(std::string(p.name))) << p.name;
    }
}

// Large shapes cross the vector widths and the one-long-row case of packed surfaces.
TEST(Kernels, LargeSurfacesMatchTheGenericPath) {
    std::mt19937 rng(5);
    const std::pair<PixelFormat, PixelFormat> pairs[] = {
        {PixelFormat::Rgb565, PixelFormat::Rgb565},
        {PixelFormat::Xrgb8888, PixelFormat::Xrgb8888},
        {PixelFormat::Rgb565, PixelFormat::Xrgb8888},
        {PixelFormat::Xrgb8888, PixelFormat::Rgb565},
        {PixelFormat::Index8, PixelFormat::Rgb565},
        {PixelFormat::Index8, PixelFormat::Xrgb8888},
        {PixelFormat::Index4, PixelFormat::Xrgb8888},
        {PixelFormat::Index1, PixelFormat::Xrgb8888},
    };
    for (auto [sf, df] : pairs) {
        Surface src = test::random_surface(rng, 640, 48, sf);
        src.set_palette(test::random_palette(rng, 256));
        for (Rop rop : {Rop::SrcCopy, Rop::SrcAnd, Rop::SrcPaint}) {
            Surface fast = test::random_surface(rng, 640, 48, df);
            // The copy owns its pixels, so the two targets start equal and then change
            // independently.
            Surface generic = fast;
            detail::blit(fast, 0, 0, src, src.bounds(), rop, Paths::Fast);
            detail::blit(generic, 0, 0, src, src.bounds(), rop, Paths::GenericOnly);
            EXPECT_EQ(test::bytes_of(fast), test::bytes_of(generic)) << int(sf) << "->" << int(df);

            std::uint32_t key = 0;
            // Taken from the source itself, so at least one pixel matches the key. The keyed blits
            // then draw over the results just compared.
            get_pixel(src, 3, 3, key);
            detail::blit_keyed(fast, 0, 0, src, src.bounds(), key, Paths::Fast);
            detail::blit_keyed(generic, 0, 0, src, src.bounds(), key, Paths::GenericOnly);
            EXPECT_EQ(test::bytes_of(fast), test::bytes_of(generic));

            // Odd sizes, then whole factors of 2, 3 and 4 entered at each phase by clipping.
            const Rect dst_rects[] = {{-7, 3, 1013, 150}, {0, 0, 1280, 96},   {-1, 5, 1280, 50},
                                      {-7, 0, 1920, 111}, {-8, -3, 1920, 99}, {-2, 1, 2560, 48},
                                      {-3, 0, 2560, 200}, {5, 0, 1920, 7}};
            // The source is 640 wide, so widths of 1280, 1920 and 2560 are factors 2, 3 and 4. At
            // factor 3 a start of -7 clips two whole source pixels and one column of the third,
            // and -8 clips two columns of it. Most of these rects also run past the right edge of
            // the 1000-pixel target.
            for (const Rect& dr : dst_rects) {
                Surface big_fast = test::random_surface(rng, 1000, 111, df);
                Surface big_generic = big_fast;
                detail::stretch(big_fast, dr, src, src.bounds(), rop, Paths::Fast);
                detail::stretch(big_generic, dr, src, src.bounds(), rop, Paths::GenericOnly);
                EXPECT_EQ(test::bytes_of(big_fast), test::bytes_of(big_generic))
                    << int(sf) << "->" << int(df) << " onto " << dr.x << "," << dr.y << " " << dr.w
                    << "x" << dr.h;
            }
            // A source rect cut by the source's edge changes the columns, not the factor.
            Surface part_fast = test::random_surface(rng, 300, 20, df);
            Surface part_generic = part_fast;
            // The factor stays 300 / 100 = 3. The five columns left of the source take up 15
            // target pixels, so source column 0 lands at -4 + 15 = 11.
            const Rect sr{-5, -2, 100, 30};
            detail::stretch(part_fast, {-4, 0, 300, 40}, src, sr, rop, Paths::Fast);
            detail::stretch(part_generic, {-4, 0, 300, 40}, src, sr, rop, Paths::GenericOnly);
            EXPECT_EQ(test::bytes_of(part_fast), test::bytes_of(part_generic));
        }
    }
}

// Copies into display memory write whole lines past the cache and the rest through it: every
// alignment of the row's start and every width around a line give the generic path's bytes.
TEST(Kernels, CopiesIntoDisplayMemoryMatchTheGenericPath) {
    std::mt19937 rng(64);
    const Surface src = test::random_surface(rng, 200, 40, PixelFormat::Xrgb8888);
    // Rows are 260 pixels apart for 250 visible ones, and the 4 spare bytes leave room for the
    // shifted view. A row step of 1040 bytes is 16 more than a multiple of 64, so successive rows
    // start at different places within a 64-byte line.
    std::vector<std::uint8_t> memory(4 + 260 * 4 * 40);
    for (int offset : {0, 4}) { // rows starting on a line boundary, or a pixel past it
        for (int round = 0; round < 300; ++round) {
            Surface shown =
                Surface::view(memory.data() + offset, 250, 40, 260 * 4, PixelFormat::Xrgb8888);
            shown.set_display_memory(true);
            // Filled after the view is made, which works because the view refers to this memory
            // and does not copy it.
            for (std::uint8_t& b : memory)
                b = std::uint8_t(rng());
            // The width never leaves the source, as at most 59 + 100 columns are used, but the
            // height can: 19 + 30 rows exceed 40.
            const Rect r{int(rng() % 60), int(rng() % 20), 1 + int(rng() % 100),
                         1 + int(rng() % 30)};
            const int dx = int(rng() % 40) - 4, dy = int(rng() % 30) - 4;
            // One round in five combines with the old target instead of replacing it.
            const Rop rop = round % 5 == 0 ? Rop::SrcAnd : Rop::SrcCopy;
            // An ordinary surface without the display mark. Its rows are 1000 bytes apart and not
            // 1040, so both the fill and the comparison have to go row by row.
            Surface generic = Surface::create(250, 40, PixelFormat::Xrgb8888);
            for (int y = 0; y < 40; ++y)
                std::memcpy(generic.row(y), shown.row(y), 250 * 4);
            detail::blit(shown, dx, dy, src, r, rop, Paths::Fast);
            detail::blit(generic, dx, dy, src, r, rop, Paths::GenericOnly);
            for (int y = 0; y < 40; ++y)
                ASSERT_EQ(std::memcmp(shown.row(y), generic.row(y), 250 * 4), 0)
                    << "offset " << offset << ", round " << round << ", row " << y;
        }
    }
}

// An entry that another one shadows would never run; a repeated name would hide it here.
TEST(Kernels, EveryFastPathIsReachableAndNamedOnce) {
    std::set<std::string> names;
    for (const detail::FastPath& p : detail::fast_paths()) {
        // insert reports false when the name is already in the set.
        EXPECT_TRUE(names.insert(std::string(p.name)).second) << p.name;
        // Comparing the two tests with != demands that exactly one of the pointers is set, so an
        // entry is either a row kernel or a stretch kernel.
        EXPECT_TRUE((p.row != nullptr) != (p.stretch != nullptr)) << p.name;
        // Compares addresses: the lookup has to return this very entry, not an equal one earlier
        // in the table.
        EXPECT_EQ(detail::find_fast_path(p.src, p.dst, p.op, p.stretch != nullptr), &p) << p.name;
    }
}

// The calls the programs repeat, and the conversions of their pictures on load, stay on their
// fast paths.
TEST(Kernels, TheProgramsCallsHaveTheirFastPaths) {
    using F = PixelFormat;
    // One lookup with the name of the entry it should find; stretching picks between the row and
    // the stretch kernels.
    struct Want {
        F src, dst;
        Op op;
        bool stretching;
        const char* name;
    };
    const Want wants[] = {
        {F::Xrgb8888, F::Xrgb8888, Op::Copy, false, "copy_xrgb8888_xrgb8888"},
        {F::Xrgb8888, F::Xrgb8888, Op::And, false, "and_xrgb8888_xrgb8888"},
        {F::Xrgb8888, F::Xrgb8888, Op::Paint, false, "or_xrgb8888_xrgb8888"},
        {F::Xrgb8888, F::Xrgb8888, Op::Copy, true, "scale_xrgb8888_xrgb8888"},
        {F::Xrgb8888, F::Xrgb8888, Op::And, true, "scale_and_xrgb8888_xrgb8888"},
        {F::Xrgb8888, F::Xrgb8888, Op::Paint, true, "scale_or_xrgb8888_xrgb8888"},
        {F::Index8, F::Xrgb8888, Op::Copy, false, "convert_index8_xrgb8888"},
        {F::Index4, F::Xrgb8888, Op::Copy, false, "convert_index4_xrgb8888"},
        {F::Rgb565, F::Rgb565, Op::Copy, false, "copy_rgb565_rgb565"},
        {F::Rgb565, F::Rgb565, Op::Keyed, false, "colorkey_rgb565_rgb565"},
        {F::Index8, F::Rgb565, Op::Copy, false, "convert_index8_rgb565"},
        {F::Rgb565, F::Xrgb8888, Op::Copy, true, "scale_rgb565_xrgb8888"},
        {F::Rgb565, F::Xrgb8888, Op::Copy, false, "convert_rgb565_xrgb8888"},
    };
    for (const Want& w : wants) {
        const detail::FastPath* p = detail::find_fast_path(w.src, w.dst, w.op, w.stretching);
        // Stops the test here, because the checks below read through p.
        ASSERT_NE(p, nullptr) << w.name;
        EXPECT_EQ(p->name, w.name);
        // The fields are checked as well as the name, so a name attached to the wrong formats or
        // operation is noticed.
        EXPECT_EQ(p->src, w.src) << w.name;
        EXPECT_EQ(p->dst, w.dst) << w.name;
        EXPECT_EQ(p->op, w.op) << w.name;
        EXPECT_EQ(p->stretch != nullptr, w.stretching) << w.name;
    }
}

} // namespace
} // namespace raster
