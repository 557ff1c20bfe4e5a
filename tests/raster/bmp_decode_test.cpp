/*
 * Tests the BMP decoder with the bmpsuite corpus and with pictures built byte by byte. Corpus
 * files are compared by the SHA-256 of their RGB pixels, so different encodings of one picture
 * share a digest, and they are skipped when the test data is absent. The hand-built pictures start
 * from a small valid DibLayout, change one thing and go through build_dib or build_file into the
 * decoder, which has to return either a picture with its notes or an error text. error_cases()
 * feeds both the decoder test and the headers-only test, which must agree on the reason.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bmp_test_util.h"
#include "raster/bmp.h"
#include "testdata.h"

namespace {

using bmp_test::build_dib;
using bmp_test::build_file;
using bmp_test::DibLayout;
using raster::DibResult;
using raster::PixelFormat;
using raster::Rgb;

// A corpus file's name as a test name: "rgb16-565.bmp" -> "rgb16_565".
template <class Param> std::string file_test_name(const testing::TestParamInfo<Param>& info) {
    std::string name = info.param.name;
    // Cuts at the first dot. The dashes have to go as well, since gtest allows only letters,
    // digits and underscores in these names.
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// A file of the corpus's bmpsuite/ folder ("g/pal8.bmp").
std::vector<std::uint8_t> corpus_file(const std::string& name) {
    return bmp_test::read_file(testdata::path("bmpsuite/" + name));
}

// Callers run SKIP_WITHOUT_TESTDATA first, since this needs the corpus on disk.
DibResult decode_corpus_file(const std::string& name) {
    return raster::decode_bmp_file(corpus_file(name));
}

// Digests of pictures as rgb_bytes gives them, not of files. kPal8, for example, is expected from
// the plain, RLE, top-down, OS/2 and V4/V5 files alike.
constexpr char kPal1[] = "f558035805c0fbc5e35a0d82aa24847a91fea6303b50f664eb3cefa403f822be";
constexpr char kPal4[] = "6283ee921e858d17d7b44dc61852cb64d433c30e858c18a0147f586ed7966808";
constexpr char kPal8[] = "0e623e8b8909b1f884690726ca4ae9e1be44cc240a1cbf2c2ba980814c76c149";
constexpr char kRgb16[] = "7436303e64e671bd94d31120fe61593e20d26b18255c0b2bb70a0bea4bf84e32";
constexpr char kRgb565[] = "5d238d6d82f2a86928f34adfe612b816cd5b4bf4a65a7b8324a686c7bc8ec851";
constexpr char kRgb24[] = "e2fb8640bc5fdb2c74bed4ea1fe494991a366b1808828c88bdc4ca27459602b3";

struct GoodFile {
    const char* name;
    const char* sha256;
    PixelFormat format;
    // Expected length of the colour table, checked against both colour_count and the image's
    // palette; 0 for direct colour, even where the file carries a table (rgb16-565pal.bmp).
    std::size_t colours;
};

// pal8-0.bmp and pal8os2.bmp expect 256 colours and pal8.bmp 252 although all three share kPal8:
// the length of the table differs, the picture does not. rgb32.bmp and rgb24.bmp likewise share a
// digest but keep different pixel formats.
const GoodFile kGoodFiles[] = {
    {"pal1.bmp", kPal1, PixelFormat::Index1, 2},
    {"pal1bg.bmp", "a178a37edd54284f09361e7d0c969b67a8148d08473f734a2e2b66cd64305818",
     PixelFormat::Index1, 2},
    {"pal1wb.bmp", kPal1, PixelFormat::Index1, 2},
    {"pal4.bmp", kPal4, PixelFormat::Index4, 12},
    {"pal4gs.bmp", "3220aec11ed123f1e2c04d750fc604697402e65e6d0291a9c69daf7ea4ead8ff",
     PixelFormat::Index4, 12},
    {"pal4rle.bmp", kPal4, PixelFormat::Index4, 12},
    {"pal8-0.bmp", kPal8, PixelFormat::Index8, 256},
    {"pal8.bmp", kPal8, PixelFormat::Index8, 252},
    {"pal8gs.bmp", "0d77452f6e8b5e755438f5f39dbb47789f2b2b0d1f1f0ed8f6f25d45e2800099",
     PixelFormat::Index8, 252},
    {"pal8nonsquare.bmp", "ae158885207d2533ce0be1acb3240aa289b45944f0d924e878dc708c2f153315",
     PixelFormat::Index8, 252},
    {"pal8os2.bmp", kPal8, PixelFormat::Index8, 256},
    {"pal8rle.bmp", kPal8, PixelFormat::Index8, 252},
    {"pal8topdown.bmp", kPal8, PixelFormat::Index8, 252},
    {"pal8v4.bmp", kPal8, PixelFormat::Index8, 252},
    {"pal8v5.bmp", kPal8, PixelFormat::Index8, 252},
    {"pal8w124.bmp", "be4cd4dee3cf37dea7755c9e269a0f55d95d98db2c51183384d734c4a347157f",
     PixelFormat::Index8, 252},
    {"pal8w125.bmp", "1b8f23a68d74b9b6404759f35d52bb0fe534530edb77cdd0ebac7eb2c59a5582",
     PixelFormat::Index8, 252},
    {"pal8w126.bmp", "133758ce8f664553477aed46f2b897df4b096b90f764ba20fa063bfc07b52f1b",
     PixelFormat::Index8, 252},
    {"rgb16-565.bmp", kRgb565, PixelFormat::Rgb565, 0},
    {"rgb16-565pal.bmp", kRgb565, PixelFormat::Rgb565, 0},
    {"rgb16.bmp", kRgb16, PixelFormat::Rgb555, 0},
    {"rgb16bfdef.bmp", kRgb16, PixelFormat::Rgb555, 0},
    {"rgb24.bmp", kRgb24, PixelFormat::Rgb24, 0},
    {"rgb24pal.bmp", kRgb24, PixelFormat::Rgb24, 0},
    {"rgb32.bmp", kRgb24, PixelFormat::Xrgb8888, 0},
    {"rgb32bf.bmp", kRgb24, PixelFormat::Xrgb8888, 0},
    {"rgb32bfdef.bmp", kRgb24, PixelFormat::Xrgb8888, 0},
};

// Its tests run as Bmpsuite/GoodCorpus, once per row of kGoodFiles. The plain TEST(GoodCorpus,
// ...) further down makes a separate suite without this fixture or its parameter.
class GoodCorpus : public testing::TestWithParam<GoodFile> {};

// Decodes each file twice, as a file and as the bare DIB behind the file header, and expects the
// same digest from both. Without a file header there is no bfOffBits, so the second pass has to
// find the pixels from the header and table alone.
TEST_P(GoodCorpus, DecodesPixelExact) {
    SKIP_WITHOUT_TESTDATA();
    const GoodFile& f = GetParam();
    const auto bytes = corpus_file(std::string("g/") + f.name);
    ASSERT_FALSE(bytes.empty()) << "corpus file missing";
    const DibResult r = raster::decode_bmp_file(bytes);
    ASSERT_TRUE(r) << r.error;
    const raster::Dib& dib = *r.dib;
    EXPECT_EQ(dib.image.format(), f.format);
    EXPECT_EQ(dib.colour_count, f.colours);
    EXPECT_EQ(dib.image.palette().size(), f.colours);
    EXPECT_EQ(dib.image.width(), dib.header.width);
    // The header keeps the sign that marks top-down storage; the decoded image has a positive
    // height and its top row first in either case.
    EXPECT_EQ(dib.image.height(), dib.header.top_down() ? -dib.header.height : dib.header.height);
    EXPECT_EQ(bmp_test::sha256_hex(bmp_test::rgb_bytes(dib.image)), f.sha256);
    // A well-formed file must decode without any note. notes.front() is evaluated only when the
    // check fails, and then the list has an entry.
    EXPECT_TRUE(dib.notes.empty()) << dib.notes.front();

    // The same picture as a resource holds it: the DIB without its file header.
    const DibResult packed = raster::decode_dib(raster::strip_file_header(bytes));
    ASSERT_TRUE(packed) << packed.error;
    EXPECT_EQ(bmp_test::sha256_hex(bmp_test::rgb_bytes(packed.dib->image)), f.sha256);
}

INSTANTIATE_TEST_SUITE_P(Bmpsuite, GoodCorpus, testing::ValuesIn(kGoodFiles),
                         file_test_name<GoodFile>);

TEST(GoodCorpus, ExposesHeaderFields) {
    SKIP_WITHOUT_TESTDATA();
    const auto v5 = decode_corpus_file("g/pal8v5.bmp");
    ASSERT_TRUE(v5) << v5.error;
    // 124 is the size of a V5 header and 12 that of the OS/2 core header, whose width and height
    // must still come out in the common header fields.
    EXPECT_EQ(v5.dib->header.size, 124u);
    EXPECT_EQ(v5.dib->header.bit_count, 8);
    EXPECT_EQ(v5.dib->header.clr_used, 252u);

    const auto os2 = decode_corpus_file("g/pal8os2.bmp");
    ASSERT_TRUE(os2) << os2.error;
    EXPECT_EQ(os2.dib->header.size, 12u);
    EXPECT_EQ(os2.dib->header.width, 127);
    EXPECT_EQ(os2.dib->header.height, 64);

    const auto down = decode_corpus_file("g/pal8topdown.bmp");
    ASSERT_TRUE(down) << down.error;
    EXPECT_EQ(down.dib->header.height, -64);
    EXPECT_TRUE(down.dib->header.top_down());

    const auto bf = decode_corpus_file("g/rgb32bf.bmp");
    ASSERT_TRUE(bf) << bf.error;
    EXPECT_EQ(bf.dib->header.compression, std::uint32_t(raster::DibCompression::Bitfields));
    // These masks are not in the usual byte order: red is the top byte, green covers bits 4 to 11
    // and blue bits 16 to 23. The digest check on this file therefore passes only if the masks are
    // really applied.
    EXPECT_EQ(bf.dib->header.red_mask, 0xff000000u);
    EXPECT_EQ(bf.dib->header.green_mask, 0x00000ff0u);
    EXPECT_EQ(bf.dib->header.blue_mask, 0x00ff0000u);
}

// What each bad file gives: an error containing `error`, or (error empty) a picture, whose
// pixels hash to sha256 when that is given.
struct BadFile {
    const char* name;
    const char* error;
    // Null when only success matters and the pixels are not compared.
    const char* sha256;
};

// The error entries are fragments of the message, and they are expected from decoding as a file.
// An empty string means that the file has to decode in spite of its fault, as badfilesize.bmp does
// with the same pixels as pal1.bmp.
const BadFile kBadFiles[] = {
    {"badbitcount.bmp", "bit count 30000", nullptr},
    {"badbitssize.bmp", "", kPal1},
    {"baddens1.bmp", "", kPal1},
    {"baddens2.bmp", "", kPal1},
    {"badfilesize.bmp", "", kPal1},
    {"badheadersize.bmp", "header size 66", nullptr},
    {"badpalettesize.bmp", "", nullptr},
    {"badplanes.bmp", "planes", nullptr},
    {"badrle.bmp", "RLE", nullptr},
    {"badrle4.bmp", "RLE", nullptr},
    {"badrle4bis.bmp", "RLE", nullptr},
    {"badrle4ter.bmp", "RLE", nullptr},
    {"badrlebis.bmp", "RLE", nullptr},
    {"badrleter.bmp", "RLE", nullptr},
    {"badwidth.bmp", "width -127", nullptr},
    {"pal8badindex.bmp", "", nullptr},
    {"reallybig.bmp", "width 3000000", nullptr},
    {"rgb16-880.bmp", "", nullptr},
    {"rletopdown.bmp", "top-down", nullptr},
    {"shortfile.bmp", "past the end", nullptr},
};

class BadCorpus : public testing::TestWithParam<BadFile> {};

// Whatever the outcome, a result must be consistent: a picture with matching sizes and palette and
// no error text, or an error text. Only after that is the outcome listed in kBadFiles checked.
TEST_P(BadCorpus, RefusedOrSane) {
    SKIP_WITHOUT_TESTDATA();
    const BadFile& f = GetParam();
    const auto bytes = corpus_file(std::string("b/") + f.name);
    ASSERT_FALSE(bytes.empty()) << "corpus file missing";
    // Both entry points are held to the same consistency rules, but they need not agree with each
    // other: badpalettesize.bmp decodes as a file and is refused as a DIB.
    for (const DibResult& r :
         {raster::decode_bmp_file(bytes), raster::decode_dib(raster::strip_file_header(bytes))}) {
        if (r) {
            EXPECT_TRUE(r.error.empty());
            const raster::Surface& s = r.dib->image;
            ASSERT_FALSE(s.empty());
            EXPECT_EQ(s.width(), r.dib->header.width);
            // Widened to 64 bits before the sign is put back, then compared with the header's
            // height, which is negative for top-down pictures.
            EXPECT_EQ(std::int64_t(s.height()) * (r.dib->header.top_down() ? -1 : 1),
                      r.dib->header.height);
            EXPECT_LE(r.dib->colour_count, 256u);
            EXPECT_EQ(s.palette().size(), r.dib->colour_count);
        } else {
            EXPECT_FALSE(r.error.empty());
        }
    }
    const DibResult r = raster::decode_bmp_file(bytes);
    // From here on only the file form counts, since the table's expectations were made for it.
    if (*f.error != '\0') {
        ASSERT_FALSE(r);
        EXPECT_NE(r.error.find(f.error), std::string::npos) << r.error;
        return;
    }
    ASSERT_TRUE(r) << r.error;
    if (f.sha256 != nullptr) {
        EXPECT_EQ(bmp_test::sha256_hex(bmp_test::rgb_bytes(r.dib->image)), f.sha256);
    }
}

INSTANTIATE_TEST_SUITE_P(Bmpsuite, BadCorpus, testing::ValuesIn(kBadFiles),
                         file_test_name<BadFile>);

TEST(BadCorpus, KeepsWhatIsUsable) {
    SKIP_WITHOUT_TESTDATA();
    // A short table: indices past it are black, the table is not padded out.
    const auto badindex = decode_corpus_file("b/pal8badindex.bmp");
    ASSERT_TRUE(badindex) << badindex.error;
    EXPECT_EQ(badindex.dib->colour_count, 101u);

    // An absurd biClrUsed in a file: the first 256 entries are taken, pixels at bfOffBits.
    const auto palsize = decode_corpus_file("b/badpalettesize.bmp");
    ASSERT_TRUE(palsize) << palsize.error;
    // The digest below is compared with that of pal8.bmp, which shows that the pixels were read
    // from the right place and not merely that something was decoded.
    EXPECT_EQ(palsize.dib->colour_count, 256u);
    const auto pal8 = decode_corpus_file("g/pal8.bmp");
    ASSERT_TRUE(pal8);
    EXPECT_EQ(bmp_test::sha256_hex(bmp_test::rgb_bytes(palsize.dib->image)),
              bmp_test::sha256_hex(bmp_test::rgb_bytes(pal8.dib->image)));
    // As a DIB the same table would have to be stored in full, and it does not fit.
    const auto palsize_dib =
        raster::decode_dib(raster::strip_file_header(corpus_file("b/badpalettesize.bmp")));
    EXPECT_FALSE(palsize_dib);

    // No blue mask: blue is 0, red and green are 8-bit channels.
    const auto noblue = decode_corpus_file("b/rgb16-880.bmp");
    ASSERT_TRUE(noblue) << noblue.error;
    const raster::Surface& s = noblue.dib->image;
    ASSERT_EQ(s.format(), PixelFormat::Xrgb8888);
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            // Byte 0 of an Xrgb8888 pixel in memory is blue, so each fourth byte of a row is
            // looked at.
            ASSERT_EQ(s.row(y)[4 * x], 0) << x << "," << y;
        }
    }
}

// --- Hand-built fixtures -----------------------------------------------------------------------

DibLayout rle8(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    DibLayout d;
    d.width = width;
    d.height = height;
    // 1 is BI_RLE8. Its stream is made of pairs: a count and an index, or a 0 followed by 0 for
    // end of line, 1 for end of bitmap, 2 for a delta, or a count of 3 and more for an absolute
    // run.
    d.compression = 1;
    d.clr_used = 4;
    // Four colours, so the streams use indices 0 to 3.
    d.table = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    d.pixels = std::move(stream);
    return d;
}

// The same table and sizes as rle8, with BI_RLE4 (2) as the compression. Each data byte then holds
// two indices, the high half first, and a run alternates between them.
DibLayout rle4(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> stream) {
    DibLayout d = rle8(width, height, std::move(stream));
    d.bit_count = 4;
    d.compression = 2;
    return d;
}

// An uncompressed picture with pixels of 0, black and white as its table up to 8 bits, and no
// table set above that. Tests change single fields of it; the pixel bytes do not follow such a
// change, so a new width or height leaves the data sized for the old one.
DibLayout plain(std::uint16_t bits, std::int32_t width, std::int32_t height) {
    DibLayout d;
    d.bit_count = bits;
    d.width = width;
    d.height = height;
    if (bits <= 8) {
        d.clr_used = 2;
        d.table = {{0, 0, 0}, {255, 255, 255}};
    }
    // Rows are rounded up to 4 bytes: 2 pixels at 24 bits are 48 bits, (48 + 31) / 32 = 2 words,
    // so 8 bytes; 3 pixels at 1 bit still take 4.
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    // A negative height means top-down storage and needs as many rows as its absolute value.
    d.pixels.assign(stride * std::size_t(height < 0 ? -height : height), 0);
    return d;
}

// 243 MB of picture announced over 64 bytes of pixels.
DibLayout huge_over_64_bytes() {
    // Built small and enlarged afterwards, so no large buffer is ever made. A row of 9000 pixels
    // is 27000 bytes, already a multiple of 4, and 9000 rows make the 243000000 bytes that the
    // error quotes.
    DibLayout d = plain(24, 2, 2);
    d.width = 9000;
    d.height = 9000;
    d.pixels.assign(64, 0);
    return d;
}

struct ErrorCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool file; // decode as a whole file rather than as a DIB
    // A fragment that must occur in the message, specific enough to tell one refusal from another.
    const char* error;
};

std::vector<std::uint8_t> dib_of(DibLayout d) {
    return build_dib(d);
}

// Takes the layout by value, so the change does not reach the caller's copy and one valid layout
// can serve many cases.
template <typename F> std::vector<std::uint8_t> dib_with(DibLayout d, F change) {
    change(d);
    return build_dib(d);
}

// Meant for cutting only: size must not exceed b.size(), as resize would otherwise append zeros.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> b, std::size_t size) {
    b.resize(size);
    return b;
}

std::vector<std::uint8_t> with_byte(std::vector<std::uint8_t> b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
}

// One fault per case over a picture that is otherwise valid. In the RLE8 cases, rows count as
// padded to a multiple of 4 pixels: at width 5 a run may reach pixel 8, so {9, 1} is refused, and
// so is {1, 2} after {8, 1}. RLE4 gets no such allowance, so {8, 0x12} at width 5 is refused at
// once.
std::vector<ErrorCase> error_cases() {
    // 40 bytes of header, a table of two 4-byte entries and two rows of 4 bytes: 56 bytes in a
    // DIB. The truncation sizes in the cases are sums of such parts.
    const DibLayout ok = plain(8, 2, 2);
    // The cut cases stop one byte short of what is needed, and the last row needs no padding. At
    // 24 bits, 2 x 2, the rows take 8 + 6 bytes and the cut removes the end of that. At 8 bits, 3
    // x 3, the need is 4 + 4 + 3 = 11 bytes and 10 are left.
    std::vector<ErrorCase> cases = {
        {"file shorter than its header", {'B', 'M', 0, 0}, true, "truncated file header"},
        {"no signature", with_byte(build_file(ok), 0, 'X'), true, "not a BMP file"},
        {"no header size", {40, 0}, false, "truncated information header"},
        {"header cut short", truncated(dib_of(ok), 30), false, "truncated information header"},
        {"header size 64", dib_with(ok, [](DibLayout& d) { d.header_size = 64; }), false,
         "unknown information header size 64"},
        {"header size 0", dib_with(ok, [](DibLayout& d) { d.header_size = 0; }), false,
         "unknown information header size 0"},
        {"two planes", dib_with(ok, [](DibLayout& d) { d.planes = 2; }), false, "planes is 2"},
        {"no planes", dib_with(ok, [](DibLayout& d) { d.planes = 0; }), false, "planes is 0"},
        {"bit count 2", dib_with(ok, [](DibLayout& d) { d.bit_count = 2; }), false,
         "unsupported bit count 2"},
        {"bit count 0", dib_with(ok, [](DibLayout& d) { d.bit_count = 0; }), false,
         "unsupported bit count 0"},
        {"width 0", dib_with(ok, [](DibLayout& d) { d.width = 0; }), false, "width 0"},
        {"negative width", dib_with(ok, [](DibLayout& d) { d.width = -2; }), false, "width -2"},
        {"width above the limit", dib_with(ok, [](DibLayout& d) { d.width = 32769; }), false,
         "width 32769"},
        {"height 0", dib_with(ok, [](DibLayout& d) { d.height = 0; }), false, "height 0"},
        {"height above the limit", dib_with(ok, [](DibLayout& d) { d.height = 32769; }), false,
         "height 32769"},
        {"top-down height above the limit", dib_with(ok, [](DibLayout& d) { d.height = -32769; }),
         false, "height -32769"},
        {"most negative height",
         dib_with(ok, [](DibLayout& d) { d.height = std::numeric_limits<std::int32_t>::min(); }),
         false, "height -2147483648"},
        {"core header width 0",
         dib_with(ok,
                  [](DibLayout& d) {
                      d.header_size = 12;
                      d.width = 0;
                  }),
         false, "width 0"},
        {"above 256 MiB",
         dib_with(plain(8, 2, 2),
                  [](DibLayout& d) {
                      // Both sides are within their own limit of 32768; only the product is too
                      // large: 32768 * 8193 bytes is one row more than 256 MiB. The refusal has to
                      // name the size and not the missing pixel data.
                      d.width = 32768;
                      d.height = 8193;
                  }),
         false, "too large"},
        {"32 bits above 256 MiB",
         dib_with(plain(32, 2, 2),
                  [](DibLayout& d) {
                      // 8192 pixels of 4 bytes make the same 32768-byte row, and the negative
                      // height shows that the absolute value is used for the size.
                      d.width = 8192;
                      d.height = -8193;
                  }),
         false, "too large"},
        {"BI_JPEG", dib_with(ok, [](DibLayout& d) { d.compression = 4; }), false,
         "unknown compression 4"},
        {"compression 7", dib_with(ok, [](DibLayout& d) { d.compression = 7; }), false,
         "unknown compression 7"},
        {"RLE8 at 4 bits", dib_with(rle8(2, 2, {0, 1}), [](DibLayout& d) { d.bit_count = 4; }),
         false, "does not fit bit count 4"},
        {"RLE4 at 8 bits", dib_with(rle4(2, 2, {0, 1}), [](DibLayout& d) { d.bit_count = 8; }),
         false, "does not fit bit count 8"},
        {"BI_BITFIELDS at 24 bits",
         dib_with(plain(24, 2, 2),
                  [](DibLayout& d) {
                      // The masks themselves are fine for 24-bit pixels, so the refusal can come
                      // only from the bit count.
                      d.compression = 3;
                      d.masks = {0xFF0000, 0xFF00, 0xFF};
                  }),
         false, "BI_BITFIELDS needs 16 or 32 bits"},
        {"top-down RLE", dib_of(rle8(2, -2, {2, 1, 0, 0, 2, 1, 0, 1})), false, "top-down"},
        {"colour table cut short", dib_with(ok, [](DibLayout& d) { d.clr_used = 200; }), false,
         "colour table of 200 entries does not fit"},
        {"full table missing",
         dib_with(ok,
                  [](DibLayout& d) {
                      // At 8 bits a clr_used of 0 stands for 256 entries, 1024 bytes, but only the
                      // two entries of the table are stored. The pixels are cleared so that they
                      // cannot fill in for the missing entries.
                      d.clr_used = 0;
                      d.pixels.clear();
                  }),
         false, "colour table of 256 entries does not fit"},
        {"direct colour table past the end",
         dib_with(plain(24, 2, 2), [](DibLayout& d) { d.clr_used = 0x12341234; }), false,
         "colour table of 305402420 entries does not fit"},
        {"masks missing",
         truncated(dib_with(plain(16, 2, 2),
                            [](DibLayout& d) {
                                // Cut at 46 bytes: the 40-byte header and only 6 of the 12 bytes
                                // that the three masks take.
                                d.compression = 3;
                                d.masks = {0xF800, 0x7E0, 0x1F};
                            }),
                   46),
         false, "truncated colour masks"},
        {"mask with a hole",
         dib_with(plain(16, 2, 2),
                  [](DibLayout& d) {
                      d.compression = 3;
                      // 0xF0F0 has bits 4 to 7 and 12 to 15 set with a gap between them. The other
                      // two masks are contiguous and overlap nothing, so the gap is the only
                      // fault.
                      d.masks = {0xF0F0, 0x0F00, 0x000F};
                  }),
         false, "colour mask 0x0000f0f0 is not contiguous"},
        {"mask outside 16 bits",
         dib_with(plain(16, 2, 2),
                  [](DibLayout& d) {
                      d.compression = 3;
                      // 0x1F0000 is contiguous, but its bits 16 to 20 lie above a 16-bit pixel.
                      d.masks = {0x1F0000, 0x7E0, 0x1F};
                  }),
         false, "outside 16-bit pixels"},
        {"last row one byte short", truncated(dib_of(plain(24, 2, 2)), 40 + 8 + 5), false,
         "pixel data runs past the end"},
        {"no pixels at all", truncated(dib_of(plain(1, 2, 2)), 48), false,
         "pixel data runs past the end"},
        {"file pixels past the end", truncated(build_file(plain(8, 3, 3)), 14 + 40 + 8 + 10), true,
         "pixel data runs past the end"},
        {"9000x9000 at 24 bits over 64 bytes", dib_of(huge_over_64_bytes()), false,
         "pixel data runs past the end (243000000 bytes needed, 64 present)"},
        {"biClrUsed 0xFFFFFFFF in a DIB",
         dib_with(ok, [](DibLayout& d) { d.clr_used = 0xFFFFFFFF; }), false,
         "colour table of 4294967295 entries does not fit"},
        {"biClrUsed 0xFFFFFFFF, bfOffBits 0xFFFFFFFF",
         build_file(
             [] {
                 DibLayout d = plain(8, 2, 2);
                 // All 256 usable entries are stored, but this bfOffBits points nowhere, so
                 // nothing tells where the pixels start and the table would have to be there in
                 // full. With a usable offset the same count is only capped, as in
                 // BmpHostileHeaders.
                 d.clr_used = 0xFFFFFFFF;
                 d.table.assign(256, Rgb{1, 2, 3});
                 return d;
             }(),
             0xFFFFFFFF),
         true, "colour table of 4294967295 entries does not fit"},
        {"RLE8 run past the row", dib_of(rle8(4, 2, {5, 1, 0, 1})), false, "RLE run past the edge"},
        {"RLE8 run wrapping onto the next row", dib_of(rle8(4, 2, {3, 1, 3, 1, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE4 run past the row", dib_of(rle4(3, 2, {4, 0x12, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE8 absolute run past the row", dib_of(rle8(4, 2, {0, 5, 1, 2, 3, 1, 2, 0, 0, 1})),
         false, "RLE run past the edge"},
        {"RLE4 absolute run past the row", dib_of(rle4(4, 2, {0, 5, 0x12, 0x31, 0x20, 0, 0, 1})),
         false, "RLE run past the edge"},
        {"RLE8 run past the row's padding", dib_of(rle8(5, 1, {9, 1, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE8 run into the padding after a run to its end", dib_of(rle8(5, 1, {8, 1, 1, 2, 0, 1})),
         false, "RLE run past the edge"},
        {"RLE8 absolute run past the row's padding",
         dib_of(rle8(6, 1, {0, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE4 run into what would be RLE8's padding", dib_of(rle4(5, 1, {8, 0x12, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE delta from the padding", dib_of(rle8(5, 1, {7, 1, 0, 2, 0, 0, 0, 1})), false,
         "RLE delta moves past the edge"},
        {"RLE delta past the right edge", dib_of(rle8(4, 2, {0, 2, 5, 0, 0, 1})), false,
         "RLE delta moves past the edge"},
        {"RLE delta past the last row", dib_of(rle8(4, 2, {0, 2, 0, 3, 0, 1})), false,
         "RLE delta moves past the edge"},
        {"RLE run above the last row", dib_of(rle8(2, 1, {0, 0, 1, 1, 0, 1})), false,
         "RLE run past the edge"},
        {"RLE end of line past the last row", dib_of(rle8(2, 1, {0, 0, 0, 0, 0, 1})), false,
         "RLE end of line past the last row"},
        {"RLE stream ends early", dib_of(rle8(2, 2, {2, 1, 0, 0})), false,
         "RLE data ends before the end of the bitmap"},
        {"RLE stream empty", dib_of(rle8(2, 2, {})), false,
         "RLE data ends before the end of the bitmap"},
        {"RLE stream ends on an odd byte", dib_of(rle8(2, 2, {2, 1, 0})), false,
         "RLE data ends before the end of the bitmap"},
        {"RLE stream ends inside a delta", dib_of(rle8(2, 2, {0, 2, 1})), false,
         "RLE data ends inside a delta"},
        {"RLE stream ends inside an absolute run", dib_of(rle8(8, 2, {0, 4, 1, 2, 3})), false,
         "RLE data ends inside an absolute run"},
        {"RLE4 stream ends inside an absolute run", dib_of(rle4(8, 2, {0, 5, 0x12, 0x34})), false,
         "RLE data ends inside an absolute run"},
    };
    return cases;
}

TEST(BmpErrors, EachFaultIsRefusedWithItsReason) {
    for (const ErrorCase& c : error_cases()) {
        SCOPED_TRACE(c.what);
        // Cases that start with a file header go through the file decoder, the rest are bare DIBs.
        const DibResult r = c.file ? raster::decode_bmp_file(c.bytes) : raster::decode_dib(c.bytes);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// The early check may pass a file that the decoder refuses, since faults inside an RLE stream lie
// beyond the headers. It may not refuse a file that decodes, or give another reason.
TEST(BmpErrors, HeadersAloneGiveTheSameReason) {
    // What check_bmp_headers finds in the first bytes is what decoding the whole file finds.
    for (const ErrorCase& c : error_cases()) {
        SCOPED_TRACE(c.what);
        // A DIB case in a file header whose bfOffBits (0) is ignored.
        std::vector<std::uint8_t> file = c.bytes;
        if (!c.file) {
            file.insert(file.begin(), {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        }
        // Only the leading bytes are handed over, at most kBmpHeadersMaxBytes, together with the
        // size of the whole file. That size is what lets the check see that rows are missing
        // without having them.
        const std::span<const std::uint8_t> start(
            file.data(), std::min(file.size(), raster::kBmpHeadersMaxBytes));
        const std::string early = raster::check_bmp_headers(start, file.size());
        const DibResult r = raster::decode_bmp_file(file);
        if (!early.empty()) {
            ASSERT_FALSE(r);
            // Compared in full, not as a fragment, so the numbers in both messages have to match
            // as well.
            EXPECT_EQ(early, r.error);
        }
    }
    // A sound header over missing rows is refused from the headers and the size alone.
    const std::vector<std::uint8_t> big = build_file(huge_over_64_bytes());
    EXPECT_EQ(raster::check_bmp_headers(big, big.size()),
              "pixel data runs past the end (243000000 bytes needed, 64 present)");
    const std::vector<std::uint8_t> good = build_file(plain(8, 4, 4));
    EXPECT_EQ(raster::check_bmp_headers(good, good.size()), "");
    // Of the 20 bytes given, 14 are the file header, which leaves 6 of the 40. The full size
    // passed beside them does not make up for bytes that are not there.
    EXPECT_EQ(raster::check_bmp_headers(std::span(good).first(20), good.size()),
              "truncated information header (6 of 40 bytes)");
}

// Only as much address space as the test already uses, and a little more: an allocation of the
// picture's size fails.
void limit_address_space(std::size_t headroom) {
    // The first number in statm is the process's total size in pages, which is what RLIMIT_AS
    // limits.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    // Sets the hard limit too, so an unprivileged process cannot raise it again. Call this only in
    // a process that ends soon after, such as the child of a death test.
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

TEST(BmpErrorsDeathTest, MissingRowsAreRefusedBeforeThePictureIsAllocated) {
    // Built before the limit is set, so the input itself does not use up the headroom.
    const std::vector<std::uint8_t> dib = build_dib(huge_over_64_bytes());
    // The statement runs in a child process, which keeps the limit away from the other tests. 64
    // MiB of headroom is far below the 243 MB picture, so allocating it before checking the rows
    // would fail. The child exits with 0 only when the refusal names the missing pixel data; _Exit
    // ends it there without running exit handlers.
    EXPECT_EXIT(
        {
            limit_address_space(std::size_t(64) << 20);
            const DibResult r = raster::decode_dib(dib);
            std::_Exit(!r && r.error.find("pixel data runs past the end") != std::string::npos ? 0
                                                                                               : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BmpErrors, EveryTruncationOfAValidPictureIsSafe) {
    // Cutting a picture anywhere gives an error, never a read past the cut.
    // Rows without padding, so that every byte counts.
    for (const DibLayout& d :
         {plain(8, 4, 3), plain(24, 4, 2), rle8(4, 2, {0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 0, 1})}) {
        const std::vector<std::uint8_t> whole = build_dib(d);
        // The whole picture has to decode first; otherwise errors from the cut ones would prove
        // nothing.
        ASSERT_TRUE(raster::decode_dib(whole)) << raster::decode_dib(whole).error;
        // Covers each length from 0 to one byte short of the whole.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            // A copy of exactly n bytes, so a read past the cut would leave the buffer instead of
            // finding the old bytes.
            const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
            const DibResult r = raster::decode_dib(cut);
            EXPECT_FALSE(r) << "cut at " << n;
            EXPECT_FALSE(r.error.empty());
        }
    }
}

// The top-down rows of an indexed picture as pixel values.
std::vector<std::vector<int>> indices(const raster::Surface& s) {
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < s.height(); ++y) {
        std::vector<int> row;
        for (int x = 0; x < s.width(); ++x) {
            std::uint32_t v = 0;
            // Gives the raw index and not the colour, so the RLE tests can compare what the stream
            // wrote even where two indices could look alike.
            raster::get_pixel(s, x, y, v);
            row.push_back(int(v));
        }
        rows.push_back(row);
    }
    return rows;
}

struct RleCase {
    const char* what;
    DibLayout layout;
    std::vector<std::vector<int>> rows; // top row first
};

TEST(BmpRle, EscapesAndRuns) {
    // Streams start at the bottom row, the expected rows at the top. In the first case {3, 1}
    // fills the bottom row, {0, 0} moves up, and {1, 2}, {2, 3} give 2, 3, 3. In the delta case
    // one pixel is written, then {0, 2, 2, 1} moves from x = 1 to x = 3 and one row up, where the
    // 2 lands; skipped pixels stay 0.
    const RleCase cases[] = {
        {"RLE8 runs and end of line",
         rle8(3, 2, {3, 1, 0, 0, 1, 2, 2, 3, 0, 1}),
         {{2, 3, 3}, {1, 1, 1}}},
        {"RLE8 absolute run with padding", rle8(3, 1, {0, 3, 3, 2, 1, 0, 0, 1}), {{3, 2, 1}}},
        {"RLE8 delta skips to index 0",
         rle8(4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}),
         {{0, 0, 0, 0}, {0, 0, 0, 2}, {1, 0, 0, 0}}},
        {"RLE8 delta along a row", rle8(4, 1, {1, 1, 0, 2, 2, 0, 1, 3, 0, 1}), {{1, 0, 0, 3}}},
        {"RLE8 end of bitmap leaves the rest 0", rle8(2, 2, {1, 3, 0, 1}), {{0, 0}, {3, 0}}},
        {"RLE8 without end of bitmap after the last row",
         rle8(2, 2, {2, 1, 0, 0, 2, 2, 0, 0}),
         {{2, 2}, {1, 1}}},
        {"RLE8 delta to the end of the last row", rle8(2, 1, {1, 1, 0, 2, 1, 0, 0, 1}), {{1, 0}}},
        {"RLE4 alternating run over an odd width", rle4(5, 1, {5, 0x12, 0, 1}), {{1, 2, 1, 2, 1}}},
        {"RLE4 absolute run of odd length",
         rle4(5, 2, {0, 3, 0x32, 0x10, 0, 0, 0, 5, 0x12, 0x31, 0x20, 0, 0, 1}),
         {{1, 2, 3, 1, 2}, {3, 2, 1, 0, 0}}},
        {"RLE4 delta", rle4(4, 2, {0, 2, 1, 1, 2, 0x33, 0, 1}), {{0, 3, 3, 0}, {0, 0, 0, 0}}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DibResult r = raster::decode_dib(build_dib(c.layout));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.dib->image.format(),
                  c.layout.bit_count == 4 ? PixelFormat::Index4 : PixelFormat::Index8);
        EXPECT_EQ(indices(r.dib->image), c.rows);
        // The table has four entries whichever indices the stream uses.
        EXPECT_EQ(r.dib->colour_count, 4u);
    }
}

// ImageMagick pads every RLE8 row to a multiple of 4 pixels with runs past its end; other
// readers drop what lies past the row, and so does the decoder, with a note.
TEST(BmpRle, Rle8RunsIntoTheRowsPadding) {
    constexpr char kNote[] = "RLE8 runs into the rows' padding: the pixels past each row dropped";
    // Widths are padded to a multiple of 4: at width 5, {8, 1} ends exactly at the padding's end
    // and keeps five pixels, and {1, 2}, {7, 3} do the same in two runs. At width 1, {3, 1} lies
    // wholly in the padding and nothing of it is kept.
    const RleCase cases[] = {
        {"a run to the padding's end",
         rle8(5, 2, {8, 1, 0, 0, 1, 2, 7, 3, 0, 1}),
         {{2, 3, 3, 3, 3}, {1, 1, 1, 1, 1}}},
        {"a run over one pixel of padding",
         rle8(7, 1, {7, 2, 1, 0, 0, 1}),
         {{2, 2, 2, 2, 2, 2, 2}}},
        {"an absolute run into the padding", rle8(2, 1, {0, 4, 1, 2, 3, 3, 0, 1}), {{1, 2}}},
        {"a run wholly in the padding", rle8(1, 1, {1, 2, 3, 1, 0, 1}), {{2}}},
        {"the last row, without an end of bitmap", rle8(3, 1, {4, 3, 0, 0}), {{3, 3, 3}}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DibResult r = raster::decode_dib(build_dib(c.layout));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(indices(r.dib->image), c.rows);
        // One note per picture and not one per clipped row: the first case clips both of its rows.
        EXPECT_EQ(r.dib->notes, std::vector<std::string>{kNote});
    }
    // A run that ends at the row's end is no clipping.
    const DibResult exact = raster::decode_dib(build_dib(rle8(5, 1, {5, 1, 0, 1})));
    ASSERT_TRUE(exact) << exact.error;
    EXPECT_EQ(exact.dib->notes, std::vector<std::string>{});
}

// Pixels of a direct-colour picture as 0xRRGGBB, top row first.
std::vector<std::uint32_t> colours(const raster::Surface& s) {
    const std::vector<std::uint8_t> rgb = bmp_test::rgb_bytes(s);
    std::vector<std::uint32_t> out;
    // Takes whole triples only, so a remainder of one or two bytes would be left out.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        out.push_back((std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) |
                      rgb[i + 2]);
    }
    return out;
}

// Appends the low `bytes` bytes of v, lowest first, as BMP stores numbers: 0x0842 with 2 bytes
// becomes 42 08. Higher bytes are dropped, and bytes must not exceed 4.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(std::uint8_t(v >> (8 * i)));
    }
}

// A picture one row high with one pixel for each raw value, stored unchanged so that a test
// controls the bits the masks are applied to. 3 is BI_BITFIELDS.
DibLayout bitfields(std::uint32_t header_size, std::uint16_t bits, std::vector<std::uint32_t> masks,
                    std::vector<std::uint32_t> raw) {
    DibLayout d;
    d.header_size = header_size;
    d.bit_count = bits;
    d.compression = 3;
    d.masks = std::move(masks);
    d.width = int(raw.size());
    d.height = 1;
    for (std::uint32_t v : raw) {
        put_le(d.pixels, v, bits / 8);
    }
    // Five 16-bit pixels are 10 bytes and get two more, to end on a 4-byte boundary.
    while (d.pixels.size() % 4 != 0) {
        d.pixels.push_back(0);
    }
    return d;
}

TEST(BmpBitfields, MasksInEveryHeaderForm) {
    // 4-4-4 masks widen exactly (v * 17); 10-10-10 masks round to nearest.
    const std::vector<std::uint32_t> raw444 = {0x0F00, 0x00F0, 0x000F, 0x0842, 0x0FFF};
    // 0x0842 has red 8, green 4 and blue 2; times 17 these are 0x88, 0x44 and 0x22.
    const std::vector<std::uint32_t> want444 = {0xFF0000, 0x00FF00, 0x0000FF, 0x884422, 0xFFFFFF};
    // After a 40-byte header the masks follow as separate words; the larger headers have fields
    // for them. The result has to be the same from each.
    for (std::uint32_t size : {40u, 52u, 56u, 108u, 124u}) {
        SCOPED_TRACE(size);
        const DibResult r =
            raster::decode_dib(build_dib(bitfields(size, 16, {0x0F00, 0x00F0, 0x000F}, raw444)));
        ASSERT_TRUE(r) << r.error;
        // Channels of 4 bits are widened to 32-bit pixels, while the 5-6-5 masks below match a
        // stored format and are kept as Rgb565.
        EXPECT_EQ(r.dib->image.format(), PixelFormat::Xrgb8888);
        EXPECT_EQ(r.dib->header.red_mask, 0x0F00u);
        EXPECT_EQ(colours(r.dib->image), want444);
    }
    const DibResult r10 = raster::decode_dib(build_dib(
        bitfields(40, 32, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x3FF00000, 0x00080001})));
    ASSERT_TRUE(r10) << r10.error;
    // 512 * 255 / 1023 = 127.6 -> 128; 1 * 255 / 1023 = 0.25 -> 0.
    EXPECT_EQ(colours(r10.dib->image), (std::vector<std::uint32_t>{0xFF0000, 0x008000}));

    const DibResult r565 =
        raster::decode_dib(build_dib(bitfields(56, 16, {0xF800, 0x07E0, 0x001F}, {0xF800})));
    ASSERT_TRUE(r565) << r565.error;
    EXPECT_EQ(r565.dib->image.format(), PixelFormat::Rgb565);

    // A zero mask is a channel that is always 0.
    const DibResult nored =
        raster::decode_dib(build_dib(bitfields(40, 32, {0, 0xFF00, 0xFF}, {0xFFFFFFFF})));
    ASSERT_TRUE(nored) << nored.error;
    EXPECT_EQ(colours(nored.dib->image), (std::vector<std::uint32_t>{0x00FFFF}));
}

TEST(BmpBitfields, MasksOfARgbHeaderAreIgnored) {
    // A V4 header always has room for masks; without BI_BITFIELDS they mean nothing.
    DibLayout d = bitfields(108, 16, {0x0F00, 0x00F0, 0x000F}, {0x7C00});
    // Turns the picture into plain BI_RGB but leaves the masks in the header. The pixel 0x7C00
    // tells the two readings apart: as 5-5-5 it is full red, 0xFF0000, while the 4-4-4 masks would
    // give red 12, so 0xCC0000.
    d.compression = 0;
    const DibResult r = raster::decode_dib(build_dib(d));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.dib->image.format(), PixelFormat::Rgb555);
    EXPECT_EQ(colours(r.dib->image), (std::vector<std::uint32_t>{0xFF0000}));
}

TEST(BmpLayout, RowOrderPaddingAndUnusedBytes) {
    // 24 bits, 1 pixel wide: rows are padded to 4 bytes; bottom-up unless the height is negative.
    DibLayout d = plain(24, 1, 2);
    // Two rows of one blue, green, red triple each; 0xAA marks the padding, so it would show up in
    // a colour if it were read as pixel data.
    d.pixels = {0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xAA};
    const DibResult up = raster::decode_dib(build_dib(d));
    ASSERT_TRUE(up) << up.error;
    EXPECT_EQ(colours(up.dib->image), (std::vector<std::uint32_t>{0x060504, 0x030201}));
    // The stored bytes stay the same; only the sign of the height changes, and the two rows come
    // out in the other order.
    d.height = -2;
    const DibResult down = raster::decode_dib(build_dib(d));
    ASSERT_TRUE(down) << down.error;
    EXPECT_EQ(colours(down.dib->image), (std::vector<std::uint32_t>{0x030201, 0x060504}));

    // The last row may lack its padding.
    d.pixels.pop_back();
    EXPECT_TRUE(raster::decode_dib(build_dib(d)));

    // 32 bits: the unused byte is not carried into the picture.
    DibLayout x = plain(32, 1, 1);
    x.pixels = {0x10, 0x20, 0x30, 0xFF};
    const DibResult rx = raster::decode_dib(build_dib(x));
    ASSERT_TRUE(rx) << rx.error;
    // Starts at a value that is not expected, so a call that left it untouched would be noticed.
    std::uint32_t pixel = 1;
    ASSERT_TRUE(raster::get_pixel(rx.dib->image, 0, 0, pixel));
    EXPECT_EQ(pixel, 0x00302010u);

    // 1 bit, 3 wide: bits past the last pixel stay 0 in the decoded row.
    DibLayout m = plain(1, 3, 1);
    // 0xBF is 10111111 in binary. The three pixels are its top bits, 101, and with the other five
    // cleared the byte is 0xA0.
    m.pixels = {0xBF, 0xFF, 0xFF, 0xFF};
    const DibResult rm = raster::decode_dib(build_dib(m));
    ASSERT_TRUE(rm) << rm.error;
    EXPECT_EQ(rm.dib->image.row(0)[0], 0xA0);
}

TEST(BmpColourTable, LengthRules) {
    struct Case {
        const char* what;
        DibLayout layout;
        // Entries that should end up in the palette, which can be fewer than are stored.
        std::size_t taken;
    };
    // The announced and the stored number of entries are separate, because a clr_used of 0 goes
    // with a full table. Entry 0 gets a colour of its own, so the palette check shows that reading
    // began at the table's first entry.
    auto with_table = [](std::uint16_t bits, std::uint32_t clr_used, std::size_t stored) {
        DibLayout d = plain(bits, 2, 1);
        d.clr_used = clr_used;
        d.table.assign(stored, Rgb{1, 2, 3});
        d.table[0] = Rgb{10, 20, 30};
        return d;
    };
    DibLayout core = with_table(4, 0, 16);
    core.header_size = 12;
    const Case cases[] = {
        {"biClrUsed 0 at 8 bits is 256", with_table(8, 0, 256), 256},
        {"biClrUsed 0 at 1 bit is 2", with_table(1, 0, 2), 2},
        {"biClrUsed 3 at 8 bits", with_table(8, 3, 3), 3},
        {"more entries than the depth addresses", with_table(1, 5, 5), 5},
        {"300 entries: 256 taken, all stepped over", with_table(8, 300, 300), 256},
        {"core header: 2^bits entries of 3 bytes", core, 16},
        {"direct colour carries a table, not taken", with_table(24, 2, 2), 0},
        {"direct colour with bit fields and a table",
         [] {
             // With a 40-byte header the masks stand between the header and the table, so both
             // have to be stepped over to reach the pixels.
             DibLayout d = bitfields(40, 16, {0xF800, 0x07E0, 0x001F}, {0xFFFF, 0});
             d.clr_used = 3;
             d.table.assign(3, Rgb{9, 9, 9});
             return d;
         }(),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DibLayout layout = c.layout;
        // Pixel data that shows where it was read from: the first byte is 0xFF.
        std::fill(layout.pixels.begin(), layout.pixels.end(), 0);
        layout.pixels[0] = 0xFF;
        layout.pixels[1] = 0xFF;
        const DibResult r = raster::decode_dib(build_dib(layout));
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.dib->colour_count, c.taken);
        // Has to stop the test on a mismatch, since palette()[0] is read next.
        ASSERT_EQ(r.dib->image.palette().size(), c.taken);
        if (c.taken != 0) {
            EXPECT_EQ(r.dib->image.palette()[0], (Rgb{10, 20, 30}));
        }
        std::uint32_t first = 0;
        ASSERT_TRUE(raster::get_pixel(r.dib->image, 0, 0, first));
        EXPECT_NE(first, 0u) << "pixels not found after the table";
    }
}

TEST(BmpFile, PixelOffset) {
    DibLayout d = plain(8, 2, 1);
    // The pixels follow 14 + 40 + 8 = 62 bytes of headers and table, and the first is 7. Offset 68
    // goes with a gap of 6 bytes. Offset 58 is the table's second entry, white, so there the first
    // pixel reads as 255.
    d.pixels = {7, 8, 0, 0};
    auto first_pixel = [](const std::vector<std::uint8_t>& file) {
        const DibResult r = raster::decode_bmp_file(file);
        // Not an ASSERT, which cannot be used in a function that returns a value; on failure the
        // result is 0, which none of the calls expects.
        EXPECT_TRUE(r) << r.error;
        std::uint32_t v = 0;
        if (r) {
            raster::get_pixel(r.dib->image, 0, 0, v);
        }
        return v;
    };
    // A gap before the pixels, announced by bfOffBits.
    EXPECT_EQ(first_pixel(build_file(d, 14 + 40 + 8 + 6, 6)), 7u);
    // bfOffBits pointing into the headers or past the end: the pixels follow the table.
    EXPECT_EQ(first_pixel(build_file(d, 20)), 7u);
    EXPECT_EQ(first_pixel(build_file(d, 0x7FFFFFFF)), 7u);
    // bfOffBits inside the table is honoured (the table is still read in full).
    EXPECT_EQ(first_pixel(build_file(d, 14 + 40 + 4)), 255u);

    // Stripping takes off the 14-byte file header and leaves the DIB at its full length.
    EXPECT_EQ(raster::strip_file_header(build_file(d)).size(), build_dib(d).size());
    // Long enough to hold a file header, so the swapped letters are what makes it refused.
    const std::vector<std::uint8_t> not_bmp = {'M', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(raster::strip_file_header(not_bmp).empty());
    EXPECT_TRUE(raster::strip_file_header({}).empty());
}

// Header fields set aside rather than refused: the picture decodes, and a note says which field
// was ignored or capped.
TEST(BmpHostileHeaders, IgnoredOrCappedWithANote) {
    DibLayout d = plain(8, 2, 1);
    d.pixels = {1, 0, 0, 0};
    DibLayout many = d;
    // The count is absurd but 256 entries are really stored, with the pixels behind them, so the
    // file decodes with a capped table. The same count in a file with a useless bfOffBits is an
    // error case.
    many.clr_used = 0xFFFFFFFF;
    many.table.assign(256, Rgb{1, 2, 3});
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::size_t colours;
        const char* note; // null: no note
    };
    const Case cases[] = {
        {"well-formed", build_file(d), 2, nullptr},
        {"bfOffBits 0xFFFFFFFF", build_file(d, 0xFFFFFFFF), 2,
         "bfOffBits 0xffffffff points past the end of the file: ignored"},
        {"bfOffBits inside the file header", build_file(d, 6), 2,
         "bfOffBits 6 points into the headers: ignored"},
        {"bfOffBits inside the information header", build_file(d, 20), 2,
         "bfOffBits 20 points into the headers: ignored"},
        {"biClrUsed 0xFFFFFFFF, bfOffBits past 256 entries", build_file(many), 256,
         "biClrUsed 4294967295: only the first 256 colours taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DibResult r = raster::decode_bmp_file(c.file);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.dib->colour_count, c.colours);
        // The row is 1, 0 in each case, so an ignored offset still led to the right bytes.
        EXPECT_EQ(indices(r.dib->image), (std::vector<std::vector<int>>{{1, 0}}));
        // The whole list is compared: one wrong field gives exactly one note, and the well-formed
        // file none.
        EXPECT_EQ(r.dib->notes,
                  c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    }
}

TEST(BmpCoreHeader, OneBitWithThreeByteEntries) {
    // Nine pixels at 1 bit need a second byte in each row. 0x80 0x80 has bits 0 and 8 set and is
    // the bottom row; 0x7F 0x00 has bits 1 to 7 set and is the top one, counting from the left.
    DibLayout d = plain(1, 9, 2);
    d.header_size = 12;
    // The core header has no count field: 1 bit means two entries, stored here as 3 bytes each.
    d.clr_used = 0;
    d.table = {{0, 0, 255}, {255, 255, 0}};
    d.pixels = {0x80, 0x80, 0, 0, 0x7F, 0x00, 0, 0};
    const DibResult r = raster::decode_dib(build_dib(d));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.dib->image.format(), PixelFormat::Index1);
    // The core header has no compression field either, and the common header reports 0,
    // uncompressed.
    EXPECT_EQ(r.dib->header.compression, 0u);
    EXPECT_EQ(indices(r.dib->image), (std::vector<std::vector<int>>{{0, 1, 1, 1, 1, 1, 1, 1, 0},
                                                                    {1, 0, 0, 0, 0, 0, 0, 0, 1}}));
    EXPECT_EQ(r.dib->image.palette()[1], (Rgb{255, 255, 0}));
}

} // namespace

namespace {

// Corpus pictures through the encoder: every stored form a picture fits gives back the pixels
// the reference image holds. (Synthetic pictures are covered with the encoder's own tests.)
TEST(CorpusRoundTrip, EncodedFormsDecodeToTheReference) {
    SKIP_WITHOUT_TESTDATA();
    struct Case {
        const char* name;
        const char* sha256;
        std::vector<raster::BmpForm> forms; // empty: the 24-bit form
    };
    using F = raster::BmpForm;
    // pal8w125.bmp has a width that is not a multiple of 4, so the encoder's row padding is tested
    // too. Pictures with palettes are tried both plain and run-length encoded.
    const Case cases[] = {
        {"pal4.bmp", kPal4, {F::Index4, F::Index4Rle4}},
        {"pal4rle.bmp", kPal4, {F::Index4, F::Index4Rle4}},
        {"pal8.bmp", kPal8, {F::Index8, F::Index8Rle8}},
        {"pal8os2.bmp", kPal8, {F::Index8, F::Index8Rle8}},
        {"pal8w125.bmp",
         "1b8f23a68d74b9b6404759f35d52bb0fe534530edb77cdd0ebac7eb2c59a5582",
         {F::Index8, F::Index8Rle8}},
        {"rgb24.bmp", kRgb24, {}},
        {"rgb32bf.bmp", kRgb24, {}},
    };
    for (const Case& c : cases) {
        const auto bytes = corpus_file(std::string("g/") + c.name);
        const DibResult original = raster::decode_bmp_file(bytes);
        ASSERT_TRUE(original) << c.name << ": " << original.error;
        std::vector<std::vector<std::uint8_t>> files;
        for (raster::BmpForm form : c.forms) {
            files.push_back(raster::encode_bmp(original.dib->image, form));
        }
        // Direct-colour pictures have no indexed form listed and go through the 24-bit encoder
        // instead.
        if (c.forms.empty()) {
            files.push_back(raster::encode_bmp_rgb24(original.dib->image));
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(i));
            ASSERT_FALSE(files[i].empty());
            const DibResult back = raster::decode_bmp_file(files[i]);
            ASSERT_TRUE(back) << back.error;
            // The encoder must keep the length of the table as well, for instance 252 entries for
            // pal8.bmp; for direct colour both sides are 0.
            EXPECT_EQ(back.dib->colour_count, original.dib->colour_count);
            // Compared with the reference digest and not with `original`, so a fault in decoding
            // the corpus file cannot cancel itself out.
            EXPECT_EQ(bmp_test::sha256_hex(bmp_test::rgb_bytes(back.dib->image)), c.sha256);
        }
    }
}

} // namespace
