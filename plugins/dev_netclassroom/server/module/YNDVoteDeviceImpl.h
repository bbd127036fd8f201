// A student's mobile device as one handset of the vote layer: the vote
// layer's start, stop and feedback become vote messages on the device's
// connection, the device's answers become responses posted as events, and
// the voter store keeps the answers across connections.
//
// The device numbers the questions it received 1..n; questions the protocol
// cannot express are left out of the definition, so an answer's
// QuestionNumber is resolved through the positions actually sent.
//
// Locks: this object's lock, then the voter store's lock, never the other
// way round. A send may happen under this object's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "YDKPtr.h"
#include "YMPProtocol.h"
#include "YMPVoteMessages.h"
#include "YVDDevices.h"

class YNDVoterStore;

class YNDVoteDeviceImpl : public YVDDeviceCallback, public boost::enable_shared_from_this<YNDVoteDeviceImpl>
{
public:
    // Makes the device, subscribes to the connection's vote messages and,
    // unless `attach` is false (Attach follows), attaches to a new vote-layer
    // device; the attach may start a running assessment at once (resumed).
    // Null when the vote layer made no device.
    static boost::shared_ptr<YNDVoteDeviceImpl> Create(int32_t studentNumber, const YMPProtocolPtr& protocol,
                                                       YNDVoterStore* voters, YVDDeviceFactory* factory,
                                                       bool attach = true);
    ~YNDVoteDeviceImpl() override;

    // Attaches to the vote-layer device made by Create, on any thread (the
    // vote layer stores the device's record meanwhile); false, and nothing
    // attached, once disconnected.
    bool Attach();
    // The vote layer's view of the handset ends; true.
    bool Disconnect();

    YOSBOOL SetUnitBase(int32_t) override { return 1; }
    YOSBOOL Reset() override { return 1; }
    YOSBOOL StartAssessment(YVDAssessment* assessment, YOSBOOL resume) override;
    YOSBOOL StopAssessment() override;
    YOSBOOL SendFeedback(YOSList* feedback, uint32_t flags) override;

    void OnMessageAvailable(const YMPMessagePtr& message);

    YVDDevice* GetDevice() const { return m_device.Get(); }
    // The positions of the definition last sent, as indexes into the
    // assessment's questions.
    std::vector<size_t> GetSentQuestions();
    // Started (0) and stopped (1) events posted so far; the vote layer lets
    // one started through per run, so its listeners may hear fewer.
    uint32_t GetPostedCount(uint32_t code) const { return m_posted[code & 1].load(); }

    // The names of the vote-layer device.
    static constexpr uint32_t kProductId = 0x01060001;
    static constexpr const wchar_t* kName = L"iOS Vote Device";

private:
    class Lock;

    YNDVoteDeviceImpl(int32_t studentNumber, const YMPProtocolPtr& protocol, YNDVoterStore* voters,
                      YVDDeviceFactory* factory);

    static bool IsEmptyAssessment(const std::vector<YDKPtr<YVDQuestion>>& questions);
    YMPVoteQuestionElementPtr CreateQuestionElement(YVDQuestion* question, const YMPVoteResponseListPtr& responses);
    bool SendDefineAndStart(uint16_t options, bool resume);
    bool AreAllQuestionsAnswered();
    void ProcessVoteDataMessage(const YMPVoteVoterDataV2& message);
    bool CreateResponseTexts(const YMPVoteResponseList& responses, YOSArray** out);
    void PostState(uint32_t code);

    int32_t m_nStudent;
    // Set by Disconnect: an attach still to come, or running, is undone.
    std::atomic<bool> m_bDisconnected{false};
    YMPProtocolPtr m_protocol;
    YNDVoterStore* m_pVoters;
    YDKPtr<YVDDeviceFactory> m_factory;
    YDKPtr<YVDDevice> m_device;
    YDKPtr<YOSEventSource> m_events;
    boost::signals2::connection m_messageSlot;

    std::recursive_mutex m_lock;
    uint32_t m_nOptions = 0;
    std::vector<YDKPtr<YVDQuestion>> m_questions;
    // Position in the definition (0-based) -> index into m_questions.
    std::vector<size_t> m_sent;
    bool m_bAutoComplete = false;
    std::atomic<uint32_t> m_posted[2] = {{0}, {0}};
};

typedef boost::shared_ptr<YNDVoteDeviceImpl> YNDVoteDeviceImplPtr;
