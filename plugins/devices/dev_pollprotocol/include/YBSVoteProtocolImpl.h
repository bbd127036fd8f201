// The vote receiver's protocol on one hub connection: identifies the
// receiver, uploads an assessment's questions in packets of up to 64, opens
// and closes voting, hands out the handsets' voter data, sends per-handset
// feedback and picks a quiet radio channel.
//
// Threads: ReadEvent runs on the vote bridge's thread, commands on the vote
// device's callers' threads. One packet reader at a time: whoever holds the
// read token reads and dispatches a packet; a command that waits for a reply
// (Reset, the channel scan, Setup) reads while nobody else does and
// otherwise waits for the reader's dispatch. Events a waiting command's read
// produced are queued for ReadEvent, so no voter data is lost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "YBSRemotePacket.h"
#include "YBSVote.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

// Capabilities, keys and units of a receiver.
constexpr uint32_t YBS_VOTE_CAPABILITIES = 0xB7C67E07u;
constexpr uint32_t YBS_VOTE_BUTTONS = 5;
constexpr uint32_t YBS_VOTE_UNITS = 32;
// Questions per packet and the first count refused.
constexpr uint32_t YBS_VOTE_PACKET_QUESTIONS = 64;
constexpr uint32_t YBS_VOTE_MAX_QUESTIONS = 200;

// Voting states.
constexpr uint32_t YBS_VOTE_IDLE = 0;
constexpr uint32_t YBS_VOTE_UPLOADING = 1;
constexpr uint32_t YBS_VOTE_UPLOADED = 2;
constexpr uint32_t YBS_VOTE_OPENING = 4;
constexpr uint32_t YBS_VOTE_OPEN = 8;
constexpr uint32_t YBS_VOTE_CLOSING = 16;

// The key mask of a question of this type with this many answer texts.
uint8_t YBSVoteKeyMask(uint32_t type, uint32_t answers, uint32_t options);
// The response bits of a handset key code; false for a code outside the
// table (0 and above 11).
bool YBSVoteResponseBits(uint8_t key, uint32_t* bits);
// A voter record's 24-bit value.
uint32_t YBSVoteDecodeValue(uint8_t b3, uint8_t b4, uint8_t b5);

class YBSVoteProtocolImpl final : public YDKCounted<YBSVoteProtocol>
{
public:
    // Milliseconds of the system tick, and the channel scan's generator
    // (any number; the start is number % 15 + 1). Null: the steady clock,
    // and a generator seeded from getrandom.
    using Tick = std::function<uint32_t()>;
    using Random = std::function<uint32_t()>;
    explicit YBSVoteProtocolImpl(Tick tick = nullptr, Random random = nullptr);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware,
                  YVD_DEVICE_CAPS* caps) override;
    YOSBOOL Close() override;
    uint32_t ReadEvent(YBS_VOTE_EVENT** record) override;
    void FreeEvent(YBS_VOTE_EVENT* record) override;
    YOSBOOL ExecuteCommand(const YBS_VOTE_COMMAND* command) override;

    // Reads from this stream without a set-up (tests and the fuzz target).
    void AttachStream(YOSIO* stream);
    // What a read packet gives: the event code and its record (or none).
    uint32_t Dispatch(const YBSPacket& packet, YBS_VOTE_EVENT** record);

    // For tests.
    uint32_t State();
    int32_t GroupsOutstanding();
    uint32_t OpenTimeout();
    bool StopPending();
    std::vector<uint8_t> Feedback();
    uint8_t CurrentChannel() const { return m_currentChannel; }
    uint8_t BestChannel() const { return m_bestChannel; }
    bool ScanDone() const { return m_scanDone; }
    // Puts the scan's fields as after its hub channel request was answered
    // (the scan start still to be drawn).
    void SetHubChannel(uint8_t channel) { m_hubChannel = channel; }
    // Runs the channel scan (a part of Reset).
    bool ScanChannels();
    // Events queued for ReadEvent by a waiting command's reads.
    size_t Pending();


