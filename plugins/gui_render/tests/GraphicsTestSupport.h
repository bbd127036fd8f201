// A core in a temporary installation with the graphics module initialised
// in the test process, and small helpers over its services.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestInstallation.h"
#include "YDKPtr.h"
#include "YGSModuleImpl.h"

// The colours and the square most drawing tests paint with.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kSide = 40;

namespace yoreltest
{
// One pixel as the bitmap exchanges it.
struct Pixel
{
    // This order is that of the bytes of a 0xAARRGGBB word in little-endian memory. Vectors of
    // Pixel are handed to the image calls as raw arrays, so adding or reordering members would
    // shift every colour.
    uint8_t blue, green, red, alpha;
    bool operator==(const Pixel& other) const
    {
        return blue == other.blue && green == other.green && red == other.red && alpha == other.alpha;
    }
};

// Lets a failed EXPECT_EQ print pixels readably. Without the int casts the channels would go out
// as characters.
inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(b" << int(p.blue) << " g" << int(p.green) << " r" << int(p.red) << " a" << int(p.alpha) << ")";
}

inline Pixel FromColor(uint32_t argb)
{
    // Each cast keeps only the low eight bits, so the shifts alone choose the channel: 0xFFFF0000
    // gives blue 0, green 0, red 255, alpha 255.
    return Pixel{uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), uint8_t(argb >> 24)};
}

// Premultiplied ARGB words, rows top first.
typedef std::vector<uint32_t> Words;

inline Words ReadWords(YGSOffScreenGraphics* graphics)
{
    // Widened before multiplying, so that the product is not cut to 32 bits.
    Words words(static_cast<size_t>(graphics->GetWidth()) * graphics->GetHeight());
    // Without pixel data the words stay zero, which reads the same as a blank surface. The single
    // copy takes the rows to follow each other with no padding.
    if (const uint8_t* data = graphics->GetPixelData())
        std::memcpy(words.data(), data, words.size() * 4);
    return words;
}

// Because the words are premultiplied, a fully transparent pixel is zero whatever its colour was,
// while opaque black (0xFF000000) still counts as painted.
inline size_t CountPainted(const Words& words)
{
    size_t count = 0;
    for (uint32_t word : words)
        count += word != 0;
    return count;
}

