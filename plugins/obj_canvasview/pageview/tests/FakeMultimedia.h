// Multimedia stand-ins of the page view tests: a clip, a player that
// records its input, keys and properties, a factory keeping every player it
// made, and a manager whose caster posts the players' events.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YOSIds.h"
#include "YorelCounted.h"
#include "ygs/YGSGraphics.h"
#include "yms/YMSMultimedia.h"

namespace fakemultimedia
{
// A clip with no media behind it: it carries only a type and a file text, both open for a test to
// change. It is made with new, starts with one reference that belongs to its creator, and deletes
// itself when the last one is released, so it must not live on the stack.
class FakeClip final : public YMSMultimediaClip
{
public:
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        // The new count goes into a local because m_count no longer exists once delete this has
        // run.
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
        // The copy starts with its own single reference, which passes to the caller; the source's
        // count is not carried over.
        FakeClip* copy = new FakeClip();
        copy->type = type;
        copy->file = file;
        *out = copy;
        return 1;
    }
    // Equality is identity: a clone with the same type and file still compares as 1 against its
    // source.
    int32_t Compare(YOSObject* other) override { return other == this ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return g_oObjectFactory->CreateString(type.c_str(), out); }
    YOSBOOL GetFileName(YOSString** out) override { return g_oObjectFactory->CreateString(file.c_str(), out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        *out = nullptr;
        return 2;
    }

    std::wstring type = L"mp4";
    std::wstring file = L"/tmp/none.mp4";

private:
    std::atomic<int32_t> m_count{1};
};

struct PlayerInput
{
    char kind; // d(own), m(ove), u(p), c (double click)
    float x, y;
};

// A player that plays nothing: calls are written into public fields for the test to read, and
// answers come from fields the test or the factory filled beforehand. Only the reference count is
// atomic, so the other fields rely on use from one thread at a time.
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
        // GetSize goes on answering width and height. After SetSize(200, 100) on a default player,
        // askedWidth is 200 while GetSize still gives 50 by 50.
        askedWidth = w;
        askedHeight = h;
        return 1;
    }
    // The clip is neither kept nor looked at, and state does not change; the result is whatever
    // number was set in advance.
    uint32_t Open(YMSMultimediaClip*, const wchar_t*) override { return openResult; }
    YOSBOOL Play() override
    {
        // Play, Pause and Stop change the state silently. No event goes out by itself, so a test
        // that needs listeners to hear of it calls the manager's PostState or PostPlayState
        // afterwards.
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
    // The picture: one colour; what "YMS_PREVIEW_IMAGE" said meanwhile.
    YOSBOOL Draw(YGSGraphics* graphics) override
    {
        // Counted before the null check, so a draw without graphics counts too.
        ++draws;
        const auto preview = properties.find(L"YMS_PREVIEW_IMAGE");
        // This is a snapshot that later property changes leave alone until the next draw. A
        // property that was never set and one set to empty text both read as empty here.
        previewAtDraw = preview != properties.end() ? preview->second : L"";
        if (graphics != nullptr)
            graphics->FillRectangle(0, 0, width, height, picture);
        return 1;
    }
    void OnMouseDown(uint32_t, float x, float y) override { inputs.push_back({'d', x, y}); }
    void OnMouseMove(uint32_t, float x, float y) override { inputs.push_back({'m', x, y}); }
    void OnMouseUp(uint32_t, float x, float y) override { inputs.push_back({'u', x, y}); }
    void OnDoubleClick(uint32_t, float x, float y) override { inputs.push_back({'c', x, y}); }
    void OnCharacter(uint32_t character) override { characters.push_back(character); }
    void OnKeyDown(uint32_t key) override { keys.push_back({'d', key}); }
    void OnKeyUp(uint32_t key) override { keys.push_back({'u', key}); }
    void SetFocus(YOSBOOL on) override { focused = on != 0; }
    YOSBOOL SetProperty(const wchar_t* name, const wchar_t* text) override
    {
        // Both pointers must be non-null, as each becomes a std::wstring. The last value for a
        // name wins.
        properties[name] = text;
        // Calls are counted, not names: setting one name twice leaves one entry and a count of 2.
        // Properties handed over by the factory are not counted.
        ++propertySets;
        return 1;
    }
    YOSBOOL GetProperty(const wchar_t* name, YOSString** out) override
    {
        const auto found = properties.find(name);
        // For an unknown name the && stops early: the result is 0 and out is left untouched, so
        // callers should start with a null pointer.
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
    std::vector<uint32_t> characters;
    uint32_t openResult = 0;
    int draws = 0;
    std::wstring previewAtDraw;
    uint32_t picture = 0xFF2040C0u;

private:
    std::atomic<int32_t> m_count{1};
};

// Hands out fake clips and players. The next... fields are copied into a player while it is being
// created, so a test sets them before the code under test asks for one; they stay in force for
// later players until changed.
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
    YOSBOOL CreateClip(const wchar_t* path, const wchar_t*, const wchar_t* type, uint32_t,
                       YMSMultimediaClip** out) override
    {
        FakeClip* clip = new FakeClip();
        // Clips of the files and types asked for, when the test wants them.
        if (clipsOfFiles && path != nullptr && type != nullptr)
        {
            clip->file = path;
            clip->type = type;
        }
        *out = clip;
        return 1;
    }
    YOSBOOL CreatePlayer(YMSMultimediaPlayer** out) override
    {
        FakePlayer* player = new FakePlayer();
        player->width = nextWidth;
        player->height = nextHeight;
        player->properties = nextProperties;
        player->openResult = nextOpenResult;
        // A new player has one reference and this makes two: one for the players list, one for the
        // caller through out. The list's share lets a test inspect the player after the caller has
        // released it.
        player->Retain();
        players.push_back(YDKPtr<FakePlayer>());
        players.back().Attach(player);
        *out = player;
        return 1;
    }
    float nextWidth = 50, nextHeight = 50;
    bool clipsOfFiles = false;
    std::map<std::wstring, std::wstring> nextProperties;
    uint32_t nextOpenResult = 0;
    // In order of creation, so back() is the newest player.
    std::vector<YDKPtr<FakePlayer>> players;

private:
    std::atomic<int32_t> m_count{1};
};

