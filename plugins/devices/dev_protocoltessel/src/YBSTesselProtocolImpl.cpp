/*
 * Turns tablet packets into reports and builds the commands sent back. Setup writes one request at
 * a time and pumps packets through Dispatch until the reply handlers have filled in the ids, the
 * size and the version it waits for. ReadEvent later runs the same Dispatch for the bridge. The
 * pen and pad handlers carry state from packet to packet, so packets must be handled in the order
 * they arrive. The tablet commands with a value meet in _SendCommand, which also keeps the data
 * rate that GetDataRate tells.
 */
#include "YBSTesselProtocolImpl.h"

#include "YBSFrameIO.h"
#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
constexpr uint8_t kGroupTablet = 6;
// Commands of the host.
constexpr uint8_t kBasicEnable = 0x4E;
constexpr uint8_t kRequestDeviceInfo = 0xC3;
constexpr uint8_t kSetNumber = 0x98;
// The same number as kRequestDeviceInfo; the packet's group tells the two apart.
constexpr uint8_t kControl = 0xC3;
constexpr uint8_t kRequestVersion = 0xC0;
constexpr uint8_t kRequestSize = 0xC8;
// Selectors of the two tablet commands.
constexpr uint8_t kSelectNumber = 1;
constexpr uint8_t kSelectTeacher = 2;
constexpr uint8_t kSelectEnable = 1;
constexpr uint8_t kSelectRate = 2;
// The enable and rate bits together (1 | 2), so the rate test in _SendCommand holds for this
// selector too.
constexpr uint8_t kSelectEnableAndRate = 3;
constexpr uint8_t kSelectOptions = 4;
// Replies of the tablet group.
constexpr uint8_t kReplyVersion = 0;
constexpr uint8_t kReplyPen = 4;
constexpr uint8_t kReplyPadState = 5;
constexpr uint8_t kReplyPenData = 6;
constexpr uint8_t kReplyPadChange = 7;
constexpr uint8_t kReplySize = 8;
constexpr uint8_t kReplyStatus = 9;
constexpr uint8_t kReplyAcknowledgement = 15;
constexpr uint32_t kSetupRetries = 5;
constexpr uint8_t kTip = 0x04;
constexpr uint8_t kBarrel = 0x08;

// Gives null for a code without a text, which the caller takes as nothing to log.
const wchar_t* StatusText(uint8_t code)
{
    switch (code)
    {
    case 16:
        return L"Error unknown ID";
    case 17:
        return L"Error wrong length";
    case 18:
        return L"Error illegal state";
    case 19:
        return L"Error bad parameter";
    case 20:
        return L"Error unsupported group";
    case 21:
        return L"Error bad checksum";
    case 32:
        return L"Error invalid channel";
    case 255:
        return L"Error unknown";
    default:
        return nullptr;
    }
}

// A version passes when either number reaches 1.2 read as a real number,
// that is 2 or more.
bool VersionPasses(uint32_t major, uint32_t minor)
{
    // So 1.1 fails, while 1.2 passes by its minor number and 2.0 by its major.
    return major >= 2 || minor >= 2;
}
} // namespace

YBSTesselProtocolImpl::YBSTesselProtocolImpl() = default;

YBSTesselProtocolImpl::~YBSTesselProtocolImpl()
{
    Close();
}

YOSBOOL YBSTesselProtocolImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSTesselProtocol, YTDTessel>(this, id, out);
}

YDKPtr<YOSIO> YBSTesselProtocolImpl::_Stream()
{
    // Hands out a counted pointer, so a reader or writer keeps the stream alive after the lock is
    // gone, even if Close drops the member meanwhile.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stream;
}

void YBSTesselProtocolImpl::AttachStream(YOSIO* stream)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stream = YDKPtr<YOSIO>(stream);
}

bool YBSTesselProtocolImpl::_Write(const std::vector<uint8_t>& bytes)
{
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull())
        return false;
    // Held for the whole frame, so commands from the bridge and the manager cannot mix their
    // bytes. It is apart from m_lock, so Close need not wait for a slow write.
    std::lock_guard<std::mutex> guard(m_writeLock);
    return WriteFrame(stream, bytes.data(), uint32_t(bytes.size()), YBS_PACKET_RETRIES);
}

