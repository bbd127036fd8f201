/*
 * Turns the receiver's packets into vote events and vote commands into packets. Packets read go
 * through _ReadOne to Dispatch, which updates the voting state, the channel scan or the reply
 * flags and may write the next packet itself; commands that need a reply sit in _WaitFor until
 * Dispatch has stored it. A vote runs from idle through uploading, uploaded, opening, open and
 * closing back to idle, and the receiver's acknowledgements make it uploaded and open. m_lock
 * guards that state and is let go before a packet is written.
 */
#include "YBSVoteProtocolImpl.h"

#include <sys/random.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>

#include "YDKGlobals.h"
#include "YOSObject.h"
#include "YVDEventPosters.h"

namespace
{
constexpr uint8_t kGroupVote = 3;
constexpr uint8_t kGroupHub = 0xF0;
// Requests.
constexpr uint8_t kRequestDeviceInfo = 0xC3;
constexpr uint8_t kRequestHubChannel = 0xC0;
constexpr uint8_t kSetUnitBase = 0x82;
constexpr uint8_t kQuestions = 0x83;
constexpr uint8_t kOpen = 0x85;
constexpr uint8_t kClose = 0x86;
constexpr uint8_t kFeedback = 0x87;
constexpr uint8_t kSetChannel = 0x8A;
constexpr uint8_t kMeasure = 0xCB;
// Replies of the vote group.
constexpr uint8_t kReplyVoterData = 1;
constexpr uint8_t kReplyHubReady = 3;
constexpr uint8_t kReplyMeasurement = 0x0B;
constexpr uint8_t kReplyStatus = 0x0F;
// Reads without a packet a wait allows (six reads of up to three waits).
constexpr uint32_t kWaitRetries = 5;
constexpr uint32_t kFeedbackIdle = 0x7F;
// The one key code _HandleVoterData lets through while no vote is open.
constexpr uint8_t kKeyAlways = 11;

uint32_t SteadyTick()
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

YBSVoteProtocolImpl::Random SeededRandom()
{
    uint32_t seed = 0;
    if (::getrandom(&seed, sizeof(seed), 0) != static_cast<ssize_t>(sizeof(seed)))
        seed = SteadyTick();
    // std::function must be copyable and a mutex is not, so both sit behind shared pointers:
    // copies of the generator share one engine and one lock.
    auto engine = std::make_shared<std::mt19937>(seed);
    auto lock = std::make_shared<std::mutex>();
    return [engine, lock] {
        std::lock_guard<std::mutex> guard(*lock);
        return uint32_t((*engine)());
    };
}

// Fields not set later read as zero. The memory must go back through std::free, as FreeEvent and
// Close do.
YBS_VOTE_EVENT* MakeEvent(uint32_t code, uint32_t size)
{
    auto* record = static_cast<YBS_VOTE_EVENT*>(std::calloc(1, size));
    if (record == nullptr)
        return nullptr;
    record->code = code;
    record->size = size;
    return record;
}

uint32_t Plain(uint32_t code, YBS_VOTE_EVENT** record)
{
    *record = MakeEvent(code, code == YBS_VOTE_FAILED ? 12 : 8);
    return code;
}

// The u32 fields of a command record, bounded by its size.
bool Field(const YBS_VOTE_COMMAND* command, uint32_t index, uint32_t* value)
{
    // Field 0 lies at bytes 8 to 11 and needs a size of at least 12. The 64-bit sum keeps a huge
    // index from wrapping round and passing the test.
    if (command->size < 8 + 4 * (uint64_t(index) + 1))
        return false;
    std::memcpy(value, reinterpret_cast<const uint8_t*>(command) + 8 + 4 * index, 4);
    return true;
}
} // namespace

// Types 1 and 2 give two fixed bits whatever the answer count; types 4, 8 and 16 give one low bit
// per answer, at least one and at most five. Type 4 with three answers and option 0x40000 gives 7
// | 0x80 = 0x87.
uint8_t YBSVoteKeyMask(uint32_t type, uint32_t answers, uint32_t options)
{
    uint8_t mask = 0;
    if (type == 1 || type == 2)
        mask = 0x60;
    else if (type == 4 || type == 8 || type == 16)
    {
        static const uint8_t kAnswerMasks[] = {1, 1, 3, 7, 15, 31};
        mask = kAnswerMasks[answers < 5 ? answers : 5];
    }
    if ((options & 0x40000) != 0)
        mask |= 0x80;
    return mask;
}

