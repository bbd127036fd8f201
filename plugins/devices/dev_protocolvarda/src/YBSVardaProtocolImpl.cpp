/*
 * Drives one pen over its packet stream, first as a set-up dialogue and then as a source of
 * reports. Setup sends requests and pumps replies through Dispatch until both ids and the mode
 * acknowledgement are in; after that ReadEvent feeds the same Dispatch. A handler returns the
 * oldest report it has and puts the later ones at the front of m_pending. Pen reports record each
 * pen's bits in m_penStates, and pen data counts only while those are non-zero. Other replies end
 * in atomics that the getters read and in events posted while the event mode is 1.
 */
#include "YBSVardaProtocolImpl.h"

#include <cstring>

#include "YDKGlobals.h"
#include "YDKRegistryKey.h"
#include "YDKUtils.h"
#include "YOSObject.h"

namespace
{
constexpr uint8_t kGroupPen = 2;
// Requests.
constexpr uint8_t kRequestMode = 0x81;
constexpr uint8_t kRequestOption = 0x85;
constexpr uint8_t kRequestAlternateFilter = 0x90;
constexpr uint8_t kRequestDeviceInfo = 0xC3;
constexpr uint8_t kAskMode = 0xC2;
constexpr uint8_t kAskStatus = 0xC9;
// Replies of the pen group.
constexpr uint8_t kReplyVersion = 0;
constexpr uint8_t kReplyMode = 2;
constexpr uint8_t kReplyInfo = 3;
constexpr uint8_t kReplyPen = 4;
constexpr uint8_t kReplyPenData = 6;
constexpr uint8_t kReplyStatus = 9;
constexpr uint8_t kReplyAcknowledgement = 15;
constexpr uint8_t kReply18 = 18;
// Waits of the set-up.
constexpr uint32_t kSetupRetries = 5;
// A pen-data packet more than this far ahead of the expected sequence is
// taken as a restart, not as lost packets.
constexpr uint32_t kSequenceWindow = 16;

// One button bit of the word that bytes 4 and 5 of a status reply form, and the code reported when
// it clears.
struct ButtonRow
{
    uint16_t mask;
    uint32_t code;
};
// Searched from the top and stopped at the first match: if 0x0100 and 0x0002 clear in one status,
// only 0x40000 is reported.
constexpr ButtonRow kButtons[] = {{0x0100, 0x40000}, {0x0200, 0x40002}, {0x0400, 0x40003}, {0x0800, 0x30001},
                                  {0x0002, 0}, {0x0004, 1}, {0x0008, 2}};

// Coordinates travel as signed hundredths: raw 0xFF38 is -200 and gives -2.0. The read's result is
// not checked here, so callers make sure of the length first.
float Coordinate(const YBSPayloadReader& reader, uint32_t offset)
{
    uint16_t raw = 0;
    reader.GetU16(offset, &raw);
    return float(int16_t(raw)) / 100.0f;
}

// The request codes the acknowledgement events carry; -1 for none.
int32_t AcknowledgedCode(uint8_t request)
{
    switch (request)
    {
    case 0x51:
    case 0xD0:
    case 0xD1:
        return request;
    case kRequestMode:
        return YCS_VARDA_REQUEST_MODE;
    case kRequestOption:
        return YCS_VARDA_REQUEST_OPTION;
    case 0x8E:
        return YCS_VARDA_REQUEST_8E;
    case 0x97:
        return YCS_VARDA_REQUEST_97;
    default:
        return -1;
    }
}
} // namespace

uint32_t YBSVardaPenIndex(uint8_t penByte, bool* noPenActive)
{
    static const uint32_t kIndex[] = {0, 2, 5, 4, 3, 6, 7, 8, 9};
    *noPenActive = false;
    if (penByte >= 1 && penByte <= 8)
        return kIndex[penByte];
    if (penByte == 0x40)
        return 10;
    *noPenActive = true;
    return penByte == 0x81 ? 1 : 0;
}

uint32_t YBSVardaButtons(uint8_t penByte, uint8_t bits)
{
    // Pen bytes 0x80 and 0x81 keep all three bits, the others only the lowest: bits 5 become 10
    // for 0x80 and 2 for pen byte 1.
    bits &= 7;
    return penByte == 0x80 || penByte == 0x81 ? uint32_t(bits) * 2 : uint32_t(bits & 1) * 2;
}

