/*
 * Checks the PNG and animation writers by reading their output back through code that is
 * independent of them. Still images go through libpng; animations are cut into chunks by play,
 * which rebuilds each stored rectangle as a small PNG, decodes that with the same libpng helper
 * and paints it on a canvas. Both sides of a comparison are brought to 0x00RRGGBB words, so a test
 * can compare pictures of any pixel format. MemorySink stands in for the output file and can run
 * out of room, which drives the failure tests.
 */
#include "png/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "raster/blit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a big-endian word, the byte order of PNG's lengths, sizes and sequence numbers. The caller
// must have four bytes at p.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Decodes a plain PNG with libpng's own reader into 0x00RRGGBB words and alpha.
struct Decoded {
    // Both stay 0 when decoding fails, which is how callers notice the failure.
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    std::vector<std::uint8_t> alpha;
};

// Uses libpng's simplified API in two steps, header and then pixels. The sizes are filled in only
// after both have succeeded, so a failure at either step returns a 0 x 0 picture.
Decoded decode(const Bytes& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return d;
    // Asks for RGBA whatever the file stores; a file without alpha comes out with alpha 255. It
    // has to be set before PNG_IMAGE_SIZE, which works out the buffer from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr))
        return d;
    d.width = int(image.width);
    d.height = int(image.height);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        d.rgb.push_back(std::uint32_t(px[i]) << 16 | std::uint32_t(px[i + 1]) << 8 | px[i + 2]);
        d.alpha.push_back(px[i + 3]);
    }
    return d;
}

// A reader of what the animation writer stores: each frame's rectangle rebuilt as a PNG of its
// own and blended over the canvas as the format says.
struct Played {
    std::vector<std::vector<std::uint32_t>> frames; // one canvas per shown period
    // The frame count from acTL, to be compared with what the writer should have stored; playing
    // does not depend on it.
    std::uint32_t declared_frames = 0;
    // Cleared by a sequence number out of turn, a frame that does not decode to its stated size,
    // or a half-transparent pixel.
    bool ok = true;
};

// Walks the chunks in file order. An fcTL opens a pending frame, the IDAT or fdAT chunks after it
// collect its compressed rows, and the next fcTL or the end of the file makes show() paint it. The
// dispose byte is not read: the canvas simply carries over from frame to frame.
Played play(const Bytes& file) {
    Played out;
    std::size_t p = 8;
    Bytes ihdr;
    int w = 0, h = 0;
    std::vector<std::uint32_t> canvas;
    struct Pending {
        std::uint32_t w, h, x, y;
        // Only the delay's numerator, taken as a number of periods: a delay of 2 puts the canvas
        // into `frames` twice.
        int delay;
        int blend;
        Bytes data;
    };
    std::optional<Pending> frame;
    // One counter runs through fcTL and fdAT together, as the format numbers them in a single
    // sequence.
    std::uint32_t next_sequence = 0;
    auto show = [&] {
        if (!frame)
            return;
        // A PNG of the frame alone: its own IHDR, its rows.
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        auto chunk = [&](const char* type, const Bytes& data) {
            for (int s = 24; s >= 0; s -= 8)
                png.push_back(std::uint8_t(data.size() >> s));
            Bytes body(type, type + 4);
            body.insert(body.end(), data.begin(), data.end());
            png.insert(png.end(), body.begin(), body.end());
            // PNG's CRC covers the type and the data but not the length, hence the separate body.
            const auto crc = crc32(0, body.data(), uInt(body.size()));
            for (int s = 24; s >= 0; s -= 8)
                png.push_back(std::uint8_t(crc >> s));
        };
        // Depth and colour type are kept from the file's own IHDR; only the width (bytes 0 to 3)
        // and height (bytes 4 to 7) are replaced by the frame's.
        Bytes hd = ihdr;
        for (int i = 0; i < 4; ++i) {
            hd[i] = std::uint8_t(frame->w >> (24 - 8 * i));
            hd[4 + i] = std::uint8_t(frame->h >> (24 - 8 * i));
        }
        chunk("IHDR", hd);
        chunk("IDAT", frame->data);
        chunk("IEND", {});
        const Decoded d = decode(png);
        if (d.width != int(frame->w) || d.height != int(frame->h)) {
            out.ok = false;
            return;
        }
        for (std::uint32_t y = 0; y < frame->h; ++y)
            for (std::uint32_t x = 0; x < frame->w; ++x) {
                const std::size_t i = y * frame->w + x;
                // Blend 0 replaces the canvas pixel whatever its alpha; otherwise an opaque pixel
                // is painted and a clear one leaves the canvas as it was.
                if (frame->blend == 0 || d.alpha[i] == 255)
                    canvas[(frame->y + y) * w + frame->x + x] = d.rgb[i];
                else if (d.alpha[i] != 0)
                    out.ok = false; // the writer only stores opaque or clear pixels
            }
        for (int k = 0; k < frame->delay; ++k)
            out.frames.push_back(canvas);
        // Empties the pending frame, so that another show() without a new fcTL does nothing.
        frame.reset();
    };
    // 12 bytes are the smallest chunk: length, type and CRC of 4 bytes each around no data.
    while (p + 12 <= file.size()) {
        const std::uint32_t len = be32(&file[p]);
        const std::string type(reinterpret_cast<const char*>(&file[p + 4]), 4);
        const std::uint8_t* data = &file[p + 8];
        if (type == "IHDR") {
            ihdr.assign(data, data + len);
            w = int(be32(data));
            h = int(be32(data + 4));
            canvas.assign(std::size_t(w) * h, 0);
        } else if (type == "acTL") {
            out.declared_frames = be32(data);
        } else if (type == "fcTL") {
            // The previous frame's data is complete only when the next fcTL turns up, so it is
            // painted before `frame` is replaced.
            show();
            if (be32(data) != next_sequence++)
                out.ok = false;
            frame = Pending{be32(data + 4),
                            be32(data + 8),
                            be32(data + 12),
                            be32(data + 16),
                            (data[20] << 8) | data[21],
                            data[25],
                            {}};
        } else if (type == "IDAT") {
            // The first frame's rows are in plain IDAT chunks; their fcTL must come before them,
            // since it creates `frame`.
            frame->data.insert(frame->data.end(), data, data + len);
        } else if (type == "fdAT") {
            if (be32(data) != next_sequence++)
                out.ok = false;
            // Skips the 4-byte sequence number in front of the data, which is not part of the
            // compressed stream.
            frame->data.insert(frame->data.end(), data + 4, data + len);
        }
        p += 12 + len;
    }
    // No fcTL follows the last frame, so it is painted here.
    show();
    return out;
}