// Keys 6 and 7 give the bits of keys 2 and 1. Keys 9 and 10 are valid yet give no bits, so a zero
// in `bits` does not mean a refused key.
bool YBSVoteResponseBits(uint8_t key, uint32_t* bits)
{
    static const uint32_t kBits[] = {1, 2, 4, 8, 16, 2, 1, 0x10000, 0, 0, 0x20000};
    if (key < 1 || key > 11)
        return false;
    *bits = kBits[key - 1];
    return true;
}

uint32_t YBSVoteDecodeValue(uint8_t b3, uint8_t b4, uint8_t b5)
{
    // Bit 23 marks a scaled number, whose other 23 bits count in units of 128. Bytes 02 00 80 make
    // 0x800002, hence 2 << 7 = 256, while 02 00 00 is plainly 2.
    const uint32_t number = uint32_t(b3) | uint32_t(b4) << 8 | uint32_t(b5) << 16;
    if ((number & 0x800000) != 0)
        return (number & 0x7FFFFF) << 7;
    return number;
}

YBSVoteProtocolImpl::YBSVoteProtocolImpl(Tick tick, Random random)
    : m_tick(tick ? std::move(tick) : Tick(SteadyTick)), m_random(random ? std::move(random) : SeededRandom())
{
    std::memset(m_feedback, kFeedbackIdle, sizeof(m_feedback));
}

YBSVoteProtocolImpl::~YBSVoteProtocolImpl()
{
    Close();
}

YOSBOOL YBSVoteProtocolImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSVoteProtocol>(this, id, out);
}

YDKPtr<YOSIO> YBSVoteProtocolImpl::_Stream()
{
    std::lock_guard<std::mutex> guard(m_streamLock);
    return m_stream;
}

void YBSVoteProtocolImpl::AttachStream(YOSIO* stream)
{
    std::lock_guard<std::mutex> guard(m_streamLock);
    m_stream = YDKPtr<YOSIO>(stream);
}

bool YBSVoteProtocolImpl::_Send(const std::vector<uint8_t>& bytes)
{
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return false;
    std::lock_guard<std::mutex> guard(m_writeLock);
    return YBSWriteBytes(stream, bytes.data(), uint32_t(bytes.size()), YBS_PACKET_RETRIES, true);
}

// Copies the buffer under m_lock and writes after letting it go, so a slow write does not block
// whoever needs the voting state.
bool YBSVoteProtocolImpl::_SendFeedbackBuffer()
{
    std::vector<uint8_t> buffer;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        buffer.assign(m_feedback, m_feedback + sizeof(m_feedback));
    }
    return _Send(YBSMakePacket(kGroupVote, kFeedback, buffer));
}

void YBSVoteProtocolImpl::_Dropped(const YBSPacket& packet, const wchar_t* what)
{
    YDK_LOG(YOS_LOG_ERROR, this, L"Dropped %ls: group %u, command %u, %u payload bytes", what,
            unsigned(packet.Group()), unsigned(packet.Command()), unsigned(packet.Length()));
}

void YBSVoteProtocolImpl::_Queue(uint32_t code, YBS_VOTE_EVENT* record)
{
    std::lock_guard<std::mutex> guard(m_waitLock);
    m_pending.emplace_back(code, record);
}

size_t YBSVoteProtocolImpl::Pending()
{
    std::lock_guard<std::mutex> guard(m_waitLock);
    return m_pending.size();
}

uint32_t YBSVoteProtocolImpl::_ReadOne(YOSIO* stream, YBS_VOTE_EVENT** record)
{
    // Under the read token.
    *record = nullptr;
    YBSPacket packet;
    const uint32_t read = stream == nullptr ? YBS_PACKET_FAILED : YBSReadPacket(stream, &packet);
    uint32_t code = YBS_VOTE_NONE;
    if (read == YBS_PACKET_FAILED)
        code = Plain(YBS_VOTE_FAILED, record);
    else if (read == YBS_PACKET_READ)
        code = Dispatch(packet, record);
    {
        // Counted after Dispatch has stored its results, so a waiter that sees the counters move
        // also sees the reply. Only a quiet read leaves m_packets alone.
        std::lock_guard<std::mutex> guard(m_waitLock);
        ++m_reads;
        if (read != YBS_PACKET_NONE)
            ++m_packets;
    }
    m_dispatched.notify_all();
    return code;
}

