/*
 * Builds the event records that name a player and posts them on a source. A record carries plain
 * pointers, so each event is paired with a heap-allocated trigger that holds the player and
 * strings and deletes itself when it fires. All three posting functions fill a header, create the
 * trigger and end in Post, which fires the trigger itself if no event could be made.
 */
#include "player/YMSPlayerEvents.h"

#include "YDKGlobals.h"
#include "YMSModuleServices.h"

namespace
{
void FillHeader(YOS_EVENT_RECORD* header, uint32_t size, uint32_t group, uint32_t code, YOSEventSource* source,
                YMSMultimediaPlayer* player)
{
    // The size is that of the whole record, not of the header, because the redraw and property
    // records go on after it.
    header->size = size;
    header->id = YOSMakeEventId(YMSModuleState().eventType, group, code);
    header->sender = source;
    header->senderAccessor = &YOSEventValueAccessor;
    header->data = player;
    header->dataAccessor = &YOSEventValueAccessor;
}

// The trigger goes with the event; without an event it goes at once.
bool Post(YOSEventSource* source, const YOS_EVENT_RECORD* record, YOSEventCommandTriggerImpl* trigger)
{
    YDKPtr<YOSEvent> event;
    if (source == nullptr || g_oEventFactory.IsNull() || !g_oEventFactory->CreateTriggerEvent(record, trigger, &event) ||
        event.IsNull())
    {
        // The trigger is deleted here and drops what it holds, including an adopted reference, so
        // a failed post leaks nothing. It must not be touched afterwards.
        trigger->OnTrigger();
        return false;
    }
    return source->Post(event) != 0;
}

YDKPtr<YOSString> NewString(const wchar_t* text)
{
    // Stays null without an object factory; null text becomes an empty string.
    YDKPtr<YOSString> string;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateString(text != nullptr ? text : L"", &string);
    return string;
}
} // namespace

YOSEventCommandTriggerImpl::YOSEventCommandTriggerImpl(YOSInterface* player, bool adopt, YOSString* name,
                                                       YOSString* value)
    : m_name(name), m_value(value)
{
    if (adopt)
        m_player.Attach(player);
    else
        m_player.Assign(player);
}

void YOSEventCommandTriggerImpl::OnTrigger()
{
    // Works only for an object made with new; its members release the player and strings as it
    // goes.
    delete this;
}

// With adopt set, the caller has given up its reference whatever the answer is, and must not
// release it again.
bool YMSPostPlayerEvent(YOSEventSource* source, uint32_t group, uint32_t code, YMSMultimediaPlayer* player,
                        bool adopt)
{
    YOS_EVENT_RECORD record = {};
    FillHeader(&record, sizeof(record), group, code, source, player);
    return Post(source, &record, new YOSEventCommandTriggerImpl(player, adopt, nullptr, nullptr));
}

bool YMSPostRedrawEvent(YOSEventSource* source, YMSMultimediaPlayer* player)
{
    YMS_PLAY_STATE_EVENT_RECORD record = {};
    FillHeader(&record.header, sizeof(record), YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_PLAY_STATE, source, player);
    record.playing = 1;
    return Post(source, &record.header, new YOSEventCommandTriggerImpl(player, false, nullptr, nullptr));
}

bool YMSPostPropertyEvent(YOSEventSource* source, YMSMultimediaPlayer* player, const wchar_t* name,
                          const wchar_t* value)
{
    // The local pointers keep the strings alive until the trigger has taken them.
    YDKPtr<YOSString> nameString = NewString(name);
    YDKPtr<YOSString> valueString = NewString(value);
    YMS_CLIP_NOTIFY_EVENT_RECORD record = {};
    FillHeader(&record.header, sizeof(record), YMS_EVENT_GROUP_CLIP, YMS_EVENT_CLIP_NOTIFY, source, player);
    record.name = nameString;
    record.nameAccessor = &YOSEventValueAccessor;
    record.value = valueString;
    record.valueAccessor = &YOSEventValueAccessor;
    return Post(source, &record.header, new YOSEventCommandTriggerImpl(player, false, nameString, valueString));
}
