// Stand-ins for the clipboard tests: multimedia services that know clips by
// file and keep some by id, a data object of the process that asks its
// owner to render offered formats, and a builder of block bytes.
#pragma once

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMClipboardManagerImpl.h"
#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSDataTransfer.h"

namespace cliptest
{
// A clip that is no more than a file name, a type and an optional preview, all fixed at
// construction. FakeMediaFactory makes a new one for every successful call, so two clips of one
// file are different objects; Compare, not the pointer, tells that they match.
class FakeClip final : public yoreldouble::Counted<YMSMultimediaClip, YOSObject>
{
public:
    FakeClip(std::wstring file, std::wstring type, YGSImage* preview)
        : m_file(std::move(file)), m_type(std::move(type)), m_preview(preview)
    {
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new FakeClip(m_file, m_type, m_preview);
        return 1;
    }
    // Zero means the same file name, 1 means anything else, null included; there is no ordering,
    // and type and preview don't count. Any non-null argument must really be a clip, since the
    // cast is unchecked.
    int32_t Compare(YOSObject* other) override
    {
        YDKPtr<YOSString> file;
        YMSMultimediaClip* clip = static_cast<YMSMultimediaClip*>(other);
        return other != nullptr && clip->GetFileName(&file) && m_file == file->GetBuffer() ? 0 : 1;
    }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(m_type.c_str(), out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_file.c_str(), out); }
    // The result is a code, not a YOSBOOL: 0 when there is a preview, 2 when there is none.
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = m_preview.Get();
        return m_preview.IsNull() ? 2 : 0;
    }
    const std::wstring& File() const { return m_file; }

private:
    std::wstring m_file;
    std::wstring m_type;
    YDKPtr<YGSImage> m_preview;
};

// Ids of the clips the manager keeps: files whose name holds "cached".
struct MediaState
{
    // Keyed by the Data1 part of the clip's id.
    std::map<uint32_t, std::wstring> byId;
    // Files of the successful CreateClip calls, in call order; clips from FindClip or Clone are
    // not listed.
    std::vector<std::wstring> created;
    // Read when a clip is made: a later change reaches new clips only.
    YDKPtr<YGSImage> preview;
};

class FakeMediaFactory final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    explicit FakeMediaFactory(MediaState& state) : m_state(state) {}
    YOSBOOL CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type, uint32_t,
                       YMSMultimediaClip** out) override
    {
        *out = nullptr;
        // A path containing "refused" makes creation fail on demand. The test comes before the
        // recording, so a failed call leaves no trace in the created list.
        if (path == nullptr || std::wstring(path).find(L"refused") != std::wstring::npos)
            return 0;
        std::wstring file = path;
        // A clip inside a container gets a joined name: path "a.zip" with entry "b.mp4" becomes
        // "a.zip::b.mp4".
        if (entry != nullptr)
            file += std::wstring(L"::") + entry;
        m_state.created.push_back(file);
        *out = new FakeClip(file, type != nullptr ? type : L"", m_state.preview);
        return 1;
    }
    YOSBOOL FindClip(const YOSGUID& id, YMSMultimediaClip** out) override
    {
        *out = nullptr;
        // Only Data1 is compared; the other fields of the id are ignored.
        auto found = m_state.byId.find(id.Data1);
        if (found == m_state.byId.end())
            return 0;
        *out = new FakeClip(found->second, L"mp4", m_state.preview);
        return 1;
    }

private:
    MediaState& m_state;
};

class FakeMediaManager final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    explicit FakeMediaManager(MediaState& state) : m_state(state) {}
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    // An exact match: "MP4" and ".mp4" are both turned down.
    YOSBOOL IsSupportedExtension(const wchar_t* extension) override { return std::wstring(extension) == L"mp4"; }
    YOSBOOL GetClipId(YMSMultimediaClip* clip, YOSGUID* out) override
    {
        YDKPtr<YOSString> file;
        if (clip == nullptr || !clip->GetFileName(&file) ||
            std::wstring(file->GetBuffer()).find(L"cached") == std::wstring::npos)
            return 0;
        // The size is taken before the insertion below, so the first id is 0xC11D0000 and the next
        // 0xC11D0001. Ids stay unique only while nothing is erased from the map. Asking twice for
        // one clip yields two ids, both leading to the same file.
        const uint32_t id = 0xC11D0000u + uint32_t(m_state.byId.size());
        m_state.byId[id] = file->GetBuffer();
        *out = YOSGUID{id, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
        return 1;
    }

private:
    MediaState& m_state;
};