// Noise that depends only on the seed: the same arguments give the same picture. Braces evaluate
// the three rng() calls from left to right, so red, green and blue are drawn in a fixed order.
raster::Surface pattern(int w, int h, raster::PixelFormat format, unsigned seed) {
    raster::Surface s = raster::Surface::create(w, h, format);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            raster::fill(s, {x, y, 1, 1},
                         raster::pixel_from_rgb(
                             s, {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng())}));
    return s;
}

std::vector<std::uint32_t> xrgb_words(const raster::Surface& s) {
    const raster::Surface x = raster::convert(s, raster::PixelFormat::Xrgb8888);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < x.height(); ++y)
        for (int i = 0; i < x.width(); ++i) {
            std::uint32_t v;
            std::memcpy(&v, x.row(y) + 4 * i, 4);
            // Drops the unused top byte, so that the words compare equal to Decoded::rgb.
            out.push_back(v & 0xFFFFFF);
        }
    return out;
}

TEST(Png, ImagesOfEveryDepthReadBackAsTheirColours) {
    for (auto format :
         {raster::PixelFormat::Xrgb8888, raster::PixelFormat::Rgb565, raster::PixelFormat::Rgb24}) {
        const raster::Surface image = pattern(37, 11, format, 5);
        std::string error;
        const Bytes file = png::encode(image, &error);
        ASSERT_FALSE(file.empty()) << error;
        const Decoded d = decode(file);
        EXPECT_EQ(d.width, 37);
        EXPECT_EQ(d.height, 11);
        // Compared with the converted surface and not with the colours drawn, because Rgb565 has
        // already rounded them.
        EXPECT_EQ(d.rgb, xrgb_words(image)) << int(format);
        EXPECT_EQ(png::encode(image), file) << "the same pixels, the same bytes";
    }
    std::string error;
    EXPECT_TRUE(png::encode(raster::Surface{}, &error).empty());
    EXPECT_FALSE(error.empty());
}

