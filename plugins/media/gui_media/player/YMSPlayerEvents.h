// The events of the player proxies and the manager: records of the module's
// event type that name a player, posted as trigger events so that what they
// name stays alive until every host is done with them.
#pragma once

#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YOSObject.h"
#include "yms/YMSMultimedia.h"

// Holds the player and the strings of one event until the event is done,
// then deletes itself.
class YOSEventCommandTriggerImpl final : public YOSEventTriggerCallback
{
public:
    // The player is retained; with `adopt` the caller's reference is taken
    // over instead.
    YOSEventCommandTriggerImpl(YOSInterface* player, bool adopt, YOSString* name, YOSString* value);
    void OnTrigger() override;

private:
    YDKPtr<YOSInterface> m_player;
    YDKPtr<YOSString> m_name;
    YDKPtr<YOSString> m_value;
};

// Posts group/code on the source with the player (24-byte form). With
// `adopt` the event takes over one reference the caller holds on the player,
// also when nothing could be posted.
bool YMSPostPlayerEvent(YOSEventSource* source, uint32_t group, uint32_t code, YMSMultimediaPlayer* player,
                        bool adopt = false);
// The redraw request: group 2 code 0 with the value 1.
bool YMSPostRedrawEvent(YOSEventSource* source, YMSMultimediaPlayer* player);
// A property change: group 2 code 1 with new strings of the name and value.
bool YMSPostPropertyEvent(YOSEventSource* source, YMSMultimediaPlayer* player, const wchar_t* name,
                          const wchar_t* value);
