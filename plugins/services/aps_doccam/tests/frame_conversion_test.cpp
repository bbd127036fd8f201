// The camera frame converters against golden words, frames that do not hold
// the granted size, and motion-JPEG frames through the graphics plug-in's
// decoder in the test process.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DoccamTestSupport.h"
#include "YDCFrameConversion.h"

namespace
{
// The frame of one 4:2:2 group: two pixels.
const YDC_FRAME_LAYOUT kPair = {2, 1, 0};

// Both length arguments are the vector's own size, so a refusal here comes from the layout or the
// bytes, never from a mapping that disagrees. The fill word 0x12345678 stays wherever the
// converter writes nothing, which makes a partly written picture show up in a comparison.
std::vector<uint32_t> Convert(YDCFrameConverter converter, const std::vector<uint8_t>& bytes,
                              const YDC_FRAME_LAYOUT& layout, bool* converted = nullptr)
{
    std::vector<uint32_t> pixels(size_t(layout.width) * layout.height, 0x12345678u);
    const bool done = converter(bytes.data(), bytes.size(), bytes.size(), layout, pixels.data());
    if (converted != nullptr)
        *converted = done;
    return pixels;
}

// Builds an opaque word with red in bits 16 to 23 and blue in the lowest byte: Rgb(253, 0, 0) is
// 0xFFFD0000. Levels above 255 would spill into the next channel, as nothing masks them.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(FrameConversionTest, GoldenWordsOfEachFormat)
{
    // A YUYV group is luma, U, luma, V, and UYVY swaps the bytes of each half, so the two green
    // cases hold the same values in a different order. Luma 16 is black and 235 is white. For the
    // red case luma 81 gives about 75 and V 240 adds 178, which makes 253, while green and blue
    // fall below zero and are clamped.
    const struct
    {
        const char* what;
        YDCFrameConverter converter;
        std::vector<uint8_t> bytes;
        // Words are compared as numbers, so on a little-endian machine 0xAA112233 lies in memory
        // as 33 22 11 AA. That is why BGR4 needs only a copy and RGB4 a byte reversal. In both the
        // fourth byte is carried through as it came, 0xAA or 1, and not forced to 0xFF.
        std::vector<uint32_t> words;
    } cases[] = {
        {"YUYV black", YDCConvertYuyvFrame, {16, 128, 16, 128}, {0xFF000000u, 0xFF000000u}},
        {"YUYV white", YDCConvertYuyvFrame, {235, 128, 235, 128}, {0xFFFFFFFFu, 0xFFFFFFFFu}},
        {"YUYV red, green and blue clamped", YDCConvertYuyvFrame, {81, 90, 81, 240}, {Rgb(253, 0, 0), Rgb(253, 0, 0)}},
        {"YUYV green", YDCConvertYuyvFrame, {145, 54, 145, 34}, {Rgb(0, 254, 1), Rgb(0, 254, 1)}},
        {"YUYV two lumas", YDCConvertYuyvFrame, {16, 128, 235, 128}, {0xFF000000u, 0xFFFFFFFFu}},
        {"UYVY black", YDCConvertUyvyFrame, {128, 16, 128, 16}, {0xFF000000u, 0xFF000000u}},
        {"UYVY green", YDCConvertUyvyFrame, {54, 145, 34, 145}, {Rgb(0, 254, 1), Rgb(0, 254, 1)}},
        {"RGB4 reversed", YDCReverseFrame, {0xAA, 0x11, 0x22, 0x33, 1, 2, 3, 4}, {0xAA112233u, 0x01020304u}},
        {"BGR4 copied", YDCCopyFrame, {0x33, 0x22, 0x11, 0xAA, 4, 3, 2, 1}, {0xAA112233u, 0x01020304u}},
    };
    for (const auto& test : cases)
    {
        bool converted = false;
        EXPECT_EQ(Convert(test.converter, test.bytes, kPair, &converted), test.words) << test.what;
        EXPECT_TRUE(converted) << test.what;
    }
}

TEST(FrameConversionTest, ChromaTablesStopAtHalfAtBothEnds)
{
    const YDC_YUV_TABLES& t = YDCYuvTables();
    // Chroma is centred on 128 and reaches full swing 112 steps away, at 16 and at 240. Bytes
    // beyond those ends must give the same offset as the end itself, so a camera sending 0 or 255
    // cannot push a colour further.
    for (int i = 0; i <= 16; ++i)
    {
        EXPECT_EQ(t.redFromV[i], -178) << i;
        EXPECT_EQ(t.greenFromU[i], 43) << i;
        EXPECT_EQ(t.greenFromV[i], 91) << i;
        EXPECT_EQ(t.blueFromU[i], -225) << i;
    }
    // The upper end holds the exact negatives of the lower one, so fractions are cut alike on both
    // sides of 128.
    for (int i = 240; i < 256; ++i)
    {
        EXPECT_EQ(t.redFromV[i], 178) << i;
        EXPECT_EQ(t.greenFromU[i], -43) << i;
        EXPECT_EQ(t.greenFromV[i], -91) << i;
        EXPECT_EQ(t.blueFromU[i], 225) << i;
    }
    EXPECT_EQ(t.luma[16], 0);
    EXPECT_EQ(t.luma[235], 255);
    // The clamp table is indexed by a level plus 256, so entry 0 stands for -256, entry 511 for
    // 255 and entry 767 for 511. With lumas of 0 to 255 and the largest offset of 225, sums run
    // from -225 to 480 and stay inside these entries.
    EXPECT_EQ(t.clamp[0], 0);
    EXPECT_EQ(t.clamp[256 + 255], 255);
    EXPECT_EQ(t.clamp[767], 255);
    // Pins the order of YDC_PREFERRED_FORMATS as well as the lookup. frame_fuzzer.cpp picks the
    // two 4:2:2 formats by their indices 3 and 4, so a change of order has to be made there too.
    const YDCFrameConverter order[] = {YDCCopyFrame, YDCReverseFrame, YDCDecodeJpegFrame, YDCConvertYuyvFrame,
                                       YDCConvertUyvyFrame};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(YDCConverterFor(YDC_PREFERRED_FORMATS[i]), order[i]) << i;
    // A format without a converter gives a null pointer, which a caller has to test before calling
    // through it.
    EXPECT_EQ(YDCConverterFor(V4L2_PIX_FMT_NV12), nullptr);
}

// A frame that cannot hold the granted size is dropped whole: nothing of
// the picture changes.
TEST(FrameConversionTest, FramesShorterThanTheGrantedSizeAreDropped)
{
    const std::vector<uint32_t> untouched(8 * 4, 0x12345678u);
    const YDC_FRAME_LAYOUT layout = {8, 4, 0};
    const struct
    {
        const char* what;
        YDCFrameConverter converter;
        // The bytes a converter may rely on are the lesser of used and mapped: 63 used of 64
        // mapped is refused, and so is 64 used of 63 mapped.
        size_t used;
        size_t mapped;
        // Zero means rows without padding, here 8 pixels of 2 bytes, so 4 rows take 64. With rows
        // of 20 bytes the last one still needs only its 16 bytes of pixels: 3 * 20 + 16 = 76 is
        // enough and 75 is not.
        uint32_t bytesPerLine;
        bool converted;
    } cases[] = {
        {"YUYV whole", YDCConvertYuyvFrame, 64, 64, 0, true},
        {"YUYV one byte short", YDCConvertYuyvFrame, 63, 64, 0, false},
        {"YUYV used beyond the mapping", YDCConvertYuyvFrame, 64, 63, 0, false},
        {"YUYV rows of 20 bytes", YDCConvertYuyvFrame, 3 * 20 + 16, 80, 20, true},
        {"YUYV rows of 20, the last cut", YDCConvertYuyvFrame, 3 * 20 + 15, 80, 20, false},
        {"UYVY nothing", YDCConvertUyvyFrame, 0, 64, 0, false},
        {"BGR4 whole", YDCCopyFrame, 128, 128, 0, true},
        {"BGR4 short", YDCCopyFrame, 127, 128, 0, false},
        {"RGB4 short mapping", YDCReverseFrame, 128, 100, 0, false},
    };
    // The buffer is larger than the biggest length any case claims, so a converter that wrongly
    // accepts a frame fails an expectation instead of reading past the vector. Bytes of 128 never
    // convert to the fill word, which keeps the comparison with the untouched picture meaningful.
    std::vector<uint8_t> bytes(256, 128);
    for (const auto& test : cases)
    {
        std::vector<uint32_t> pixels = untouched;
        const YDC_FRAME_LAYOUT rows = {layout.width, layout.height, test.bytesPerLine};
        EXPECT_EQ(test.converter(bytes.data(), test.used, test.mapped, rows, pixels.data()), test.converted)
            << test.what;
        // Checks both directions: a refused frame leaves all 32 words alone, and an accepted one
        // changes the picture.
        EXPECT_EQ(pixels == untouched, !test.converted) << test.what;
    }
    std::vector<uint32_t> one(1);
    // A width of zero is refused even though four bytes are there, so an empty layout does not
    // count as a converted frame.
    EXPECT_FALSE(YDCConvertYuyvFrame(bytes.data(), 4, 4, YDC_FRAME_LAYOUT{0, 1, 0}, one.data()));
}

TEST(FrameConversionTest, AnOddWidthTakesEachRowsLastPixelFromItsPair)
{
    // Three pixels a row: groups of four bytes, the second group's second
    // pixel is not part of the frame.
    const std::vector<uint8_t> bytes = {16, 128, 235, 128, 235, 128, 16, 128, 235, 128, 16, 128, 16, 128, 235, 128};
    // Each row takes two whole groups, 8 bytes and not 6. Row one has lumas 16, 235, 235 and an
    // unused 16, giving black, white, white; row two has 235, 16, 16 and an unused 235. The unused
    // luma is the opposite shade of its neighbour, so starting the next row from it would be seen
    // at once.
    bool converted = false;
    const std::vector<uint32_t> pixels = Convert(YDCConvertYuyvFrame, bytes, YDC_FRAME_LAYOUT{3, 2, 0}, &converted);
    EXPECT_TRUE(converted);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u,
                                             0xFF000000u}));
}