bool YBSTesselProtocolImpl::_SendCommand(uint8_t group, uint8_t command, uint8_t value, uint8_t selector)
{
    if (group == YBS_PACKET_GROUP_BASIC)
    {
        if (command != kBasicEnable)
        {
            YDK_LOG(YOS_LOG_ERROR, this, L"Basic - Received invalid/unknown command %08X", unsigned(command));
            return false;
        }
        // A basic command carries the value alone; the selector is not sent.
        return _Write(YBSMakePacket(group, command, &value, 1));
    }
    if (group != kGroupTablet)
        return _Write(YBSMakePacket(group, command));
    // The requests for size and version would be refused here, which is why Setup builds those
    // packets itself.
    if (command != kSetNumber && command != kControl)
    {
        YDK_LOG(YOS_LOG_ERROR, this, L"Tessel - Received invalid/unknown command %08X", unsigned(command));
        return false;
    }
    if (command == kControl)
    {
        std::lock_guard<std::mutex> guard(m_rateLock);
        // Noted from the command before it is written, so GetDataRate tells the rate last asked
        // for, not one the tablet confirmed. Selectors 2 and 3 both have this bit.
        if ((selector & 2) != 0)
            switch (value & 0x18)
            {
            case 8:
                m_dataRate = 1;
                break;
            case 16:
                m_dataRate = 2;
                break;
            case 24:
                m_dataRate = 3;
                break;
            // Rate bits of 0 name no rate and leave the kept one alone.
            default:
                break;
            }
        if ((selector & 4) != 0)
            m_options = uint32_t((value >> 6) & 1) << 1 | uint32_t((value >> 7) & 1);
    }
    // The selector goes first, since it tells which part of the value counts.
    const uint8_t payload[2] = {selector, value};
    return _Write(YBSMakePacket(group, command, payload, 2));
}

bool YBSTesselProtocolImpl::_RateValid(uint32_t rate)
{
    // The rate has two bits in the command's value, and 0 is not a rate, which leaves 1 to 3.
    if (rate >= 1 && rate <= 3)
        return true;
    YDK_LOG(YOS_LOG_ERROR, this, L"Tessel - Attempt to change DataRate of device %08X to %02X - DataRate is invalid...",
            m_deviceId, rate);
    return false;
}

