// A multimedia factory that records what it is asked for and makes clips
// of files, for the tests of multimedia objects and of the serializers.
#pragma once

#include <string>
#include <vector>

#include "YDKGlobals.h"
#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace yomtest
{
class RecordingClip final : public yoreldouble::Counted<YMSMultimediaClip, YOSObject>
{
public:
    RecordingClip(std::wstring file, std::wstring type, YGSImage* preview)
        : m_file(std::move(file)), m_type(std::move(type)), m_pPreview(preview)
    {
        if (m_pPreview != nullptr)
            m_pPreview->Retain();
    }
    ~RecordingClip() override { YOSSafeRelease(m_pPreview); }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new RecordingClip(m_file, m_type, m_pPreview);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(m_type.c_str(), out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(m_file.c_str(), out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = m_pPreview;
        return m_pPreview != nullptr ? 0 : 2;
    }

private:
    std::wstring m_file;
    std::wstring m_type;
    YGSImage* m_pPreview;
};

class RecordingMultimediaFactory final : public yoreldouble::Counted<YMSMultimediaFactory>
{
public:
    struct Request
    {
        std::wstring path;
        std::wstring entry;
        std::wstring type;
        uint32_t flags;
    };
    YOSBOOL CreateClip(const wchar_t* path, const wchar_t* entry, const wchar_t* type, uint32_t flags,
                       YMSMultimediaClip** out) override
    {
        requests.push_back(Request{path != nullptr ? path : L"", entry != nullptr ? entry : L"",
                                   type != nullptr ? type : L"", flags});
        *out = nullptr;
        if (refuse || path == nullptr || (entry != nullptr && maker == nullptr))
            return 0;
        const std::wstring file = entry != nullptr ? maker(path, entry) : std::wstring(path);
        if (file.empty())
            return 0;
        *out = new RecordingClip(file, type != nullptr ? type : L"", nullptr);
        return 1;
    }

    std::vector<Request> requests;
    // Makes no clip at all, as a multimedia system that plays nothing.
    bool refuse = false;
    // Copies an entry of a container out to a file and names it.
    std::wstring (*maker)(const wchar_t* container, const wchar_t* entry) = nullptr;
};
} // namespace yomtest
