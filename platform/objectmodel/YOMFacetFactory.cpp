// The factory's creators of region areas, attachments and multimedia objects.
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YOMFacetsImpl.h"
#include "YOMInkFiles.h"
#include "YOMObjectFactoryImpl.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace
{
// The unpack folder a path lies in, held by what is made of it.
YOMUnpackedFolder FolderOf(const std::wstring& path)
{
    // The path goes in as UTF-8, the form the shared folders are kept in. The result is one share
    // of the folder, and the folder is removed once its last holder goes, so whatever is made from
    // the path has to keep it.
    return yomink::FindSharedDocumentFolder(YDKToUTF8(path.c_str()));
}
} // namespace

// A null name or value is handed on as null, not turned into an empty string. Only a null `out` is
// refused.
YOSBOOL YOMObjectFactoryImpl::CreateRegionArea(YOSShape* shape, YOSString* name, YOSString* value, uint32_t flags,
                                               YOMRegionArea** out)
{
    if (out == nullptr)
        return 0;
    *out = YOMCreateRegionArea(shape, name != nullptr ? name->GetBuffer() : nullptr,
                               value != nullptr ? value->GetBuffer() : nullptr, flags);
    return 1;
}

// `folder` and `temporary` are flags in integer form: any nonzero value, 1 or 2 alike, counts as
// true. `out` is cleared before the path is checked, so a refused call leaves null there.
YOSBOOL YOMObjectFactoryImpl::CreateAttachment(const wchar_t* path, uint32_t folder, uint32_t temporary,
                                               YOMAttachment** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (path == nullptr || *path == 0)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"No attachment without a path");
        return 0;
    }
    *out = YOMCreateAttachment(path, folder != 0, temporary != 0, FolderOf(path));
    return 1;
}

YOSBOOL YOMObjectFactoryImpl::CreateRotatedMultimediaObject(float x1, float y1, float x2, float y2, float angle,
                                                            YMSMultimediaClip* clip, YGSImage* preview,
                                                            uint32_t transparency, YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    std::wstring path, type;
    // The address of the local `preview` is passed so that a caller's null can be replaced by the
    // clip's own picture. The clip keeps that picture, so nothing is released here.
    if (!YOMClipMedia(clip, path, type, &preview))
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"No multimedia object without a clip that names its media");
        return 0;
    }
    // The node is made only after the clip has named its media, so the refusals above have nothing
    // to undo.
    YOMNode* node = YOMNode::Create(YOM_OBJECT_MULTIMEDIA);
    node->InitGeometry(x1, y1, x2, y2, angle);
    node->InitStyle(1.0f, 0xFF000000u, 0, 0, YOM_COLOR_NONE, transparency);
    YOMSetMedia(node, path.c_str(), nullptr, type.c_str(), preview, clip, FolderOf(path));
    *out = node->AsObject();
    return 1;
}

YOSBOOL YOMObjectFactoryImpl::CreateMediaObject(float x1, float y1, float x2, float y2, float angle,
                                                const wchar_t* path, const wchar_t* type, YGSImage* preview,
                                                uint32_t transparency, YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // A null path makes an object without media (its player draws it from
    // the object's metadata); an empty one is a caller's mistake.
    if (path != nullptr && *path == 0)
    {
        YDK_LOG(YOS_LOG_STATUS, this, L"No multimedia object without a media file");
        return 0;
    }
    YOMNode* node = YOMNode::Create(YOM_OBJECT_MULTIMEDIA);
    node->InitGeometry(x1, y1, x2, y2, angle);
    node->InitStyle(1.0f, 0xFF000000u, 0, 0, YOM_COLOR_NONE, transparency);
    // A null path must not reach FolderOf, whose std::wstring parameter cannot be built from a
    // null pointer; it gets an empty folder share instead. A null type becomes an empty string.
    YOMSetMedia(node, path, nullptr, type != nullptr ? type : L"", preview, nullptr,
                path != nullptr ? FolderOf(path) : YOMUnpackedFolder());
    *out = node->AsObject();
    return 1;
}

YOSBOOL YOMObjectFactoryImpl::CreateUnpackFolder(YOSString** path, YOSObject** keeper)
{
    // Both outputs are cleared before either is checked, so a caller who passed just one of them
    // still finds null in it after the refusal.
    if (path != nullptr)
        *path = nullptr;
    if (keeper != nullptr)
        *keeper = nullptr;
    if (path == nullptr || keeper == nullptr || g_oObjectFactory.IsNull())
        return 0;
    YOMUnpackedFolder folder = yomink::NewSharedDocumentFolder();
    if (!folder)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"No folder could be made to unpack a document into");
        return 0;
    }
    // On failure the local share lapses with the return. The keeper is made last, so it is never
    // handed out without a path.
    if (!g_oObjectFactory->CreateString(YDKFromUTF8(folder->c_str()).c_str(), path) || *path == nullptr)
        return 0;
    *keeper = YOMCreateUnpackKeeper(std::move(folder));
    return 1;
}

// The box is sized from the preview: at (10, 20) a 640 by 480 picture gives the corners (10, 20)
// and (650, 500).
YOSBOOL YOMObjectFactoryImpl::CreateMultimediaObject(float x, float y, YMSMultimediaClip* clip, YGSImage* preview,
                                                     uint32_t transparency, YOMObject** out)
{
    std::wstring path, type;
    YGSImage* shown = preview;
    if (clip != nullptr)
        YOMClipMedia(clip, path, type, &shown);
    // Each side falls back to 100 on its own, so a picture of width 0 and height 50 gives a box of
    // 100 by 50.
    const float width = shown != nullptr && shown->GetWidth() > 0 ? float(shown->GetWidth()) : 100.0f;
    const float height = shown != nullptr && shown->GetHeight() > 0 ? float(shown->GetHeight()) : 100.0f;
    return CreateRotatedMultimediaObject(x, y, x + width, y + height, 0.0f, clip, shown, transparency, out);
}
