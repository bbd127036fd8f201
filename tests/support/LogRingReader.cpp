#include "LogRingReader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "YOSLogRing.h"

namespace yoreltest
{
namespace
{
// The layout as a reader knows it: written out, not taken from the writer's headers.
constexpr size_t kHeaderInObject = 4;
constexpr size_t kRecordSize = 808;
constexpr uint32_t kSlots = 65536;

template <class T> T At(const uint8_t* base, size_t offset)
{
    T value;
    std::memcpy(&value, base + offset, sizeof(T));
    return value;
}

std::string Field(const uint8_t* field, size_t size, bool* terminated)
{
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

bool WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The child: header words, then the raw bytes of the unread records.
void DumpRing(int fd, uint32_t maxRecords)
{
    char name[64];
    YOSGetLogRingName(name, sizeof(name));
    const int shm = ::shm_open(name, O_RDONLY, 0);
    struct stat info{};
    if (shm < 0 || ::fstat(shm, &info) != 0)
        ::_exit(3);
    void* mapped = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, shm, 0);
    ::close(shm);
    if (mapped == MAP_FAILED)
        ::_exit(4);
    const uint8_t* object = static_cast<const uint8_t*>(mapped);
    const uint8_t* header = object + kHeaderInObject;
    const uint32_t words[] = {static_cast<uint32_t>(info.st_mode & 07777),
                              static_cast<uint32_t>(info.st_uid),
                              static_cast<uint32_t>(info.st_size),
                              At<uint32_t>(object, 0),
                              At<uint32_t>(header, 0),
                              At<uint32_t>(header, 4),
                              At<uint32_t>(header, 8),
                              At<uint32_t>(header, 12),
                              header[61]};
    WriteAll(fd, words, sizeof(words));
    const uint32_t unread = words[6] - words[7];
    const uint32_t count = unread < maxRecords ? unread : maxRecords;
    const uint8_t* ring = header + words[5];
    for (uint32_t i = 0; i < count; ++i)
        WriteAll(fd, ring + ((words[7] + i) % kSlots) * kRecordSize, kRecordSize);
    ::_exit(0);
}
} // namespace

RingSnapshot ReadRingInChild(uint32_t maxRecords)
{
    RingSnapshot snapshot;
    int fds[2];
    if (::pipe(fds) != 0)
        return snapshot;
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(fds[0]);
        DumpRing(fds[1], maxRecords);
    }
    ::close(fds[1]);
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    for (;;)
    {
        const ssize_t n = ::read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes.size() < 9 * sizeof(uint32_t))
        return snapshot;
    uint32_t words[9];
    std::memcpy(words, bytes.data(), sizeof(words));
    snapshot.opened = true;
    snapshot.mode = words[0];
    snapshot.owner = words[1];
    snapshot.objectSize = words[2];
    snapshot.addressWord = words[3];
    snapshot.version = words[4];
    snapshot.headerSize = words[5];
    snapshot.writeIndex = words[6];
    snapshot.readIndex = words[7];
    snapshot.eventSignalled = static_cast<uint8_t>(words[8]);
    for (size_t offset = sizeof(words); offset + kRecordSize <= bytes.size(); offset += kRecordSize)
        snapshot.unread.push_back(Decode(bytes.data() + offset));
    return snapshot;
}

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
    for (const RawRecord& record : ReadRingInChild(maxRecords).unread)
        if (record.level == 2 && record.text.find(text) != std::string::npos)
            found.push_back(record.text);
    return found;
}
} // namespace yoreltest
