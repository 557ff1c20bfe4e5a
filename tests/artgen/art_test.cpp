// The programs' pictures as committed: stored forms, shared silhouettes, transparent grounds,
// dark areas under the text, the resource descriptions, the icons, and byte-exact regeneration.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "raster/bmp.h"

namespace {

namespace fs = std::filesystem;
using raster::DibCompression;
using raster::Rgb;
using raster::Surface;

// Committed files are looked up under this root rather than the working directory, so the tests
// can be started from anywhere as long as STARFALL_SOURCE_DIR names the source tree.
const fs::path kRoot = STARFALL_SOURCE_DIR;

// A file that cannot be opened gives an empty vector and no error, so callers have to notice that
// themselves: load through the failed decode, the regeneration test through its own check for
// empty bytes.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture that does not decode is a non-fatal failure and comes back as a default Dib, so the
// calling test runs on. Tests that index into the palette or pixels should assert the sizes they
// rely on first.
raster::Dib load(const std::string& relative) {
    const std::vector<std::uint8_t> bytes = read_file(kRoot / relative);
    raster::DibResult r = raster::decode_bmp_file(bytes);
    EXPECT_TRUE(r) << relative << ": " << r.error;
    return r ? std::move(*r.dib) : raster::Dib{};
}

// Goes from the raw pixel value to a colour through the surface itself, so pictures of different
// depths and colour tables can be compared by what they show rather than by index.
Rgb colour_at(const Surface& s, int x, int y) {
    std::uint32_t v = 0;
    raster::get_pixel(s, x, y, v);
    return raster::rgb_from_pixel(s, v);
}

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Pads to the width used in the file names, so 7 gives "07" and 35 gives "35".
std::string two_digits(int f) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", f);
    return buf;
}

// What the header must say and what the decoder must make of it. clr_used is the raw header field,
// where 0 stands for a full table of 2^bits entries, while colours is the resulting count: 8 bits
// with clr_used 0 gives 256, 4 bits gives 16, and the masks state their 2 outright.
struct Form {
    std::string path;
    int width, height, bits;
    DibCompression compression;
    std::uint32_t clr_used;
    std::size_t colours;
};

// Both the stored-form test and the regeneration test walk this list, so a picture added here is
// covered by both. It holds 6 single pictures and 36 frame and mask pairs, 78 in all.
std::vector<Form> all_forms() {
    std::vector<Form> forms = {
        {"glimmer/art/all.bmp", 640, 864, 8, DibCompression::Rgb, 0, 256},
        {"skiff/art/background.bmp", 640, 480, 8, DibCompression::Rle8, 0, 256},
        {"skiff/art/ship1.bmp", 60, 60, 4, DibCompression::Rle4, 0, 16},
        {"skiff/art/mask.bmp", 60, 60, 8, DibCompression::Rgb, 2, 2},
        {"skiff/art/ship2.bmp", 60, 60, 8, DibCompression::Rgb, 0, 256},
        {"reel/art/background.bmp", 640, 480, 8, DibCompression::Rgb, 0, 256},
    };
    for (int f = 0; f < 36; ++f) {
        forms.push_back(
            {"reel/art/frame" + two_digits(f) + ".bmp", 60, 60, 8, DibCompression::Rgb, 0, 256});
        forms.push_back(
            {"reel/art/mask" + two_digits(f) + ".bmp", 60, 60, 8, DibCompression::Rgb, 2, 2});
    }
    return forms;
}

// The field checks are all non-fatal, so one wrong field does not hide the others, and the trace
// names the picture they belong to.
TEST(StoredForms, EveryPictureHasItsForm) {
    for (const Form& form : all_forms()) {
        SCOPED_TRACE(form.path);
        const raster::Dib dib = load(form.path);
        EXPECT_EQ(dib.header.size, 40u);
        EXPECT_EQ(dib.header.width, form.width);
        EXPECT_EQ(dib.header.height, form.height) << "stored bottom-up, so positive";
        EXPECT_EQ(dib.header.planes, 1);
        EXPECT_EQ(dib.header.bit_count, form.bits);
        // The header keeps the compression as a plain 32-bit number, hence the conversion of the
        // enum value.
        EXPECT_EQ(dib.header.compression, std::uint32_t(form.compression));
        EXPECT_EQ(dib.header.clr_used, form.clr_used);
        EXPECT_EQ(dib.colour_count, form.colours);
    }
}

