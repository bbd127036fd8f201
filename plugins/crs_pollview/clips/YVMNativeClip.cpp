/*
 * Supplies reference-counted clips and players, and decides for an id which clip a caller gets.
 * YVMCreateClip tries the factory's clip first and falls back on a table that maps ids to player
 * makers. The clip from that table holds just its maker and builds a new player per request. A
 * player keeps named texts in a map: SetProperty passes an outside change to the derived player,
 * while ChangeProperty posts the player's own change as an event. YVMReadPlayerEvent is the
 * receiving end of that event and relies on the record layout that ChangeProperty fills.
 */
#include "YVMNativeClip.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKPtr.h"
#include "YVMClipIds.h"
#include "YVMResultsClip.h"
#include "YVMSelfPacedClip.h"

// The drawn size starts as the natural size and changes by SetSize. Without an event factory
// m_pSource stays null, which GetEventSource and ChangeProperty test for.
YVMClipPlayer::YVMClipPlayer(float naturalWidth, float naturalHeight)
    : m_fNaturalWidth(naturalWidth), m_fNaturalHeight(naturalHeight), m_fWidth(naturalWidth),
      m_fHeight(naturalHeight)
{
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YMSMultimediaPlayer*>(this), nullptr, &m_pSource);
}

YVMClipPlayer::~YVMClipPlayer()
{
    YOSSafeRelease(m_pSource);
}

int32_t YVMClipPlayer::Retain()
{
    return ++m_nCount;
}

int32_t YVMClipPlayer::Release()
{
    // The result is kept in a local because no member may be read once the object has deleted
    // itself.
    const int32_t count = --m_nCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YVMClipPlayer::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YMSMultimediaPlayer>(this, id, out);
}

YOSBOOL YVMClipPlayer::GetSize(float* width, float* height)
{
    if (width == nullptr || height == nullptr)
        return 0;
    *width = m_fNaturalWidth;
    *height = m_fNaturalHeight;
    return 1;
}

YOSBOOL YVMClipPlayer::SetSize(float width, float height)
{
    // The negated comparisons also refuse NaN, for which width >= 0 is false; zero is accepted.
    if (!(width >= 0) || !(height >= 0))
        return 0;
    m_fWidth = width;
    m_fHeight = height;
    return 1;
}

YOSBOOL YVMClipPlayer::SetProperty(const wchar_t* name, const wchar_t* text)
{
    if (name == nullptr || *name == 0)
        return 0;
    // A null text is stored as an empty one, so the property still exists and GetProperty succeeds
    // for it.
    m_properties[name] = text != nullptr ? text : L"";
    // The hook gets only the name and reads the text through Property, so the map must be updated
    // first. No event is posted for a change from outside.
    OnPropertySet(name);
    return 1;
}

YOSBOOL YVMClipPlayer::GetProperty(const wchar_t* name, YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr || g_oObjectFactory.IsNull())
        return 0;
    // A name that was never set fails here with *out null, whereas Property returns an empty
    // string for it.
    auto found = m_properties.find(name);
    return found != m_properties.end() && g_oObjectFactory->CreateString(found->second.c_str(), out);
}

YOSBOOL YVMClipPlayer::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_pSource;
    if (m_pSource == nullptr)
        return 0;
    // The caller gets a reference of its own and must release it; the player keeps the one it
    // drops in its destructor.
    m_pSource->Retain();
    return 1;
}

std::wstring YVMClipPlayer::Property(const std::wstring& name) const
{
    auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : std::wstring();
}

namespace
{
// The names an announced event carries live as long as the event.
class PropertyTrigger final : public YOSEventTriggerCallback
{
public:
    PropertyTrigger(YOSString* name, YOSString* value) : m_name(name), m_value(value) {}
    // Deletes itself, so it must be created with new and triggered just once.
    void OnTrigger() override { delete this; }

private:
    YDKPtr<YOSString> m_name;
    YDKPtr<YOSString> m_value;
};
} // namespace