int32_t YBSVardaStatusWord(uint8_t b3, uint8_t b4, uint8_t b5)
{
    // A worked reply: b3 = 0x42, b4 = 1 and b5 = 4 give 4 | 0x20 | 0x100 | 0x20000 = 0x20124.
    // Values without a case, such as b5 = 3, add nothing.
    int32_t word = 1 << (b3 & 3);
    switch (b3 >> 6)
    {
    case 0:
        word |= 0x10;
        break;
    case 1:
        word |= 0x20;
        break;
    case 2:
        word |= 0x40;
        break;
    default:
        break;
    }
    if ((b4 & 0x0F) == 1)
        word |= 0x100;
    else if ((b4 & 0x0F) == 2)
        word |= 0x200;
    switch (b5 & 0x1F)
    {
    case 1:
        word |= 0x1000;
        break;
    case 2:
        word |= 0x10000;
        break;
    case 4:
        word |= 0x20000;
        break;
    case 8:
        word |= 0x40000;
        break;
    case 16:
        word |= 0x100000;
        break;
    default:
        break;
    }
    return word;
}

YBSVardaProtocolImpl::YBSVardaProtocolImpl(YBSVardaButtonOption buttonOption)
    : m_buttonOption(std::move(buttonOption))
{
    // Without an event factory m_events stays null: _Post then drops its events and GetEventSource
    // returns 0, while reports still work.
    if (g_oEventFactory.IsNull())
        return;
    m_eventType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_VARDA);
    g_oEventFactory->CreateEventSource(static_cast<YCSVarda*>(this), nullptr, &m_events);
}

YBSVardaProtocolImpl::~YBSVardaProtocolImpl()
{
    Close();
}

YOSBOOL YBSVardaProtocolImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSProtocol, YCSVarda>(this, id, out);
}

YDKPtr<YOSIO> YBSVardaProtocolImpl::_Stream()
{
    // The caller gets a counted copy, so Close may clear m_stream while a read or write still uses
    // the stream.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stream;
}

bool YBSVardaProtocolImpl::_Send(const std::vector<uint8_t>& bytes)
{
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return false;
    // m_lock is already free here; only writers wait for each other, so requests from several
    // threads cannot mix their bytes.
    std::lock_guard<std::mutex> guard(m_writeLock);
    return YBSWriteBytes(stream, bytes.data(), uint32_t(bytes.size()), YBS_PACKET_RETRIES, true);
}

bool YBSVardaProtocolImpl::_ProcessPackets(uint32_t retries)
{
    // Set-up's waits: what arrives is handled, its report thrown away.
    return YBSProcessPackets(_Stream(), retries, [this](const YBSPacket& packet) {
        uint32_t index = 0, value = 0;
        YOSPOINT point{0, 0};
        Dispatch(packet, &index, &value, &point);
    });
}

bool YBSVardaProtocolImpl::_Fail()
{
    YDK_LOG(YOS_LOG_ERROR, this, L"Varda Setup Failed");
    Close();
    return false;
}

YOSBOOL YBSVardaProtocolImpl::Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId,
                                    YOSList** firmware)
{
    if (productId == nullptr || deviceId == nullptr || firmware == nullptr)
        return 0;
    *firmware = nullptr;
    YDKPtr<YOSIO> stream;
    if (!YBSTakePacketStream(connection, &stream))
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stream = stream;
    }
    // A new list keeps entries of an earlier set-up out. Without an object factory it stays null,
    // and the caller gets a null list.
    m_firmware.Release();
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&m_firmware);

    // Device information.
    m_productId = 0;
    // Zero marks an id that has not come, so old values are wiped before the request.
    m_deviceId = 0;
    if (!_Send(YBSMakePacket(YBS_PACKET_GROUP_BASIC, kRequestDeviceInfo)))
        return _Fail();
    // Each pass handles one packet of whatever kind, so pen traffic ahead of the answer does no
    // harm; a pass that gets none ends the set-up.
    while (m_productId == 0 || m_deviceId == 0)
        if (!_ProcessPackets(kSetupRetries))
            return _Fail();

    // Mode 1, acknowledged.
    m_acknowledged.store(false);
    // The wait below needs a 0x81 acknowledgement with status 0. A refusal is handled as a packet
    // but does not set the flag, so the loop reads on.
    SetMode(1);
    while (!m_acknowledged.load())
        if (!_ProcessPackets(kSetupRetries))
            return _Fail();

    *productId = m_productId;
    *deviceId = m_deviceId;
    *firmware = m_firmware.Get();
    if (*firmware != nullptr)
        (*firmware)->Retain();

    // The value stays 0, and the filter is not requested, when the key is missing. The request is
    // sent without waiting for an acknowledgement.
    uint32_t alternate = 0;
    YDKRegistryKey key(YOS_REGISTRY_GLOBAL, YOS_REGISTRY_ROOT_SYSTEM, L"YCS", false);
    if (!key.IsNull())
        key.GetUInt(L"AlternateFilter", &alternate);
    if (alternate != 0)
    {
        YDK_LOG(YOS_LOG_TRACE, this, L"Loading alternate filter for DSP pen tracking app");
        if (!_Send(YBSMakePacket(kGroupPen, kRequestAlternateFilter)))
            return _Fail();
    }
    YDK_LOG(YOS_LOG_TRACE, this, L"Varda Setup Complete");
    return 1;
}