TEST(StoredForms, AtlasResourceHasTheExactLayout) {
    // As a resource: 40-byte header, 1024-byte table, then 640 x 864 bytes of pixels.
    const auto file = read_file(kRoot / "glimmer/art/all.bmp");
    // A bitmap resource holds the file's contents without the leading file header, so that is
    // removed before measuring.
    const auto dib = raster::strip_file_header(file);
    // The table is 256 entries of 4 bytes. Rows need no padding because 640 is a multiple of 4,
    // and the pixels are uncompressed, so the total is fixed at 1064 + 552960 = 554024 bytes.
    EXPECT_EQ(dib.size(), 40u + 1024u + 640u * 864u);
}

// Image and mask pair: the mask is black exactly where the image is not.
void expect_shared_silhouette(const Surface& image, const Surface& mask, const std::string& what) {
    // A fatal failure here leaves only this helper; the calling test goes on. The sizes must match
    // because the loops run over the image's size and read the mask at the same coordinates.
    ASSERT_EQ(image.width(), mask.width());
    ASSERT_EQ(image.height(), mask.height());
    int mismatches = 0, not_binary = 0, covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Rgb m = colour_at(mask, x, y);
            // Needed beside the mismatch count: a grey mask pixel over black ground is "not black"
            // as well and would pass that comparison unnoticed.
            not_binary += !(m == kBlack || m == kWhite);
            // Ground is recognised by colour alone, so a pure black pixel drawn inside the figure
            // counts as ground and shows up as a mismatch against the mask's black.
            const bool figure = !(colour_at(image, x, y) == kBlack);
            mismatches += figure != (m == kBlack);
            covered += figure;
        }
    }
    EXPECT_EQ(not_binary, 0) << what;
    EXPECT_EQ(mismatches, 0) << what;
    // Of the 3600 pixels in a 60 x 60 picture, more than 400 and fewer than 3200 must belong to
    // the figure. Without these bounds an all-black image with an all-white mask would agree
    // perfectly.
    EXPECT_GT(covered, 400) << what << ": the figure is missing";
    EXPECT_LT(covered, 60 * 60 - 400) << what << ": no ground left";
}

TEST(Silhouettes, SkiffShipsAndMaskAgree) {
    const raster::Dib ship1 = load("skiff/art/ship1.bmp");
    const raster::Dib ship2 = load("skiff/art/ship2.bmp");
    const raster::Dib mask = load("skiff/art/mask.bmp");
    // Both ships are held against the same mask, which also proves that their outlines equal each
    // other.
    expect_shared_silhouette(ship1.image, mask.image, "ship 1");
    expect_shared_silhouette(ship2.image, mask.image, "ship 2");
    // Two colourings, not one picture twice.
    int differ = 0;
    // The ships are stored at 4 and 8 bits a pixel, so they are compared by colour; their raw
    // bytes would differ even for identical pictures.
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            differ += !(colour_at(ship1.image, x, y) == colour_at(ship2.image, x, y));
        }
    }
    EXPECT_GT(differ, 400);
}

TEST(Silhouettes, ReelFramesAndMasksAgree) {
    // Empty before the first frame, so frame 0 passes the neighbour check without a special case.
    std::vector<std::uint8_t> previous;
    for (int f = 0; f < 36; ++f) {
        const raster::Dib frame = load("reel/art/frame" + two_digits(f) + ".bmp");
        const raster::Dib mask = load("reel/art/mask" + two_digits(f) + ".bmp");
        expect_shared_silhouette(frame.image, mask.image, "frame " + two_digits(f));
        // The frames share one colour table.
        const raster::Dib first = load("reel/art/frame00.bmp");
        // Has to be fatal and come first: std::equal with three iterators reads the second palette
        // as far as the first one reaches.
        ASSERT_EQ(frame.image.palette().size(), first.image.palette().size());
        EXPECT_TRUE(std::equal(frame.image.palette().begin(), frame.image.palette().end(),
                               first.image.palette().begin()));
        // And the moon turns: no two neighbouring frames are the same picture.
        std::vector<std::uint8_t> pixels(frame.image.data(),
                                         frame.image.data() + frame.image.stride() * 60);
        // Comparing indices is enough to compare pictures here because the frames share one colour
        // table, as checked just above.
        EXPECT_NE(pixels, previous) << "frame " << f;
        previous = pixels;
    }
}