// A 4:2:2 frame of pseudo-random bytes, luma and chroma alike.
std::vector<uint8_t> NoiseFrame(uint32_t width, uint32_t height)
{
    // Two bytes a pixel holds for even widths only; an odd width would need its last group rounded
    // up to four bytes.
    std::vector<uint8_t> bytes(size_t(width) * height * 2);
    // The fixed seed gives the same frame in each run, so a failure can be repeated. The product
    // wraps at 32 bits by design, and the output is taken from bits 16 to 23 because the low bits
    // of such a generator repeat after short cycles.
    uint32_t state = 12345;
    for (uint8_t& b : bytes)
    {
        state = state * 1103515245u + 12345u;
        b = uint8_t(state >> 16);
    }
    return bytes;
}

std::vector<uint32_t> Sample(uint32_t fourcc, const std::vector<uint8_t>& bytes, const YDC_FRAME_LAYOUT& layout,
                             const YDC_FRAME_SAMPLING& sampling, uint32_t width, uint32_t height,
                             bool* sampled = nullptr)
{
    std::vector<uint32_t> pixels(size_t(width) * height, 0x12345678u);
    // The last argument is the step from one destination row to the next, counted in words; it
    // equals the width here because the picture has no padding.
    const bool done = YDCSamplePacked422Frame(fourcc, bytes.data(), bytes.size(), layout, sampling, width, height,
                                              pixels.data(), width);
    if (sampled != nullptr)
        *sampled = done;
    return pixels;
}

