/*
 * Plays the receiver's side of a vote: tests set levels, causes and refusals beforehand, the
 * host's packets change the state in _Answer, and the getters report what came of it. _Answer runs
 * with m_lock already held by SimRemote::Answer, while the setters and getters defined here take
 * it themselves.
 */
#include "YBSSimVote.h"

#include <cstring>

namespace ybstest
{
void SimVoteReceiver::SetLevel(uint8_t channel, uint8_t level)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_levels[channel] = level;
}

void SimVoteReceiver::SetCause(uint8_t command, uint8_t cause)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_causes[command] = cause;
}

void SimVoteReceiver::RefuseOpens(size_t count)
{
    // Replaces what is left of an earlier count rather than adding to it.
    std::lock_guard<std::mutex> guard(m_lock);
    m_refuseOpens = count;
}

Packet SimVoteReceiver::VoterData(const std::vector<SimVote>& votes)
{
    // A count byte and six bytes per vote, the value's low byte first. At most 42 votes fit the
    // one-byte packet length: 1 + 6 * 42 = 253.
    std::vector<uint8_t> payload = {uint8_t(votes.size())};
    for (const SimVote& vote : votes)
        payload.insert(payload.end(), {vote.unit, vote.position, vote.key, uint8_t(vote.value),
                                       uint8_t(vote.value >> 8), uint8_t(vote.value >> 16)});
    return MakeRemotePacket(3, 1, payload);
}

Packet SimVoteReceiver::Status(uint8_t command, uint8_t cause)
{
    return MakeRemotePacket(3, 0x0F, {command, cause});
}

bool SimVoteReceiver::VotingOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_open;
}

uint8_t SimVoteReceiver::Channel()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_channel;
}

std::vector<uint8_t> SimVoteReceiver::KeyMasks()
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<uint8_t> masks;
    // The map is ordered by position, so masks come out in ascending order, and positions never
    // uploaded leave no gap in the result.
    for (const auto& entry : m_masks)
        masks.push_back(entry.second);
    return masks;
}

uint8_t SimVoteReceiver::FeedbackOf(uint8_t unit)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A unit above 31 also reads as 0x7F.
    return m_feedbackSeen && unit < 32 ? m_feedback[unit] : 0x7F;
}

size_t SimVoteReceiver::FeedbackPackets()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_feedbackPackets;
}

std::vector<Packet> SimVoteReceiver::_Answer(const Packet& host)
{
    if (host.size() < 3)
        return {};
    if (host[0] == 0xF0 && host[1] == 0xC0)
        return {MakeRemotePacket(0xF0, 0, {m_hubChannel})};
    if (host[0] != 3)
        return {};
    const uint8_t command = host[1];
    const auto cause = m_causes.find(command);
    uint8_t refused = cause == m_causes.end() ? 0 : cause->second;
    // A pending refusal takes precedence over a cause set for opening; once the count reaches
    // zero, that cause applies again.
    if (command == 0x85 && m_refuseOpens > 0)
    {
        --m_refuseOpens;
        refused = 0x84;
    }
    std::vector<Packet> answers;
    switch (command)
    {
    case 0x83:
        if (host.size() >= 8 && refused == 0)
        {
            const uint8_t count = host[5], k = host[6], first = host[7];
            // The second condition stops at the packet's end when it holds fewer masks than it
            // announces.
            for (uint32_t i = 0; i < k && 8 + i < host.size(); ++i)
                m_masks[first + i] = host[8 + i];
            answers.push_back(Status(command, refused));
            // Hub ready follows the packet that reaches the total. With a count of 10, masks 0 to
            // 5 get only the acknowledgement (6 < 10), and masks 6 to 9 get both (6 + 4 = 10).
            if (m_hubReady && uint32_t(first) + k >= count)
                answers.push_back(MakeRemotePacket(3, 3, {}));
            return answers;
        }
        break;
    case 0x85:
        // A refused open leaves voting closed, whereas a refused close leaves it as it was.
        m_open = refused == 0;
        break;
    case 0x86:
        if (refused == 0)
            m_open = false;
        break;
    case 0x87:
        if (host.size() >= 3 + 32)
        {
            std::memcpy(m_feedback, host.data() + 3, 32);
            m_feedbackSeen = true;
            ++m_feedbackPackets;
        }
        break;
    case 0x8A:
        if (host.size() >= 4)
            m_channel = host[3];
        break;
    case 0xCB:
    {
        // Reports the channel last chosen with 0x8A, and returns the level alone, without an
        // acknowledgement.
        const auto level = m_levels.find(m_channel);
        return {MakeRemotePacket(3, 0x0B, {level == m_levels.end() ? uint8_t(0x40) : level->second})};
    }
    default:
        break;
    }
    return {Status(command, refused)};
}
} // namespace ybstest
