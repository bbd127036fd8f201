// Audio cues for the document manager's tests: a clip table that knows the
// page cues and a player that records what it was asked to play.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YorelCounted.h"
#include "yms/YMSMultimedia.h"

namespace canvastest
{
class CueClip final : public yoreldouble::Counted<YMSAudioClip, YOSObject>
{
public:
    explicit CueClip(std::wstring name) : name(std::move(name)) {}
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new CueClip(name);
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSAudioClip; }
    const std::wstring name;
};

class CueTable final : public yoreldouble::Counted<YMSAudioClipTable, YOSResourceProperty>
{
public:
    YOSBOOL GetPropertyName(YOSString** out) override { return g_oObjectFactory->CreateString(L"AUDIOTABLE", out); }
    YOSBOOL GetClip(const wchar_t* name, YMSAudioClip** out) override
    {
        *out = nullptr;
        const std::wstring key(name);
        if (key != L"AUDIO_NEW_PAGE" && key != L"AUDIO_PRINT_PAGE" && key != L"AUDIO_DEVICE_DISCONNECTED")
            return 0;
        *out = new CueClip(name);
        return 1;
    }
};

// What the player was asked to play: "name/flags".
class CuePlayer final : public yoreldouble::Counted<YMSAudioPlayer>
{
public:
    YOSBOOL Play(YMSAudioClip* clip, uint32_t flags) override
    {
        played.push_back(YDKToUTF8(static_cast<CueClip*>(clip)->name.c_str()) + "/" + std::to_string(flags));
        return 1;
    }
    std::vector<std::string> played;
};
} // namespace canvastest