YOSBOOL YBSTesselProtocolImpl::SetTabletNumber(uint8_t number)
{
    // Numbers go up to 127, because SetTeacher uses the top bit of the same command's value.
    if ((number & 0x80) != 0)
        return 0;
    return _SendCommand(kGroupTablet, kSetNumber, number, kSelectNumber) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SetTeacher(YOSBOOL teacher)
{
    // Just the value 1 marks a teacher; SendEnabled, in contrast, takes any value but 0 as on.
    return _SendCommand(kGroupTablet, kSetNumber, teacher == 1 ? 0x80 : 0, kSelectTeacher) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SendEnabled(YOSBOOL enabled)
{
    return _SendCommand(kGroupTablet, kControl, enabled != 0 ? 7 : 0, kSelectEnable) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SendDataRate(uint32_t rate)
{
    if (!_RateValid(rate))
        return 0;
    return _SendCommand(kGroupTablet, kControl, uint8_t(rate * 8), kSelectRate) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SendEnabledAndDataRate(YOSBOOL enabled, uint32_t rate)
{
    if (!_RateValid(rate))
        return 0;
    // The rate sits above the three enable bits: enabled at rate 2 gives 7 | 16 = 23, which
    // _SendCommand reads back as 16, rate 2.
    const uint8_t value = uint8_t((enabled != 0 ? 7 : 0) | rate * 8);
    return _SendCommand(kGroupTablet, kControl, value, kSelectEnableAndRate) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SendOptions(uint8_t value)
{
    return _SendCommand(kGroupTablet, kControl, value, kSelectOptions) ? 1 : 0;
}

YOSBOOL YBSTesselProtocolImpl::SendBasicEnable(YOSBOOL enabled)
{
    return _SendCommand(YBS_PACKET_GROUP_BASIC, kBasicEnable, enabled != 0 ? 1 : 0, 0) ? 1 : 0;
}

uint32_t YBSTesselProtocolImpl::GetDataRate()
{
    std::lock_guard<std::mutex> guard(m_rateLock);
    return m_dataRate;
}

YOSBOOL YBSTesselProtocolImpl::SetDataRate(uint32_t rate)
{
    if (!_RateValid(rate))
        return 0;
    return SendDataRate(rate);
}

uint32_t YBSTesselProtocolImpl::GetOptions()
{
    std::lock_guard<std::mutex> guard(m_rateLock);
    return m_options;
}

YOSBOOL YBSTesselProtocolImpl::SetOptions(uint32_t value)
{
    return SendOptions(uint8_t(value & 3));
}

YOSBOOL YBSTesselProtocolImpl::SetBasicEnable(uint32_t flag)
{
    // Only the low byte counts, so 0x100 switches off.
    return SendBasicEnable((flag & 0xFF) != 0 ? 1 : 0);
}

bool YBSTesselProtocolImpl::_ProcessPackets(uint32_t retries)
{
    // Set-up's waits: what arrives is handled, its report thrown away.
    return YBSProcessPackets(_Stream(), retries, [this](const YBSPacket& packet) {
        // The outputs are locals that nobody reads, but what the handlers keep in members, such as
        // the ids, the size and the expected sequence number, stays.
        uint32_t index = 0, buttons = 0;
        YOSPOINT point{0, 0};
        Dispatch(packet, &index, &buttons, &point);
    });
}

bool YBSTesselProtocolImpl::_Fail()
{
    // Closes as well, so a failed set-up leaves no stream for later sends to write to.
    YDK_LOG(YOS_LOG_ERROR, this, L"Tessel Setup Failed");
    Close();
    return false;
}

YOSBOOL YBSTesselProtocolImpl::Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId,
                                     float size[2], YOSList** firmware)
{
    // Refused before anything is touched, so a stream already in use stays open.
    if (productId == nullptr || deviceId == nullptr || size == nullptr || firmware == nullptr)
        return 0;
    *firmware = nullptr;
    YDKPtr<YOSIO> stream;
    if (!YBSTakePacketStream(connection, &stream))
        return _Fail();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stream = stream;
    }
    m_firmware.Release();
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&m_firmware);

    // Zero stands for "not told yet". Both ids are cleared before the request goes out, so that
    // values from an earlier set-up cannot end the wait below.
    m_productId = 0;
    m_deviceId = 0;
    if (!_Write(YBSMakePacket(YBS_PACKET_GROUP_BASIC, kRequestDeviceInfo)))
        return _Fail();
    while (m_productId == 0 || m_deviceId == 0)
        if (!_ProcessPackets(kSetupRetries))
            return _Fail();

    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_size[0] = m_size[1] = 0;
    }
    if (!_Write(YBSMakePacket(kGroupTablet, kRequestSize)))
        return _Fail();
    for (;;)
    {
        {
            // Locked for the look only: the size handler takes the same lock inside
            // _ProcessPackets, and holding it across that call would deadlock.
            std::lock_guard<std::mutex> guard(m_infoLock);
            if (m_size[0] != 0 && m_size[1] != 0)
                break;
        }
        if (!_ProcessPackets(kSetupRetries))
            return _Fail();
    }
    // The value sent is 8: rate 1 with the enable bits clear. Switching them on takes a later
    // SendEnabled or SendEnabledAndDataRate.
    if (!SendEnabledAndDataRate(0, 1))
        return _Fail();

    *productId = m_productId;
    *deviceId = m_deviceId;
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        size[0] = m_size[0];
        size[1] = m_size[1];
    }
    *firmware = m_firmware.Get();
    // The caller gets a reference of its own, because Close drops the member's.
    if (*firmware != nullptr)
        (*firmware)->Retain();

    // A tablet that does not tell its version is taken as it is.
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_version[0] = m_version[1] = 0;
    }
    bool arrived = false;
    uint32_t major = 0, minor = 0;
    if (_Write(YBSMakePacket(kGroupTablet, kRequestVersion)))
        for (;;)
        {
            {
                std::lock_guard<std::mutex> guard(m_infoLock);
                major = m_version[0];
                minor = m_version[1];
            }
            // A major number of 0 counts as no answer, so the wait goes on until a packet brings
            // another or the waiting fails.
            if (major != 0)
            {
                arrived = true;
                break;
            }
            // Unlike the waits for ids and size, giving up here does not fail the set-up.
            if (!_ProcessPackets(kSetupRetries))
                break;
        }
    if (arrived && !VersionPasses(major, minor))
        return _Fail();
    YDK_LOG(YOS_LOG_TRACE, this, L"Tessel Setup Complete");
    return 1;
}

YOSBOOL YBSTesselProtocolImpl::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // From here on _Stream gives null and each send returns 0.
        m_stream.Release();
    }
    m_productId = 0;
    m_deviceId = 0;
    m_firmware.Release();
    return 1;
}

int32_t YBSTesselProtocolImpl::ReadEvent(uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point)
{
    if (penIndex == nullptr || buttons == nullptr || point == nullptr)
        return YBS_REPORT_NONE;
    // m_pending goes along because _HandlePen queues rebuilt points there: one packet can yield
    // several reports, while a call returns one.
    return YBSNextReport(_Stream(), &m_pending, penIndex, buttons, point,
                         [&](const YBSPacket& packet) { return Dispatch(packet, penIndex, buttons, point); });
}

