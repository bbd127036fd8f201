/*
 * Scales, draws, converts, loads and saves images through the graphics, I/O and system facilities
 * held in shared global pointers. Loading and saving files both turn the extension into a MIME
 * type first, and that type, not the file's content, selects the format. Saving encodes into a
 * memory stream and only then replaces the file, while decoding from bytes takes the opposite path
 * through such a stream. Functions with an image out-parameter null it before doing any work, and
 * a returned image carries a reference that the caller must release.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKFileReplace.h"
#include "YDKGeometry.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YOSFileSystem.h"

namespace
{
bool HasArea(YGSImage* image)
{
    return image != nullptr && image->GetWidth() != 0 && image->GetHeight() != 0;
}

// The smaller of the two ratios, never above 1.
float FitScale(YGSImage* image, float maxWidth, float maxHeight)
{
    // Both callers check HasArea first, as a zero width or height would divide by zero here. For a
    // 400 x 200 image in a 100 x 100 box the ratios are 0.5 and 0.25, so 0.25 wins and the result
    // is 100 x 50.
    const float s = std::min(maxHeight / float(image->GetHeight()), maxWidth / float(image->GetWidth()));
    return std::min(s, 1.0f);
}

// Every byte the stream holds, from its start.
bool ReadAll(YOSIO* stream, std::string& bytes)
{
    uint32_t size = 0;
    if (!stream->GetSize(&size) || !stream->SetPosition(0))
        return false;
    bytes.resize(size);
    uint32_t read = 0;
    // An empty stream is a success with empty bytes, and skips the read. A short read is a
    // failure, though the string keeps its full size, so the caller has to clear it.
    return size == 0 || (stream->Read(&bytes[0], 1, size, &read) && read == size);
}
} // namespace

bool YDKScaleImage(YGSImage* image, float width, float height, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (image == nullptr || g_oGraphicsFactory.IsNull() || !(width > 0) || !(height > 0))
        return false;
    YDKPtr<YGSGraphics> graphics;
    // The canvas is rounded up to whole pixels while the drawing keeps the exact size: 10.2 x 5
    // gives an 11 x 5 bitmap whose last column is only partly covered.
    if (!g_oGraphicsFactory->CreateBitmapGraphics(uint32_t(std::ceil(width)), uint32_t(std::ceil(height)),
                                                  &graphics) ||
        graphics.IsNull())
        return false;
    graphics->SetAntialias(1);
    graphics->DrawImageScaled(image, 0, 0, width, height);
    // The graphics goes away here and holds the only other reference, so
    // its image is handed over as it is rather than copied.
    YGSBitmapImage* drawn = nullptr;
    if (!graphics->GetImage(&drawn) || drawn == nullptr)
        return false;
    // This reference must be taken before the graphics is dropped, or the image would go with it.
    // It is the one passed to the caller.
    drawn->Retain();
    graphics = nullptr;
    *out = drawn;
    return true;
}

bool YDKScaleImageToFit(YGSImage* image, float maxWidth, float maxHeight, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (!HasArea(image))
        return false;
    // An image that already fits has scale 1 and still comes back as a new bitmap. A limit of zero
    // gives scale 0, which YDKScaleImage refuses as an empty size.
    const float s = FitScale(image, maxWidth, maxHeight);
    return YDKScaleImage(image, float(image->GetWidth()) * s, float(image->GetHeight()) * s, out);
}

void YDKDrawImageFitted(YGSImage* image, float x1, float y1, float x2, float y2, YGSGraphics* graphics)
{
    if (!HasArea(image) || graphics == nullptr)
        return;
    const YOSRECT r = YDKNormalizeRect(x1, y1, x2, y2);
    const float rw = r.right - r.left;
    const float rh = r.bottom - r.top;
    // With corners (0, 0) and (100, 100), a 200 x 100 image gets scale 0.5 and becomes 100 x 50;
    // half of the 50 spare rows goes above it, so it is drawn from (0, 25) to (100, 75).
    const float s = FitScale(image, rw, rh);
    const float w = float(image->GetWidth()) * s;
    const float h = float(image->GetHeight()) * s;
    const float left = x1 + (rw - w) * 0.5f;
    const float top = y1 + (rh - h) * 0.5f;
    graphics->DrawImageScaled(image, left, top, left + w, top + h);
}

YDKString YDKGetImageMimeType(const wchar_t* extension)
{
    YDKString type;
    // Without an extension or the root the result is an empty string, which the file load and save
    // functions treat as an unknown type.
    if (extension == nullptr || g_oRoot.IsNull())
        return type;
    YDKPtr<YGSImageManager> manager;
    if (!g_oRoot->GetInterface(&manager) || manager.IsNull())
        return type;
    manager->FindMimeTypeByExtension(extension, type.Reset());
    return type;
}

bool YDKCreateGrayscaleImage(YGSBitmapImage* image, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (!HasArea(image) || g_oGraphicsFactory.IsNull())
        return false;
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    // Widened before multiplying, because the product of two 32-bit sizes can overflow 32 bits.
    std::vector<uint32_t> pixels(size_t(width) * height);
    if (!image->GetPixelData(pixels.data()))
        return false;
    for (uint32_t& pixel : pixels)
    {
        const double red = (pixel >> 16) & 0xFF;
        const double green = (pixel >> 8) & 0xFF;
        const double blue = pixel & 0xFF;
        // The weights add up to 1, so the sum stays within a byte; the fraction is cut off.
        // Half-transparent red 0x80FF0000 gives 0.299 * 255 = 76.2, so 76 (0x4C), and the pixel
        // becomes 0x804C4C4C with its alpha kept.
        const uint32_t grey = uint32_t(0.299 * red + 0.587 * green + 0.114 * blue) & 0xFF;
        pixel = (pixel & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
    }
    return g_oGraphicsFactory->CreateBitmapImageFromData(width, height, pixels.data(), out) && *out != nullptr;
}

bool YDKEncodeImage(YGSImage* image, const wchar_t* mimeType, std::string* bytes)
{
    if (bytes == nullptr)
        return false;
    bytes->clear();
    YDKPtr<YOSIO> memory;
    // The steps rely on left-to-right evaluation: the stream is created, opened, written by the
    // image and read back, and the first failure stops the chain.
    if (image == nullptr || mimeType == nullptr || g_oIOFactory.IsNull() || !g_oIOFactory->CreateMemoryIO(&memory) ||
        memory.IsNull() || !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !image->Save(memory, mimeType) || !ReadAll(memory, *bytes))
    {
        // A failed read may have left a partly filled string, and callers are to find it empty on
        // failure.
        bytes->clear();
        return false;
    }
    return true;
}

bool YDKDecodeImage(const void* bytes, size_t size, const wchar_t* mimeType, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // Memory streams count in 32 bits.
    if (bytes == nullptr || size == 0 || size > UINT32_MAX || mimeType == nullptr || g_oIOFactory.IsNull() ||
        g_oGraphicsFactory.IsNull())
        return false;
    YDKPtr<YOSIO> memory;
    uint32_t written = 0;
    const uint32_t count = static_cast<uint32_t>(size);
    // The position returns to the start after writing, or the decoder would begin at the end of
    // the data.
    if (!g_oIOFactory->CreateMemoryIO(&memory) || memory.IsNull() ||
        !memory->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE) ||
        !memory->Write(bytes, 1, count, &written) || written != count || !memory->SetPosition(0))
        return false;
    if (!g_oGraphicsFactory->LoadImage(memory, mimeType, out) || *out == nullptr)
    {
        // A load can report failure and still have set an image; it is released so that failure
        // leaves the caller a null pointer.
        if (*out != nullptr)
            (*out)->Release();
        *out = nullptr;
        return false;
    }
    return true;
}

bool YDKLoadImageFromFile(const wchar_t* path, const wchar_t* extension, YGSBitmapImage** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // The factory of the graphics facility, else the root's: a plug-in may
    // read pictures without the facility.
    YDKPtr<YGSGraphicsFactory> graphics = g_oGraphicsFactory;
    // This covers only the graphics factory. The type lookup below also goes through the root, so
    // without the root nothing loads.
    if (graphics.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YGSGraphicsFactory, graphics.Receive());
    struct stat info;
    YDKPtr<YOSIO> file;
    // Only regular files pass, symbolic links to them included. The check comes before opening
    // because opening a pipe, for instance, could block.
    if (path == nullptr || extension == nullptr || ::stat(YDKToUTF8(path).c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || graphics.IsNull() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) ||
        file.IsNull() || !file->Open(path, YOS_IO_READ))
        return false;
    const YDKString type = YDKGetImageMimeType(extension);
    const bool loaded = !type.IsEmpty() && graphics->LoadImage(file, type.GetBuffer(), out) && *out != nullptr;
    file->Close();
    if (!loaded && *out != nullptr)
    {
        (*out)->Release();
        *out = nullptr;
    }
    return loaded;
}

bool YDKSaveImageToFile(YGSImage* image, const wchar_t* path)
{
    if (image == nullptr || path == nullptr || path[0] == 0 || g_oSystem.IsNull() || g_oIOFactory.IsNull())
        return false;
    YDKPtr<YOSFileSystem> files;
    YDKString extension;
    if (!g_oSystem->GetFileSystem(&files) || files.IsNull() || !files->SplitPath(path, extension.Reset()))
    {
        YDK_LOG(YOS_LOG_ERROR, image, L"Image not saved: \"%ls\" has no extension", path);
        return false;
    }
    // The type first: a name the image manager cannot write must not cost
    // an existing file its contents.
    const YDKString type = YDKGetImageMimeType(extension.GetBuffer());
    if (type.IsEmpty())
    {
        YDK_LOG(YOS_LOG_ERROR, image, L"Image not saved: no image type for \"%ls\"", extension.GetBuffer());
        return false;
    }
    std::string bytes;
    // Encoding finishes in memory before the path is touched, so an image that cannot be encoded
    // leaves an existing file unchanged.
    if (!YDKEncodeImage(image, type.GetBuffer(), &bytes))
    {
        YDK_LOG(YOS_LOG_ERROR, image, L"Image not saved: it cannot be written as %ls", type.GetBuffer());
        return false;
    }
    if (!ydkservices::ReplaceFile(YDKToUTF8(path), bytes))
    {
        YDK_LOG(YOS_LOG_ERROR, image, L"Image not saved: \"%ls\" cannot be written", path);
        return false;
    }
    return true;
}

void YDKCreateImageStructFromFile(const wchar_t* path, const wchar_t* name)
{
    if (path == nullptr || name == nullptr || g_oIOFactory.IsNull() || g_oGraphicsFactory.IsNull() ||
        g_oDebug.IsNull())
        return;
    YDKPtr<YOSIO> file;
    if (!g_oIOFactory->CreateFileIO(&file) || file.IsNull() || !file->Open(path, 1))
        return;
    YDKPtr<YGSBitmapImage> image;
    // The type is fixed, so the path's own extension plays no part.
    const YDKString type = YDKGetImageMimeType(L"png");
    if (!g_oGraphicsFactory->LoadImage(file, type.GetBuffer(), &image) || image.IsNull())
        return;
    const uint32_t w = image->GetWidth();
    const uint32_t h = image->GetHeight();
    std::vector<uint32_t> pixels(size_t(w) * h);
    // An image without pixels skips the fetch, as an empty vector may have no buffer to pass.
    if (!pixels.empty() && !image->GetPixelData(pixels.data()))
        return;
    // One helper gives all pieces the same source, function name and flags, so the text comes out
    // as consecutive parts of one C array.
    auto log = [](const wchar_t* format, auto... values) {
        g_oDebug->LogFormat("YDKGraphics", __LINE__, "YDKCreateImageStructFromFile", YOS_LOG_STATUS,
                            YOS_LOG_FLAG_SHARED, 0, nullptr, format, values...);
    };
    log(L"#define %ls_WIDTH %d\n", name, int(w));
    log(L"#define %ls_HEIGHT %d\n\n", name, int(h));
    log(L"YOSCOLOR %ls_DATA[] =\n", name);
    log(L"{ ");
    for (uint32_t y = 0; y < h; ++y)
    {
        for (uint32_t x = 0; x < w; ++x)
        {
            if (x == 0)
                log(L"  ");
            // Pixels are stored row by row, and each is padded to eight digits: 0xff is written as
            // 0x000000ff.
            log(L"0x%.8x", unsigned(pixels[size_t(y) * w + x]));
            // Only the last pixel of the last row closes the array; the last pixel of an earlier
            // row still needs its comma.
            log(y + 1 == h && x + 1 == w ? L" };" : L", ");
        }
        log(L"\n");
    }
    log(L"\n");
}

YOSBOOL YDKShowHelp(const wchar_t* topic)
{
    if (g_oHelp.IsNull())
        return 0;
    return g_oHelp->ShowHelp(topic);
}