TEST(FrameConversionTest, SamplingAtTheFramesOwnSizeGivesTheWholeConversionUprightAndTurned)
{
    const uint32_t w = 10, h = 6;
    const YDC_FRAME_LAYOUT layout = {w, h, 0};
    const std::vector<uint8_t> bytes = NoiseFrame(w, h);
    for (const auto& format : {std::make_pair(V4L2_PIX_FMT_YUYV, YDCConvertYuyvFrame),
                               std::make_pair(V4L2_PIX_FMT_UYVY, YDCConvertUyvyFrame)})
    {
        // The whole-frame converter serves as the reference, so this test compares two paths and
        // relies on the golden words for the colours themselves.
        const std::vector<uint32_t> whole = Convert(format.second, bytes, layout);
        auto at = [&](uint32_t u, uint32_t v) { return whole[size_t(v) * w + u]; };
        // Screen pixel (x, y) shows frame pixel ... at each quarter turn.
        const struct
        {
            int degrees;
            // The six numbers are two rows: u = a*x + b*y + c and v = d*x + e*y + f, taken at the
            // middle of a screen pixel. Turned by 90 degrees with h = 6, screen pixel (0, 2) has
            // its middle at (0.5, 2.5), so u = 2.5 and v = 6 - 0.5 = 5.5: frame pixel (2, 5), as
            // the expectation at(y, h - 1 - x) says.
            YDC_FRAME_SAMPLING sampling;
            // A quarter turn swaps the sides: the frame of 10 by 6 fills a screen of 6 by 10 at 90
            // and 270 degrees.
            uint32_t width, height;
            std::function<uint32_t(uint32_t, uint32_t)> expected;
        } turns[] = {
            {0, {1, 0, 0, 0, 1, 0}, w, h, [&](uint32_t x, uint32_t y) { return at(x, y); }},
            {90, {0, 1, 0, -1, 0, double(h)}, h, w, [&](uint32_t x, uint32_t y) { return at(y, h - 1 - x); }},
            {180, {-1, 0, double(w), 0, -1, double(h)}, w, h,
             [&](uint32_t x, uint32_t y) { return at(w - 1 - x, h - 1 - y); }},
            {270, {0, -1, double(w), 1, 0, 0}, h, w, [&](uint32_t x, uint32_t y) { return at(w - 1 - y, x); }},
        };
        for (const auto& turn : turns)
        {
            bool sampled = false;
            const std::vector<uint32_t> pixels =
                Sample(format.first, bytes, layout, turn.sampling, turn.width, turn.height, &sampled);
            ASSERT_TRUE(sampled) << turn.degrees;
            for (uint32_t y = 0; y < turn.height; ++y)
                for (uint32_t x = 0; x < turn.width; ++x)
                    ASSERT_EQ(pixels[size_t(y) * turn.width + x], turn.expected(x, y))
                        << "turned " << turn.degrees << " at " << x << "," << y;
        }
    }
}

