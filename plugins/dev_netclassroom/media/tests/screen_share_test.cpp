// Screen sharing end to end on a 1920 x 1080 server: the window system's
// capture, the frame body's reduction, conversion and coding, our decoder
// and ffmpeg's own VP8 decoder.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ScreenShareSupport.h"
#include "YMSColorConvert.h"
#include "YMSImageScaler.h"

namespace
{
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new screenshare::Environment("1920x1080x24"));

// The planes are packed: luma rows are w bytes apart and chroma rows (w + 1) / 2, with no stride
// kept.
struct Picture
{
    int w = 0, h = 0;
    std::vector<uint8_t> y, u, v;
};

// The capture reduced by the scaler and converted by the portable rows.
Picture Reference(const std::vector<uint32_t>& capture, int cw, int ch, int fw, int fh)
{
    std::vector<uint32_t> reduced(size_t(fw) * fh);
    Resize_HQ_4ch(capture.data(), cw, ch, reduced.data(), fw, fh);
    Picture p{
        fw, fh, std::vector<uint8_t>(size_t(fw) * fh), std::vector<uint8_t>(size_t((fw + 1) / 2) * ((fh + 1) / 2)), {}};
    // The initialiser leaves v empty; this gives it the size of u before the conversion writes
    // into it.
    p.v = p.u;
    YMSSetConversionPaths(YMSConversionPaths::kPortable);
    ConvertToI420(reinterpret_cast<const uint8_t*>(reduced.data()), p.y.data(), p.u.data(), p.v.data(), fw, fh, fw * 4,
                  fw, (fw + 1) / 2);
    YMSSetConversionPaths(YMSConversionPaths::kAuto);
    return p;
}

// Copies the planes out, so that a picture stays valid after the device decodes the next frame.
// Going row by row drops the bytes between the width and the stride.
Picture Decoded(YMSVp8Codec& device)
{
    Picture p;
    device.Lock();
    p.w = int(device.GetWidth());
    p.h = int(device.GetHeight());
    for (int row = 0; row < p.h; ++row)
        p.y.insert(p.y.end(), device.GetYPlane() + size_t(row) * size_t(device.GetYStride()),
                   device.GetYPlane() + size_t(row) * size_t(device.GetYStride()) + p.w);
    for (int row = 0; row < (p.h + 1) / 2; ++row)
    {
        p.u.insert(p.u.end(), device.GetUPlane() + size_t(row) * size_t(device.GetUStride()),
                   device.GetUPlane() + size_t(row) * size_t(device.GetUStride()) + (p.w + 1) / 2);
        p.v.insert(p.v.end(), device.GetVPlane() + size_t(row) * size_t(device.GetVStride()),
                   device.GetVPlane() + size_t(row) * size_t(device.GetVStride()) + (p.w + 1) / 2);
    }
    device.Unlock();
    return p;
}

// Compares luma only, over the size of a, so b must be at least as large. The chroma planes may be
// empty, as they are for ffmpeg's pictures below.
double Psnr(const Picture& a, const Picture& b)
{
    return mediatest::LumaPsnr(a.y.data(), a.w, b.y.data(), b.w, a.w, a.h);
}

// The picture as a PNG (BT.601 video range back to RGB).
void SavePng(const Picture& p, const std::string& path)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p.w, p.h);
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded beyond 3 * w bytes, so they are stepped by the row stride.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // The limits are tested before the cast, which would otherwise be given values a byte cannot
    // hold. Adding 0.5 rounds to nearest, and 255 + 0.5 still cuts to 255.
    auto clamp = [](double value) { return guchar(value < 0 ? 0 : value > 255 ? 255 : value + 0.5); };
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            // Video range puts black at 16 and white at 235: 1.164 * 219 = 254.9, which rounds to
            // 255.
            const double c = 1.164 * (p.y[size_t(y) * p.w + x] - 16);
            // One chroma sample serves 2 x 2 pixels: at width 1900, pixel (5, 3) reads 1 * 950 + 2
            // = 952.
            const size_t ci = size_t(y / 2) * size_t((p.w + 1) / 2) + size_t(x / 2);
            const double d = p.u[ci] - 128.0, e = p.v[ci] - 128.0;
            guchar* q = out + size_t(y) * stride + size_t(x) * 3;
            q[0] = clamp(c + 1.596 * e);
            q[1] = clamp(c - 0.392 * d - 0.813 * e);
            q[2] = clamp(c + 2.017 * d);
        }
    EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr)) << path;
    g_object_unref(pixbuf);
}

// Low byte first whatever the machine's own order: 1900 is 0x076C and goes out as 6C 07 00 00.
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// IVF around the frames.
std::string Ivf(const std::vector<std::string>& frames, int w, int h)
{
    std::string out = "DKIF";
    // Version 0 and a header length of 32, two bytes each. The explicit 4 is needed because the
    // literal begins with a zero byte, at which a plain C string would end.
    out += std::string("\0\0\x20\0", 4);
    out += "VP80";
    out.push_back(char(w & 0xFF));
    out.push_back(char(w >> 8));
    out.push_back(char(h & 0xFF));
    out.push_back(char(h >> 8));
    // Ten time units to the second, so the frame index below serves as the timestamp.
    Put32(out, 10);
    Put32(out, 1);
    Put32(out, uint32_t(frames.size()));
    Put32(out, 0);
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // Each frame has 12 bytes before it: its size, then a 64-bit timestamp written as two
        // halves, low half first.
        Put32(out, uint32_t(frames[i].size()));
        Put32(out, uint32_t(i));
        Put32(out, 0);
        out += frames[i];
    }
    return out;
}