// A data object of this process: formats given at once, and offers that
// its owner (the clipboard manager) renders when they are first read.
class FakeDataObject final : public yoreldouble::Counted<YWSDataObject>
{
public:
    FakeDataObject(uint32_t kind, YOMClipboardManager* owner = nullptr) : m_kind(kind), m_owner(owner) {}
    uint32_t GetKind() override { return m_kind; }
    YOSBOOL HasFormat(uint32_t format) override { return m_data.count(format) > 0 || m_offers.count(format) > 0; }
    // Every call is counted in reads, failed ones too. An offered format with nothing stored is
    // rendered by the owner, which is expected to store it here through SetData or SetFormatData;
    // hence the lookup comes after that call. A stored null counts as present, so it is not
    // rendered again and the read fails.
    YOSBOOL GetData(uint32_t format, YOSInterface** out) override
    {
        *out = nullptr;
        ++reads[format];
        if (m_data.count(format) == 0 && m_offers.count(format) > 0 && m_owner != nullptr)
            m_owner->RenderData(this, format, 0xFFFFFFFFu);
        auto found = m_data.find(format);
        if (found == m_data.end() || found->second.IsNull())
            return 0;
        *out = found->second.Get();
        (*out)->Retain();
        return 1;
    }
    YOSBOOL SetData(uint32_t format, YOSInterface* data) override
    {
        m_data[format] = YDKPtr<YOSInterface>(data);
        return 1;
    }
    YOSBOOL SetFormatData(uint32_t format, YOSInterface* data, uint32_t) override { return SetData(format, data); }
    YOSBOOL Clear() override
    {
        // The read counts survive, so a test can still check them afterwards.
        m_data.clear();
        m_offers.clear();
        return 1;
    }
    // The window is ignored: rendering goes to the manager given to the constructor. The offer
    // also outlasts Forget, which is what lets the next read render again.
    YOSBOOL OfferFormat(uint32_t format, uint32_t, YWSWindow*) override
    {
        m_offers.insert(format);
        return 1;
    }
    YOSBOOL SetOwner(YWSWindow*) override { return 1; }
    // Forgets what was rendered, so the next read renders again.
    void Forget(uint32_t format) { m_data.erase(format); }

    std::map<uint32_t, int> reads;

private:
    uint32_t m_kind;
    // Not retained: a non-null owner must live as long as offered formats may be read.
    YOMClipboardManager* m_owner;
    std::map<uint32_t, YDKPtr<YOSInterface>> m_data;
    std::set<uint32_t> m_offers;
};

// Block bytes written by hand, in host order.
class Bytes
{
public:
    Bytes& U32(uint32_t value) { return Raw(&value, 4); }
    Bytes& F32(float value) { return Raw(&value, 4); }
    Bytes& Byte(uint8_t value) { return Raw(&value, 1); }
    Bytes& Tag(const YOSIID& id) { return Raw(&id, 16); }
    // The count includes the terminator, and each character takes four bytes whatever the size of
    // wchar_t. "ab" gives 3, 'a', 'b', 0, which is 16 bytes; an empty text gives 1, 0.
    Bytes& Text(const std::wstring& text)
    {
        U32(uint32_t(text.size() + 1));
        for (wchar_t c : text)
            U32(uint32_t(c));
        return U32(0);
    }
    // The source must not point into this object's own bytes, as the insertion may move them; so
    // Append can't be given the object itself.
    Bytes& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    Bytes& Append(const Bytes& other) { return Raw(other.bytes.data(), other.bytes.size()); }
    // The fixed part of an object record with no metadata or steps.
    Bytes& Record(uint32_t type, float x1, float y1, float x2, float y2, float angle = 0.0f)
    {
        // Eight words here, then five words and one byte: 53 bytes in all, so whatever is appended
        // next is not aligned to four.
        U32(type).F32(x1).F32(y1).F32(x2).F32(y2).F32(angle).U32(0).U32(0);
        F32(1.0f).U32(0xFF000000u).U32(0).U32(0).U32(0xFFFFFFFFu).Byte(255);
        return *this;
    }
    Bytes& NoExtras() { return U32(0).U32(0).U32(0); }

    std::vector<uint8_t> bytes;
};
// Drag data as another view's drag offers it: the plug-in's clipboard
// manager renders copies of the objects in the object data format, and lets
// go of its drag set again.
inline YDKPtr<YWSDataObject> DragDataOf(uint32_t kinds, YOSList* objects)
{
    YDKPtr<YWSDataObject> data;
    g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data);
    YOMClipboardManagerImpl* clipboard = YOMGlobals().clipboardManager.Get();
    clipboard->SetObjects(YWS_DATA_KIND_DRAG, kinds, 0, objects);
    // Rendered directly instead of on a first read, because the drag set exists only between the
    // calls before and after this one.
    clipboard->RenderData(data, YOMGlobals().objectDataFormat, 0xFFFFFFFFu);
    clipboard->ReleaseDragObjects(0);
    return data;
}
} // namespace cliptest