// The multimedia manager's caster, posting the events players post.
class FakeMultimediaManager final : public yoreldouble::Counted<YMSMultimediaManager>
{
public:
    // The event factory must already be set up when a manager is constructed.
    FakeMultimediaManager() { g_oEventFactory->CreateEventSource(this, nullptr, &m_caster); }
    YOSBOOL EnumerateDevices(uint32_t, YMSDeviceEnumeration** out, uint32_t) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetEventCaster(YOSEventSource** out) override
    {
        *out = YDKPtr<YOSEventSource>(m_caster).Detach();
        return *out != nullptr;
    }
    // The file patterns of each media kind the test gives.
    YOSBOOL GetFilePatterns(uint32_t kind, YOSList** out, uint32_t) override
    {
        *out = nullptr;
        const auto found = patterns.find(kind);
        // An unknown kind is turned away before a list is made, leaving out null. A kind present
        // with no patterns gives an empty list and succeeds.
        if (found == patterns.end() || !g_oObjectFactory->CreateList(out))
            return 0;
        for (const std::wstring& pattern : found->second)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(pattern.c_str(), &text);
            (*out)->AddTail(text);
        }
        return 1;
    }
    std::map<uint32_t, std::vector<std::wstring>> patterns;
    void PostState(YMSMultimediaPlayer* player)
    {
        // The bare header is the whole record here. It carries the player but no state value, so
        // set the player's state before posting.
        YOS_EVENT_RECORD record = Header(player, YMS_EVENT_GROUP_PLAYER, YMS_EVENT_PLAYER_STATE, sizeof(record));
        Post(&record);
    }
    void PostPlayState(YMSMultimediaPlayer* player, bool playing)
    {
        YMS_PLAY_STATE_EVENT_RECORD record{};
        // The size given is that of the full record, not of its header, since Post receives just a
        // pointer to the header. The playing flag is the caller's and leaves the player's own
        // state as it was.
        record.header = Header(player, YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_PLAY_STATE, sizeof(record));
        record.playing = playing ? 1 : 0;
        Post(&record.header);
    }
    // A clip notification: its name and value, kept alive here.
    void PostNotify(YMSMultimediaPlayer* player, const wchar_t* name, const wchar_t* value)
    {
        YMS_CLIP_NOTIFY_EVENT_RECORD record{};
        record.header = Header(player, YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_NOTIFY, sizeof(record));
        m_texts.emplace_back();
        g_oObjectFactory->CreateString(name, &m_texts.back());
        // The record holds a plain pointer to the string while m_texts holds the reference. The
        // next emplace_back may move the smart pointers to new storage, but the string itself
        // stays put, so this pointer remains good.
        record.name = m_texts.back().Get();
        record.nameAccessor = &YOSEventValueAccessor;
        m_texts.emplace_back();
        g_oObjectFactory->CreateString(value, &m_texts.back());
        record.value = m_texts.back().Get();
        record.valueAccessor = &YOSEventValueAccessor;
        Post(&record.header);
    }

private:
    YOS_EVENT_RECORD Header(YMSMultimediaPlayer* player, uint32_t group, uint32_t code, size_t size)
    {
        const uint32_t type = g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER);
        YOS_EVENT_RECORD record{};
        record.size = static_cast<uint32_t>(size);
        record.id = YOSMakeEventId(type, group, code);
        record.sender = m_caster.Get();
        record.senderAccessor = &YOSEventValueAccessor;
        record.data = player;
        record.dataAccessor = &YOSEventValueAccessor;
        // The record's data is a plain pointer, so the player is held here until the manager goes.
        // Each post adds an entry, even for a player already listed.
        m_players.emplace_back(player);
        return record;
    }
    void Post(const YOS_EVENT_RECORD* record)
    {
        YDKPtr<YOSEvent> event;
        // If no event can be made, nothing is posted and the caller gets no sign of it.
        if (g_oEventFactory->CreateEvent(record, &event))
            m_caster->Post(event);
    }
    YDKPtr<YOSEventSource> m_caster;
    std::vector<YDKPtr<YOSString>> m_texts;
    std::vector<YDKPtr<YMSMultimediaPlayer>> m_players;
};
} // namespace fakemultimedia