TEST(FrameConversionTest, SamplingAtHalfSizeAveragesEachSquareOfFourAndAPartStartsWhereItIsPlaced)
{
    // Grey levels (neutral chroma): each screen pixel is the mean of the
    // four frame pixels under it.
    const uint32_t w = 8, h = 4;
    const YDC_FRAME_LAYOUT layout = {w, h, 0};
    // Filling with 128 sets all the chroma to neutral; the loop below then overwrites only the
    // even bytes, which are the lumas in YUYV.
    std::vector<uint8_t> bytes(size_t(w) * h * 2, 128);
    const uint8_t lumas[h][w] = {{16, 235, 16, 16, 100, 104, 50, 50},
                                 {16, 235, 235, 235, 100, 104, 60, 60},
                                 {235, 235, 40, 40, 16, 16, 200, 16},
                                 {235, 235, 40, 40, 16, 16, 16, 200}};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            bytes[(size_t(y) * w + x) * 2] = lumas[y][x];
    const std::vector<uint32_t> whole = Convert(YDCConvertYuyvFrame, bytes, layout);
    // With neutral chroma the three colours are equal, so the blue byte alone gives the grey
    // level.
    auto level = [](uint32_t word) { return int(word & 0xFF); };
    bool sampled = false;
    const std::vector<uint32_t> half = Sample(V4L2_PIX_FMT_YUYV, bytes, layout, {2, 0, 0, 0, 2, 0}, w / 2, h / 2,
                                              &sampled);
    ASSERT_TRUE(sampled);
    for (uint32_t y = 0; y < h / 2; ++y)
        for (uint32_t x = 0; x < w / 2; ++x)
        {
            // The first square has levels 0, 255, 0, 255, so its mean is 510 / 4 = 127. The
            // sampler may round at another point than this sum does, so the comparison allows a
            // difference of 2.
            const int mean = (level(whole[2 * y * w + 2 * x]) + level(whole[2 * y * w + 2 * x + 1]) +
                              level(whole[(2 * y + 1) * w + 2 * x]) + level(whole[(2 * y + 1) * w + 2 * x + 1])) /
                             4;
            EXPECT_NEAR(level(half[y * (w / 2) + x]), mean, 2) << x << "," << y;
        }
    // The right half's lower row alone: the part's first pixel is the
    // frame's square at (4, 2).
    const std::vector<uint32_t> part = Sample(V4L2_PIX_FMT_YUYV, bytes, layout, {2, 0, 4, 0, 2, 2}, 2, 1);
    // Compared exactly, unlike the means above: a part drawn alone must match the same pixels of
    // the full picture, or its border would show. Pixel (2, 1) of the half-size picture starts at
    // frame pixel (4, 2), the offsets given to the part.
    EXPECT_EQ(part[0], half[1 * (w / 2) + 2]);
    EXPECT_EQ(part[1], half[1 * (w / 2) + 3]);
}

