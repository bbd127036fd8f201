#include "YOMObjectsFromFiles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPtr.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMDocumentFiles.h"
#include "YOMFileDialogs.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yom/YOMObjectModel.h"

namespace
{
constexpr float kPageWidth = 1366.0f;
constexpr float kPageHeight = 768.0f;
constexpr float kUsableShare = 0.9f;
constexpr double kSizeTolerance = 30.0;
constexpr uint32_t kReadMode = YOS_IO_READ;

template <class T> YDKPtr<T> FileService(const YDKPtr<T>& bound)
{
    if (!bound.IsNull())
        return bound;
    YDKPtr<T> found;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(YOSIdOf<T>(), found.Receive());
    return found;
}

std::wstring FileExtension(const wchar_t* path)
{
    YDKPtr<YOSFileSystem> fileSystem;
    YDKPtr<YOSString> extension;
    if (path == nullptr || g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&fileSystem) || fileSystem.IsNull() ||
        !fileSystem->SplitPath(path, &extension) || extension.IsNull())
        return std::wstring();
    return std::wstring(extension->GetBuffer(), extension->GetLength());
}

YDKPtr<YGSBitmapImage> LoadPicture(const wchar_t* path, const std::wstring& extension)
{
    YDKPtr<YGSBitmapImage> picture;
    YDKPtr<YGSGraphicsFactory> graphics = FileService(g_oGraphicsFactory);
    YDKPtr<YOSIO> file;
    if (graphics.IsNull() || g_oIOFactory.IsNull() || !g_oIOFactory->CreateFileIO(&file) || file.IsNull() ||
        !file->Open(path, kReadMode))
        return picture;
    const YDKString type = YDKGetImageMimeType(extension.c_str());
    if (!graphics->LoadImage(file, type.GetBuffer(), &picture))
        picture.Release();
    file->Close();
    return picture;
}

YDKPtr<YOMObject> MediaObject(const wchar_t* path, const std::wstring& extension)
{
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaFactory> media = FileService(g_oMultimediaFactory);
    YDKPtr<YOMObjectFactory> objects = FileService(YOMGlobals().objectFactory);
    YDKPtr<YMSMultimediaClip> clip;
    YGSImage* preview = nullptr; // kept by the clip
    if (media.IsNull() || objects.IsNull() || !media->CreateClip(path, nullptr, extension.c_str(), 0, &clip) ||
        clip.IsNull() || clip->GetPreviewImage(&preview, nullptr) != 0)
        return object;
    if (objects->CreateMultimediaObject(0, 0, clip, preview, 255, &object) && !object.IsNull())
        FitObjectToPage(nullptr, object, true);
    return object;
}

// Width and height of the corners, each cut to a whole number.
void Size(YOSPOINT a, YOSPOINT b, float* width, float* height)
{
    *width = std::trunc(std::fabs(a.x - b.x));
    *height = std::trunc(std::fabs(a.y - b.y));
}
} // namespace

bool CreateObjectFromFile(const wchar_t* path, uint32_t flags, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    const std::wstring extension = FileExtension(path);
    if (extension.empty())
        return false;
    YDKPtr<YOMObject> object;
    if (extension == L"ink")
    {
        if (LoadDocumentFile(path, nullptr, nullptr, &object) != 0)
            object.Release();
    }
    else if (IsPictureFileType(extension.c_str()))
    {
        YDKPtr<YGSBitmapImage> picture = LoadPicture(path, extension);
        if (!picture.IsNull() && picture->GetWidth() != 0 && picture->GetHeight() != 0)
            CreatePictureObject(picture, (flags & ~0xFFu) | YOM_INSERT_BY_USER, &object);
    }
    else if (IsMediaFileType(extension.c_str()))
        object = MediaObject(path, extension);
    *out = object.Detach();
    return *out != nullptr;
}

bool CreatePictureObject(YGSImage* image, uint32_t flags, YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YOMObjectFactory> objects = FileService(YOMGlobals().objectFactory);
    if (image == nullptr || objects.IsNull())
        return false;
    const bool bitmap = image->GetTypeId() != nullptr && YOSIsEqualId(*image->GetTypeId(), IID_YGSBitmapImage);
    const uint32_t code = (flags >> 8) & 0xFF;
    double limitWidth = 0, limitHeight = 0;
    if (code == 1)
        limitWidth = 640, limitHeight = 480;
    else if (code == 2)
        limitWidth = 1366, limitHeight = 768;
    const double width = image->GetWidth(), height = image->GetHeight();
    if (!bitmap || (flags & (YOM_INSERT_NO_RESIZE | YOM_INSERT_KEEP_SIZE)) != 0 ||
        (flags & 0xFF) != YOM_INSERT_BY_USER || limitWidth == 0 ||
        (width <= limitWidth + kSizeTolerance && height <= limitHeight + kSizeTolerance))
        return objects->CreateImageObject(nullptr, 0, 0, image, out) && *out != nullptr;
    const double scale = std::min(limitWidth / width, limitHeight / height);
    return objects->CreateSizedImageObject(nullptr, 0, 0, static_cast<float>(std::ceil(width * scale)),
                                           static_cast<float>(std::ceil(height * scale)), image, out) &&
           *out != nullptr;
}

void FitObjectToPage(YOMObject* page, YOMObject* object, bool centre)
{
    if (object == nullptr)
        return;
    YOSPOINT p1{0, 0}, p2{kPageWidth, kPageHeight};
    float pageAngle = 0;
    if (page != nullptr)
        page->GetGeometry(&p1, &p2, &pageAngle);
    float pw = 0, ph = 0;
    Size(p1, p2, &pw, &ph);
    float usableWidth = kUsableShare * kPageWidth, usableHeight = kUsableShare * kPageHeight;
    if (std::fabs(pw) >= 0.0001f && std::fabs(ph) >= 0.0001f)
        usableWidth = kUsableShare * pw, usableHeight = kUsableShare * ph;

    YOSPOINT a{}, b{};
    float angle = 0;
    if (!object->GetGeometry(&a, &b, &angle))
        return;
    float ow = 0, oh = 0;
    Size(a, b, &ow, &oh);
    const float sx = ow > usableWidth ? usableWidth / ow : 1.0f;
    const float sy = oh > usableHeight ? usableHeight / oh : 1.0f;
    if (sx < 1.0f || sy < 1.0f)
    {
        const float s = std::min(sx, sy);
        const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
        a = YOSPOINT{cx + (a.x - cx) * s, cy + (a.y - cy) * s};
        b = YOSPOINT{cx + (b.x - cx) * s, cy + (b.y - cy) * s};
        object->SetGeometry(a, b, angle);
    }
    if (centre)
    {
        const float dx = (p1.x + p2.x) / 2 - (a.x + b.x) / 2;
        const float dy = (p1.y + p2.y) / 2 - (a.y + b.y) / 2;
        object->SetGeometry(YOSPOINT{a.x + dx, a.y + dy}, YOSPOINT{b.x + dx, b.y + dy}, angle);
    }
}