// The 16-bit display mode's pixel for a colour: channels truncated to 5-6-5.
std::uint16_t rgb565(const Rgb& c) {
    // Red and blue lose their low 3 bits and green its low 2. For example (255, 128, 64) gives 31
    // << 11 | 32 << 5 | 8 = 64520, while (7, 3, 7) gives 0 although it is not black.
    return std::uint16_t(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

TEST(GlimmerAtlas, CellsHaveBlackGroundAndNoColourThatKeysOut) {
    const raster::Dib atlas = load("glimmer/art/all.bmp");
    const Surface& s = atlas.image;
    // Fatal because entry 0 is read on the next line.
    ASSERT_EQ(s.palette().size(), 256u);
    EXPECT_EQ(s.palette()[0], kBlack);
    for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE("cell " + std::to_string(k));
        // The cells form 6 rows of 10 below the first 480 rows of the atlas. Cell 37 starts at x
        // 64 * 7 = 448 and y 480 + 64 * 3 = 672; the last row of cells ends at 480 + 384 = 864,
        // the height of the picture.
        const int ox = 64 * (k % 10), oy = 480 + 64 * (k / 10);
        int border_not_black = 0, keyed_out = 0, figure = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const Rgb c = colour_at(s, ox + x, oy + y);
                const bool ground = c == kBlack;
                // The outermost two pixels on all four sides of a cell, columns and rows 0, 1, 62
                // and 63, must be pure ground.
                if (x < 2 || y < 2 || x >= 62 || y >= 62) {
                    border_not_black += !ground;
                }
                // Any crystal colour that becomes 565 value 0 would vanish under the key.
                keyed_out += !ground && rgb565(c) == 0;
                figure += !ground;
            }
        }
        EXPECT_EQ(border_not_black, 0);
        EXPECT_EQ(keyed_out, 0);
        // More than 600 of the cell's 4096 pixels, so an empty cell cannot pass the two zero
        // counts above.
        EXPECT_GT(figure, 600);
    }
}

TEST(GlimmerAtlas, CrystalTurnsFromCellToCell) {
    const raster::Dib atlas = load("glimmer/art/all.bmp");
    // Copies one cell out of the atlas row by row. At one byte a pixel, 64 bytes are 64 pixels,
    // and since the cells share the atlas's colour table their indices can be compared directly.
    auto cell = [&](int k) {
        std::vector<std::uint8_t> out;
        for (int y = 0; y < 64; ++y) {
            const std::uint8_t* row = atlas.image.row(480 + 64 * (k / 10) + y) + 64 * (k % 10);
            out.insert(out.end(), row, row + 64);
        }
        return out;
    };
    for (int k = 0; k < 60; ++k) {
        // The modulo closes the circle: cell 59 is compared with cell 0, so the turn has no
        // standstill where it starts over.
        EXPECT_NE(cell(k), cell((k + 1) % 60)) << "cell " << k;
    }
}

// Where the text falls on a window of the given size, mapped back onto the 640 x 480 picture
// (it is stretched to the window): the teletype panel and the banner's line.
TEST(Backgrounds, DarkWhereTheTextFalls) {
    const std::pair<int, int> windows[] = {{640, 480},  {800, 600},   {1024, 768}, {1280, 1024},
                                           {1366, 768}, {1920, 1080}, {2560, 1440}};
    for (const char* path : {"skiff/art/background.bmp", "reel/art/background.bmp"}) {
        const raster::Dib dib = load(path);
        const Surface& s = dib.image;
        for (auto [w, h] : windows) {
            SCOPED_TRACE(std::string(path) + " at " + std::to_string(w) + "x" + std::to_string(h));
            struct Area {
                int x0, y0, x1, y1;
            };
            // Window pixels with the right and bottom edges exclusive. The panel has a fixed place
            // whatever the window's size, while the banner's line runs across the full width.
            const Area areas[] = {{550, 320, 800, 470}, {0, 550, w, 563}};
            for (const Area& a : areas) {
                int bright = 0, total = 0;
                // Areas are cut to the window. At 640 x 480 the panel keeps columns 550 to 639, or
                // 13500 pixels, and the banner's line lies wholly below the window, so its total
                // is 0 and the final check holds as 0 <= 0.
                for (int wy = a.y0; wy < std::min(a.y1, h); ++wy) {
                    for (int wx = a.x0; wx < std::min(a.x1, w); ++wx) {
                        // Maps a window pixel to the picture pixel stretched over it, rounding
                        // down. In a 1080-row window, row 550 reads picture row 550 * 480 / 1080 =
                        // 244. As wx < w and wy < h, the result stays inside the picture.
                        const Rgb c = colour_at(s, wx * 640 / w, wy * 480 / h);
                        // Brightness with weights 2, 5 and 1, compared at eight times its size to
                        // avoid a division. Grey 110 gives 880 and is still dark, grey 111 gives
                        // 888 and is bright.
                        bright += 2 * c.r + 5 * c.g + c.b > 8 * 110;
                        ++total;
                    }
                }
                // At most 8 percent may be bright, in whole numbers: for the 13500 panel pixels of
                // a 640 x 480 window that is 1080.
                EXPECT_LE(bright * 100, total * 8) << bright << " of " << total << " pixels bright";
            }
        }
    }
}