TEST(FrameConversionTest, SamplingRefusesOtherFormatsTiltedPlacesAndShortFrames)
{
    const YDC_FRAME_LAYOUT layout = {8, 4, 0};
    const std::vector<uint8_t> bytes = NoiseFrame(8, 4);
    const double nan = std::nan("");
    const struct
    {
        const char* what;
        uint32_t fourcc;
        size_t used;
        // A place is accepted when each frame coordinate follows one screen axis only, mirrored or
        // not. The tilted case has both factors of each row nonzero, so a screen row would cross
        // several frame rows.
        YDC_FRAME_SAMPLING sampling;
        bool sampled;
    } cases[] = {
        {"upright", V4L2_PIX_FMT_YUYV, 64, {1, 0, 0, 0, 1, 0}, true},
        {"mirrored", V4L2_PIX_FMT_UYVY, 64, {-1, 0, 8, 0, 1, 0}, true},
        {"a tenth of a turn", V4L2_PIX_FMT_YUYV, 64, {0.95, 0.31, 0, -0.31, 0.95, 0}, false},
        {"not finite", V4L2_PIX_FMT_YUYV, 64, {nan, 0, 0, 0, 1, 0}, false},
        {"one byte short", V4L2_PIX_FMT_YUYV, 63, {1, 0, 0, 0, 1, 0}, false},
        {"RGB4", V4L2_PIX_FMT_RGB32, 64, {1, 0, 0, 0, 1, 0}, false},
        {"JPEG", V4L2_PIX_FMT_MJPEG, 64, {1, 0, 0, 0, 1, 0}, false},
    };
    for (const auto& test : cases)
    {
        std::vector<uint32_t> pixels(8 * 4, 0x12345678u);
        EXPECT_EQ(YDCSamplePacked422Frame(test.fourcc, bytes.data(), test.used, layout, test.sampling, 8, 4,
                                          pixels.data(), 8),
                  test.sampled)
            << test.what;
        // The picture is fresh for each case, so a refusal is shown to come before the first write
        // and not after some rows.
        EXPECT_EQ(pixels == std::vector<uint32_t>(8 * 4, 0x12345678u), !test.sampled) << test.what;
    }
}

// The test pattern: four quadrants of their own colour.
uint32_t Pattern(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    // The borders lie at half of each side, x = 32 and y = 24 for the 64 by 48 picture. The decode
    // test skips a band around exactly these, so the two have to change together.
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return !right && !bottom ? Rgb(220, 30, 30) : right && !bottom ? Rgb(30, 200, 40) : !right ? Rgb(40, 50, 210)
                                                                                               : Rgb(240, 240, 240);
}