TEST(Png, RowsOfSamplesReadBackAsTheyWereAtEitherEffort) {
    constexpr int W = 23, H = 9;
    for (const bool alpha : {false, true})
        for (const auto effort : {png::Effort::Fast, png::Effort::Smallest}) {
            const int channels = alpha ? 4 : 3;
            Bytes samples(std::size_t(W) * H * channels);
            std::mt19937 rng(alpha ? 3 : 4);
            for (auto& s : samples)
                s = std::uint8_t(rng());
            const png::Rows rows{samples, W, H, alpha};
            std::string error;
            const Bytes file = png::encode(rows, effort, &error);
            ASSERT_FALSE(file.empty()) << error;
            EXPECT_EQ(png::encode(rows, effort), file) << "the same samples, the same bytes";
            // 8 bytes of signature, 8 of chunk length and type, then width, height and depth (4 +
            // 4 + 1) put the colour type at offset 25.
            EXPECT_EQ(file[25], alpha ? 6 : 2) << "the colour type says whether alpha is there";
            const Decoded d = decode(file);
            ASSERT_EQ(d.width, W);
            ASSERT_EQ(d.height, H);
            for (std::size_t i = 0; i < d.rgb.size(); ++i) {
                const std::uint8_t* s = &samples[i * channels];
                ASSERT_EQ(d.rgb[i], std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | s[2])
                    << "pixel " << i;
                ASSERT_EQ(d.alpha[i], alpha ? s[3] : 255) << "pixel " << i;
            }
        }
}