// Splits each entry at white space into name, type and file. The file keeps its quotation marks,
// which is why the expected maps contain them too. A description that cannot be opened gives an
// empty map and fails the comparison in the caller.
std::map<std::string, std::string> read_rc(const std::string& relative) {
    std::map<std::string, std::string> entries;
    std::ifstream in(kRoot / relative);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with("//")) {
            continue;
        }
        std::istringstream words(line);
        std::string name, type, file;
        words >> name >> type >> file;
        EXPECT_EQ(type, "BITMAP") << line;
        // Checked before the assignment, because the map would otherwise silently keep only the
        // later of two entries with one name.
        EXPECT_FALSE(entries.contains(name)) << "twice: " << name;
        entries[name] = file;
    }
    return entries;
}

// Whole maps are compared, so an entry too many fails just as a missing or misnamed one does.
TEST(ResourceDescriptions, NameEveryPictureOnce) {
    EXPECT_EQ(read_rc("glimmer/glimmer.rc"),
              (std::map<std::string, std::string>{{"ALL", "\"art/all.bmp\""}}));
    EXPECT_EQ(read_rc("skiff/skiff.rc"),
              (std::map<std::string, std::string>{{"1", "\"art/background.bmp\""},
                                                  {"2", "\"art/ship1.bmp\""},
                                                  {"3", "\"art/mask.bmp\""},
                                                  {"4", "\"art/ship2.bmp\""}}));
    std::map<std::string, std::string> reel{{"1", "\"art/background.bmp\""}};
    for (int f = 0; f < 36; ++f) {
        // After the background at 1, frames take the even numbers and masks the odd ones that
        // follow: frame 0 is 2 with mask 3, frame 35 is 72 with mask 73.
        reel[std::to_string(2 * f + 2)] = "\"art/frame" + two_digits(f) + ".bmp\"";
        reel[std::to_string(2 * f + 3)] = "\"art/mask" + two_digits(f) + ".bmp\"";
    }
    EXPECT_EQ(read_rc("reel/reel.rc"), reel);
}

const char* const kPrograms[] = {"glimmer", "skiff", "reel"};
constexpr int kIconSizes[] = {48, 256};

std::string icon_path(const std::string& program, int size) {
    return program + "/art/icon-" + std::to_string(size) + ".png";
}

// An empty px means that no picture was read; width and height are then 0 as well.
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> px; // 4 bytes a pixel, rows top-down
    // The fourth byte of the pixel. There is no range check, so x and y must lie inside the
    // picture: at width 48, pixel (1, 2) reads byte (96 + 1) * 4 + 3 = 391.
    int alpha(int x, int y) const {
        return px[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + 3];
    }
};

// The icon as 8-bit RGBA, or an empty picture with the reason when it is not that form.
Rgba read_rgba_png(const fs::path& path, std::string& why) {
    // libpng's simplified interface requires the structure to be zeroed and its version set before
    // reading begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        why = image.message;
        return out;
    }
    // Checked before any pixels are read, because finish_read delivers whatever format this field
    // asks for. Left unchanged, it means the pixels come out in their stored form.
    if (image.format != PNG_FORMAT_RGBA) {
        why = "stored as format " + std::to_string(image.format) + ", not 8-bit RGBA";
        // This way out needs the explicit free because reading has begun and will not be finished.
        // libpng releases its state itself when begin fails and when finish_read returns.
        png_image_free(&image);
        return out;
    }
    out.px.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows from the top down, the layout that alpha
    // relies on.
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        why = image.message;
        // The buffer was already sized, so it has to be emptied for callers to recognise the
        // failure.
        out.px.clear();
        return out;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