// Does not call OnPropertySet: a derived player updates its own state first and then stores the
// matching text here. The event carries the property's name, not its text, so a listener has to
// ask for the text.
void YVMClipPlayer::ChangeProperty(const std::wstring& name, const std::wstring& text)
{
    // Stored before anything is posted, so a listener that asks on the event finds the new text.
    // The text stays stored even when no event can be made.
    m_properties[name] = text;
    if (m_pSource == nullptr || g_oEventFactory.IsNull() || g_oObjectFactory.IsNull())
        return;
    YDKPtr<YOSString> event, property;
    g_oObjectFactory->CreateString(YMS_PROPERTY_CHANGED, &event);
    g_oObjectFactory->CreateString(name.c_str(), &property);
    if (event.IsNull() || property.IsNull())
        return;
    YMS_CLIP_NOTIFY_EVENT_RECORD record = {};
    // The size of the whole record, not of the header: YVMReadPlayerEvent ignores the name and
    // value of a smaller one.
    record.header.size = sizeof(record);
    record.header.id = YOSMakeEventId(g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER),
                                      YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_NOTIFY);
    record.header.sender = m_pSource;
    record.header.senderAccessor = &YOSEventValueAccessor;
    record.header.data = static_cast<YMSMultimediaPlayer*>(this);
    record.header.dataAccessor = &YOSEventValueAccessor;
    record.name = event;
    record.nameAccessor = &YOSEventValueAccessor;
    record.value = property;
    record.valueAccessor = &YOSEventValueAccessor;
    // The local string pointers end with this method, but the posted event still refers to the
    // strings, so the trigger holds them too.
    auto* trigger = new PropertyTrigger(event, property);
    YDKPtr<YOSEvent> posted;
    if (!g_oEventFactory->CreateTriggerEvent(&record.header, trigger, &posted) || posted.IsNull())
    {
        // No event took the trigger over, so it is run by hand to free itself and its strings.
        trigger->OnTrigger();
        return;
    }
    m_pSource->Post(posted);
}

namespace
{
typedef YVMClipPlayer* (*PlayerMaker)();

YVMClipPlayer* MakeResultsPlayer()
{
    return new YVMResultsClipPlayer();
}

YVMClipPlayer* MakeSelfPacedPlayer()
{
    return new YVMSelfPacedClipPlayer();
}

// The plug-in's own clips by id.
struct NativeKind
{
    const YOSGUID* id;
    PlayerMaker maker;
};
// Both results ids share one player, which picks its chart by the property it is given. The table
// is searched from the top.
const NativeKind kNativeKinds[] = {
    {&YVM_CLIP_QUESTION_RESULTS, &MakeResultsPlayer},
    {&YVM_CLIP_SESSION_RESULTS, &MakeResultsPlayer},
    {&YVM_CLIP_SELF_PACED, &MakeSelfPacedPlayer},
};

// A clip that plays itself: every window showing it gets a new player.
class NativeClip final : public YMSMultimediaClip, public YMSClipPlayerSource
{
public:
    explicit NativeClip(PlayerMaker maker) : m_maker(maker) {}
    int32_t Retain() override { return ++m_nCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (out != nullptr && YOSIsEqualId(id, IID_YMSClipPlayerSource))
        {
            // The new reference belongs to the caller. The cast matters because the two base
            // classes lie at different addresses and a void pointer cannot be adjusted later.
            Retain();
            *out = static_cast<YMSClipPlayerSource*>(this);
            return 1;
        }
        return YOSQueryInterfaceAs<YMSMultimediaClip, YOSObject>(static_cast<YMSMultimediaClip*>(this), id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        // The maker is the clip's whole state, so the copy needs nothing else. It starts with one
        // reference, the caller's.
        if (out == nullptr)
            return 0;
        *out = new NativeClip(m_maker);
        return 1;
    }
    // Compares identity, not content: 0 for this very object, 1 for anything else, a clone
    // included.
    int32_t Compare(YOSObject* other) override { return other == static_cast<YOSObject*>(this) ? 0 : 1; }
    const YOSIID* GetTypeId() override { return &IID_YMSMultimediaClip; }
    YOSBOOL GetType(YOSString** out) override { return Text(L"native", out); }
    YOSBOOL GetFileName(YOSString** out) override { return Text(L"", out); }
    uint32_t GetPreviewImage(YGSImage** out, const wchar_t*) override
    {
        if (out != nullptr)
            *out = nullptr;
        return 2;
    }
    YOSBOOL CreateClipPlayer(YMSMultimediaPlayer** out) override
    {
        // The player is born with a count of one, and that reference passes to the caller.
        if (out == nullptr)
            return 0;
        *out = m_maker();
        return *out != nullptr;
    }

private:
    static YOSBOOL Text(const wchar_t* text, YOSString** out)
    {
        if (out == nullptr)
            return 0;
        *out = nullptr;
        return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text, out);
    }
    std::atomic<int32_t> m_nCount{1};
    const PlayerMaker m_maker;
};
} // namespace

