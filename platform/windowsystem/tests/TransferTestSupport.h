// Data-transfer tests: the fixture data of every format (the same in every
// process), a digest that compares what was read with what was set, a
// window that renders offers on 209/0 and counts them, and the peer: this
// test binary started again as a second program on the same display, driven
// line by line through its standard input.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "WindowTestSupport.h"
#include "YDKPlatform.h"
#include "YOSObject.h"
#include "ygs/YGSGraphics.h"
#include "yws/YWSDataTransfer.h"

namespace yoreltest
{
// The registered format's id, shared by both programs.
constexpr YOSGUID kTestFormatId = {0x6B1E2F30, 0x41A2, 0x4C55, {0x9D, 0x10, 0x22, 0x7E, 0x31, 0xC4, 0x58, 0xAB}};
// Its X target, the same in every program.
inline const char* const kTestFormatTarget = "application/x-yws-6B1E2F30-41A2-4C55-9D10-227E31C458AB";
constexpr uint32_t kBigBlockBytes = 16u << 20;

inline uint32_t TestFormat()
{
    return g_oWindowFactory->RegisterDataFormat(kTestFormatId);
}

inline std::string BigBlock(uint32_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 0x12345678;
    for (uint32_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline YDKPtr<YOSInterface> MakeString(const wchar_t* text)
{
    YDKPtr<YOSString> string;
    g_oObjectFactory->CreateString(text, &string);
    return YDKPtr<YOSInterface>(string.Get());
}

inline YDKPtr<YOSInterface> MakeData(const std::string& bytes)
{
    YDKPtr<YOSData> data;
    g_oObjectFactory->CreateData(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, &data);
    return YDKPtr<YOSInterface>(data.Get());
}

constexpr uint32_t kTestImageWidth = 5;
constexpr uint32_t kTestImageHeight = 3;

// A PNG of the test image: its bytes, as xclip reads and offers them.
inline std::string TestPng()
{
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kTestImageWidth, kTestImageHeight);
    for (uint32_t y = 0; y < kTestImageHeight; ++y)
        for (uint32_t x = 0; x < kTestImageWidth; ++x)
        {
            guchar* p = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * 4;
            p[0] = static_cast<guchar>(40 * x);
            p[1] = static_cast<guchar>(80 * y);
            p[2] = static_cast<guchar>(200 - 10 * x);
            p[3] = 255;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr);
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

inline YDKPtr<YOSInterface> TestImage()
{
    std::vector<uint32_t> pixels(kTestImageWidth * kTestImageHeight);
    for (uint32_t y = 0; y < kTestImageHeight; ++y)
        for (uint32_t x = 0; x < kTestImageWidth; ++x)
            pixels[y * kTestImageWidth + x] = 0xFF000000u | (40 * x) << 16 | (80 * y) << 8 | (200 - 10 * x);
    YDKPtr<YGSBitmapImage> image;
    g_oGraphicsFactory->CreateBitmapImageFromData(kTestImageWidth, kTestImageHeight, pixels.data(), &image);
    return YDKPtr<YOSInterface>(image.Get());
}

inline const wchar_t* const kTestPaths[] = {L"/tmp/lesson one.ink", L"/tmp/Grüße/bild#1.png", L"/tmp/100%.txt"};

inline YDKPtr<YOSInterface> TestFiles()
{
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    for (const wchar_t* path : kTestPaths)
        list->AddTail(MakeString(path).Get());
    return YDKPtr<YOSInterface>(list.Get());
}

inline const wchar_t* const kTestText = L"Grüße aus 東京 — plain text";
inline const wchar_t* const kTestRichText = L"{\\rtf1\\ansi {\\b bold} text}";
inline const char* const kTestSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";

// The fixture of a format (0 to 4, or the registered one).
inline YDKPtr<YOSInterface> Fixture(uint32_t format)
{
    switch (format)
    {
    case YWS_DATA_TEXT:
        return MakeString(kTestText);
    case YWS_DATA_RICH_TEXT:
        return MakeString(kTestRichText);
    case YWS_DATA_BITMAP:
        return TestImage();
    case YWS_DATA_PICTURE:
        return MakeData(kTestSvg);
    case YWS_DATA_FILES:
        return TestFiles();
    default:
    {
        // Made once: an owner that renders slower than 2 s counts as stalled.
        static const std::string block = BigBlock(kBigBlockBytes);
        return MakeData(block);
    }
    }
}

// What the object holds, as comparable text: strings in UTF-8, images as
// size and pixels, lists item by item, data as bytes; reduced to a hash.
inline std::string Digest(YOSInterface* object)
{
    std::string bytes;
    void* found = nullptr;
    if (object == nullptr)
        return "none";
    if (object->QueryInterface(IID_YOSString, &found))
    {
        YOSString* text = static_cast<YOSString*>(found);
        bytes = "s:" + YDKToUTF8(text->GetBuffer());
        text->Release();
    }
    else if (object->QueryInterface(IID_YGSBitmapImage, &found))
    {
        YGSBitmapImage* image = static_cast<YGSBitmapImage*>(found);
        std::vector<uint32_t> pixels(image->GetWidth() * image->GetHeight());
        image->GetPixelData(pixels.data());
        bytes = "i:" + std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight()) + ":" +
                std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
        image->Release();
    }
    else if (object->QueryInterface(IID_YOSList, &found))
    {
        YOSList* list = static_cast<YOSList*>(found);
        bytes = "l:";
        YDKPtr<YOSEnumeration> items;
        list->CreateEnumeration(&items);
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            void* text = nullptr;
            if (item != nullptr && item->QueryInterface(IID_YOSString, &text))
            {
                bytes += YDKToUTF8(static_cast<YOSString*>(text)->GetBuffer()) + "\n";
                static_cast<YOSString*>(text)->Release();
            }
        }
        list->Release();
    }
    else if (object->QueryInterface(IID_YOSData, &found))
    {
        YOSData* data = static_cast<YOSData*>(found);
        bytes = "d:" + std::string(reinterpret_cast<const char*>(data->GetData()), data->GetSize());
        data->Release();
    }
    else
        return "unknown";
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    char text[40];
    std::snprintf(text, sizeof(text), "%016llx/%zu", static_cast<unsigned long long>(hash), bytes.size());
    return text;
}

inline std::string FixtureDigest(uint32_t format)
{
    YDKPtr<YOSInterface> fixture = Fixture(format);
    return Digest(fixture.Get());
}

inline YDKPtr<YWSDataObject> Clipboard()
{
    YDKPtr<YWSDataObject> clipboard;
    g_oWindowSystem->GetClipboard(&clipboard);
    return clipboard;
}

// The data of the format on the data object, as a digest ("none" without).
inline std::string ReadDigest(YWSDataObject* data, uint32_t format)
{
    YDKPtr<YOSInterface> read;
    if (!data->GetData(format, &read))
        return "none";
    return Digest(read.Get());
}

// A hidden window that renders every offer it is asked for with the
// fixture of the format, and counts the requests by format.
class RenderingOwner
{
public:
    RenderingOwner()
    {
        Fixture(TestFormat()); // makes the big block before a request waits for it
        g_oWindowFactory->CreateWindow(L"", 0, 0, 0, 0, 0, 0, nullptr, &window);
        recorder.Watch(window.Get());
        recorder.hook = [this](const HeardEvent& heard) {
            if (heard.group != YWS_GROUP_DRAG || heard.code != 0)
                return;
            YWSDataObject* data = static_cast<YWSDataObject*>(YWSResolve(heard.record.drag.data));
            const uint32_t format = heard.record.drag.value;
            ++renders[format];
            if (data != nullptr && !refuse)
                data->SetFormatData(format, Fixture(format).Get(), 0);
        };
    }

    YDKPtr<YWSWindow> window;
    EventRecorder recorder;
    std::map<uint32_t, int> renders;
    bool refuse = false;
};

// The formats of the tables: the five fixed ones and the registered one.
inline std::vector<uint32_t> AllFormats()
{
    return {YWS_DATA_TEXT, YWS_DATA_RICH_TEXT, YWS_DATA_BITMAP, YWS_DATA_PICTURE, YWS_DATA_FILES, TestFormat()};
}

// The peer's drag commands (drag_drop_test.cpp); false for any other command.
bool ServeDragCommand(const std::string& command, std::istringstream& words,
                      const std::function<void(const std::string&)>& reply);
} // namespace yoreltest
