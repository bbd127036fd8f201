// Multimedia stand-ins of the page view tests: a clip, a player that
// records its input, keys and properties, and a factory keeping every
// player it made.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "yms/YMSMultimedia.h"

namespace fakemultimedia
{
class FakeClip final : public YMSMultimediaClip
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new FakeClip();
        return 1;
    }
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(L"mp4", out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(L"/tmp/none.mp4", out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }

private:
    std::atomic<int32_t> m_count{1};
};

struct PlayerInput
{
    char kind; // d(own), m(ove), u(p)
    float x, y;
};

class FakePlayer final : public YMSMultimediaPlayer
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSInterface>(this, id, out); }
    YOSBOOL GetSize(float* w, float* h) override
    {
        *w = width;
        *h = height;
        return 1;
    }
    // The picture keeps its natural size; the size asked for is noted.
    YOSBOOL SetSize(float w, float h) override
    {
        askedWidth = w;
        askedHeight = h;
        return 1;
    }
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return 0; }
    YOSBOOL Play() override
    {
        state = YMS_PLAYER_PLAYING;
        return 1;
    }
    YOSBOOL Pause() override
    {
        state = YMS_PLAYER_PAUSED;
        return 1;
    }
    YOSBOOL Stop() override
    {
        state = YMS_PLAYER_STOPPED;
        return 1;
    }
    uint32_t GetState() override { return state; }
    YOSBOOL Draw(YGSGraphics*) override { return 1; }
    void OnMouseDown(uint32_t, float x, float y) override { inputs.push_back({'d', x, y}); }
    void OnMouseMove(uint32_t, float x, float y) override { inputs.push_back({'m', x, y}); }
    void OnMouseUp(uint32_t, float x, float y) override { inputs.push_back({'u', x, y}); }
    void OnDoubleClick(uint32_t, float, float) override {}
    void OnCharacter(uint32_t) override {}
    void OnKeyDown(uint32_t key) override { keys.push_back({'d', key}); }
    void OnKeyUp(uint32_t key) override { keys.push_back({'u', key}); }
    void SetFocus(YOSBOOL on) override { focused = on != 0; }
    YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) override
    {
        properties[name] = text;
        ++propertySets;
        return 1;
    }
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override
    {
        const auto found = properties.find(name);
        return found != properties.end() && g_oObjectFactory->CreateString(found->second.c_str(), out);
    }

    float width = 50, height = 50;
    uint32_t state = YMS_PLAYER_STOPPED;
    std::vector<PlayerInput> inputs;
    std::vector<std::pair<char, uint32_t>> keys; // d(own) or u(p), code
    bool focused = false;
    float askedWidth = 0, askedHeight = 0;
    int propertySets = 0;
    std::map<std::wstring, std::wstring> properties;

private:
    std::atomic<int32_t> m_count{1};
};

class FakeMultimediaFactory final : public YMSMultimediaFactory
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YMSMultimediaFactory>(this, id, out);
    }
    YOSBOOL CreateClip(const wchar_t*, const wchar_t*, const wchar_t*, uint32_t, YMSMultimediaClip** out) override
    {
        *out = new FakeClip();
        return 1;
    }
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override
    {
        FakePlayer* player = new FakePlayer();
        player->width = nextWidth;
        player->height = nextHeight;
        player->properties = nextProperties;
        player->Retain();
        players.push_back(YDKPtr<FakePlayer>());
        players.back().Attach(player);
        *out = player;
        return 1;
    }
    float nextWidth = 50, nextHeight = 50;
    std::map<std::wstring, std::wstring> nextProperties;
    std::vector<YDKPtr<FakePlayer>> players;

private:
    std::atomic<int32_t> m_count{1};
};
} // namespace fakemultimedia
