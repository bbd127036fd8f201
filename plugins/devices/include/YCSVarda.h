// The wireless pen's control interface, answered by its protocol object
// (QueryInterface on the YBSProtocol the device source made for the pen's
// hub connection), and the pen events it posts on its own event source.
//
// Pen events go out under YCS_EVENT_TYPE_VARDA with the ids
// T << 16 | group << 8 | code, only while the event mode is 1.
#pragma once

#include <cstdint>

#include "YOSEvents.h"

class YOSEventSource;

// Event groups and codes.
constexpr uint32_t YCS_VARDA_GROUP_REQUEST = 0;
constexpr uint32_t YCS_VARDA_ACKNOWLEDGED = 0;   // YCS_VARDA_VALUE_RECORD: request code
constexpr uint32_t YCS_VARDA_REFUSED = 1;        // YCS_VARDA_REFUSED_RECORD
constexpr uint32_t YCS_VARDA_GROUP_STATUS = 1;   // code 0, YCS_VARDA_VALUE_RECORD: status word (-1 when asked)
constexpr uint32_t YCS_VARDA_GROUP_MODE = 2;     // code 0, YCS_VARDA_VALUE_RECORD: mode (-1 when asked)
constexpr uint32_t YCS_VARDA_GROUP_REPLY = 3;    // code 0: YCS_VARDA_REPLY_RECORD, or YCS_VARDA_REPLY18_RECORD

// Every record starts with the core's long record: sender the pen's event
// source, no data value.
struct YCS_VARDA_VALUE_RECORD
{
    YOS_EVENT_RECORD header;
    int32_t value;
};

// A request acknowledged with a non-zero status; `length` bytes of the
// acknowledgement after its status byte follow the record.
struct YCS_VARDA_REFUSED_RECORD
{
    YOS_EVENT_RECORD header;
    int32_t request;
    uint8_t status;
    uint8_t pad[3];
    uint32_t length;
};

// Replies 7, 16 and 17: `length` bytes (the reply's command, its length
// byte and its payload) follow the record.
struct YCS_VARDA_REPLY_RECORD
{
    YOS_EVENT_RECORD header;
    uint32_t length;
};

// Reply 18: its bytes 3 and 4 and nine 16-bit values.
struct YCS_VARDA_REPLY18_RECORD
{
    YOS_EVENT_RECORD header;
    uint8_t first;
    uint8_t second;
    int16_t values[9];
};

// Request codes the acknowledgement events carry (the pen's command bytes
// 0x51, 0xD0, 0xD1 stand for themselves).
constexpr int32_t YCS_VARDA_REQUEST_MODE = 0;       // 0x81
constexpr int32_t YCS_VARDA_REQUEST_OPTION = 256;   // 0x85
constexpr int32_t YCS_VARDA_REQUEST_8E = 4096;      // 0x8E
constexpr int32_t YCS_VARDA_REQUEST_97 = 257;       // 0x97

class YCSVarda : public YOSInterface
{
public:
    // Pen events are posted only while it is 1.
    virtual void SetEventMode(int32_t mode) = 0;
    virtual int32_t GetEventMode() = 0;
    // Four words: the two numbers of the last version reply, then zeros.
    virtual void GetVersion(uint32_t out[4]) = 0;
    // Four words: the two numbers of the last information reply, then zeros.
    virtual void GetInfo(uint32_t out[4]) = 0;
    // 0 or 1 (anything else: false, nothing sent); stored when written.
    virtual YOSBOOL SetMode(int32_t mode) = 0;
    virtual YOSBOOL RequestMode() = 0;
    // 0, 1, or -1 when not reported.
    virtual int32_t GetMode() = 0;
    virtual YOSBOOL RequestStatus() = 0;
    // The status word of the last status reply; -1 when not reported.
    virtual int32_t GetStatus() = 0;
    virtual YOSBOOL SetOption(uint8_t value) = 0;
    // data[0] is the command, data[1 .. length] the payload; more than 112
    // payload bytes: false, nothing sent.
    virtual YOSBOOL SendCommand(const uint8_t* data, uint32_t length) = 0;
    virtual uint32_t GetFeatures() = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};
