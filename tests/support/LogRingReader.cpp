/*
 * Reads the shared-memory log ring from outside, for tests that check what was logged. ReadLogRing
 * gets the mapped object from MapRing, copies the header fields into a snapshot and decodes the
 * unread records, oldest first; TextsFrom and ErrorsHolding then filter such snapshots. The
 * mapping is read-only and the read index is never moved, so reading consumes nothing and the same
 * records can be seen again. One mapping is shared by all calls and is replaced when the object's
 * name, identity or size changes.
 */
#include "LogRingReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "YOSLogRing.h"

namespace yoreltest
{
namespace
{
// The layout as a reader knows it: written out, not taken from the writer's headers.
constexpr size_t kHeaderInObject = 4;
// The text field starts at byte 296 and takes 512, which gives 808.
constexpr size_t kRecordSize = 808;
// A power of two, so it divides the range of the 32-bit indexes evenly and slots stay in sequence
// when an index wraps.
constexpr uint32_t kSlots = 65536;
// The header bytes a snapshot reads (the event flag is byte 61).
constexpr size_t kHeaderWords = 64;

// Copied byte by byte because fields need not be aligned: the header starts at byte 4 of the
// object, and a record's 64-bit time stamp at its byte 276.
template <class T> T At(const uint8_t* base, size_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

std::string Field(const uint8_t* field, size_t size, bool* terminated)
{
    // The search stops at the field's size. A field without a zero byte is taken whole and
    // reported as not terminated, so a test can tell a full field from a properly ended one.
    const void* nul = std::memchr(field, 0, size);
    *terminated = nul != nullptr;
    const size_t length = nul != nullptr ? static_cast<const uint8_t*>(nul) - field : size;
    return std::string(reinterpret_cast<const char*>(field), length);
}

RawRecord Decode(const uint8_t* r)
{
    RawRecord record{};
    record.file = Field(r, 128, &record.fileTerminated);
    record.function = Field(r + 128, 128, &record.functionTerminated);
    record.line = At<int32_t>(r, 256);
    record.level = At<int32_t>(r, 260);
    record.reserved = At<int16_t>(r, 264);
    record.processId = At<int32_t>(r, 268);
    record.threadId = At<int32_t>(r, 272);
    record.timeStamp = At<int64_t>(r, 276);
    record.colour = At<uint32_t>(r, 284);
    record.object = At<uint64_t>(r, 288);
    record.text = Field(r + 296, 512, &record.textTerminated);
    return record;
}

// The ring stays mapped while its object is the same one: a test polls it
// every few milliseconds, and mapping 53 MB afresh each time costs a fault a page.
struct Mapping
{
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    size_t size = 0;
    const uint8_t* base = nullptr;
};

// Returns a borrowed pointer, or null when there is no usable ring. It holds until a later call
// finds a different object and unmaps this one; callers must not unmap it.
const uint8_t* MapRing(struct stat* info)
{
    static std::mutex lock;
    static Mapping mapping;
    char name[64];
    YOSGetLogRingName(name, sizeof(name));
    const int shm = ::shm_open(name, O_RDONLY, 0);
    if (shm < 0)
        return nullptr;
    const bool known = ::fstat(shm, info) == 0;
    std::lock_guard<std::mutex> hold(lock);
    // At least 4 + 64 = 68 bytes are needed, so the header reads, up to byte 61, stay inside the
    // object. The size is looked at only when fstat filled it in.
    if (!known || static_cast<size_t>(info->st_size) < kHeaderInObject + kHeaderWords)
    {
        ::close(shm);
        return nullptr;
    }
    // A ring removed and made again can have the same name, so device and inode are compared too;
    // otherwise the old object's memory would go on being read.
    if (mapping.base == nullptr || mapping.name != name || mapping.device != info->st_dev ||
        mapping.inode != info->st_ino || mapping.size != static_cast<size_t>(info->st_size))
    {
        if (mapping.base != nullptr)
            ::munmap(const_cast<uint8_t*>(mapping.base), mapping.size);
        // Cleared before mapping again: if mmap fails, base is null, the caller sees no ring and
        // the next call tries afresh.
        mapping = Mapping();
        void* mapped = ::mmap(nullptr, static_cast<size_t>(info->st_size), PROT_READ, MAP_SHARED, shm, 0);
        if (mapped != MAP_FAILED)
            mapping = Mapping{name, info->st_dev, info->st_ino, static_cast<size_t>(info->st_size),
                              static_cast<const uint8_t*>(mapped)};
    }
    ::close(shm);
    // The mapping outlives the descriptor closed above.
    return mapping.base;
}
} // namespace

RingSnapshot ReadLogRing(uint32_t maxRecords)
{
    RingSnapshot snapshot;
    struct stat info{};
    const uint8_t* object = MapRing(&info);
    if (object == nullptr)
        return snapshot;
    const uint8_t* header = object + kHeaderInObject;
    snapshot.opened = true;
    snapshot.mode = static_cast<uint32_t>(info.st_mode & 07777);
    snapshot.owner = static_cast<uint32_t>(info.st_uid);
    snapshot.objectSize = static_cast<uint64_t>(info.st_size);
    snapshot.addressWord = At<uint32_t>(object, 0);
    snapshot.version = At<uint32_t>(header, 0);
    snapshot.headerSize = At<uint32_t>(header, 4);
    snapshot.writeIndex = At<uint32_t>(header, 8);
    snapshot.readIndex = At<uint32_t>(header, 12);
    snapshot.eventSignalled = header[61];
    // Unsigned subtraction stays right across the wrap: a write index of 2 and a read index of
    // 4294967295 give 3 unread, in slots 65535, 0 and 1.
    const uint32_t unread = snapshot.writeIndex - snapshot.readIndex;
    const uint32_t count = std::min(unread, maxRecords);
    // A header that would put records past the object is not read through.
    const uint64_t end = kHeaderInObject + uint64_t(snapshot.headerSize) + uint64_t(kSlots) * kRecordSize;
    // The snapshot still says opened and carries the header values, only without records. The sum
    // is made in 64 bits so that a huge header size cannot wrap it to a small one.
    if (end > snapshot.objectSize)
        return snapshot;
    const uint8_t* ring = header + snapshot.headerSize;
    snapshot.unread.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        snapshot.unread.push_back(Decode(ring + ((snapshot.readIndex + i) % kSlots) * kRecordSize));
    return snapshot;
}

// The function name must match whole; the texts keep the ring's order.
std::vector<std::string> TextsFrom(const RingSnapshot& ring, const std::string& function)
{
    std::vector<std::string> texts;
    for (const RawRecord& record : ring.unread)
        if (record.function == function)
            texts.push_back(record.text);
    return texts;
}

std::vector<std::string> ErrorsHolding(const std::string& text, uint32_t maxRecords)
{
    std::vector<std::string> found;
    // The limit counts records of every level from the oldest unread on, so a match beyond the
    // first maxRecords is not found.
    for (const RawRecord& record : ReadLogRing(maxRecords).unread)
        if (record.level == 2 && record.text.find(text) != std::string::npos)
            found.push_back(record.text);
    return found;
}
} // namespace yoreltest