TEST(Png, RowsThatDoNotFillTheirSizeAreRefused) {
    // 36 bytes fill 4 x 3 RGB exactly, while RGBA would need 48. For -4 x -3 the product is 36
    // again, so only a check of the signs can refuse it; `wide` fits its size too, so only the
    // limit on a side can.
    const Bytes samples(4 * 3 * 3), wide((raster::kMaxSide + 1) * 3);
    struct Case {
        const char* what;
        png::Rows rows;
    };
    const Case cases[] = {
        {"a sample short", {std::span(samples).first(samples.size() - 1), 4, 3, false}},
        {"a sample over", {samples, 5, 7, false}},
        {"RGB samples taken for RGBA", {samples, 4, 3, true}},
        {"no width", {{}, 0, 3, false}},
        {"both sides negative", {samples, -4, -3, false}},
        {"a side past the largest", {wide, raster::kMaxSide + 1, 1, false}},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(png::encode(c.rows, png::Effort::Fast, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// An animation's bytes in memory; fails every write once `room` bytes have been written.
class MemorySink : public png::Sink {
  public:
    explicit MemorySink(std::size_t room = SIZE_MAX) : room_(room) {}
    bool write(std::span<const std::uint8_t> bytes) override {
        ++writes;
        // The inner min keeps the unsigned subtraction from wrapping. With room 40 and 33 bytes
        // written, 7 are left and a write of 8 is refused whole. The attempt has already been
        // counted in `writes`.
        if (bytes.size() > room_ - std::min(room_, file.size()))
            return false;
        file.insert(file.end(), bytes.begin(), bytes.end());
        return true;
    }
    // Replaces bytes that are already there; it does not extend the file, use up room or count in
    // `writes`.
    bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        if (offset + bytes.size() > file.size())
            return false;
        std::copy(bytes.begin(), bytes.end(), file.begin() + std::ptrdiff_t(offset));
        return true;
    }
    std::string why() const override { return "No space left on device"; }
    Bytes file;
    int writes = 0;

  private:
    std::size_t room_;
};

TEST(Png, AnimationPlaysBackEveryFrameAndIsTheSameOnAnyNumberOfThreads) {
    constexpr int W = 64, H = 48;
    std::vector<raster::Surface> frames;
    raster::Surface base = pattern(W, H, raster::PixelFormat::Xrgb8888, 1);
    frames.push_back(base);
    frames.push_back(base); // unchanged: lengthens the first frame
    raster::Surface moved = base;
    raster::fill(moved, {10, 5, 7, 3}, 0x123456);
    frames.push_back(moved);
    raster::Surface corner = moved;
    raster::fill(corner, {W - 1, H - 1, 1, 1}, 0xFFFFFF);
    // The changed pixels lie in opposite corners, so one rectangle around both is the whole frame.
    raster::fill(corner, {0, 0, 1, 1}, 0x000000);
    frames.push_back(corner);
    frames.push_back(raster::convert(pattern(W, H, raster::PixelFormat::Rgb565, 9),
                                     raster::PixelFormat::Rgb565));

    Bytes first;
    for (unsigned threads : {1u, 3u, 0u}) {
        MemorySink sink;
        png::Animation anim(sink, W, H, 30, threads);
        for (const auto& f : frames)
            ASSERT_TRUE(anim.add_frame(f)) << anim.error();
        // Frames added, not frames stored: the unchanged second one counts here but only lengthens
        // the first, which leaves 4 in the file.
        EXPECT_EQ(anim.frames(), 5);
        ASSERT_TRUE(anim.finish()) << anim.error();
        if (first.empty())
            first = sink.file;
        EXPECT_EQ(sink.file, first) << threads << " threads";
    }
    const Played played = play(first);
    ASSERT_TRUE(played.ok);
    EXPECT_EQ(played.declared_frames, 4u) << "two equal frames are stored once";
    ASSERT_EQ(played.frames.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(played.frames[i], xrgb_words(frames[i])) << "frame " << i;
}

TEST(Png, AnimationIsWrittenAsItIsMade) {
    // Each distinct frame reaches the sink once the next one is known, not at the end.
    constexpr int W = 32, H = 16;
    MemorySink sink;
    png::Animation anim(sink, W, H, 10, 2);
    std::vector<std::size_t> sizes;
    for (unsigned i = 0; i < 40; ++i) {
        ASSERT_TRUE(anim.add_frame(pattern(W, H, raster::PixelFormat::Xrgb8888, i)));
        sizes.push_back(sink.file.size());
    }
    // Sizes many frames apart are compared, so a frame may reach the sink a little late without
    // failing the test.
    EXPECT_GT(sizes[20], sizes[5]);
    EXPECT_GT(sizes[39], sizes[20]);
    ASSERT_TRUE(anim.finish());
    const Played played = play(sink.file);
    EXPECT_TRUE(played.ok);
    EXPECT_EQ(played.declared_frames, 40u);
    EXPECT_EQ(played.frames.size(), 40u);
}

TEST(Png, AFrameShownLongerThanOneDelayHoldsIsContinued) {
    // A delay holds at most 65535 periods; a still screen goes on in frames that change nothing.
    constexpr int W = 3, H = 2, kStill = 65535 + 70000 + 1;
    const raster::Surface still = pattern(W, H, raster::PixelFormat::Xrgb8888, 4);
    const raster::Surface last = pattern(W, H, raster::PixelFormat::Xrgb8888, 5);
    MemorySink sink;
    png::Animation anim(sink, W, H, 100, 1);
    for (int i = 0; i < kStill; ++i)
        ASSERT_TRUE(anim.add_frame(still));
    ASSERT_TRUE(anim.add_frame(last));
    ASSERT_TRUE(anim.finish()) << anim.error();
    const Played played = play(sink.file);
    ASSERT_TRUE(played.ok);
    // 135536 still periods split into 65535 + 65535 + 4466.
    EXPECT_EQ(played.declared_frames, 4u); // the still, two continuations, the last
    ASSERT_EQ(played.frames.size(), std::size_t(kStill) + 1);
    EXPECT_EQ(played.frames[kStill - 1], xrgb_words(still));
    EXPECT_EQ(played.frames[kStill], xrgb_words(last));
}

TEST(Png, TheFirstFailedWriteStopsTheAnimation) {
    constexpr int W = 40, H = 30;
    // 0 fails at the first byte. 40 holds the signature and IHDR (33 bytes) but not even an empty
    // chunk more. 3000 is less than one frame of noise, whose 3600 sample bytes hardly compress.
    for (std::size_t room : {std::size_t(0), std::size_t(40), std::size_t(3000)}) {
        SCOPED_TRACE(room);
        MemorySink sink(room);
        png::Animation anim(sink, W, H, 30, 2);
        int accepted = 0;
        // A failed write may show only on a later frame, so frames are added until one is refused,
        // with 200 as the bound.
        while (accepted < 200 &&
               anim.add_frame(pattern(W, H, raster::PixelFormat::Xrgb8888, unsigned(accepted))))
            ++accepted;
        EXPECT_LT(accepted, 200) << "refused once a write failed";
        EXPECT_EQ(anim.error(), "No space left on device");
        const int writes = sink.writes;
        EXPECT_FALSE(anim.add_frame(pattern(W, H, raster::PixelFormat::Xrgb8888, 1)));
        EXPECT_FALSE(anim.finish());
        EXPECT_EQ(sink.writes, writes) << "nothing is tried after the failure";
    }
    MemorySink sink;
    png::Animation anim(sink, W, H, 30);
    EXPECT_FALSE(anim.add_frame(pattern(W + 1, H, raster::PixelFormat::Xrgb8888, 2)));
    MemorySink empty;
    png::Animation none(empty, W, H, 30);
    EXPECT_FALSE(none.finish());
    EXPECT_EQ(none.error(), "no frames");
}

TEST(Png, NewFilesNeverReplaceOldOnes) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("png_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    const Bytes a = {1, 2, 3}, b = {4, 5};
    std::string error;
    ASSERT_TRUE(png::write_new_file(path, a, error)) << error;
    EXPECT_FALSE(png::write_new_file(path, b, error));
    EXPECT_FALSE(error.empty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), a);
    EXPECT_FALSE(png::write_new_file((dir / "no/such/folder/x.png").string(), a, error));
    // Counts the folder's entries: only shot.png may be there after one success and two refusals.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "no temporary file is left behind";
    std::filesystem::remove_all(dir);
}

} // namespace
