// What a document camera carries beside its picture, reached through the
// vendor extension unit of its video node: the command words of the two
// models, the requests that send a word and read a status byte, and the
// 16-byte message that hands a camera between the processes sharing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class YDCVideoNode;
class YOSEventSource;
class YOSEventTriggerCallback;

// One model's command words (sent as four bytes, least significant first)
// and its status poll interval; other products have all words 0.
struct YDC_COMMAND_WORDS
{
    uint32_t autoFocus;
    uint32_t autoTune;
    uint32_t modeOn;
    uint32_t modeOff;
    uint32_t lightOn;
    uint32_t lightOff;
    uint32_t streamStart;
    uint32_t streamStop;
    uint32_t pollIntervalMs;
};
YDC_COMMAND_WORDS YDCCommandWordsFor(uint32_t productId);

// The extension unit's request (unit 4; selector 1 for product 4, 5 for
// every other product; four data bytes).
constexpr uint8_t YDC_XU_UNIT = 4;
uint8_t YDCExtensionSelector(uint32_t productId);

// SET_CUR of the word's four bytes; a failure is logged.
bool YDCSendCameraCommand(YDCVideoNode& node, int fd, uint32_t productId, uint32_t word);
// SET_CUR of the status request for the code, then GET_CUR: data byte 2 of
// the answer, 0 when either fails (logged, but EIO of the request is not).
uint8_t YDCGetCameraStatus(YDCVideoNode& node, int fd, uint32_t productId, uint16_t code);

// Status byte bits.
constexpr uint8_t YDC_STATUS_VIEW = 0x01;
constexpr uint8_t YDC_STATUS_FREEZE = 0x02;
constexpr uint8_t YDC_STATUS_FLAG2 = 0x04;
constexpr uint8_t YDC_STATUS_ROTATE = 0x08;
constexpr uint8_t YDC_STATUS_FLAG5 = 0x20;
constexpr uint8_t YDC_STATUS_VALID = 0x80;
// The status code of product 4; product 12's codes and the word each
// pressed button is answered with.
constexpr uint16_t YDC_STATUS_CODE_A = 0x0902;
constexpr uint16_t YDC_STATUS_CODE_FLAG2 = 9;
constexpr uint16_t YDC_STATUS_CODE_FREEZE = 10;
constexpr uint16_t YDC_STATUS_CODE_VALID = 16;
constexpr uint16_t YDC_STATUS_CODE_VIEW = 17;
constexpr uint16_t YDC_STATUS_CODE_ROTATE = 18;

// A camera's bus message: 16 (its size), the event id (group and code in
// its low 16 bits), eight zero bytes.
constexpr uint32_t YDC_BUS_MESSAGE_SIZE = 16;
void YDCEncodeBusMessage(uint32_t group, uint32_t code, uint8_t out[YDC_BUS_MESSAGE_SIZE]);
// The code of a message the side takes (the bus host: 1 and 5; a client:
// 6), of group 1; false for anything else. A block that is not a message
// is logged.
bool YDCDecodeBusMessage(const uint8_t* bytes, size_t length, bool busHost, uint32_t* code);
// The message object's name of one camera: "YDCMessageBus_" and the CRC-32
// of the node path's UTF-8 bytes in eight upper-case hex digits.
std::wstring YDCMessageBusName(const std::wstring& path);

// Posts an event of the type, group and code on the source, sent by the
// source itself: the long record with the data value when `withData`, else
// the short one; the trigger runs when the event is let go.
bool YDCPostEvent(YOSEventSource* source, uint32_t typeNumber, uint32_t group, uint32_t code, bool withData,
                  void* data, YOSEventTriggerCallback* trigger = nullptr);

// Waits for either descriptor to turn readable, interrupted waits made
// again: 1 for `fd`, 0 for `wake` (which wins), -1 when select failed
// (logged).
int YDCWaitReadable(int fd, int wake);