// Each round either reads one packet itself, or sleeps until the reading thread reports one.
// `done` runs with none of this method's locks held, so it may take its own.
bool YBSVoteProtocolImpl::_WaitFor(const std::function<bool()>& done)
{
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return false;
    uint64_t packets = 0, reads = 0;
    {
        std::lock_guard<std::mutex> guard(m_waitLock);
        packets = m_packets;
        reads = m_reads;
    }
    uint32_t misses = 0;
    while (!done())
    {
        std::unique_lock<std::mutex> token(m_readToken, std::try_to_lock);
        if (token.owns_lock())
        {
            // Nobody else reads: this thread does, keeping what is not its
            // reply for ReadEvent.
            YBS_VOTE_EVENT* record = nullptr;
            const uint32_t code = _ReadOne(stream, &record);
            token.unlock();
            if (code != YBS_VOTE_NONE)
                _Queue(code, record);
            if (code == YBS_VOTE_FAILED)
                return false;
        }
        // Count the reads since the last look, ours or the reader's.
        std::unique_lock<std::mutex> guard(m_waitLock);
        // A read by this thread has already moved m_reads, so it sleeps only when another thread
        // holds the token. The 100 ms limit makes it look again even without a notice; a timeout
        // alone adds no miss.
        if (m_reads == reads)
            m_dispatched.wait_for(guard, std::chrono::milliseconds(100));
        if (!m_pending.empty() && m_pending.back().first == YBS_VOTE_FAILED)
            return false;
        // Any packet, even one for somebody else, clears the count; six quiet reads in a row make
        // it 6 > 5. `done` is then asked once more, since the reply may have landed after the last
        // look.
        if (m_packets != packets)
            misses = 0;
        else
            misses += uint32_t(m_reads - reads);
        packets = m_packets;
        reads = m_reads;
        guard.unlock();
        if (misses > kWaitRetries && !done())
            return false;
    }
    return true;
}

// The firmware list must exist before the request goes out, as Dispatch fills it only when there
// is one. Both numbers are zeroed first so that those of an earlier connection cannot end the
// wait.
YOSBOOL YBSVoteProtocolImpl::Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId,
                                   YOSList** firmware, YVD_DEVICE_CAPS* caps)
{
    if (productId == nullptr || deviceId == nullptr || firmware == nullptr || caps == nullptr)
        return 0;
    *firmware = nullptr;
    YDKPtr<YOSIO> stream;
    if (!YBSTakePacketStream(connection, &stream))
        return 0;
    AttachStream(stream);
    {
        std::lock_guard<std::mutex> guard(m_firmwareLock);
        m_firmware.Release();
        if (!g_oObjectFactory.IsNull())
            g_oObjectFactory->CreateList(&m_firmware);
    }
    m_productId.store(0);
    m_deviceId.store(0);
    if (!_Send(YBSMakePacket(YBS_PACKET_GROUP_BASIC, kRequestDeviceInfo)) ||
        !_WaitFor([this] { return m_productId.load() != 0 && m_deviceId.load() != 0; }))
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Vote Setup Failed");
        Close();
        return 0;
    }
    *productId = m_productId.load();
    *deviceId = m_deviceId.load();
    {
        std::lock_guard<std::mutex> guard(m_firmwareLock);
        *firmware = m_firmware.Detach();
    }
    caps->capabilities = YBS_VOTE_CAPABILITIES;
    caps->buttons = YBS_VOTE_BUTTONS;
    caps->units = YBS_VOTE_UNITS;
    return 1;
}

// Brings the fields back to their starting values, for the destructor and a failed Setup as well.
// The stream goes first, so a send that starts later fails at once; queued events nobody fetched
// are freed.
YOSBOOL YBSVoteProtocolImpl::Close()
{
    AttachStream(nullptr);
    m_productId.store(0);
    m_deviceId.store(0);
    {
        std::lock_guard<std::mutex> guard(m_firmwareLock);
        m_firmware.Release();
    }
    m_feedbackAcknowledged.store(false);
    m_closeAcknowledged.store(false);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::memset(m_feedback, kFeedbackIdle, sizeof(m_feedback));
        m_state = YBS_VOTE_IDLE;
        m_uploadedTick = 0;
        m_openTimeout = 0;
        m_groupsOutstanding = 0;
        m_stopPending = false;
        m_openRefused = false;
    }
    {
        std::lock_guard<std::mutex> guard(m_waitLock);
        for (auto& entry : m_pending)
            std::free(entry.second);
        m_pending.clear();
    }
    m_scanDone.store(false);
    m_hubChannel.store(0xFF);
    m_scanStart.store(0xFF);
    m_currentChannel.store(0xFF);
    m_bestChannel.store(0);
    m_bestLevel.store(0xFF);
    return 1;
}