TEST(MediaScreenShare, CaptureReduceCodeAndDecodeOnTheServer)
{
    screenshare::Painter painter;
    ASSERT_TRUE(painter.Ok());
    painter.Background(1920, 1080);
    // Drawing reaches the screen some time after the request, so the test waits for a white pixel;
    // otherwise the first capture could come too early. The mask drops the top byte, which is not
    // colour.
    ASSERT_TRUE(yoreltest::PumpUntil([] { return (screenshare::PixelAt(5, 5) & 0xFFFFFF) == 0xFFFFFF; }));

    YMSScreenFrame body;
    YMSVp8Codec device(1900, 1068);
    std::vector<std::string> frames;
    std::vector<Picture> ours, wanted;
    // Each call adds one entry to frames, ours and wanted, so the same index means the same frame
    // in the comparison at the end. The coded bytes are copied because the whole stream is written
    // out later.
    auto next = [&]() {
        double captureSeconds = 0, encodeSeconds = 0;
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        EXPECT_TRUE(body.GetScreenBuffer(screenshare::WindowSystemSource(), &captureSeconds));
        EXPECT_TRUE(body.EncodeFrame(&bytes, &size, &encodeSeconds));
        frames.emplace_back(reinterpret_cast<const char*>(bytes), size);
        EXPECT_TRUE(device.Decode(bytes, size));
        ours.push_back(Decoded(device));
        // The reference comes from the very capture that was coded, not from a second look at the
        // screen, which might differ.
        wanted.push_back(Reference(body.GetCapture(), 1920, 1080, 1900, 1068));
        return size;
    };

    next();
    EXPECT_EQ(body.GetFrameWidth(), 1900);
    EXPECT_EQ(body.GetFrameHeight(), 1068);
    EXPECT_GE(Psnr(ours.back(), wanted.back()), 30.0);
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_LT(next(), 4096u) << "still screen, frame " << turn;

    // A test client draws a 64 x 64 square: only its blocks are coded.
    painter.Square(1000, 700, 64, 0xFF2040E0u);
    ASSERT_TRUE(yoreltest::PumpUntil([] { return (screenshare::PixelAt(1032, 732) & 0xFFFFFF) == 0x2040E0; }));
    next();
    const std::vector<uint8_t>& coded = body.GetCodedBlocks();
    const int columns = body.GetCodec()->GetMacroblockColumns();
    int active = 0;
    for (size_t i = 0; i < coded.size(); ++i)
        if (coded[i] != 0)
        {
            ++active;
            const int c = int(i) % columns, r = int(i) / columns;
            // The square's reduced place with a margin: columns 61 to 65 and rows 43 to 47, so at
            // most 25 blocks.
            EXPECT_TRUE(c >= 989 / 16 && c <= 1054 / 16 && r >= 691 / 16 && r <= 756 / 16) << c << "," << r;
        }
    EXPECT_GE(active, 16);
    EXPECT_LE(active, 25);
    EXPECT_GE(Psnr(ours.back(), wanted.back()), 30.0);
    // Multiplying first matters in whole numbers: 1032 * 1900 / 1920 = 1021, while 1900 / 1920
    // alone would be 0.
    const int fx = 1032 * 1900 / 1920, fy = 732 * 1068 / 1080;
    EXPECT_NEAR(ours.back().y[size_t(fy) * 1900 + fx], wanted.back().y[size_t(fy) * 1900 + fx], 6);
    const std::string shots = std::string(YMS_SCREENSHOT_DIR);
    // The result is not looked at, since the directory may already exist; a path that cannot be
    // written fails in SavePng.
    mkdir(shots.c_str(), 0755);
    SavePng(ours.back(), shots + "/screen-share-frame.png");
    // A still frame after the change makes six frames in all, so ffmpeg also decodes one that
    // follows the square.
    next();

    // ffmpeg's decoder, which shares no code with libvpx, sees the same.
    const std::string dir = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp";
    const std::string ivf = dir + "/frames.ivf", yuv = dir + "/frames.yuv";
    {
        // The inner block closes the file, which writes out what is buffered before ffmpeg opens
        // it.
        std::ofstream out(ivf, std::ios::binary);
        out << Ivf(frames, 1900, 1068);
    }
    const std::string command =
        "ffmpeg -v error -nostdin -y -i '" + ivf + "' -f rawvideo -pix_fmt yuv420p '" + yuv + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(yuv, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 2,029,200 luma bytes and two chroma planes of 507,300 make 3,043,800 bytes a frame.
    const size_t frameBytes = size_t(1900) * 1068 + 2 * size_t(950) * 534;
    // One whole picture must come out for each frame put in. The slicing below depends on it, so a
    // mismatch ends the test here.
    ASSERT_EQ(raw.size(), frameBytes * frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
    {
        Picture theirs{1900, 1068, {}, {}, {}};
        theirs.y.assign(raw.begin() + long(i * frameBytes), raw.begin() + long(i * frameBytes + 1900 * 1068));
        // Both decoders are measured against the same reference, and the two figures must then
        // agree within 0.5 dB.
        const double theirPsnr = Psnr(theirs, wanted[i]), ourPsnr = Psnr(ours[i], wanted[i]);
        std::printf("frame %zu: %zu bytes, luma PSNR ours %.2f dB, ffmpeg %.2f dB\n", i, frames[i].size(), ourPsnr,
                    theirPsnr);
        EXPECT_NEAR(theirPsnr, ourPsnr, 0.5) << "frame " << i;
    }
}
} // namespace
