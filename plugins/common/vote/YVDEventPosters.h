// Posting and reading the events of vote devices: the state record (started,
// stopped, device changes) with the device as its data value, and the
// response record, which holds the poster's reference on its response until
// the event is done. Shared by every poster of vote events.
#pragma once

#include <cstdint>

#include "YOSEvents.h"
#include "YVDDevices.h"

// Sender: the posting source; data: the device (YVDDevice*).
typedef YOS_EVENT_RECORD YVD_STATE_EVENT_RECORD;

struct YVD_RESPONSE_EVENT_RECORD
{
    YOS_EVENT_RECORD header;
    void* response;
    YOSEventAccessor responseAccessor;
};

// Posts (type, group, code) with `data` as the data value; with a trigger
// the event owns it (and when no event could be made the trigger runs at
// once).
YOSBOOL YVDPostStateEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code, YOSInterface* data,
                          YOSEventTriggerCallback* trigger = nullptr);
// Posts the response event; takes over one reference to the response, let
// go when the event is done (or at once when none could be made).
YOSBOOL YVDPostResponseEvent(YOSEventSource* source, uint32_t type, YVDDevice* device, YVDResponse* response);
// The same events made, not posted (for a message object's DeserializeEvent).
YOSBOOL YVDMakeStateEvent(YOSEventSource* source, uint32_t type, uint32_t group, uint32_t code, YOSInterface* data,
                          YOSEvent** out);
YOSBOOL YVDMakeResponseEvent(YOSEventSource* source, uint32_t type, YVDDevice* device, YVDResponse* response,
                             YOSEvent** out);
// The response of a response record; null for a record of another size.
YVDResponse* YVDEventResponse(const YOS_EVENT_RECORD* record);

// The posters the byte-stream and network vote transports share: the state
// event (started 0, stopped 1) and the response event, under the vote
// device event type, posted on the device's source with the device as data.
// The response poster takes over the caller's reference on the response.
YOSBOOL YNDFireVoteEvent(uint32_t code, YOSEventSource* source, YVDDevice* device);
YOSBOOL YNDFireVoteResponseEvent(YOSEventSource* source, YVDDevice* device, YVDResponse* response);
// The 16-bit mode word a receiver gets from an assessment's options.
uint16_t YNDVoteModeWord(uint32_t options);