uint32_t YBSVoteProtocolImpl::ReadEvent(YBS_VOTE_EVENT** record)
{
    if (record == nullptr)
        return YBS_VOTE_NONE;
    *record = nullptr;
    auto popped = [this, record](uint32_t* code) {
        std::lock_guard<std::mutex> guard(m_waitLock);
        if (m_pending.empty())
            return false;
        *code = m_pending.front().first;
        *record = m_pending.front().second;
        m_pending.pop_front();
        return true;
    };
    uint32_t code = YBS_VOTE_NONE;
    if (popped(&code))
        return code;
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return Plain(YBS_VOTE_FAILED, record);
    {
        std::lock_guard<std::mutex> token(m_readToken);
        // A waiting command may have read while this thread waited.
        if (popped(&code))
            return code;
        code = _ReadOne(stream, record);
    }
    if (code != YBS_VOTE_NONE)
        return code;
    // Reached when the read gave no event, with the token free again. The open timeout has no
    // timer of its own: it is noticed only while somebody keeps calling ReadEvent.
    return _CheckOpenTimeout(record);
}

void YBSVoteProtocolImpl::FreeEvent(YBS_VOTE_EVENT* record)
{
    std::free(record);
}

uint32_t YBSVoteProtocolImpl::Dispatch(const YBSPacket& packet, YBS_VOTE_EVENT** record)
{
    *record = nullptr;
    const YBSPayloadReader reader = packet.Reader();
    switch (packet.Group())
    {
    case YBS_PACKET_GROUP_BASIC:
    {
        if (packet.Command() != YBS_PACKET_DEVICE_INFO)
            return YBS_VOTE_NONE;
        uint32_t product = 0, device = 0;
        std::vector<YHD_FIRMWARE_VERSION> firmware;
        if (!YBSReadDeviceInfo(packet, &product, &device, &firmware))
        {
            _Dropped(packet, L"device information");
            return YBS_VOTE_NONE;
        }
        {
            std::lock_guard<std::mutex> guard(m_firmwareLock);
            if (!m_firmware.IsNull())
                YBSFillFirmwareList(m_firmware, firmware);
        }
        // Stored after the list is filled: Setup stops waiting once both numbers are nonzero and
        // then takes the list.
        m_productId.store(product);
        m_deviceId.store(device);
        return YBS_VOTE_NONE;
    }
    case kGroupHub:
    {
        uint8_t channel = 0;
        if (packet.Command() != 0)
            return YBS_VOTE_NONE;
        if (!reader.GetByte(3, &channel))
        {
            _Dropped(packet, L"hub channel");
            return YBS_VOTE_NONE;
        }
        m_hubChannel.store(channel);
        return YBS_VOTE_NONE;
    }
    case kGroupVote:
        switch (packet.Command())
        {
        case kReplyVoterData:
            return _HandleVoterData(packet, record);
        case kReplyHubReady:
            return _CheckOpen(record);
        case kReplyMeasurement:
            return _HandleChannelMeasurement(packet, record);
        case kReplyStatus:
            return _HandleVoteStatus(packet, record);
        default:
            return YBS_VOTE_NONE;
        }
    default:
        return YBS_VOTE_NONE;
    }
}