void YBSVardaProtocolImpl::AttachStream(YOSIO* stream)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stream = YDKPtr<YOSIO>(stream);
}

YOSBOOL YBSVardaProtocolImpl::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stream.Release();
    }
    m_penStates.clear();
    m_productId = 0;
    m_deviceId = 0;
    m_buttonWord = 0;
    m_firmware.Release();
    m_acknowledged.store(false);
    return 1;
}

int32_t YBSVardaProtocolImpl::ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point)
{
    if (index == nullptr || value == nullptr || point == nullptr)
        return YBS_REPORT_NONE;
    return YBSNextReport(_Stream(), &m_pending, index, value, point,
                         [&](const YBSPacket& packet) { return Dispatch(packet, index, value, point); });
}

int32_t YBSVardaProtocolImpl::Dispatch(const YBSPacket& packet, uint32_t* index, uint32_t* value, YOSPOINT* point)
{
    switch (packet.Group())
    {
    case YBS_PACKET_GROUP_BASIC:
        _HandleDeviceInfo(packet);
        return YBS_REPORT_NONE;
    case kGroupPen:
        return _HandleReply(packet, index, value, point);
    default:
        return YBS_REPORT_NONE;
    }
}

void YBSVardaProtocolImpl::_Dropped(const YBSPacket& packet, const wchar_t* what)
{
    YDK_LOG(YOS_LOG_ERROR, this, L"Dropped %ls: group %u, command %u, %u payload bytes", what,
            unsigned(packet.Group()), unsigned(packet.Command()), unsigned(packet.Length()));
}

void YBSVardaProtocolImpl::_HandleDeviceInfo(const YBSPacket& packet)
{
    if (packet.Command() != YBS_PACKET_DEVICE_INFO)
        return;
    if (!YBSTakeDeviceInfo(packet, &m_productId, &m_deviceId, m_firmware))
        _Dropped(packet, L"device information");
}

int32_t YBSVardaProtocolImpl::_HandleReply(const YBSPacket& packet, uint32_t* index, uint32_t* value,
                                           YOSPOINT* point)
{
    // Offsets count from the packet's start: group, command and length come first, so the payload
    // begins at 3.
    const YBSPayloadReader reader = packet.Reader();
    uint8_t b3 = 0, b4 = 0;
    switch (packet.Command())
    {
    case kReplyVersion:
    case kReplyInfo:
        if (!reader.GetByte(3, &b3) || !reader.GetByte(4, &b4))
        {
            _Dropped(packet, packet.Command() == kReplyVersion ? L"version" : L"information");
            return YBS_REPORT_NONE;
        }
        (packet.Command() == kReplyVersion ? m_version : m_info)[0].store(b3);
        (packet.Command() == kReplyVersion ? m_version : m_info)[1].store(b4);
        return YBS_REPORT_NONE;
    case kReplyMode:
        if (!reader.GetByte(3, &b3))
        {
            _Dropped(packet, L"mode");
            return YBS_REPORT_NONE;
        }
        // -1 stands for a mode other than 0 and 1: a reply of 2 caches and posts -1.
        m_mode.store(b3 <= 1 ? b3 : -1);
        _PostValue(YCS_VARDA_GROUP_MODE, 0, m_mode.load());
        return YBS_REPORT_NONE;
    case kReplyPen:
        return _HandlePenReport(packet, index, value, point);
    case kReplyPenData:
        return _HandlePenData(packet, index, value, point);
    case 7:
    case 16:
    case 17:
    {
        // The reply's command, its length byte and its payload.
        const uint32_t n = uint32_t(packet.Length()) + 2;
        // With 4 payload bytes n is 6: the packet from its byte 1 on, without the group.
        YCS_VARDA_REPLY_RECORD body = {};
        body.length = n;
        _Post(YCS_VARDA_GROUP_REPLY, 0, &body, sizeof(body), packet.bytes.data() + 1, n);
        return YBS_REPORT_NONE;
    }
    case kReplyStatus:
        return _HandleStatus(packet, index);
    case kReplyAcknowledgement:
        _HandleAcknowledgement(packet);
        return YBS_REPORT_NONE;
    case kReply18:
    {
        YCS_VARDA_REPLY18_RECORD body = {};
        // Two single bytes and nine 16-bit values need 20 payload bytes; the last value sits at
        // offsets 21 and 22.
        if (!reader.GetByte(3, &body.first) || !reader.GetByte(4, &body.second) || !reader.Has(5, 18))
        {
            _Dropped(packet, L"reply 18");
            return YBS_REPORT_NONE;
        }
        for (uint32_t i = 0; i < 9; ++i)
        {
            uint16_t raw = 0;
            reader.GetU16(5 + 2 * i, &raw);
            body.values[i] = int16_t(raw);
        }
        _Post(YCS_VARDA_GROUP_REPLY, 0, &body, sizeof(body));
        *index = 0;
        *value = 0;
        *point = YOSPOINT{0, 0};
        return YBS_REPORT_NONE;
    }
    default:
        return YBS_REPORT_NONE;
    }
}