int32_t YBSTesselProtocolImpl::Dispatch(const YBSPacket& packet, uint32_t* penIndex, uint32_t* buttons,
                                        YOSPOINT* point)
{
    if (packet.Group() == YBS_PACKET_GROUP_BASIC)
    {
        if (packet.Command() != YBS_PACKET_DEVICE_INFO)
            return YBS_REPORT_NONE;
        // The ids land in the members that Setup polls. A packet that cannot be read is logged and
        // dropped, and the wait goes on.
        if (!YBSTakeDeviceInfo(packet, &m_productId, &m_deviceId, m_firmware))
            _Dropped(packet, L"device information");
        return YBS_REPORT_NONE;
    }
    if (packet.Group() == kGroupTablet)
        return _HandleReply(packet, penIndex, buttons, point);
    return YBS_REPORT_NONE;
}

void YBSTesselProtocolImpl::_Dropped(const YBSPacket& packet, const wchar_t* what)
{
    YDK_LOG(YOS_LOG_ERROR, this, L"Dropped %ls: group %u, command %u, %u payload bytes", what,
            unsigned(packet.Group()), unsigned(packet.Command()), unsigned(packet.Length()));
}

int32_t YBSTesselProtocolImpl::_HandleReply(const YBSPacket& packet, uint32_t* penIndex, uint32_t* buttons,
                                            YOSPOINT* point)
{
    const YBSPayloadReader reader = packet.Reader();
    switch (packet.Command())
    {
    case kReplyVersion:
    {
        uint8_t major = 0, minor = 0;
        // Both bytes are read before either is stored, so a short packet leaves the earlier
        // version whole.
        if (!reader.GetByte(3, &major) || !reader.GetByte(4, &minor))
        {
            _Dropped(packet, L"version");
            return YBS_REPORT_NONE;
        }
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_version[0] = major;
        m_version[1] = minor;
        return YBS_REPORT_NONE;
    }
    case kReplyPen:
        return _HandlePen(packet, false, penIndex, buttons, point);
    case kReplyPenData:
        return _HandlePen(packet, true, penIndex, buttons, point);
    case kReplyPadState:
        return _HandlePad(packet, false, penIndex, buttons);
    case kReplyPadChange:
        return _HandlePad(packet, true, penIndex, buttons);
    case kReplySize:
    {
        uint16_t width = 0, height = 0;
        if (!reader.GetU16(4, &width) || !reader.GetU16(6, &height))
        {
            _Dropped(packet, L"size");
            return YBS_REPORT_NONE;
        }
        // Width and height change under one lock, so Setup cannot see one without the other.
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_size[0] = float(width);
        m_size[1] = float(height);
        return YBS_REPORT_NONE;
    }
    case kReplyStatus:
    {
        uint8_t status = 0;
        if (!reader.GetByte(4, &status))
        {
            _Dropped(packet, L"status");
            return YBS_REPORT_NONE;
        }
        // The two low bits decide: 1 and 2 each have a report, 0 and 3 give none.
        if ((status & 3) == 1)
            return YBS_TABLET_STATUS_10;
        if ((status & 3) == 2)
            return YBS_TABLET_STATUS_11;
        return YBS_REPORT_NONE;
    }
    case kReplyAcknowledgement:
        _HandleBasicStatus(packet);
        return YBS_REPORT_NONE;
    default:
        return YBS_REPORT_NONE;
    }
}