// Each icon is its size, round: clear in the corners, opaque where the figure stands, with
// soft edges and more than a handful of colours.
TEST(Icons, RoundOpaqueAndSoftEdged) {
    for (const char* program : kPrograms) {
        for (const int size : kIconSizes) {
            SCOPED_TRACE(icon_path(program, size));
            std::string why;
            const Rgba icon = read_rgba_png(kRoot / icon_path(program, size), why);
            // This and the size checks are fatal because the pixel reads below index the buffer by
            // size without a range check.
            ASSERT_FALSE(icon.px.empty()) << why;
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            for (const auto& [x, y] :
                 {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
                EXPECT_EQ(icon.alpha(x, y), 0) << "corner " << x << "," << y;
            }
            EXPECT_EQ(icon.alpha(size / 2, size / 2), 255);
            int partial = 0;
            std::vector<std::uint32_t> colours;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const int a = icon.alpha(x, y);
                    partial += a > 0 && a < 255;
                    // Only opaque pixels count towards the colours, so the blended rim cannot make
                    // up the variety. Each colour is packed into one number for sorting.
                    if (a == 255) {
                        const std::uint8_t* p =
                            &icon.px[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
                        colours.push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 |
                                          p[2]);
                    }
                }
            }
            // The limit grows with the icon, as the length of its outline does.
            EXPECT_GT(partial, size) << "a hard, jagged outline";
            // std::unique drops only neighbouring duplicates, so the colours have to be sorted
            // first.
            std::sort(colours.begin(), colours.end());
            colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
            EXPECT_GT(colours.size(), 100u);
        }
    }
}

// The three icons tell the programs apart: no two are nearly the same picture.
TEST(Icons, DifferFromEachOther) {
    std::vector<Rgba> icons;
    for (const char* program : kPrograms) {
        std::string why;
        icons.push_back(read_rgba_png(kRoot / icon_path(program, 48), why));
        ASSERT_FALSE(icons.back().px.empty()) << program << ": " << why;
    }
    for (std::size_t i = 0; i < icons.size(); ++i) {
        for (std::size_t j = i + 1; j < icons.size(); ++j) {
            int differ = 0;
            for (std::size_t k = 0; k < icons[i].px.size(); k += 4) {
                int d = 0;
                // The largest difference in any channel decides. Alpha is included, so a pixel
                // that is clear in one icon and opaque in the other counts even if their colour
                // bytes agree.
                for (std::size_t c = 0; c < 4; ++c) {
                    d = std::max(d, std::abs(int(icons[i].px[k + c]) - int(icons[j].px[k + c])));
                }
                differ += d > 40;
            }
            // 48 * 48 / 5 is 460 in whole numbers, so at least 461 of the 2304 pixels must differ
            // clearly in each of the three pairings.
            EXPECT_GT(differ, 48 * 48 / 5) << kPrograms[i] << " and " << kPrograms[j];
        }
    }
}

TEST(Regeneration, GivesTheCommittedBytes) {
    // The process number in the name keeps test runs going on at the same time out of each other's
    // output.
    const fs::path out = fs::temp_directory_path() / ("artgen_test_" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same number could otherwise pass off old
    // files as freshly made.
    fs::remove_all(out);
    // Both paths are quoted so that spaces in them survive the shell.
    const std::string command = std::string("\"") + ARTGEN_EXE + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> files = {"glimmer/glimmer.rc", "skiff/skiff.rc", "reel/reel.rc",
                                      "docs/contact.png"};
    for (const Form& form : all_forms()) {
        files.push_back(form.path);
    }
    for (const char* program : kPrograms) {
        for (const int size : kIconSizes) {
            files.push_back(icon_path(program, size));
        }
    }
    for (const std::string& file : files) {
        const auto fresh = read_file(out / file);
        const auto committed = read_file(kRoot / file);
        // Without this, a file absent on both sides would read as two empty vectors and count as
        // equal.
        EXPECT_FALSE(fresh.empty()) << file;
        // Compared inside EXPECT_TRUE so that a failure names the file instead of printing the
        // contents of two byte vectors.
        EXPECT_TRUE(fresh == committed) << file << " differs from a fresh rendering";
    }
    fs::remove_all(out);
}

// The contact sheet shows every picture at its own size or larger on a dark ground: an RGB PNG
// as wide as the widest picture and taller than all the big ones stacked, its corners dark.
TEST(ContactSheet, HoldsThePicturesOnADarkGround) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const fs::path path = kRoot / "docs/contact.png";
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.format, PNG_FORMAT_RGB);
    // Set even though the format was just checked, because that check is not fatal: the buffer
    // size and the corner reads below both depend on 3 bytes a pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) << image.message;
    const int w = int(image.width), h = int(image.height);
    EXPECT_GE(w, 640);
    // The atlas, the two backgrounds and three rows of 60-pixel pictures come to 2004 rows before
    // any labels or gaps.
    EXPECT_GE(h, 864 + 480 + 480 + 3 * 60);
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        const std::uint8_t* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
        // A channel sum below 120 means an average below 40 out of 255.
        EXPECT_LT(p[0] + p[1] + p[2], 3 * 40) << "corner " << x << "," << y;
    }
}

} // namespace