int32_t YBSVardaProtocolImpl::_HandlePenReport(const YBSPacket& packet, uint32_t* index, uint32_t* value,
                                               YOSPOINT* point)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t pen = 0, bits = 0;
    if (!reader.GetByte(3, &pen) || !reader.GetByte(4, &bits) || !reader.Has(5, 4))
    {
        _Dropped(packet, L"pen report");
        return YBS_REPORT_NONE;
    }
    bits &= 7;
    const auto found = m_penStates.find(pen);
    const uint8_t previous = found != m_penStates.end() ? found->second : 0;
    // A pen with no bits before or now is skipped whole: neither the stored state, the expected
    // sequence nor the active-pen flag changes.
    if (previous == 0 && bits == 0)
        return YBS_REPORT_NONE;
    // Bits 1, 1, 0 from one pen give down, then move, then the lift below, which becomes a move
    // with buttons 2 and a queued up with 0.
    const int32_t code = previous == 0 ? YBS_REPORT_PEN_DOWN : bits != 0 ? YBS_REPORT_PEN_MOVE : YBS_REPORT_PEN_UP;
    m_penStates[pen] = bits;
    // A pen report restarts the count: the next pen data in order carries sequence 1.
    m_expected = 1;
    const float x = Coordinate(reader, 5), y = Coordinate(reader, 7);
    *index = YBSVardaPenIndex(pen, &m_noPenActive);
    *point = YOSPOINT{x, y};
    if (code != YBS_REPORT_PEN_UP)
    {
        *value = YBSVardaButtons(pen, bits);
        return code;
    }
    // The lift: a move at the same point with the old bits now, the up next.
    m_pending.push_front(YBSPendingReport{YBS_REPORT_PEN_UP, *index, YBSVardaButtons(pen, bits), x, y});
    *value = YBSVardaButtons(pen, previous);
    return YBS_REPORT_PEN_MOVE;
}

