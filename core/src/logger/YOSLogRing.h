// The shared-memory log ring: the format every process of the suite writes
// and an outside log viewer reads.
//
// Name: "/yorelLogSharedMemory-<uid>" (one ring per user; the environment
// variable YOREL_LOG_NAME replaces "yorelLogSharedMemory", so that parallel
// tests keep rings of their own). Mode 0600, owned by the user.
//
// All fields are little-endian. Layout of the object (offsets in bytes):
//
//   object offset  size   field
//   0              4      mapping-address word: always 0 (no address hint)
//   4              H      header YOS_LOG_HEADER, H = its header-size field
//   4 + H          65536 x 808  the ring: slot 0 first
//
// YOS_LOG_HEADER (offsets relative to the header, which starts at object
// offset 4; every pthread object lands on an 8-byte boundary of the mapping):
//
//   0    4   version: 0x20001 (major 2 in the high 16 bits). Written last by
//            the creator; 0 while the creator is still setting the ring up.
//   4    4   header size H: 252. Readers find slot 0 at header + H.
//   8    4   write index: number of records ever written (mod 2^32)
//   12   4   read index: number of records consumed or given up
//   16   4   ring mutex attribute (process-shared, error-checking, robust)
//   20   40  ring mutex
//   60   1   event: manual-reset flag (1)
//   61   1   event: signalled (0 or 1)
//   62   2   fill
//   64   4   event mutex attribute (process-shared, error-checking, robust)
//   68   40  event mutex
//   108  4   event condition attribute (process-shared, monotonic clock)
//   112  4   fill
//   116  48  event condition variable
//   164  88  reserved, zero
//
// The record of counter value n lies in slot n & 0xFFFF. Unread records are
// write index - read index (mod 2^32), never more than 65535 after a write.
// Writers and readers take the ring mutex for the copy and the index update;
// the writer that makes the ring non-empty signals the event, and the reader
// that empties it resets it.
//
// YOS_LOG_RECORD (808 bytes):
//
//   0    128  source file name; NUL-terminated unless 128 bytes or longer
//   128  128  function name, same rule
//   256  4    line
//   260  4    level (0 status, 1 tracing, 2 errors), as passed
//   264  2    reserved, 0
//   266  2    fill, 0
//   268  4    process id
//   272  4    kernel thread id
//   276  8    time stamp: milliseconds since 1970-01-01 UTC
//   284  4    colour word, 32-bit ARGB
//   288  8    address of the object that logged, or 0
//   296  512  text: UTF-8, at most 511 bytes cut on a character boundary,
//             NUL-terminated, without trailing CR or LF
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

constexpr uint32_t YOS_LOG_VERSION = 0x20001;
constexpr uint32_t YOS_LOG_MAJOR_VERSION = 2;
constexpr uint32_t YOS_LOG_RECORD_COUNT = 65536;
constexpr uint32_t YOS_LOG_SLOT_MASK = YOS_LOG_RECORD_COUNT - 1;
constexpr uint32_t YOS_LOG_NAME_LENGTH = 128;
constexpr uint32_t YOS_LOG_TEXT_SIZE = 512;

#pragma pack(push, 4)
struct YOS_LOG_RECORD
{
    char file[YOS_LOG_NAME_LENGTH];
    char function[YOS_LOG_NAME_LENGTH];
    int32_t line;
    int32_t level;
    int16_t reserved;
    int16_t fill;
    int32_t processId;
    int32_t threadId;
    int64_t timeStamp;
    uint32_t colour;
    uint64_t object;
    char text[YOS_LOG_TEXT_SIZE];
};
#pragma pack(pop)

static_assert(sizeof(YOS_LOG_RECORD) == 808, "log records are 808 bytes");
static_assert(offsetof(YOS_LOG_RECORD, line) == 256, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, reserved) == 264, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, processId) == 268, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, timeStamp) == 276, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, colour) == 284, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, object) == 288, "record layout");
static_assert(offsetof(YOS_LOG_RECORD, text) == 296, "record layout");

// Header field offsets, relative to the header.
namespace YOSLogHeader
{
constexpr size_t kObjectOffset = 4; // the header's place in the object
constexpr size_t kVersion = 0;
constexpr size_t kHeaderSize = 4;
constexpr size_t kWriteIndex = 8;
constexpr size_t kReadIndex = 12;
constexpr size_t kMutexBlock = 16; // attribute, then mutex at +4
constexpr size_t kMutex = 20;
constexpr size_t kEventBlock = 60; // the event's fields below
constexpr size_t kEventManualReset = 60;
constexpr size_t kEventSignalled = 61;
constexpr size_t kEventMutexAttr = 64;
constexpr size_t kEventMutex = 68;
constexpr size_t kEventCondAttr = 108;
constexpr size_t kEventCond = 116;
constexpr size_t kSize = 252;

static_assert(sizeof(pthread_mutexattr_t) <= 4 && sizeof(pthread_condattr_t) <= 4, "attribute fields");
static_assert(sizeof(pthread_mutex_t) <= 40 && sizeof(pthread_cond_t) <= 48, "pthread fields");
static_assert((kObjectOffset + kMutex) % 8 == 0 && (kObjectOffset + kEventMutex) % 8 == 0 &&
                  (kObjectOffset + kEventCond) % 8 == 0,
              "pthread objects are 8-byte aligned in the mapping");
static_assert(kEventCond + 48 <= kSize, "header holds the event");
} // namespace YOSLogHeader

// Bytes of header plus ring, and of the whole object.
constexpr size_t YOS_LOG_DATA_SIZE = YOSLogHeader::kSize + size_t(YOS_LOG_RECORD_COUNT) * sizeof(YOS_LOG_RECORD);
constexpr size_t YOS_LOG_OBJECT_SIZE = YOSLogHeader::kObjectOffset + YOS_LOG_DATA_SIZE;

// The ring's shared-memory name for this user, with the leading "/".
void YOSGetLogRingName(char* buffer, size_t size);
