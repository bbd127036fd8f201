// The "AUDIOTABLE" of a resource archive: clip names to the sound files of
// the archive. Read-only once loaded; any thread.
//
// The resource's property cache holds the table's first reference; every
// further reference also holds the resource, so a table handed out keeps
// its archive open.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "YOSResource.h"
#include "yms/YMSMultimedia.h"

class YMSAudioClipTableImpl final : public YMSAudioClipTable
{
public:
    YMSAudioClipTableImpl() = default;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetPropertyName(YOSString** out) override;
    // A clip of the file's bytes through the file serializer of its type.
    YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) override;

    // The AUDIO elements (NAME, FILE) of RESOURCE/AUDIOTABLE in the
    // resource's document; false when either element is missing.
    bool Load(YOSResource* resource);
    // The names of the table, in their order.
    std::vector<std::wstring> GetNames() const;

private:
    ~YMSAudioClipTableImpl() = default;

    std::atomic<int32_t> m_nRefCount{1};
    std::map<std::wstring, std::wstring> m_files;
    YOSResource* m_pResource = nullptr; // not retained by the first reference
};