int32_t YBSVardaProtocolImpl::_HandlePenData(const YBSPacket& packet, uint32_t* index, uint32_t* value,
                                             YOSPOINT* point)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t pen = 0, sequenceByte = 0;
    // The sequence byte holds the delta count in its top three bits and the sequence in the low
    // five: 0x45 means two deltas, four bytes from offset 9, at sequence 5. It must be read before
    // the last check uses it.
    if (!reader.GetByte(3, &pen) || !reader.GetByte(4, &sequenceByte) || !reader.Has(5, 4) ||
        !reader.Has(9, 2u * (sequenceByte >> 5)))
    {
        _Dropped(packet, L"pen data");
        return YBS_REPORT_NONE;
    }
    const auto found = m_penStates.find(pen);
    const uint8_t bits = found != m_penStates.end() ? found->second : 0;
    if (bits == 0)
        return YBS_REPORT_NONE;
    float x = Coordinate(reader, 5), y = Coordinate(reader, 7);
    const uint32_t penIndex = YBSVardaPenIndex(pen, &m_noPenActive);
    const uint32_t buttons = YBSVardaButtons(pen, bits);
    const uint8_t sequence = sequenceByte & 0x1F;
    const uint32_t deltas = sequenceByte >> 5;
    uint32_t rebuilt = 0;
    if (sequence != m_expected)
    {
        // Taken modulo 32: expecting 30 and getting 1 means that 30, 31 and 0 are missing, three
        // packets. A repeat of the last packet comes out as 31 and so as a restart, with its own
        // point still reported.
        const uint32_t missed = uint32_t(sequence - m_expected) & 0x1F;
        if (missed >= kSequenceWindow)
            YDK_LOG(YOS_LOG_ERROR, this, L"PenData sequence %u far from %u: restarted", unsigned(sequence),
                    unsigned(m_expected));
        else if (deltas < missed)
        {
            // The deltas reach back from this packet's point, so the newest lost points are
            // rebuilt and the older ones are gone.
            YDK_LOG(YOS_LOG_ERROR, this, L"%d PenData packets lost, only %d delta points", int(missed), int(deltas));
            rebuilt = deltas;
        }
        else
            rebuilt = missed;
    }
    for (uint32_t i = 0; i < rebuilt; ++i)
    {
        // Walks back in time. With x = 4.00 and x deltas 10 and 20, 4.00 is queued, then 3.90 in
        // front of it, and x ends at 3.70, which is returned: the reports come out oldest first,
        // 3.70, 3.90, 4.00.
        m_pending.push_front(YBSPendingReport{YBS_REPORT_PEN_MOVE, penIndex, buttons, x, y});
        uint8_t dx = 0, dy = 0;
        reader.GetByte(9 + 2 * i, &dx);
        reader.GetByte(10 + 2 * i, &dy);
        x -= float(int8_t(dx)) / 100.0f;
        y -= float(int8_t(dy)) / 100.0f;
    }
    // Follows the packet just seen even after a gap; 31 is followed by 0.
    m_expected = uint8_t((sequence + 1) & 0x1F);
    *index = penIndex;
    *value = buttons;
    *point = YOSPOINT{x, y};
    return YBS_REPORT_PEN_MOVE;
}

int32_t YBSVardaProtocolImpl::_HandleStatus(const YBSPacket& packet, uint32_t* index)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t b3 = 0, b4 = 0, b5 = 0;
    if (!reader.GetByte(3, &b3) || !reader.GetByte(4, &b4) || !reader.GetByte(5, &b5))
    {
        _Dropped(packet, L"status");
        return YBS_REPORT_NONE;
    }
    m_status.store(YBSVardaStatusWord(b3, b4, b5));
    _PostValue(YCS_VARDA_GROUP_STATUS, 0, m_status.load());
    // 0xFF in both bytes is not taken as a button state: m_buttonWord stays, so the next status is
    // compared with the word before this one.
    if (b4 == 0xFF && b5 == 0xFF)
        return YBS_REPORT_NONE;
    const uint16_t word = uint16_t(b4 << 8 | b5);
    const uint16_t changed = word ^ m_buttonWord;
    m_buttonWord = word;
    const ButtonRow* row = nullptr;
    // A button is reported when its bit clears: 0x0200 followed by 0 gives 0x40002, while the
    // setting of the bit gives nothing.
    for (const ButtonRow& candidate : kButtons)
        if ((changed & candidate.mask) != 0 && (word & candidate.mask) == 0)
        {
            row = &candidate;
            break;
        }
    if (row == nullptr)
        return YBS_REPORT_NONE;
    uint32_t code = row->code;
    // The option is asked last, so the settings are read only when a pen is active and a button is
    // to be reported.
    if (!m_noPenActive && m_buttonOption && m_buttonOption())
    {
        if (code == 0x40002)
            code = 0;
        else if (code == 0x40003)
            code = 1;
    }
    *index = code;
    return YBS_REPORT_BUTTON;
}