// Returns an empty string when the encoder fails, which callers have to check before decoding.
std::string PatternJpeg(uint32_t width, uint32_t height)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, int(width), int(height));
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // A row of the pixbuf may be padded beyond width * 3 bytes, so rows are addressed by the
    // stride.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            const uint32_t word = Pattern(x, y, width, height);
            guchar* p = pixels + y * stride + x * 3;
            p[0] = guchar(word >> 16);
            p[1] = guchar(word >> 8);
            p[2] = guchar(word);
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    // The options are name and value pairs closed by a null. Quality 95 keeps the coding error
    // small, which the tolerance of the decode test depends on.
    const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "95", nullptr);
    // Copied into the string before the buffer is freed.
    std::string bytes = saved ? std::string(buffer, size) : std::string();
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// The JPEG without its Huffman table segments, as many cameras send frames.
std::string WithoutHuffmanTables(const std::string& jpeg)
{
    // Keeps the two-byte start marker, then walks the segments. The input has to be a well-formed
    // JPEG, as the segment lengths are followed as they stand.
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF)
    {
        const uint8_t marker = uint8_t(jpeg[at + 1]);
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        // The scan header is followed by compressed data that carries no length, so the walk ends
        // here and the rest is appended in one piece.
        if (marker == 0xDA)
            break;
        if (marker != 0xC4)
            out += jpeg.substr(at, 2 + length);
        // A segment's length counts its own two bytes but not the marker's: FF C4 00 1F is 31 plus
        // 2, a step of 33 bytes.
        at += 2 + length;
    }
    return out + jpeg.substr(at);
}

using JpegFrames = doccamtest::GraphicsCore;

TEST_F(JpegFrames, ThePatternDecodesWithAndWithoutItsHuffmanTables)
{
    const uint32_t width = 64, height = 48;
    const std::string jpeg = PatternJpeg(width, height);
    ASSERT_FALSE(jpeg.empty());
    const std::string bare = WithoutHuffmanTables(jpeg);
    // Without this check an encoder that wrote no such segment would make both rounds test the
    // same bytes.
    ASSERT_LT(bare.size(), jpeg.size()) << "the encoder wrote no Huffman table";
    for (const std::string* frame : {&jpeg, &bare})
    {
        std::vector<uint32_t> pixels(width * height);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame->data());
        // The mapping is announced 100 bytes longer than the string really is, as a camera buffer
        // is usually larger than its JPEG. The decoder has to stop at the used length.
        ASSERT_TRUE(YDCDecodeJpegFrame(bytes, frame->size(), frame->size() + 100, YDC_FRAME_LAYOUT{width, height, 0},
                                       pixels.data()))
            << (frame == &bare ? "without" : "with") << " its tables";
        // Holds the largest error of one channel over the whole picture, so a bad decode gives one
        // failure with its size instead of thousands.
        int worst = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                // Away from the quadrants' edges, where JPEG blurs.
                if ((x > 28 && x < 36) || (y > 20 && y < 28))
                    continue;
                const uint32_t want = Pattern(x, y, width, height), got = pixels[y * width + x];
                EXPECT_EQ(got >> 24, 0xFFu);
                for (int shift : {16, 8, 0})
                    worst = std::max(worst, std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
            }
        EXPECT_LE(worst, 12) << "beyond JPEG's error";
    }
}

TEST_F(JpegFrames, AJpegOfAnotherSizeOrNoJpegIsDropped)
{
    // A valid JPEG that decodes well but is 32 by 24; its size has to be compared with the granted
    // one before a pixel is written.
    const std::string small = PatternJpeg(32, 24);
    std::vector<uint32_t> pixels(64 * 48, 7u);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(small.data());
    EXPECT_FALSE(YDCDecodeJpegFrame(bytes, small.size(), small.size(), YDC_FRAME_LAYOUT{64, 48, 0}, pixels.data()));
    // Bytes without the JPEG start marker. Both refusals write to the same picture, so the last
    // check covers the two together.
    const std::string noise(500, '\x5A');
    EXPECT_FALSE(YDCDecodeJpegFrame(reinterpret_cast<const uint8_t*>(noise.data()), noise.size(), noise.size(),
                                    YDC_FRAME_LAYOUT{64, 48, 0}, pixels.data()));
    EXPECT_EQ(pixels, std::vector<uint32_t>(64 * 48, 7u));
}
} // namespace
