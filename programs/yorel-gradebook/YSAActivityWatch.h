// Whether a vote activity runs on the desktop, as the process that owns the
// shared vote settings ("YVMVoteSettings", the system program) publishes it.
// The gradebook does not load the vote view, so it joins that object as a
// client that only listens: it takes the owner's answers and sends nothing.
//
// Threads: ActivityRuns from any thread; the callbacks come on the message
// object's own thread. Making one waits for the owner's first answer, as
// every client's creation does.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "YDKPtr.h"
#include "YOSMessage.h"
#include "YVMSettingsForms.h"

class YSAActivityWatch final : public YOSMessageObjectCallback
{
public:
    YSAActivityWatch();
    ~YSAActivityWatch() override;
    YSAActivityWatch(const YSAActivityWatch&) = delete;
    YSAActivityWatch& operator=(const YSAActivityWatch&) = delete;

    // False when the shared object could not be joined.
    bool IsJoined() const { return !m_bus.IsNull(); }
    // True while the owner names a process that runs an activity. Before
    // its first answer (a loaded bus may take longer than a client's
    // creation waits) the question waits for it up to `patience`, and is
    // true when it does not come: a renumbering put off costs nothing. With
    // no owner on the bus there is no vote view and so no activity.
    bool ActivityRuns(std::chrono::milliseconds patience = std::chrono::seconds(10));

    void ApplyData(int32_t kind, const uint8_t* bytes, uint32_t length) override;
    YOSBOOL GetData(int32_t, YOSData** out) override;
    void OnDisconnected() override;
    void OnResynced() override {}
    YOSBOOL SerializeEvent(YOSEvent*, YOSData**) override { return 0; }
    YOSBOOL DeserializeEvent(const uint8_t*, uint32_t, YOSEvent** out) override;

private:
    std::mutex m_lock;
    std::condition_variable m_answered;
    YVMOwner m_owner;
    bool m_bAnswered = false;
    YDKPtr<YOSMessageObject> m_bus;
};
