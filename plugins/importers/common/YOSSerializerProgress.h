// The progress events the import and export serializers post while they
// read or write a file: one YOM_PROGRESS_RECORD a step, handed to the
// caller's receiver, which may ask for the work to end.
#pragma once

#include <cstdint>

class YOMProgressReceiver;

// Event id of the records: group 8, code 0, type number 0 (for plug-ins that
// register no event type of their own).
constexpr uint32_t kYOSSerializerProgressId = 0x800;

// Posts one record (kind YOM_PROGRESS_LOAD or YOM_PROGRESS_SAVE; current
// counts from 1; the percentage is (current x 100 - 100) / total in unsigned
// arithmetic, 0 for a total of 0) to the receiver through the kit's event
// factory. True unless the receiver set the record's `cancel`; true without
// a receiver or an event factory.
bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t kind, uint32_t total, uint32_t current);
// The same with the event id of the poster's own registration of the object
// model's event type (group 8, code 0 of that type number).
bool YOSSerializerProgress(YOMProgressReceiver* receiver, uint32_t eventId, uint32_t kind, uint32_t total,
                           uint32_t current);