uint32_t YBSVoteProtocolImpl::_HandleVoterData(const YBSPacket& packet, YBS_VOTE_EVENT** record)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t count = 0;
    // Entries take six bytes each: a count of 3 needs 18 bytes from offset 4. A packet cut short
    // is dropped whole.
    if (!reader.GetByte(3, &count) || !reader.Has(4, 6 * uint32_t(count)))
    {
        _Dropped(packet, L"voter data");
        return YBS_VOTE_NONE;
    }
    std::vector<YBS_VOTE_RESPONSE> entries;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Closing still counts as open, so answers that arrive before the close is acknowledged
        // are kept.
        const bool open = m_state == YBS_VOTE_OPEN || m_state == YBS_VOTE_CLOSING;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint8_t r[6] = {};
            reader.GetBytes(4 + 6 * i, r, sizeof(r));
            uint32_t bits = 0;
            if (!YBSVoteResponseBits(r[2], &bits))
                continue;
            if (!open && r[2] != kKeyAlways)
                continue;
            YBS_VOTE_RESPONSE entry = {r[0], 0, bits, YBSVoteDecodeValue(r[3], r[4], r[5])};
            // r[1] is the question's index within the upload, which m_questions turns into the
            // caller's id. An unknown index is logged, but the entry still goes out.
            const auto found = m_questions.find(r[1]);
            if (found != m_questions.end())
                entry.questionId = found->second;
            else if (r[2] != kKeyAlways)
                YDK_LOG(YOS_LOG_ERROR, this, L"Received Unknown Question %d from hardware", int(r[1]));
            entries.push_back(entry);
        }
    }
    if (entries.empty())
        return YBS_VOTE_NONE;
    const uint32_t size = YBSVoterDataSize(uint32_t(entries.size()));
    auto* data = reinterpret_cast<YBS_VOTE_VOTER_DATA_EVENT*>(MakeEvent(YBS_VOTE_VOTER_DATA, size));
    if (data == nullptr)
        return YBS_VOTE_NONE;
    data->count = uint32_t(entries.size());
    std::memcpy(data->entries, entries.data(), entries.size() * sizeof(YBS_VOTE_RESPONSE));
    *record = &data->header;
    return YBS_VOTE_VOTER_DATA;
}

// A status names the request it answers and a cause, zero meaning accepted. A refusal is only
// logged, except that of an open.
uint32_t YBSVoteProtocolImpl::_HandleVoteStatus(const YBSPacket& packet, YBS_VOTE_EVENT** record)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t command = 0, cause = 0;
    if (!reader.GetByte(3, &command) || !reader.GetByte(4, &cause))
    {
        _Dropped(packet, L"vote status");
        return YBS_VOTE_NONE;
    }
    if (cause != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Received Status VoteCmd for id:%X, Cause:%X", unsigned(command),
                unsigned(cause));
        // A refused open ends the vote: nothing else would end the start,
        // nor a stop waiting for the open.
        if (command == kOpen)
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_state == YBS_VOTE_OPENING)
            {
                // Left set, m_stopPending would close the next vote as soon as it opened.
                // m_openRefused stays up until the next open acknowledgement, accepted start or
                // Close.
                m_state = YBS_VOTE_IDLE;
                m_stopPending = false;
                m_openRefused = true;
                m_questions.clear();
                return Plain(YBS_VOTE_CLOSED, record);
            }
        }
        return YBS_VOTE_NONE;
    }
    switch (command)
    {
    case kQuestions:
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Counts down one per accepted packet; with 130 questions the third acknowledgement makes
        // the vote uploaded and starts the open timeout.
        if (m_state == YBS_VOTE_UPLOADING && m_groupsOutstanding > 0 && --m_groupsOutstanding == 0)
        {
            m_state = YBS_VOTE_UPLOADED;
            m_uploadedTick = m_tick();
        }
        return YBS_VOTE_NONE;
    }
    case kOpen:
    {
        bool stop = false, late = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            late = m_state == YBS_VOTE_IDLE && m_openRefused;
            m_openRefused = false;
            if (!late && m_state != YBS_VOTE_OPENING)
                return YBS_VOTE_NONE;
            if (!late)
                m_state = YBS_VOTE_OPEN;
            stop = m_stopPending;
            m_stopPending = false;
        }
        // The hub sends a refused frame again: the receiver took a retry of
        // the open after the vote ended here, so its voting closes too.
        if (late)
        {
            _WriteClose(false);
            return YBS_VOTE_NONE;
        }
        // The state is already open here, which _StopAssessment needs to write the close. The
        // opened event still goes out, and the closed one follows with the close's
        // acknowledgement.
        if (stop && !_StopAssessment())
            return Plain(YBS_VOTE_FAILED, record);
        return Plain(YBS_VOTE_OPENED, record);
    }
    case kClose:
    {
        bool running = false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            running = m_state != YBS_VOTE_IDLE;
            m_state = YBS_VOTE_IDLE;
            m_questions.clear();
        }
        m_closeAcknowledged.store(true);
        // The close of a reset from idle ends no vote.
        return running ? Plain(YBS_VOTE_CLOSED, record) : YBS_VOTE_NONE;
    }
    case kFeedback:
        m_feedbackAcknowledged.store(true);
        return YBS_VOTE_NONE;
    default:
        return YBS_VOTE_NONE;
    }
}

