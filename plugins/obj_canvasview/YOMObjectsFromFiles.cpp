/*
 * Turns a file into one page object, with the file's extension choosing the loader.
 * CreateObjectFromFile sends documents to the document loader, decoded pictures to
 * CreatePictureObject and media files to a clip with a preview image. A picture's size is settled
 * before its object is created, while a media object is created first and then shrunk and centred
 * by FitObjectToPage. A caller that gets true owns the object in the out pointer.
 */
#include "YOMObjectsFromFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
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

YDKPtr<YOMObject> MediaObject(const wchar_t* path, const std::wstring& extension)
{
    YDKPtr<YOMObject> object;
    YDKPtr<YMSMultimediaFactory> media = YOMBoundService(g_oMultimediaFactory);
    YDKPtr<YOMObjectFactory> objects = YOMBoundService(YOMGlobals().objectFactory);
    YDKPtr<YMSMultimediaClip> clip;
    YGSImage* preview = nullptr; // kept by the clip
    // GetPreviewImage reports success as 0, while CreateClip reports it as true, hence the
    // opposite tests.
    if (media.IsNull() || objects.IsNull() || !media->CreateClip(path, nullptr, extension.c_str(), 0, &clip) ||
        clip.IsNull() || clip->GetPreviewImage(&preview, nullptr) != 0)
        return object;
    // No page is known yet, so the object is fitted to the default size and centred on 683, 384.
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
    const std::wstring extension = YOMFileExtension(path);
    if (extension.empty())
        return false;
    YDKPtr<YOMObject> object;
    // An exact, case-sensitive comparison, so it relies on the spelling YOMFileExtension returns.
    if (extension == L"ink")
    {
        // Zero means success here. The release makes sure that a failed load ends as null and
        // false.
        if (LoadDocumentFile(path, nullptr, nullptr, &object) != 0)
            object.Release();
    }
    else if (IsPictureFileType(extension.c_str()))
    {
        YDKPtr<YGSBitmapImage> picture = YOMLoadPictureFile(path, extension);
        // A picture without width or height would become an object of no size. The low byte of the
        // flags is replaced so that the size rule applies whoever asked, and the higher bits pass
        // through: 0x105 becomes 0x102.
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
    YDKPtr<YOMObjectFactory> objects = YOMBoundService(YOMGlobals().objectFactory);
    if (image == nullptr || objects.IsNull())
        return false;
    const bool bitmap = image->GetTypeId() != nullptr && YOSIsEqualId(*image->GetTypeId(), IID_YGSBitmapImage);
    // YOM_INSERT_NO_RESIZE lies inside these bits: 0x100 with 0x400 gives code 5, which sets no
    // limit either.
    const uint32_t code = (flags >> 8) & 0xFF;
    double limitWidth = 0, limitHeight = 0;
    if (code == 1)
        limitWidth = 640, limitHeight = 480;
    else if (code == 2)
        limitWidth = 1366, limitHeight = 768;
    const double width = image->GetWidth(), height = image->GetHeight();
    // With code 1 a 660 x 500 bitmap keeps its size, since it is within 670 x 510. Images other
    // than bitmaps are not resized here.
    if (!bitmap || (flags & (YOM_INSERT_NO_RESIZE | YOM_INSERT_KEEP_SIZE)) != 0 ||
        (flags & 0xFF) != YOM_INSERT_BY_USER || limitWidth == 0 ||
        (width <= limitWidth + kSizeTolerance && height <= limitHeight + kSizeTolerance))
        return objects->CreateImageObject(nullptr, 0, 0, image, out) && *out != nullptr;
    // With code 1 a 1280 x 720 picture has ratios 0.5 and 0.67 and becomes 640 x 360. Rounding up
    // keeps a very thin picture at least one pixel high.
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
    // Size cuts to whole numbers, so a page narrower or lower than one unit counts as 0 and the
    // default size stays in use.
    if (std::fabs(pw) >= 0.0001f && std::fabs(ph) >= 0.0001f)
        usableWidth = kUsableShare * pw, usableHeight = kUsableShare * ph;

    YOSPOINT a{}, b{};
    float angle = 0;
    if (!object->GetGeometry(&a, &b, &angle))
        return;
    float ow = 0, oh = 0;
    Size(a, b, &ow, &oh);
    // Factors stop at 1, so small objects are not enlarged. On the default page 1229.4 x 691.2 is
    // usable: a 2000 x 500 object gets 0.6147 and 1, and the smaller one is applied to both axes.
    const float sx = ow > usableWidth ? usableWidth / ow : 1.0f;
    const float sy = oh > usableHeight ? usableHeight / oh : 1.0f;
    if (sx < 1.0f || sy < 1.0f)
    {
        const float s = std::min(sx, sy);
        const float cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
        // Scaling both corners about their midpoint keeps the centre, the proportions and the
        // corner order.
        a = YOSPOINT{cx + (a.x - cx) * s, cy + (a.y - cy) * s};
        b = YOSPOINT{cx + (b.x - cx) * s, cy + (b.y - cy) * s};
        object->SetGeometry(a, b, angle);
    }
    if (centre)
    {
        // The corners already hold the shrunk size, so this is a pure shift.
        const float dx = (p1.x + p2.x) / 2 - (a.x + b.x) / 2;
        const float dy = (p1.y + p2.y) / 2 - (a.y + b.y) / 2;
        object->SetGeometry(YOSPOINT{a.x + dx, a.y + dy}, YOSPOINT{b.x + dx, b.y + dy}, angle);
    }
}

bool YOMIsRegularFile(const wchar_t* path)
{
    // stat follows symbolic links, so a link to a regular file passes.
    struct stat info;
    return path != nullptr && ::stat(YDKToUTF8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

YDKPtr<YGSBitmapImage> YOMLoadPictureFile(const wchar_t* path, const std::wstring& extension)
{
    YDKPtr<YGSBitmapImage> picture;
    YDKLoadImageFromFile(path, extension.c_str(), &picture);
    return picture;
}