private:
    ~YBSVoteProtocolImpl() override;

    YDKPtr<YOSIO> _Stream();
    bool _Send(const std::vector<uint8_t>& bytes);
    bool _SendFeedbackBuffer();
    // Reads and dispatches packets until `done` holds; false on a failed
    // read, or when six reads in a row (about 4.5 s) brought no packet.
    bool _WaitFor(const std::function<bool()>& done);
    // One read under the read token; queues what it gives when `queue`.
    uint32_t _ReadOne(YOSIO* stream, YBS_VOTE_EVENT** record);
    void _Queue(uint32_t code, YBS_VOTE_EVENT* record);
    void _Dropped(const YBSPacket& packet, const wchar_t* what);

    YOSBOOL _SetUnitBase(const YBS_VOTE_COMMAND* command);
    YOSBOOL _Reset();
    YOSBOOL _StartAssessment(const YBS_VOTE_COMMAND* command);
    YOSBOOL _StopAssessment();
    bool _WriteClose(bool restoreOnFailure);
    YOSBOOL _SendFeedback(const YBS_VOTE_COMMAND* command);

    uint32_t _HandleVoterData(const YBSPacket& packet, YBS_VOTE_EVENT** record);
    uint32_t _HandleVoteStatus(const YBSPacket& packet, YBS_VOTE_EVENT** record);
    uint32_t _HandleChannelMeasurement(const YBSPacket& packet, YBS_VOTE_EVENT** record);
    uint32_t _CheckOpen(YBS_VOTE_EVENT** record);
    uint32_t _CheckOpenTimeout(YBS_VOTE_EVENT** record);
    bool _SetChannel(uint8_t channel);
    uint8_t _NextChannel(uint8_t channel) const;

    Tick m_tick;
    Random m_random;

    std::mutex m_streamLock;
    std::mutex m_writeLock;
    YDKPtr<YOSIO> m_stream;

    // The read token, and what waiting commands watch: packets dispatched
    // so far, and the events their reads queued.
    std::mutex m_readToken;
    std::mutex m_waitLock;
    std::condition_variable m_dispatched;
    uint64_t m_packets = 0;
    uint64_t m_reads = 0;
    std::deque<std::pair<uint32_t, YBS_VOTE_EVENT*>> m_pending;

    // Set by the dispatching thread, read by waiting commands.
    std::atomic<uint32_t> m_productId{0};
    std::atomic<uint32_t> m_deviceId{0};
    std::atomic<bool> m_feedbackAcknowledged{false};
    std::atomic<bool> m_closeAcknowledged{false};
    std::mutex m_firmwareLock;
    YDKPtr<YOSList> m_firmware;

    // Voting state, under m_lock.
    std::mutex m_lock;
    uint8_t m_feedback[YBS_VOTE_UNITS];
    std::map<uint32_t, uint32_t> m_questions;
    uint32_t m_uploadedTick = 0;
    uint32_t m_openTimeout = 0;
    int32_t m_groupsOutstanding = 0;
    uint32_t m_state = YBS_VOTE_IDLE;
    bool m_stopPending = false;
    // The last vote ended on a refused open; a retry of it may still be taken.
    bool m_openRefused = false;

    // The channel scan.
    std::atomic<bool> m_scanDone{false};
    std::atomic<uint8_t> m_hubChannel{0xFF};
    std::atomic<uint8_t> m_scanStart{0xFF};
    std::atomic<uint8_t> m_currentChannel{0xFF};
    std::atomic<uint8_t> m_bestChannel{0};
    std::atomic<uint8_t> m_bestLevel{0xFF};
};

class YBSVoteProtocolFactoryImpl final : public YDKCounted<YBSVoteProtocolFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_VOTE; }
    YOSBOOL CreateProtocol(YBSVoteProtocol** out) override;

private:
    ~YBSVoteProtocolFactoryImpl() override = default;
};