// Reached from the ready reply and from the timeout. Moving to opening under the lock lets just
// one of them send the open, and doing so before the send means its acknowledgement finds the
// state it expects.
uint32_t YBSVoteProtocolImpl::_CheckOpen(YBS_VOTE_EVENT** record)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != YBS_VOTE_UPLOADED)
            return YBS_VOTE_NONE;
        m_state = YBS_VOTE_OPENING;
    }
    if (!_Send(YBSMakePacket(kGroupVote, kOpen)))
        return Plain(YBS_VOTE_FAILED, record);
    return YBS_VOTE_NONE;
}

// Unsigned subtraction survives the tick's wrap: uploaded at 0xFFFFFFF0 and now at 0x10 gives 32
// ms. With 50 questions the open goes out after more than 1000 ms. The lock is let go first
// because _CheckOpen takes it again.
uint32_t YBSVoteProtocolImpl::_CheckOpenTimeout(YBS_VOTE_EVENT** record)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != YBS_VOTE_UPLOADED || uint32_t(m_tick() - m_uploadedTick) <= m_openTimeout)
            return YBS_VOTE_NONE;
    }
    return _CheckOpen(record);
}

// A channel outside 1 to 15 is taken as 15 and so leads to 1. With the hub on channel 7, 6 leads
// to 8.
uint8_t YBSVoteProtocolImpl::_NextChannel(uint8_t channel) const
{
    // The cyclic order 1 .. 15, skipping the hub's channel.
    uint8_t next = channel >= 1 && channel <= 15 ? channel : 15;
    for (int i = 0; i < 15; ++i)
    {
        next = uint8_t(next % 15 + 1);
        if (next != m_hubChannel.load())
            return next;
    }
    return next;
}

// Steps off the hub's channel: with the hub on 1, a request for 0 or 1 ends on 2. The channel
// really set is in m_currentChannel, which changes only once the packet is written.
bool YBSVoteProtocolImpl::_SetChannel(uint8_t channel)
{
    uint8_t chosen = channel >= 1 && channel <= 15 ? channel : 1;
    if (chosen == m_hubChannel.load())
        chosen = _NextChannel(chosen);
    if (!_Send(YBSMakePacket(kGroupVote, kSetChannel, std::vector<uint8_t>{chosen})))
        return false;
    m_currentChannel.store(chosen);
    return true;
}

// One step of the scan, run by whichever thread reads the reply: it rates the channel just
// measured, tunes to the next and asks for its level, so each reply leads to the next request.
uint32_t YBSVoteProtocolImpl::_HandleChannelMeasurement(const YBSPacket& packet, YBS_VOTE_EVENT** record)
{
    uint8_t level = 0;
    if (!packet.Reader().GetByte(3, &level))
    {
        _Dropped(packet, L"channel measurement");
        return YBS_VOTE_NONE;
    }
    if (m_scanDone.load() || m_currentChannel.load() == 0xFF)
        return YBS_VOTE_NONE;
    const uint8_t current = m_currentChannel.load();
    uint8_t candidate = current;
    bool done = false;
    // Level 0 cannot be beaten and ends the scan on this channel. Otherwise the lowest level wins,
    // the earlier channel on a tie, once the next channel would be the first again. With the hub
    // on 3 and a start at 2, it measures 2, 4 to 15, then 1.
    if (level == 0)
        done = true;
    else
    {
        if (level < m_bestLevel.load())
        {
            m_bestLevel.store(level);
            m_bestChannel.store(current);
        }
        candidate = _NextChannel(current);
        if (candidate == m_scanStart.load())
        {
            candidate = m_bestChannel.load();
            done = true;
        }
    }
    // The final channel is sent before m_scanDone is raised, so ScanChannels does not return ahead
    // of it.
    bool written = _SetChannel(candidate);
    if (done)
        m_scanDone.store(true);
    else if (written)
        written = _Send(YBSMakePacket(kGroupVote, kMeasure));
    if (!written)
        return Plain(YBS_VOTE_FAILED, record);
    return YBS_VOTE_NONE;
}

