// The vote bridge: joins a vote receiver's protocol to its vote device. As
// the device's transport it turns the device's requests into command
// records for the protocol; its thread ("Byte Stream Vote Device") turns
// the protocol's event records into started, stopped and response events
// on the device's source, until the protocol reports the connection gone.
#pragma once

#include <atomic>
#include <functional>

#include "YBSVote.h"
#include "YDKPtr.h"
#include "YHDHub.h"
#include "YOSThread.h"

class YBSVoteDeviceImpl final : public YOSThreadCallback, public YVDDeviceCallback
{
public:
    // Gives the connection and protocol back when the bridge ends.
    using Release = std::function<void(YBSConnection*, YOSInterface*)>;

    YBSVoteDeviceImpl(YBSConnection* connection, YBSVoteProtocol* protocol, YVDDevice* device, YOSList* firmware,
                      Release release);
    ~YBSVoteDeviceImpl() override;

    bool Start();
    void Run() override;
    void Abandon() { m_abandoned.store(true); }
    bool HasEnded() const { return m_ended.load(); }
    void Join();

    // One event as the thread handles it; false when the connection is gone.
    bool Handle(uint32_t code, const YBS_VOTE_EVENT* record);

    // YVDDeviceCallback.
    YOSBOOL SetUnitBase(int32_t firstUnit) override;
    YOSBOOL Reset() override;
    YOSBOOL StartAssessment(YVDAssessment* assessment, YOSBOOL resume) override;
    YOSBOOL StopAssessment() override;
    YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) override;

private:
    YOSBOOL _Execute(const std::vector<uint32_t>& record);

    YDKPtr<YBSConnection> m_connection;
    YDKPtr<YBSVoteProtocol> m_protocol;
    YDKPtr<YVDDevice> m_device;
    YDKPtr<YVDDeviceFactory> m_factory;
    YDKPtr<YOSEventSource> m_events;
    YDKPtr<YHDDevice> m_hubRecord;
    Release m_release;
    YDKPtr<YOSThread> m_thread;
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_ended{false};
};
