// Attachments and multimedia objects.
#include <atomic>

#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKPtr.h"
#include "YOMCounted.h"
#include "YOMFacetsImpl.h"
#include "YOMObjectImpl.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace
{
// Leaves null in `out` before asking the factory, so a failed call does not leave the caller a
// stale pointer. It also fails when no object factory is set.
YOSBOOL NewMediaString(const std::wstring& text, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text.c_str(), out) ? 1 : 0;
}

// Turns a null string object or a null buffer into an empty string, so that callers need to test
// only for emptiness.
std::wstring MediaText(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

// A value object: its fields are set in the constructor and not changed by its methods. A clone
// copies the path and flags and shares the unpacked folder with its source.
class AttachmentImpl final : public YOMCounted<YOMAttachment, YOSObject>
{
public:
    AttachmentImpl(std::wstring path, bool folder, bool temporary, YOMUnpackedFolder unpacked)
        : m_path(std::move(path)), m_bFolder(folder), m_bTemporary(temporary), m_unpacked(std::move(unpacked))
    {
    }

    YOSBOOL Clone(YOSObject** out) override
    {
        if (out == nullptr)
            return 0;
        *out = new AttachmentImpl(m_path, m_bFolder, m_bTemporary, m_unpacked);
        return 1;
    }
    // Orders by path, then plain files before folders, then lasting before temporary ones. Any
    // attachment sorts after null, and against another type the type ids' bytes decide. The
    // unpacked folder takes no part, so two attachments that differ only in it are equal.
    int32_t Compare(YOSObject* other) override
    {
        AttachmentImpl* attachment = dynamic_cast<AttachmentImpl*>(other);
        if (attachment == nullptr)
            return other == nullptr ? 1 : YDKCompareBytes(GetTypeId(), other->GetTypeId(), sizeof(YOSIID));
        if (int32_t o = YDKSign(m_path.compare(attachment->m_path)))
            return o;
        if (m_bFolder != attachment->m_bFolder)
            return m_bFolder ? 1 : -1;
        return m_bTemporary == attachment->m_bTemporary ? 0 : (m_bTemporary ? 1 : -1);
    }
    const YOSIID* GetTypeId() override { return &IID_YOMAttachment; }

    YOSBOOL GetPath(YOSString** out) override { return NewMediaString(m_path, out); }
    YOSBOOL GetName(YOSString** out) override
    {
        std::wstring path = m_path;
        // Drops trailing slashes so that a folder's name is not empty: "/a/b/" becomes "/a/b" and
        // gives "b". The size check stops at a lone "/", whose name comes out empty.
        while (path.size() > 1 && path.back() == L'/')
            path.pop_back();
        const size_t slash = path.find_last_of(L'/');
        return NewMediaString(slash == std::wstring::npos ? path : path.substr(slash + 1), out);
    }
    YOSBOOL IsFolder() override { return m_bFolder ? 1 : 0; }
    YOSBOOL IsTemporary() override { return m_bTemporary ? 1 : 0; }

private:
    std::wstring m_path;
    bool m_bFolder;
    bool m_bTemporary;
    YOMUnpackedFolder m_unpacked; // where the file lies, when unpacked
};

// The keeper of an unpack folder: a value whose copies share the folder.
class UnpackKeeper final : public YOMCounted<YOSObject>
{
public:
    explicit UnpackKeeper(YOMUnpackedFolder folder) : m_folder(std::move(folder)) {}

    YOSBOOL Clone(YOSObject** out) override
    {
        if (out == nullptr)
            return 0;
        *out = new UnpackKeeper(m_folder);
        return 1;
    }
    // Dereferences both folders without a test, which relies on YOMCreateUnpackKeeper making no
    // keeper for a null folder.
    int32_t Compare(YOSObject* other) override
    {
        UnpackKeeper* keeper = dynamic_cast<UnpackKeeper*>(other);
        if (keeper == nullptr)
            return other == nullptr ? 1 : YDKCompareBytes(GetTypeId(), other->GetTypeId(), sizeof(YOSIID));
        return YDKSign(m_folder->compare(*keeper->m_folder));
    }
    const YOSIID* GetTypeId() override { return &IID_YOMUnpackFolder; }

private:
    YOMUnpackedFolder m_folder; // never null
};

// Holds no data of its own: clip, preview and source lie in the node's facets. The plain getters
// look the facets up with YOMFacetsIf and treat null as an object without media.
class MultimediaObjectImpl final : public YOMObjectImpl<YOMMultimediaObject>
{
public:
    MultimediaObjectImpl() : YOMObjectImpl<YOMMultimediaObject>(YOM_OBJECT_MULTIMEDIA) {}

    YOSBOOL GetClip(YMSMultimediaClip** out) override
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        // The factory writes straight into the facets, so a clip made once serves later calls too.
        // If none could be made the field stays null and the next call tries again.
        YOMFacets& facets = YOMFacetsOf(this);
        if (facets.clip == nullptr && !facets.mediaPath.empty())
        {
            // Made on demand: the multimedia plug-in may come after the lesson.
            YDKPtr<YMSMultimediaFactory> factory;
            if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&factory) && !factory.IsNull())
                factory->CreateClip(facets.mediaPath.c_str(),
                                    facets.mediaEntry.empty() ? nullptr : facets.mediaEntry.c_str(),
                                    facets.mediaType.c_str(), YMS_CLIP_COPY, &facets.clip);
        }
        *out = facets.clip;
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }
    YOSBOOL GetPreviewImage(YGSImage** out) override
    {
        if (out == nullptr)
            return 0;
        const YOMFacets* facets = YOMFacetsIf(this);
        *out = facets != nullptr ? facets->preview : nullptr;
        if (*out == nullptr)
            return 0;
        (*out)->Retain();
        return 1;
    }
    YOSBOOL SetPreviewImage(YGSImage* image) override
    {
        if (IsReadOnly())
            return 0;
        YOMChange change(this);
        YOMFacets& facets = YOMFacetsOf(this);
        // The new image is retained before the old one is released. Setting the image that is
        // already there would otherwise risk destroying it between the two steps.
        if (image != nullptr)
            image->Retain();
        YOSSafeRelease(facets.preview);
        facets.preview = image;
        change.Cast(YOM_EVENT_CONTENT_CHANGED, this);
        return 1;
    }
    // The result tells of the path alone. The entry may be left unasked with null, and it comes
    // back null when the media has no entry.
    YOSBOOL GetMediaSource(YOSString** path, YOSString** entry) override
    {
        const YOMFacets* facets = YOMFacetsIf(this);
        if (entry != nullptr)
        {
            *entry = nullptr;
            if (facets != nullptr && !facets->mediaEntry.empty())
                NewMediaString(facets->mediaEntry, entry);
        }
        return NewMediaString(facets != nullptr ? facets->mediaPath : std::wstring(), path);
    }
    YOSBOOL GetMediaType(YOSString** out) override
    {
        const YOMFacets* facets = YOMFacetsIf(this);
        return NewMediaString(facets != nullptr ? facets->mediaType : std::wstring(), out);
    }
};
} // namespace