// The hub's channel must be known before the first channel is set, since _SetChannel and
// _NextChannel step round it. The best level starts at 0xFF so that any lower one replaces it.
bool YBSVoteProtocolImpl::ScanChannels()
{
    m_scanDone.store(false);
    m_hubChannel.store(0xFF);
    m_scanStart.store(0xFF);
    m_currentChannel.store(0xFF);
    m_bestChannel.store(0);
    m_bestLevel.store(0xFF);
    if (!_Send(YBSMakePacket(kGroupHub, kRequestHubChannel)) ||
        !_WaitFor([this] { return m_hubChannel.load() != 0xFF; }))
        return false;
    // A draw of 20 gives 20 % 15 + 1 = 6. If the draw hits the hub's channel, _SetChannel moves
    // on, so the start is then taken from m_currentChannel: the hub's own channel would never come
    // round again to end the scan.
    const uint8_t start = uint8_t(m_random() % 15 + 1);
    if (!_SetChannel(start))
        return false;
    // The first channel of the scan, which ends it when measured again.
    m_scanStart.store(m_currentChannel.load());
    if (!_Send(YBSMakePacket(kGroupVote, kMeasure)))
        return false;
    return _WaitFor([this] { return m_scanDone.load(); });
}

YOSBOOL YBSVoteProtocolImpl::ExecuteCommand(const YBS_VOTE_COMMAND* command)
{
    if (command == nullptr || command->size < 8)
        return 0;
    switch (command->id)
    {
    case YBS_VOTE_SET_UNIT_BASE:
        return _SetUnitBase(command);
    case YBS_VOTE_RESET:
        return _Reset();
    case YBS_VOTE_START_ASSESSMENT:
        return _StartAssessment(command);
    case YBS_VOTE_STOP_ASSESSMENT:
        return _StopAssessment();
    case YBS_VOTE_SEND_FEEDBACK:
        return _SendFeedback(command);
    default:
        return 0;
    }
}

YOSBOOL YBSVoteProtocolImpl::_SetUnitBase(const YBS_VOTE_COMMAND* command)
{
    uint32_t base = 0;
    if (!Field(command, 0, &base))
        return 0;
    return _Send(YBSMakePacket(kGroupVote, kSetUnitBase, std::vector<uint8_t>{uint8_t(base & 0xFF)}));
}

// Each flag is cleared before its request is sent, so an old acknowledgement cannot end the wait.
// The first step to fail ends the reset.
YOSBOOL YBSVoteProtocolImpl::_Reset()
{
    m_closeAcknowledged.store(false);
    m_feedbackAcknowledged.store(false);
    if (!_WriteClose(false) || !_WaitFor([this] { return m_closeAcknowledged.load(); }))
        return 0;
    if (!_SendFeedbackBuffer() || !_WaitFor([this] { return m_feedbackAcknowledged.load(); }))
        return 0;
    return ScanChannels();
}

// Returns once the question packets are written; the open is sent later by the thread that reads.
// The idle state is tested twice because the lock is let go while the feedback is sent, and
// another start could get in.
YOSBOOL YBSVoteProtocolImpl::_StartAssessment(const YBS_VOTE_COMMAND* command)
{
    uint32_t options = 0, count = 0;
    if (!Field(command, 0, &options) || !Field(command, 1, &count))
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != YBS_VOTE_IDLE)
            return 0;
        m_questions.clear();
    }
    // Refused before anything is sent; so is a record shorter than its
    // questions.
    if (count >= YBS_VOTE_MAX_QUESTIONS || command->size < 16 + 16 * uint64_t(count))
        return 0;
    std::vector<YBS_VOTE_QUESTION> questions(count);
    if (count > 0)
        std::memcpy(questions.data(), reinterpret_cast<const uint8_t*>(command) + 16,
                    count * sizeof(YBS_VOTE_QUESTION));
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::memset(m_feedback, kFeedbackIdle, sizeof(m_feedback));
    }
    if (!_SendFeedbackBuffer())
        return 0;
    if (count == 0)
        // Nothing to open: the device posts started and stopped itself.
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != YBS_VOTE_IDLE)
            return 0;
        // Set before the first packet goes out, since acknowledgements count only while uploading.
        // 130 questions give (130 + 63) >> 6 = 3 packets, of 64, 64 and 2, and a timeout of 2600
        // ms.
        m_state = YBS_VOTE_UPLOADING;
        m_openRefused = false;
        m_groupsOutstanding = int32_t((count + 63) >> 6);
        m_openTimeout = count * 20;
    }
    const uint16_t mode = YNDVoteModeWord(options);
    for (uint32_t first = 0; first < count;)
    {
        const uint32_t k = count - first > YBS_VOTE_PACKET_QUESTIONS ? YBS_VOTE_PACKET_QUESTIONS : count - first;
        // Counts and indexes fit their single bytes because 200 questions or more were refused
        // above: the highest count is 199 and the highest first index 192.
        std::vector<uint8_t> payload = {uint8_t(mode & 0xFF), uint8_t(mode >> 8), uint8_t(count), uint8_t(k),
                                        uint8_t(first)};
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (uint32_t i = first; i < first + k; ++i)
            {
                payload.push_back(YBSVoteKeyMask(questions[i].type, questions[i].answers, options));
                m_questions[i] = questions[i].id;
            }
        }
        if (!_Send(YBSMakePacket(kGroupVote, kQuestions, payload)))
        {
            // Back to idle, or later starts would be refused.
            std::lock_guard<std::mutex> guard(m_lock);
            m_state = YBS_VOTE_IDLE;
            return 0;
        }
        first += k;
    }
    return 1;
}

