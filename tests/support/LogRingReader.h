// Reads this test process's log ring as an outside log viewer would: the
// shared object opened read-only by name and decoded by the published byte
// offsets. No fork: a sanitized test process copies gigabytes of page tables
// in one, and tests read the ring every few milliseconds while they wait.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yoreltest
{
struct RawRecord
{
    std::string file;     // up to the first NUL, at most 128 bytes
    bool fileTerminated;  // the field holds a NUL
    std::string function;
    bool functionTerminated;
    int32_t line;
    int32_t level;
    int16_t reserved;
    int32_t processId;
    int32_t threadId;
    int64_t timeStamp;
    uint32_t colour;
    uint64_t object;
    std::string text;
    bool textTerminated;
};

struct RingSnapshot
{
    bool opened = false;
    uint32_t mode = 0; // permission bits of the object
    uint32_t owner = 0;
    uint64_t objectSize = 0;
    uint32_t addressWord = 0;
    uint32_t version = 0;
    uint32_t headerSize = 0;
    uint32_t writeIndex = 0;
    uint32_t readIndex = 0;
    uint8_t eventSignalled = 0;
    std::vector<RawRecord> unread; // oldest first
};

// At most `maxRecords` unread records are decoded.
RingSnapshot ReadLogRing(uint32_t maxRecords = 1000);

// The texts of the unread records written by `function`.
std::vector<std::string> TextsFrom(const RingSnapshot& ring, const std::string& function);

// The texts of the unread level-2 records (errors and warnings) of this
// process's ring that hold the text.
std::vector<std::string> ErrorsHolding(const std::string& text, uint32_t maxRecords = 20000);
} // namespace yoreltest