int32_t YBSTesselProtocolImpl::_HandlePen(const YBSPacket& packet, bool data, uint32_t* penIndex,
                                          uint32_t* buttons, YOSPOINT* point)
{
    const YBSPayloadReader reader = packet.Reader();
    uint16_t x = 0, y = 0, pen = 0;
    uint8_t bits = 0, sequenceByte = 0;
    // The whole packet is checked before any state changes. Pen data also needs its deltas, four
    // bytes each from offset 11: a sequence byte of 0x45 means two deltas, so eight bytes, and
    // sequence 5.
    if (!reader.GetU16(3, &x) || !reader.GetByte(5, &bits) || !reader.GetU16(6, &y) || !reader.GetU16(8, &pen) ||
        (data && (!reader.GetByte(10, &sequenceByte) || !reader.Has(11, 4u * (sequenceByte >> 5)))))
    {
        _Dropped(packet, data ? L"pen data" : L"pen report");
        return YBS_REPORT_NONE;
    }
    // Must be read before m_buttonBits is overwritten below, or no press or lift would be noticed.
    const bool wasDown = (m_buttonBits & kTip) != 0;
    const bool tip = (bits & kTip) != 0;
    m_buttonBits = bits & 0x0F;
    *penIndex = pen;
    if (!data)
    {
        // A full pen report restarts the count: the next pen-data packet is expected to carry
        // sequence 0.
        m_expected = 0;
        *point = YOSPOINT{float(x), float(y)};
        *buttons = tip ? 2 : (bits & kBarrel) != 0 ? 4 : 0;
        // Down and up come from comparing with the packet before; without a change it is a move,
        // whether the pen touches or hovers.
        if (tip)
            return wasDown ? YBS_REPORT_PEN_MOVE : YBS_REPORT_PEN_DOWN;
        return wasDown ? YBS_REPORT_PEN_UP : YBS_REPORT_PEN_MOVE;
    }
    const uint32_t value = tip ? 2 : 0;
    const uint8_t sequence = sequenceByte & 0x1F;
    const uint32_t deltas = sequenceByte >> 5;
    uint32_t rebuilt = 0;
    if (sequence != m_expected)
    {
        // Taken modulo 32, so the wrap works: expecting 30 and getting 1 means 3 packets were
        // missed (30, 31 and 0).
        const uint32_t missed = uint32_t(sequence - m_expected) & 0x1F;
        // No more points can be rebuilt than the packet has deltas, at most 7; older ones stay
        // lost.
        rebuilt = deltas < missed ? deltas : missed;
    }
    float fx = float(x), fy = float(y);
    for (uint32_t i = 0; i < rebuilt; ++i)
    {
        // Walks back from the newest point. With x 100 and deltas 3 and 4, 100 and then 97 go to
        // the front and 93 is left to return now, so the queue holds 97, 100 in drawing order.
        m_pending.push_front(YBSPendingReport{YBS_REPORT_PEN_MOVE, pen, value, fx, fy});
        uint16_t dx = 0, dy = 0;
        reader.GetU16(11 + 4 * i, &dx);
        reader.GetU16(13 + 4 * i, &dy);
        // Deltas are signed: 0xFFFF is -1, so the earlier point lies one to the right.
        fx -= float(int16_t(dx));
        fy -= float(int16_t(dy));
    }
    m_expected = uint8_t((sequence + 1) & 0x1F);
    *buttons = value;
    *point = YOSPOINT{fx, fy};
    // Pen data yields moves only; pressing and lifting are told by the full pen reports.
    return YBS_REPORT_PEN_MOVE;
}

// Pad buttons are numbered in pairs: 1 and 2 give index 1, 3 and 4 give index 2.
int32_t YBSTesselProtocolImpl::_HandlePad(const YBSPacket& packet, bool change, uint32_t* penIndex,
                                          uint32_t* buttons)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t bits = 0, button = 0;
    if (!reader.GetByte(3, &bits) || !reader.GetByte(4, &button))
    {
        _Dropped(packet, L"pad button");
        return YBS_REPORT_NONE;
    }
    *penIndex = (uint32_t(button) + 1) >> 1;
    // Pad packets share m_buttonBits with pen packets, so the bit compared here is that of the
    // last packet of either kind.
    const bool wasPressed = (m_buttonBits & kTip) != 0;
    m_buttonBits = bits & 0x0F;
    const bool pressed = (bits & kTip) != 0;
    // A state packet tells how the button is now: 2 pressed, 4 not. A change packet tells the step
    // from the last bits: 2 for a press, 1 for a release, 0 for no change.
    if (!change)
        *buttons = pressed ? 2 : 4;
    else if (wasPressed)
        *buttons = pressed ? 0 : 1;
    else
        *buttons = pressed ? 2 : 0;
    return YBS_TABLET_PAD_BUTTON;
}

void YBSTesselProtocolImpl::_HandleBasicStatus(const YBSPacket& packet)
{
    const YBSPayloadReader reader = packet.Reader();
    uint8_t command = 0, code = 0;
    if (!reader.GetByte(3, &command) || !reader.GetByte(4, &code))
    {
        _Dropped(packet, L"acknowledgement");
        return;
    }
    // Acknowledgements of other commands, kControl among them, are passed over without a log line.
    if (command != kSetNumber)
        return;
    if (const wchar_t* text = StatusText(code))
        YDK_LOG(YOS_LOG_ERROR, this, L"Tessel - Received Status with Error code - %ls", text);
}

YOSBOOL YBSTesselProtocolFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSTesselProtocolFactory>(this, id, out);
}

YOSBOOL YBSTesselProtocolFactoryImpl::CreateProtocol(YBSTesselProtocol** out)
{
    // The new object's first reference goes to the caller, so nothing is retained here.
    if (out == nullptr)
        return 0;
    *out = new YBSTesselProtocolImpl();
    return 1;
}