// Only a stop asks for the restore: it has moved open to closing, and going back to open lets it
// be tried again.
bool YBSVoteProtocolImpl::_WriteClose(bool restoreOnFailure)
{
    if (_Send(YBSMakePacket(kGroupVote, kClose)))
        return true;
    if (restoreOnFailure)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = YBS_VOTE_OPEN;
    }
    return false;
}

// Before the open is acknowledged the stop is only noted, and the caller gets success at once.
// From open it moves to closing before the write, so a second stop is refused, as is one from
// idle.
YOSBOOL YBSVoteProtocolImpl::_StopAssessment()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        switch (m_state)
        {
        case YBS_VOTE_UPLOADING:
        case YBS_VOTE_UPLOADED:
        case YBS_VOTE_OPENING:
            // The close follows the open's acknowledgement.
            m_stopPending = true;
            return 1;
        case YBS_VOTE_OPEN:
            m_state = YBS_VOTE_CLOSING;
            break;
        default:
            return 0;
        }
    }
    return _WriteClose(true);
}

// Changes the named units and then sends all 32 bytes, so units left out keep what they had. Entry
// 1 has fields 4 to 6, from byte 24; the size test covers every entry, so Field cannot fail in the
// loop.
YOSBOOL YBSVoteProtocolImpl::_SendFeedback(const YBS_VOTE_COMMAND* command)
{
    uint32_t count = 0;
    if (!Field(command, 0, &count) || command->size < 12 + 12 * uint64_t(count))
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t unit = 0, kind = 0, value = 0;
            Field(command, 1 + 3 * i, &unit);
            Field(command, 2 + 3 * i, &kind);
            Field(command, 3 + 3 * i, &value);
            // The buffer has one byte per unit of this receiver.
            if (unit >= YBS_VOTE_UNITS)
                continue;
            uint8_t& byte = m_feedback[unit];
            // Keeps the top bit, a separate flag. The cap of 120 holds values below the codes 0x7D
            // to 0x7F: a value of 300 turns 0x7F into 0x78, and kind 0x20000000 with bit 1 clear
            // then makes it 0xF8.
            auto low = [&byte](uint32_t bits) { byte = uint8_t((byte & 0x80) | (bits & 0x7F)); };
            switch (kind & 0xFF000000u)
            {
            case 0x01000000u:
                low(0x7D);
                break;
            case 0x02000000u:
                low(0x7F);
                break;
            case 0x10000000u:
                low(0x7E);
                break;
            case 0x04000000u:
                low(value > 120 ? 120 : value);
                break;
            case 0x20000000u:
                if ((kind & 2) == 0)
                    byte |= 0x80;
                else
                    byte &= 0x7F;
                break;
            default:
                break;
            }
        }
    }
    return _SendFeedbackBuffer();
}

uint32_t YBSVoteProtocolImpl::State()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state;
}

int32_t YBSVoteProtocolImpl::GroupsOutstanding()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_groupsOutstanding;
}

uint32_t YBSVoteProtocolImpl::OpenTimeout()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_openTimeout;
}

bool YBSVoteProtocolImpl::StopPending()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopPending;
}

std::vector<uint8_t> YBSVoteProtocolImpl::Feedback()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::vector<uint8_t>(m_feedback, m_feedback + sizeof(m_feedback));
}

YOSBOOL YBSVoteProtocolFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSVoteProtocolFactory>(this, id, out);
}

// Each call makes a separate protocol with the default clock and generator; the caller takes the
// pointer over.
YOSBOOL YBSVoteProtocolFactoryImpl::CreateProtocol(YBSVoteProtocol** out)
{
    if (out == nullptr)
        return 0;
    *out = new YBSVoteProtocolImpl();
    return 1;
}
