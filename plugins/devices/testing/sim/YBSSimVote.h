// A simulated vote receiver with its handsets: answers the host's vote
// packets as the receiver does (acknowledgements, the hub channel, channel
// levels, hub ready after an upload), keeps what the host uploaded and the
// feedback each handset got, and makes the packets of handset answers.
#pragma once

#include <map>

#include "YBSSimRemote.h"

namespace ybstest
{
// One handset answer: unit, question position, key code, 24-bit value.
struct SimVote
{
    uint8_t unit;
    uint8_t position;
    uint8_t key;
    uint32_t value;
};

class SimVoteReceiver final : public SimRemote
{
public:
    SimVoteReceiver(uint32_t product, uint32_t deviceId) : SimRemote(product, deviceId) {}

    void SetHubChannel(uint8_t channel) { m_hubChannel = channel; }
    // The level a measurement on this channel reports (default 0x40).
    void SetLevel(uint8_t channel, uint8_t level);
    // Whether an upload's last question packet is followed by hub ready.
    void SetHubReady(bool ready) { m_hubReady = ready; }
    // A cause for the acknowledgement of this command (0 accepts).
    void SetCause(uint8_t command, uint8_t cause);
    // The next `count` opens of voting are refused (cause 0x84), as a
    // receiver that is busy does; the hub sends each again.
    void RefuseOpens(size_t count);

    // The voter-data packet of these answers.
    static Packet VoterData(const std::vector<SimVote>& votes);
    static Packet Status(uint8_t command, uint8_t cause);

    // What the host did.
    bool VotingOpen();
    uint8_t Channel();
    // The key masks uploaded, by position.
    std::vector<uint8_t> KeyMasks();
    // The last feedback byte each unit got (0x7F before any).
    uint8_t FeedbackOf(uint8_t unit);
    size_t FeedbackPackets();

private:
    std::vector<Packet> _Answer(const Packet& host) override;

    uint8_t m_hubChannel = 5;
    uint8_t m_channel = 0;
    bool m_hubReady = true;
    bool m_open = false;
    std::map<uint8_t, uint8_t> m_levels;
    std::map<uint8_t, uint8_t> m_causes;
    std::map<uint32_t, uint8_t> m_masks;
    uint8_t m_feedback[32] = {};
    bool m_feedbackSeen = false;
    size_t m_feedbackPackets = 0;
    size_t m_refuseOpens = 0;
};
} // namespace ybstest
