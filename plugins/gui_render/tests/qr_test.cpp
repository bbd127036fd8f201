// QR codes through the staged encoder library: a decoder reads them back;
// levels, texts that cannot be encoded and an installation without the
// library.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "GraphicsTestSupport.h"
#include "YDKPlatform.h"
#include "YGSQREncoderImpl.h"

namespace
{
using yoreltest::Pixel;

// Encodes texts as QR images and checks them by their pixels, by comparing images and by running
// an external decoder. Encode takes the encoder service from the core and ties its result to the
// image: success comes with an image and failure with none. The tests below therefore only need to
// look at whether the image is null.
class QRTest : public yoreltest::GraphicsModuleTest
{
protected:
    YDKPtr<YGSBitmapImage> Encode(const wchar_t* text, int32_t level)
    {
        YDKPtr<YGSQREncoder> encoder = m_core->Get<YGSQREncoder>();
        YDKPtr<YGSBitmapImage> image;
        const YOSBOOL made = encoder->EncodeString(text, level, &image);
        EXPECT_EQ(made != 0, !image.IsNull());
        return image;
    }
};

TEST_F(QRTest, ADecoderReadsTheTextBack)
{
    // The Ä makes the text more than ASCII, so its encoding is tested along with its content.
    const wchar_t* url = L"https://example.org/class/7?room=Ä12&lesson=maths";
    YDKPtr<YGSBitmapImage> image = Encode(url, 2);
    ASSERT_FALSE(image.IsNull());
    const uint32_t side = image->GetWidth();
    ASSERT_EQ(image->GetHeight(), side);
    const std::vector<Pixel> pixels = Pixels(image);
    const Pixel black{0, 0, 0, 255}, white{255, 255, 255, 255};
    for (const Pixel& p : pixels)
        ASSERT_TRUE(p == black || p == white) << p;
    // The top-left finder is 7 modules of dark, after a quiet zone of at least 4.
    uint32_t quiet = 0;
    // Walks down the diagonal from the corner to the first dark pixel, the corner of the finder.
    // The bound on side ends the walk on an image without any.
    while (quiet < side && pixels[quiet * side + quiet] == white)
        ++quiet;
    // Length of the finder's top edge in pixels. With 3 pixels to a module it is 21, and the quiet
    // zone must then be at least 4 * 3 = 12.
    uint32_t run = 0;
    while (quiet + run < side && pixels[quiet * side + quiet + run] == black)
        ++run;
    ASSERT_EQ(run % 7, 0u);
    EXPECT_GE(quiet, 4 * (run / 7));

    YDKPtr<YOSIO> png = Stream("");
    ASSERT_TRUE(image->Save(png, L"image/png"));
    const std::string path = std::string(std::getenv("HOME")) + "/qr.png";
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // decoder opens it.
    std::ofstream(path, std::ios::binary) << Contents(png);
    std::string decoded;
    ASSERT_EQ(YDKRunProcess("/usr/bin/zbarimg", {"zbarimg", "--quiet", "--raw", path}, YDK_PROCESS_CAPTURE_OUTPUT,
                            &decoded),
              0)
        << "zbarimg (package zbar-tools) decodes the code";
    // zbarimg ends its raw output with a line break.
    EXPECT_EQ(decoded, YDKToUTF8(url) + "\n");
}

TEST_F(QRTest, LevelsOutsideOneToFourUseTheLowest)
{
    const wchar_t* text = L"https://example.org/a/rather/long/path/so/that/levels/differ";
    YDKPtr<YGSBitmapImage> lowest = Encode(text, 1);
    YDKPtr<YGSBitmapImage> highest = Encode(text, 4);
    ASSERT_FALSE(lowest.IsNull());
    ASSERT_FALSE(highest.IsNull());
    // Shows first that the level changes the code for this text; otherwise the comparisons below
    // would prove nothing.
    EXPECT_NE(lowest->Compare(highest), 0);
    for (int32_t level : {0, 7, -1})
    {
        YDKPtr<YGSBitmapImage> image = Encode(text, level);
        ASSERT_FALSE(image.IsNull());
        EXPECT_EQ(image->Compare(lowest), 0) << level;
    }
}

TEST_F(QRTest, TextsThatCannotBeEncodedGiveNoImage)
{
    // Empty and null text are refused the same way.
    EXPECT_TRUE(Encode(L"", 1).IsNull());
    EXPECT_TRUE(Encode(nullptr, 1).IsNull());
    // The largest QR code holds 2953 bytes, so 8000 letters fit at no level, while the 100 below
    // do.
    EXPECT_TRUE(Encode(std::wstring(8000, L'x').c_str(), 1).IsNull());
    EXPECT_FALSE(Encode(std::wstring(100, L'x').c_str(), 1).IsNull());
}

class QRWithoutLibraryTest : public QRTest
{
protected:
    // A system folder of the installation's own, without the encoder.
    void PrepareInstallation() override
    {
        // unlink removes a link or a file but not a folder, so the entry is taken away first and
        // an empty folder put in its place.
        const std::string system = m_installation.Dir() + "/system";
        ::unlink(system.c_str());
        ::mkdir(system.c_str(), 0755);
    }
};

TEST_F(QRWithoutLibraryTest, EncodingFailsWithoutTheLibrary)
{
    EXPECT_TRUE(Encode(L"https://example.org", 2).IsNull());
}
} // namespace