void YBSVardaProtocolImpl::_HandleAcknowledgement(const YBSPacket& packet)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t request = 0, status = 0;
    if (!reader.GetByte(3, &request) || !reader.GetByte(4, &status))
    {
        _Dropped(packet, L"acknowledgement");
        return;
    }
    // An acknowledgement in place of the mode reply sets the cache back to -1, whatever its status
    // byte.
    if (request == kAskMode)
    {
        m_mode.store(-1);
        _PostValue(YCS_VARDA_GROUP_MODE, 0, -1);
        return;
    }
    if (request == kAskStatus)
    {
        m_status.store(-1);
        _PostValue(YCS_VARDA_GROUP_STATUS, 0, -1);
        return;
    }
    if (request == kRequestMode && status == 0)
        m_acknowledged.store(true);
    const int32_t code = AcknowledgedCode(request);
    if (code < 0)
        return;
    if (status == 0)
    {
        _PostValue(YCS_VARDA_GROUP_REQUEST, YCS_VARDA_ACKNOWLEDGED, code);
        return;
    }
    YCS_VARDA_REFUSED_RECORD body = {};
    body.request = code;
    body.status = status;
    // Cannot wrap, since two payload bytes were read above. A payload of 5 passes on the 3 bytes
    // from offset 5.
    body.length = uint32_t(packet.Length()) - 2;
    _Post(YCS_VARDA_GROUP_REQUEST, YCS_VARDA_REFUSED, &body, sizeof(body), packet.bytes.data() + 5, body.length);
}

void YBSVardaProtocolImpl::_PostValue(uint32_t group, uint32_t code, int32_t value)
{
    YCS_VARDA_VALUE_RECORD body = {};
    body.value = value;
    _Post(group, code, &body, sizeof(body));
}

void YBSVardaProtocolImpl::_Post(uint32_t group, uint32_t code, const void* body, uint32_t bodySize,
                                 const uint8_t* bytes, uint32_t count)
{
    if (m_eventMode.load() != 1 || m_events.IsNull())
        return;
    // The core copies the whole record into the event.
    std::vector<uint8_t> block(bodySize + count);
    std::memcpy(block.data(), body, bodySize);
    if (count != 0)
        std::memcpy(block.data() + bodySize, bytes, count);
    YOS_EVENT_RECORD header = {};
    header.size = uint32_t(block.size());
    header.id = YOSMakeEventId(m_eventType, group, code);
    header.sender = m_events.Get();
    header.senderAccessor = YOSEventValueAccessor;
    // The header overwrites the front of the body, so each record type handed to _Post must begin
    // with room for YOS_EVENT_RECORD. It is written after the body, whose zeroed front would
    // otherwise blank it.
    std::memcpy(block.data(), &header, sizeof(header));
    YDKPostEventRecord(m_events, reinterpret_cast<const YOS_EVENT_RECORD*>(block.data()));
}

// Answers from the last version reply without asking the pen; zeros before the first one.
void YBSVardaProtocolImpl::GetVersion(uint32_t out[4])
{
    out[0] = m_version[0].load();
    out[1] = m_version[1].load();
    out[2] = out[3] = 0;
}

void YBSVardaProtocolImpl::GetInfo(uint32_t out[4])
{
    out[0] = m_info[0].load();
    out[1] = m_info[1].load();
    out[2] = out[3] = 0;
}

YOSBOOL YBSVardaProtocolImpl::SetMode(int32_t mode)
{
    if (mode != 0 && mode != 1)
        return 0;
    const uint8_t payload = uint8_t(mode);
    if (!_Send(YBSMakePacket(kGroupPen, kRequestMode, &payload, 1)))
        return 0;
    // Cached once the request is written, before the pen's answer is handled; a later mode reply
    // overwrites it.
    m_mode.store(mode);
    return 1;
}

// Success means the question was written. The answer reaches m_mode and the event source when the
// reading thread handles it.
YOSBOOL YBSVardaProtocolImpl::RequestMode()
{
    return _Send(YBSMakePacket(kGroupPen, kAskMode)) ? 1 : 0;
}

YOSBOOL YBSVardaProtocolImpl::RequestStatus()
{
    return _Send(YBSMakePacket(kGroupPen, kAskStatus)) ? 1 : 0;
}

YOSBOOL YBSVardaProtocolImpl::SetOption(uint8_t value)
{
    return _Send(YBSMakePacket(kGroupPen, kRequestOption, &value, 1)) ? 1 : 0;
}

YOSBOOL YBSVardaProtocolImpl::SendCommand(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length > YBS_PACKET_MAX_COMMAND)
        return 0;
    return _Send(YBSMakePacket(kGroupPen, data[0], data + 1, length)) ? 1 : 0;
}

YOSBOOL YBSVardaProtocolImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_events.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

YOSBOOL YBSVardaProtocolFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSProtocolFactory>(this, id, out);
}

// The new object's first reference passes to the caller, which must release it; each protocol gets
// the factory's button option.
YOSBOOL YBSVardaProtocolFactoryImpl::CreateProtocol(YBSProtocol** out)
{
    if (out == nullptr)
        return 0;
    *out = new YBSVardaProtocolImpl(m_buttonOption);
    return 1;
}
