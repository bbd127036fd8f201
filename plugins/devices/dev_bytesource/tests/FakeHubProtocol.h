// A hub protocol the test scripts: the records its Setup hands the set-up
// callback, the records ReadEvent hands out (waiting a little for more when
// none is queued), and what was written to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "YBSDevices.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"

namespace hubtest
{
// A record of 32-bit words; data records carry their bytes after word 3.
inline std::vector<uint8_t> Record(std::vector<uint32_t> words, const std::vector<uint8_t>& bytes = {})
{
    std::vector<uint8_t> out(words.size() * 4 + bytes.size());
    // Word 1 takes the whole length in bytes, so the builders below pass 0 there; words must hold
    // at least two entries. Data with 3 bytes gives 4 * 4 + 3 = 19, with no padding counted.
    words[1] = uint32_t(out.size());
    std::memcpy(out.data(), words.data(), words.size() * 4);
    if (!bytes.empty())
        std::memcpy(out.data() + words.size() * 4, bytes.data(), bytes.size());
    return out;
}
inline std::vector<uint8_t> Connected(uint32_t address, uint32_t type, uint32_t product, uint32_t device)
{
    return Record({HUB_RECORD_DEVICE_CONNECTED, 0, address, type, product, device});
}
inline std::vector<uint8_t> Removed(uint32_t address)
{
    return Record({HUB_RECORD_DEVICE_REMOVED, 0, address});
}
inline std::vector<uint8_t> Data(uint32_t address, const std::vector<uint8_t>& bytes)
{
    return Record({HUB_RECORD_DATA, 0, address, uint32_t(bytes.size())}, bytes);
}
inline std::vector<uint8_t> Firmware(uint32_t kind, uint32_t address, uint32_t product, uint32_t device,
                                     uint32_t percent = 0)
{
    return Record({kind, 0, address, 0x20002, product, device, percent});
}
inline const YBS_HUB_RECORD* AsRecord(const std::vector<uint8_t>& bytes)
{
    // The result points into the vector, so it holds only while that vector lives and is not
    // resized.
    return reinterpret_cast<const YBS_HUB_RECORD*>(bytes.data());
}

class FakeHubProtocol final : public YDKCounted<YBSHubProtocol>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSHubProtocol>(this, id, out);
    }
    YOSBOOL Setup(YBSConnection*, uint32_t* productId, uint32_t* deviceId, YOSList** versions,
                  YBSHubProtocolSetupCallback* callback) override
    {
        // The callback runs inside Setup, on the caller's thread and before the ids are written.
        // The records are handed over even when setupResult is false.
        for (const std::vector<uint8_t>& record : setupRecords)
            callback->OnSetupMessage(AsRecord(record));
        *productId = product;
        *deviceId = device;
        if (versions != nullptr)
            g_oObjectFactory->CreateList(versions);
        return setupResult ? 1 : 0;
    }
    YOSBOOL Shutdown() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++shutdowns;
        // Ends the stream as End does, so a ReadEvent waiting in another thread wakes at once
        // instead of sitting out its pause.
        m_ended = true;
        m_changed.notify_all();
        return 1;
    }
    uint32_t ReadEvent(YBS_HUB_RECORD** out) override
    {
        *out = nullptr;
        std::unique_lock<std::mutex> guard(m_lock);
        // The condition is tested before sleeping, so a queued record comes back without delay.
        // The lock is released during the wait, which lets Push and End get in.
        m_changed.wait_for(guard, std::chrono::milliseconds(20), [&] { return !m_queue.empty() || m_ended; });
        // The queue is looked at before m_ended, so records pushed before the end still come out
        // first. An empty queue answers 0 while the stream is open, and out stays null in both
        // empty cases.
        if (m_queue.empty())
            return m_ended ? HUB_RECORD_IO_LOST : 0;
        std::vector<uint8_t> bytes = std::move(m_queue.front());
        m_queue.pop_front();
        // Counted under the same lock as the pop; otherwise WaitHandled could see an empty queue
        // and equal counts while this record is still on its way.
        ++m_handedOut;
        // Allocated as 32-bit words for alignment and rounded up: 19 bytes take (19 + 3) / 4 = 5
        // words. The caller owns the record until it passes it to FreeRecord.
        auto* record = reinterpret_cast<YBS_HUB_RECORD*>(new uint32_t[(bytes.size() + 3) / 4]);
        std::memcpy(record, bytes.data(), bytes.size());
        *out = record;
        return record->type;
    }
    void FreeRecord(YBS_HUB_RECORD* record) override
    {
        // The cast back to uint32_t has to match the array new in ReadEvent.
        delete[] reinterpret_cast<uint32_t*>(record);
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_freed;
        m_changed.notify_all();
    }
    YOSBOOL Write(const YBS_HUB_RECORD* record) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
        // Keeps a copy of record->size bytes, so the caller may reuse its record afterwards. A
        // write that answers failure is kept as well.
        m_written.emplace_back(bytes, bytes + record->size);
        return writeResult ? 1 : 0;
    }

    void Push(std::vector<uint8_t> record)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.push_back(std::move(record));
        m_changed.notify_all();
    }
    // The hub's connection is gone: ReadEvent answers the end once the
    // queue is empty.
    void End()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ended = true;
        m_changed.notify_all();
    }
    // Waits until every record pushed has been handled and freed.
    bool WaitHandled(std::chrono::milliseconds deadline = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // An empty queue is not enough: with three records handed out and two freed, the last is
        // still being handled. Answers false if the deadline passes first, and true at once if
        // nothing was pushed.
        return m_changed.wait_for(guard, deadline, [&] { return m_queue.empty() && m_freed == m_handedOut; });
    }
    std::vector<std::vector<uint8_t>> Written()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_written;
    }

    // Setup reads its settings without the lock, so set them before another thread can call it.
    uint32_t product = 0x01010007;
    uint32_t device = 0x12345678;
    bool setupResult = true;
    bool writeResult = true;
    std::vector<std::vector<uint8_t>> setupRecords;
    int shutdowns = 0;

private:
    ~FakeHubProtocol() override = default;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::vector<uint8_t>> m_queue;
    bool m_ended = false;
    uint64_t m_handedOut = 0;
    uint64_t m_freed = 0;
    std::vector<std::vector<uint8_t>> m_written;
};

class FakeHubProtocolFactory final : public YDKCounted<YBSHubProtocolFactory>
{
public:
    explicit FakeHubProtocolFactory(FakeHubProtocol* protocol) : m_protocol(protocol) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YBSHubProtocolFactory>(this, id, out);
    }
    uint32_t GetVersion() override { return YBS_PROTOCOL_HUB; }
    YOSBOOL CreateProtocol(YBSHubProtocol** out) override
    {
        *out = m_protocol.Get();
        // The caller gets a reference of its own. Each call hands out the same object, so its
        // queue, counts and written records carry over from one creation to the next.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }

private:
    ~FakeHubProtocolFactory() override = default;
    YDKPtr<FakeHubProtocol> m_protocol;
};
} // namespace hubtest