// What /proc/self/status reports, in kilobytes.
inline long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The field is passed with its colon, so that the text after it starts at the number.
    // std::stol skips the blanks before the number and stops at the unit.
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length));
    // A field that is not found reads as 0, not as an error.
    return 0;
}
inline long PeakKilobytes()
{
    return StatusKilobytes("VmHWM:");
}
inline long ResidentKilobytes()
{
    return StatusKilobytes("VmRSS:");
}
// Starts the peak afresh at what the process holds now.
inline void ResetPeak()
{
    // Writing 5 makes Linux reset VmHWM to the current resident size. The temporary stream closes
    // at the end of the statement, so the reset is done before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline std::string ReadFixture(const std::string& name)
{
    // A file that cannot be opened gives an empty string and no failure here, so a test that
    // depends on the content has to check it.
    std::ifstream file(SourceDir() + "/plugins/gui_render/tests/data/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every test gets its own installation, core and module, so nothing a test changes in them reaches
// the next one. A derived fixture that overrides SetUp or TearDown must call these.
class GraphicsModuleTest : public ::testing::Test
{
protected:
    // Runs before the core is made: fixtures change the installation here.
    virtual void PrepareInstallation() {}

    void SetUp() override
    {
        PrepareInstallation();
        m_core = std::make_unique<TestCore>();
        m_module = new YGSModuleImpl(m_core->Root());
        // A failed assertion leaves SetUp early and skips the test body, but TearDown still runs,
        // so it has to cope with members that were never filled.
        ASSERT_TRUE(m_module->Initialize());
        ASSERT_TRUE(m_core->Root()->GetInterface(&m_factory));
        ASSERT_TRUE(m_core->Root()->GetInterface(&m_images));
    }
    void TearDown() override
    {
        // The order matters: the references to the module's services go first, then the module
        // shuts down and is released, and the core it was built on goes last.
        m_factory.Release();
        m_images.Release();
        // Null when SetUp did not get that far, or when a test has shut down and released the
        // module itself and cleared the pointer to prevent a second release.
        if (m_module != nullptr)
        {
            m_module->Shutdown();
            m_module->Release();
        }
        m_core.reset();
    }

    // A new memory stream holding the bytes, at its start.
    YDKPtr<YOSIO> Stream(const std::string& bytes)
    {
        YDKPtr<YOSIOFactory> streams = m_core->Get<YOSIOFactory>();
        YDKPtr<YOSIO> stream;
        streams->CreateMemoryIO(&stream);
        stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE);
        uint32_t written = 0;
        if (!bytes.empty())
            stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written);
        // Writing leaves the position at the end, where a reader would find nothing.
        stream->SetPosition(0);
        return stream;
    }
    // Everything written to a memory stream.
    static std::string Contents(YOSIO* stream)
    {
        // Reads from the start wherever the position was, and so moves it: a caller that goes on
        // using the stream must set its position again.
        uint32_t size = 0;
        stream->GetSize(&size);
        std::string bytes(size, '\0');
        stream->SetPosition(0);
        uint32_t read = 0;
        if (size > 0)
            stream->Read(&bytes[0], 1, size, &read);
        return bytes;
    }

    // A refused load gives a null pointer and no test failure, so tests of bad data can use this
    // too. Tests that need the image must check IsNull first.
    YDKPtr<YGSBitmapImage> Load(const std::string& bytes, const wchar_t* mimeType)
    {
        YDKPtr<YGSBitmapImage> image;
        m_factory->LoadImage(Stream(bytes), mimeType, &image);
        return image;
    }

    static std::vector<Pixel> Pixels(YGSBitmapImage* image)
    {
        // GetPixelData receives only a pointer, so the vector must already have room for width *
        // height pixels. If the call fails, the test fails and the pixels stay zero.
        std::vector<Pixel> pixels(static_cast<size_t>(image->GetWidth()) * image->GetHeight());
        EXPECT_TRUE(image->GetPixelData(pixels.data()));
        return pixels;
    }

    // The pixel count is not compared with the size here: the vector must hold at least width *
    // height entries, in rows.
    YDKPtr<YGSBitmapImage> Image(uint32_t width, uint32_t height, const std::vector<Pixel>& pixels)
    {
        YDKPtr<YGSBitmapImage> image;
        EXPECT_TRUE(m_factory->CreateBitmapImageFromData(width, height, pixels.data(), &image));
        return image;
    }
    // An image of one colour (0xAARRGGBB).
    YDKPtr<YGSBitmapImage> Filled(uint32_t width, uint32_t height, uint32_t argb)
    {
        return Image(width, height, std::vector<Pixel>(static_cast<size_t>(width) * height, FromColor(argb)));
    }
    YDKPtr<YGSOffScreenGraphics> OffScreen(uint32_t width, uint32_t height)
    {
        YDKPtr<YGSOffScreenGraphics> graphics;
        EXPECT_TRUE(m_factory->CreateOffScreenGraphics(width, height, &graphics));
        return graphics;
    }
    YDKPtr<YGSGraphics> Recording(uint32_t width, uint32_t height)
    {
        YDKPtr<YGSGraphics> graphics;
        EXPECT_TRUE(m_factory->CreateGroupGraphics(width, height, &graphics));
        return graphics;
    }
    static YDKPtr<YGSImage> AsImage(YGSGraphics* recording)
    {
        YDKPtr<YGSImage> image;
        EXPECT_TRUE(recording->QueryInterface(IID_YGSVectorImage, image.Receive()));
        return image;
    }

    // Members are destroyed in reverse order, so the installation, declared first, outlives the
    // core that runs in it.
    TestInstallation m_installation;
    std::unique_ptr<TestCore> m_core;
    // A plain pointer that owns one reference, given up by hand in TearDown.
    YGSModuleImpl* m_module = nullptr;
    YDKPtr<YGSGraphicsFactory> m_factory;
    YDKPtr<YGSImageManager> m_images;
};
} // namespace yoreltest