// Makes a clip at once from a whole file, with no entry name. Null comes back, with a log line,
// when there is no multimedia factory or it yields no clip, so callers must test the result.
YMSMultimediaClip* YOMCreateClipOfFile(const wchar_t* path, const wchar_t* type)
{
    YDKPtr<YMSMultimediaFactory> factory;
    YMSMultimediaClip* clip = nullptr;
    if (!g_oRoot.IsNull() && g_oRoot->GetInterface(&factory) && !factory.IsNull())
        factory->CreateClip(path, nullptr, type, YMS_CLIP_COPY, &clip);
    if (clip == nullptr)
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"No clip of \"%ls\" (%ls): left out", path != nullptr ? path : L"",
                type != nullptr ? type : L"");
    return clip;
}

YOMAttachment* YOMCreateAttachment(const wchar_t* path, bool folder, bool temporary, YOMUnpackedFolder unpacked)
{
    return new AttachmentImpl(path != nullptr ? path : L"", folder, temporary, std::move(unpacked));
}

// Refusing a null folder here is what keeps the keeper's folder non-null for Compare.
YOSObject* YOMCreateUnpackKeeper(YOMUnpackedFolder folder)
{
    return folder ? new UnpackKeeper(std::move(folder)) : nullptr;
}

YOMNode* YOMCreateMultimediaNode()
{
    return new MultimediaObjectImpl();
}

// Fills the facets directly: no read-only check, no undo record and no event. Null strings are
// stored as empty ones, and the node takes its own references to preview and clip, each before the
// old one is released.
void YOMSetMedia(YOMNode* node, const wchar_t* path, const wchar_t* entry, const wchar_t* type, YGSImage* preview,
                 YMSMultimediaClip* clip, YOMUnpackedFolder unpacked)
{
    YOMFacets& facets = YOMFacetsOf(node);
    facets.unpacked = std::move(unpacked);
    facets.mediaPath = path != nullptr ? path : L"";
    facets.mediaEntry = entry != nullptr ? entry : L"";
    facets.mediaType = type != nullptr ? type : L"";
    if (preview != nullptr)
        preview->Retain();
    YOSSafeRelease(facets.preview);
    facets.preview = preview;
    if (clip != nullptr)
        clip->Retain();
    YOSSafeRelease(facets.clip);
    facets.clip = clip;
}

// The media of a clip as a multimedia object keeps them.
bool YOMClipMedia(YMSMultimediaClip* clip, std::wstring& path, std::wstring& type, YGSImage** preview)
{
    YDKPtr<YOSString> file, kind;
    // A clip without a file name has no media to keep, so the outputs stay as they were. A missing
    // type is no failure and becomes an empty string.
    if (clip == nullptr || !clip->GetFileName(&file) || MediaText(file).empty())
        return false;
    clip->GetType(&kind);
    path = MediaText(file);
    type = MediaText(kind);
    // A preview the caller already has wins over the clip's. The pointer stored here is not
    // retained, so the caller must retain it to use it beyond the clip's life.
    if (preview != nullptr && *preview == nullptr)
    {
        YGSImage* made = nullptr; // kept by the clip
        // Here 0 is the result taken as success, the reverse of the YOSBOOL calls around it.
        if (clip->GetPreviewImage(&made, nullptr) == 0)
            *preview = made;
    }
    return true;
}