bool YVMCreateNativeClip(const YOSGUID& id, YMSMultimediaClip** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    for (const NativeKind& kind : kNativeKinds)
        if (YOSIsEqualId(id, *kind.id))
        {
            *out = new NativeClip(kind.maker);
            return true;
        }
    return false;
}

bool YVMCreateClip(const YOSGUID& id, YMSMultimediaClip** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    YDKPtr<YMSMultimediaClip> library;
    if (!g_oMultimediaFactory.IsNull() && g_oMultimediaFactory->CreateClipFromId(id, &library) && !library.IsNull())
    {
        // A movie needs a player that opens it; without one the plug-in
        // draws its own.
        YDKPtr<YMSMultimediaPlayer> player;
        // A trial run: the factory may know the id and still have no player able to open the clip.
        if (g_oMultimediaFactory->CreatePlayer(&player) && !player.IsNull() &&
            player->Open(library, nullptr) == YMS_OPEN_OK)
        {
            // The trial player is closed and dropped; only the clip is handed out, and Detach
            // passes its reference on without a release.
            player->Close();
            *out = library.Detach();
            return true;
        }
    }
    // Reached for an unknown id and also for a library clip that did not open, which the smart
    // pointer lets go.
    return YVMCreateNativeClip(id, out);
}

bool YVMReadPlayerEvent(const YOS_EVENT_RECORD* record, std::wstring* changed)
{
    if (changed != nullptr)
        changed->clear();
    if (g_oEventFactory.IsNull() || record == nullptr ||
        YOSEventTypeNumber(record->id) != g_oEventFactory->RegisterEventType(&YMS_EVENT_TYPE_PLAYER))
        return false;
    // Still a player's event, so the answer is true, but there is no name to read. The size is
    // checked before the cast below, which would otherwise read past a short record.
    if (changed == nullptr || YOSEventGroup(record->id) != YMS_EVENT_GROUP_CLIP ||
        YOSEventCode(record->id) != YMS_EVENT_CLIP_NOTIFY || record->size < sizeof(YMS_CLIP_NOTIFY_EVENT_RECORD))
        return true;
    const auto* notify = reinterpret_cast<const YMS_CLIP_NOTIFY_EVENT_RECORD*>(record);
    // The strings are reached through the accessors in the record; a null accessor, string or
    // buffer reads as empty text.
    auto text = [](YOSEventAccessor accessor, YOSString* value) {
        auto* string = accessor != nullptr ? static_cast<YOSString*>(accessor(value, 1)) : nullptr;
        return string != nullptr && string->GetBuffer() != nullptr ? std::wstring(string->GetBuffer())
                                                                   : std::wstring();
    };
    if (text(notify->nameAccessor, notify->name) == YMS_PROPERTY_CHANGED)
        *changed = text(notify->valueAccessor, notify->value);
    return true;
}
