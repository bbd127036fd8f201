// The bytes in which the vote manager passes its change events and the
// active class to the other programs: a 40-byte little-endian record per
// event and a 4-byte class id. Pure codec, no core needed.
#pragma once

#include <cstdint>

#include "YOSSystem.h"

// What the objects of an event are, in the record's "kind" word.
enum YVMEventKind : int32_t
{
    YVM_KIND_CLASS = 0,
    YVM_KIND_STUDENT = 1,
    YVM_KIND_ATTENDANCE = 2, // student, class, date
    YVM_KIND_CLASS_STUDENT = 3,
    YVM_KIND_SESSION = 4,
    YVM_KIND_SESSION_STUDENT = 5,
    YVM_KIND_SESSION_QUESTION = 6,
    YVM_KIND_RESPONSE = 7, // session, question, student
    YVM_KIND_NONE = -1,    // not a vote model event, or nothing carried
};

constexpr uint32_t YVM_EVENT_RECORD_SIZE = 40;
constexpr uint32_t YVM_ACTIVE_CLASS_SIZE = 4;
constexpr int32_t YVM_NO_ID = -1;

struct YVMEventRecord
{
    uint32_t group = 0;
    uint32_t code = 0;
    int32_t kind = YVM_KIND_NONE;
    int32_t ids[3] = {YVM_NO_ID, YVM_NO_ID, YVM_NO_ID};
    YOS_SYSTEM_TIME date{}; // kind 2 only
};

// Offsets 0 group, 4 code, 8 kind, 12/16/20 ids, 24 the date's eight 16-bit
// fields.
void YVMWriteEventRecord(const YVMEventRecord& record, uint8_t (&bytes)[YVM_EVENT_RECORD_SIZE]);
// False unless exactly 40 bytes.
bool YVMReadEventRecord(const uint8_t* bytes, uint32_t size, YVMEventRecord* record);

void YVMWriteClassId(int32_t id, uint8_t (&bytes)[YVM_ACTIVE_CLASS_SIZE]);
// False unless exactly 4 bytes.
bool YVMReadClassId(const uint8_t* bytes, uint32_t size, int32_t* id);
