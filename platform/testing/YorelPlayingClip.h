// A clip that plays itself (YMSClipPlayerSource), for the tests of
// multimedia windows and of the clips drawn natively: each player it hands
// out is what the maker makes (null: none).
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "YDKGlobals.h"
#include "yms/YMSMultimedia.h"

namespace yoreldouble
{
// One counted object serves as both the clip and the source of its players. A caller asks the clip
// for IID_YMSClipPlayerSource through QueryInterface, then calls CreateClipPlayer, which runs the
// maker anew each time.
class PlayingClip final : public YMSMultimediaClip, public YMSClipPlayerSource
{
public:
    explicit PlayingClip(std::function<YMSMultimediaPlayer*()> maker) : m_maker(std::move(maker)) {}
    int32_t Retain() override { return ++m_count; }
    // The count is kept in a local because the member is gone after the delete. The single atomic
    // decrement lets just one thread see zero.
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    // The player source is matched first, since the helper below is given only the clip and object
    // types. The cast matters: the second base has its own address within the object.
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, IID_YMSClipPlayerSource))
        {
            Retain();
            *out = static_cast<YMSClipPlayerSource*>(this);
            return 1;
        }
        return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(static_cast<YMSMultimediaClip*>(this), id, out);
    }
    // The copy starts with its own count of 1 and a copy of the maker; anything the maker captured
    // by reference is shared by both clips.
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new PlayingClip(m_maker);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == static_cast<YOSObject*>(this) ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"test", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(L"", out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }
    // An empty maker is tested first because calling an empty std::function throws. The maker's
    // pointer is passed on without a Retain, so the reference it returns becomes the caller's.
    YOSBOOL CreateClipPlayer(YMSMultimediaPlayer** out) override
    {
        *out = m_maker ? m_maker() : nullptr;
        return *out != nullptr;
    }

private:
    std::atomic<int32_t> m_count{1};
    const std::function<YMSMultimediaPlayer*()> m_maker;
};
} // namespace yoreldouble
