#include "YBSBarProtocolImpl.h"

#include <cstring>
#include <cwchar>
#include <utility>

#include "YBSBarCommands.h"
#include "YBSClock.h"
#include "YBSGtkLoop.h"
#include "YCSDeviceSettingsWindow.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSResource.h"
#include "YOSThread.h"

namespace
{
using namespace ybsbar;

constexpr int32_t kSendBudget = 10;

// Scratchpad, PM, DSP and main firmware versions.
enum
{
    kScratchpad,
    kPM,
    kDSP,
    kMain
};

YDKPtr<YOSThreadEvent> MakeEvent()
{
    YDKPtr<YOSThreadEvent> event;
    // Mode 0: manual reset.
    if (!g_oThreadFactory.IsNull())
        g_oThreadFactory->CreateThreadEvent(0, 0, &event);
    return event;
}

uint32_t RegisterType(const YOSGUID& id)
{
    return g_oEventFactory.IsNull() ? 0 : g_oEventFactory->RegisterEventType(&id);
}

// The setting key of a settings index; 0 for none.
uint8_t SettingKey(uint32_t index) { return index < 2 ? uint8_t(index + 1) : 0; }

bool IsAcknowledgement(const YBSBarPacket& packet)
{
    const uint8_t command = packet.Command();
    return command == YBS_BAR_ACK || command == YBS_BAR_PROGRAM_ACK ||
           (command == YBS_BAR_NOTICE && (packet.At(1) == 4 || packet.At(1) == 5));
}

const wchar_t* TestText(int32_t ultrasound, int32_t infrared)
{
    const wchar_t* key = ultrasound == 0 ? (infrared == 0 ? L"STR_TEST_PASSED" : L"STR_TEST_IR_FAILED")
                                         : (infrared == 0 ? L"STR_TEST_US_FAILED" : L"STR_TEST_IR_US_FAILED");
    const wchar_t* text = g_oStringTable.IsNull() ? nullptr : g_oStringTable->GetString(key);
    return text != nullptr ? text : key;
}
} // namespace

uint32_t YBSBarEnvironmentTestEventType() { return RegisterType(YCS_EVENT_TYPE_ENVIRONMENT_TEST); }
uint32_t YBSBarProtocolClosedEventType() { return RegisterType(YBS_EVENT_TYPE_PROTOCOL_CLOSED); }

YBSBarProtocolImpl::YBSBarProtocolImpl(YBSClock* clock, YBSBarSleeper pause, YBSBarFiles files)
    : m_clock(clock != nullptr ? clock : YBSGetSystemClock()), m_retryPause(std::move(pause)),
      m_files(files != nullptr ? std::move(files) : std::make_shared<YBSBarFileCache>())
{
    if (!m_retryPause)
        m_retryPause = [](uint32_t milliseconds) {
            if (!g_oThreadManager.IsNull())
                g_oThreadManager->Sleep(milliseconds);
        };
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventSource(static_cast<YBSProtocol*>(this), nullptr, &m_events);
    m_replyEvent = MakeEvent();
    m_never = MakeEvent();
    m_transferBegun = MakeEvent();
    m_downloadEnded = MakeEvent();
    if (!g_oGeometryFactory.IsNull())
        g_oGeometryFactory->CreateTransform(&m_transform);
}

YBSBarProtocolImpl::~YBSBarProtocolImpl() { Close(); }

YOSBOOL YBSBarProtocolImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSProtocol, YCSEnvironmentalTest, YCSLocalStorage, YCSRovik, YCSDeviceSettings>(
        this, id, out);
}

YDKPtr<YOSIO> YBSBarProtocolImpl::_Stream()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stream;
}

YDKPtr<YOSIO> YBSBarProtocolImpl::_Stream(YDKPtr<YBSDeviceIO>& device)
{
    std::lock_guard<std::mutex> guard(m_lock);
    device = m_deviceStream;
    return m_stream;
}

void YBSBarProtocolImpl::_SetStream(YDKPtr<YOSIO> stream)
{
    // Asked once here, not at every read.
    YDKPtr<YBSDeviceIO> device;
    if (!stream.IsNull())
        stream.QueryInterface(device);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::swap(m_stream, stream);
        std::swap(m_deviceStream, device);
        m_hasStream.store(!m_stream.IsNull());
    }
    // The old stream goes after the lock: its last reference closes it.
}

YBSBarReader YBSBarProtocolImpl::_Reader(YOSIO* stream)
{
    return [stream](uint8_t* into, size_t most) {
        uint32_t got = 0;
        YBSBarReadResult result;
        if (stream->Read(into, 1, uint32_t(most), &got))
            result.count = int32_t(got);
        else if (got > 0)
            result.count = int32_t(got);
        else
        {
            result.count = -1;
            result.lastError = int32_t(stream->GetLastError());
        }
        return result;
    };
}

bool YBSBarProtocolImpl::_Send(YOSIO* stream, const YBSBarPacket& packet)
{
    if (stream == nullptr)
        return false;
    size_t sent = 0;
    for (int32_t budget = kSendBudget; budget >= 0 && sent < packet.length; --budget)
    {
        const uint32_t piece = uint32_t(std::min(packet.length - sent, YBS_BAR_READ_PIECE));
        uint32_t written = 0;
        const bool ok = stream->Write(packet.bytes + sent, 1, piece, &written) != 0;
        sent += std::min(written, piece);
        if (sent >= packet.length)
            return true;
        if (!ok && stream->GetLastError() != uint32_t(YBS_BAR_LAST_ERROR_TIMEOUT))
            return false;
        if (written == 0)
            m_retryPause(YBS_BAR_RETRY_PAUSE_MS);
    }
    return sent >= packet.length;
}

bool YBSBarProtocolImpl::_SendNow(const YBSBarPacket& packet)
{
    const YDKPtr<YOSIO> stream = _Stream();
    return _Send(stream, packet);
}

void YBSBarProtocolImpl::_OfferReply(const YBSBarPacket& packet)
{
    std::lock_guard<std::mutex> guard(m_replyLock);
    Awaited& awaited = m_awaited;
    if (!awaited.active || awaited.answered)
        return;
    if (awaited.command == YBS_BAR_ACK)
    {
        if (!IsAcknowledgement(packet))
            return;
    }
    else if (packet.Command() != awaited.command)
        return;
    else if (awaited.command == YBS_BAR_MEMORY_DATA)
    {
        if (int32_t(packet.BigEndian(1, 2)) != awaited.first || packet.At(3) != awaited.second)
            return;
        awaited.length = std::min<size_t>(packet.At(3), YBS_BAR_MEMORY_DATA_MAX);
        for (size_t i = 0; i < awaited.length; ++i)
            awaited.data[i] = packet.At(4 + i);
    }
    else if (awaited.command == YBS_BAR_SETTING && packet.At(1) != awaited.first)
        return;
    awaited.answered = true;
    if (!m_replyEvent.IsNull())
        m_replyEvent->Set();
}

bool YBSBarProtocolImpl::_SendAndWait(const YBSBarPacket& packet, Awaited awaited, Awaited* reply)
{
    return _SendAndWait([&] { return _SendNow(packet); }, awaited, reply);
}

bool YBSBarProtocolImpl::_SendAndWait(const std::function<bool()>& send, Awaited awaited, Awaited* reply)
{
    if (m_replyEvent.IsNull())
        return false;
    std::lock_guard<std::mutex> control(m_controlLock);
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        m_awaited = awaited;
        m_awaited.active = true;
        m_awaited.answered = false;
        m_replyEvent->Reset();
    }
    bool answered = false;
    if (send())
        m_clock->Wait(m_replyEvent, YBS_BAR_REPLY_WAIT_MS);
    std::lock_guard<std::mutex> guard(m_replyLock);
    answered = m_awaited.answered;
    if (reply != nullptr)
        *reply = m_awaited;
    m_awaited = Awaited();
    return answered;
}

bool YBSBarProtocolImpl::_SendAndWaitForAck(const YBSBarPacket& packet)
{
    Awaited awaited;
    awaited.command = YBS_BAR_ACK;
    return _SendAndWait(packet, awaited, nullptr);
}

bool YBSBarProtocolImpl::_SendDataAndWaitForAck(const uint8_t* bytes, size_t count)
{
    Awaited awaited;
    awaited.command = YBS_BAR_ACK;
    return _SendAndWait(
        [&] {
            const YDKPtr<YOSIO> stream = _Stream();
            for (size_t at = 0; at < count; at += YBS_BAR_READ_PIECE)
            {
                // A piece of raw data: no command byte, no check byte.
                YBSBarPacket piece;
                piece.length = std::min(YBS_BAR_READ_PIECE, count - at);
                std::memcpy(piece.bytes, bytes + at, piece.length);
                if (!_Send(stream, piece))
                    return false;
            }
            return true;
        },
        awaited, nullptr);
}

const YBSBarPacket* YBSBarProtocolImpl::_Expect(YOSIO* stream, uint8_t command, int32_t address, int32_t count)
{
    if (!m_ring.Receive(_Reader(stream), m_retryPause, true))
        return nullptr;
    const YBSBarPacket* packet = m_ring.TakePacket();
    if (packet == nullptr || packet->Command() != command)
        return nullptr;
    if (address >= 0 && (int32_t(packet->BigEndian(1, 2)) != address || packet->At(3) != count))
        return nullptr;
    return packet;
}

bool YBSBarProtocolImpl::_ExpectMemory(YOSIO* stream, uint8_t address, uint8_t count, const YBSBarPacket** out)
{
    if (!_Send(stream, YBSBarMakePacket({kReadMemory, 0, address, count})))
        return false;
    *out = _Expect(stream, YBS_BAR_MEMORY_DATA, address, count);
    return *out != nullptr;
}

void YBSBarProtocolImpl::_Drain(YOSIO* stream)
{
    for (;;)
    {
        if (m_ring.TakePacket() != nullptr)
            continue;
        if (!m_ring.Receive(_Reader(stream), m_retryPause, true) || m_ring.TakePacket() == nullptr)
            return;
    }
}

bool YBSBarProtocolImpl::_Recover()
{
    YDKPtr<YOSIO> stream = _Stream();
    if (stream.IsNull() || m_connection.IsNull())
        return false;
    if (stream->IsOpen())
        stream->Flush();
    _SetStream(nullptr);
    stream.Release();
    m_connection->Close();
    if (!m_connection->Open() || !m_connection->GetIO(&stream) || stream.IsNull())
        return false;
    _SetStream(stream);
    m_clock->Wait(m_never, YBS_BAR_RESYNC_PAUSE_MS);
    _Drain(stream);
    return true;
}

YOSBOOL YBSBarProtocolImpl::Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId,
                                  YOSList** /*firmware*/)
{
    if (productId != nullptr)
        *productId = YBS_PRODUCT_UNKNOWN;
    if (deviceId != nullptr)
        *deviceId = YBS_PRODUCT_UNKNOWN;
    if (connection == nullptr)
        return 0;
    m_connection = YDKPtr<YBSConnection>(connection);
    YDKPtr<YOSIO> stream;
    auto fail = [this]() -> YOSBOOL {
        Close();
        return 0;
    };
    if (!connection->GetIO(&stream) || stream.IsNull() || !stream->IsOpen())
        return fail();
    _SetStream(stream);
    m_ring.Clear();
    m_hasRing = true;
    m_buttons.Reset();
    m_penIndex = m_penAux = -1;
    m_penDownPending = false;

    // 1. Hello until the bar answers.
    bool hello = false;
    for (int32_t attempt = 0; attempt < kHelloAttempts && !hello; ++attempt)
    {
        if (!_Send(stream, YBSBarMakePacket({kHello, kFiller})))
        {
            if (!_Recover())
                return fail();
            stream = _Stream();
            continue;
        }
        if (!m_ring.Receive(_Reader(stream), m_retryPause, false))
            continue;
        while (const YBSBarPacket* packet = m_ring.TakePacket())
            if (packet->Command() == YBS_BAR_HELLO_REPLY)
            {
                hello = true;
                break;
            }
    }
    if (!hello)
        return fail();
    _Drain(stream);

    // 2. Status: a bar in status 2 or 3 is not ready.
    const YBSBarPacket* packet = nullptr;
    if (!_Send(stream, YBSBarMakePacket({0x53, kFiller, 0})) ||
        (packet = _Expect(stream, YBS_BAR_STATUS)) == nullptr || packet->At(1) == 2 || packet->At(1) == 3)
        return fail();

    // 3. Versions.
    if (!_Send(stream, YBSBarMakePacket({0x43, kFiller, 0, 0})) ||
        (packet = _Expect(stream, YBS_BAR_VERSION_REPLY)) == nullptr)
        return fail();
    uint32_t versions[4][2] = {};
    versions[kMain][0] = packet->At(1);
    versions[kMain][1] = packet->At(2);
    YBSBarPMVersion(packet->At(3), &versions[kPM][0], &versions[kPM][1]);
    if (!_Send(stream, YBSBarMakePacket({0x33, kFiller, 0, 0})) ||
        (packet = _Expect(stream, YBS_BAR_DSP_VERSION_REPLY)) == nullptr)
        return fail();
    versions[kDSP][0] = packet->At(1);
    versions[kDSP][1] = packet->At(2);

    // 4. Memory: scratchpad version, product id, device id, placement, ink
    // memory.
    if (!_ExpectMemory(stream, 0x5E, 2, &packet))
        return fail();
    versions[kScratchpad][0] = 1;
    versions[kScratchpad][1] = packet->BigEndian(4, 2);
    if (!_ExpectMemory(stream, 4, 3, &packet))
        return fail();
    const uint32_t product = packet->BigEndian(4, 3);
    if (!_ExpectMemory(stream, 0, 4, &packet))
        return fail();
    const uint32_t device = packet->BigEndian(4, 4);
    if (!_ExpectMemory(stream, 13, 8, &packet))
        return fail();
    const YBSBarPlacement placement = YBSBarPlacementFromMemory(packet->bytes + 4);
    if (!m_transform.IsNull())
    {
        // The turn is added to the translation: setting it would drop the
        // bar's origin.
        m_transform->Reset();
        m_transform->SetTranslation(placement.x, placement.y);
        m_transform->RotateAt(placement.degrees, placement.x, placement.y);
    }
    if (!_ExpectMemory(stream, 0x4D, 1, &packet))
        return fail();
    m_hasMemory = packet->At(4) == 0;

    // 5. Button functions.
    if (!_Send(stream, YBSBarMakePacket({0xF1, kFiller})) ||
        (packet = _Expect(stream, YBS_BAR_BUTTON_TABLE)) == nullptr || packet->length != 16)
        return fail();
    for (int32_t i = 0; i < YBS_BAR_BUTTON_COUNT; ++i)
        m_functions[i] = YBSBarButtonFunction(packet->At(1 + size_t(i)));
    m_buttons.SetFunctions(m_functions);

    // 6. Memory used, then the stored settings again and reporting on.
    if (!_Send(stream, YBSBarMakePacket({0x52, kFiller, 0})) ||
        (packet = _Expect(stream, YBS_BAR_MEMORY_USED)) == nullptr)
        return fail();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_memoryUsed = int32_t(packet->BigEndian(1, 4));
        m_capacity = int32_t(YBS_BAR_MEMORY_CAPACITY);
        m_bytesReceived = 0;
    }
    const bool capable = versions[kMain][0] > 3 || (versions[kMain][0] == 3 && versions[kDSP][1] > 9);
    m_settingsCapable.store(capable);
    if (capable)
    {
        std::map<uint8_t, int32_t> settings;
        {
            std::lock_guard<std::mutex> guard(m_replyLock);
            settings = m_settings;
        }
        for (const auto& [key, value] : settings)
        {
            const uint32_t v = uint32_t(value);
            if (!_Send(stream, YBSBarMakePacket({YBS_BAR_SETTING, key, uint8_t(v >> 24), uint8_t(v >> 16),
                                                 uint8_t(v >> 8), uint8_t(v)})))
                return fail();
        }
    }
    if (!_Send(stream, YBSBarMakePacket({kStartReporting, kFiller})))
        return fail();

    std::memcpy(m_versions, versions, sizeof(versions));
    m_productId.store(product);
    m_deviceId.store(device);
    if (productId != nullptr)
        *productId = product == YBS_BAR_PRODUCT_NONE ? YBS_PRODUCT_UNKNOWN : product;
    if (deviceId != nullptr)
        *deviceId = device;
    return 1;
}

YOSBOOL YBSBarProtocolImpl::Close()
{
    _SetStream(nullptr);
    m_connection.Release();
    m_ring.Clear();
    m_hasRing = false;
    return 1;
}

void YBSBarProtocolImpl::_Pause(uint32_t milliseconds)
{
    if (!m_never.IsNull())
        m_clock->Wait(m_never, milliseconds);
}

bool YBSBarProtocolImpl::_Resynchronise(bool pause)
{
    if (pause)
        _Pause(YBS_BAR_RESYNC_PAUSE_MS);
    const YDKPtr<YBSConnection> connection = m_connection;
    Close();
    uint32_t product = 0, device = 0;
    return connection.Get() != nullptr && Setup(connection, &product, &device, nullptr) && m_productId.load() != 0;
}

int32_t YBSBarProtocolImpl::_ResynchronisedReport(bool pause, uint32_t* index, uint32_t* value)
{
    const uint32_t oldProduct = m_productId.load(), oldDevice = m_deviceId.load();
    // A pen down for the device (its first position reported) is up once
    // the bar starts afresh: the next stroke must not join the cut one.
    const bool stroke = m_penIndex >= 0 && !m_penDownPending;
    const int32_t pen = m_penIndex, aux = m_penAux;
    if (!_Resynchronise(pause))
        return _Closed(index);
    // Another bar on the same connection: its own device must be made.
    if (m_productId.load() != oldProduct || m_deviceId.load() != oldDevice)
        return _Closed(index);
    if (!stroke)
        return YBS_REPORT_NONE;
    *index = uint32_t(pen);
    *value = uint32_t(aux);
    return YBS_REPORT_PEN_UP;
}

int32_t YBSBarProtocolImpl::_Closed(uint32_t* index)
{
    YOS_EVENT_RECORD record = {};
    _Header(&record, YOS_EVENT_RECORD_SHORT_SIZE, YOSMakeEventId(YBSBarProtocolClosedEventType(), 0, 0));
    YDKPtr<YOSEvent> event;
    if (!m_events.IsNull() && g_oEventFactory->CreateEvent(&record, &event))
        m_events->Post(event);
    *index = 0;
    return YBS_REPORT_DISCONNECTED;
}

int32_t YBSBarProtocolImpl::ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point)
{
    if (m_closeRequested.exchange(false))
        return _Closed(index);
    // A packet already in the ring is taken without the stream's lock and
    // reference; the stream itself is needed only to refill the ring.
    if (!m_hasStream.load() || !m_hasRing)
        return _Closed(index);
    const YBSBarPacket* taken = m_ring.TakePacket();
    if (taken == nullptr)
    {
        YDKPtr<YBSDeviceIO> device;
        const YDKPtr<YOSIO> stream = _Stream(device);
        if (stream.IsNull())
            return _Closed(index);
        YBSBarReady ready;
        if (!device.IsNull())
            ready = [raw = device.Get()] { return size_t(raw->GetReadyBytes()); };
        // A stream failure: the bar may still be there on a fresh start.
        if (!m_ring.Receive(_Reader(stream), m_retryPause, true, ready))
            return _ResynchronisedReport(false, index, value);
        taken = m_ring.TakePacket();
    }
    if (taken == nullptr)
    {
        const int32_t button = m_buttons.Handle(nullptr, m_clock->GetTickCount());
        if (button == -1)
            return YBS_REPORT_NONE;
        *index = uint32_t(button);
        return YBS_REPORT_BUTTON;
    }
    // The resync below reuses the ring, so the packet is copied.
    const YBSBarPacket packet = *taken;
    if (m_testRunning.exchange(false))
        _HandleTestReply(packet);
    switch (packet.Command())
    {
    case YBS_BAR_MEMORY_DATA:
    case YBS_BAR_ACK:
    case YBS_BAR_PROGRAM_ACK:
    case YBS_BAR_NOTICE:
        _OfferReply(packet);
        return YBS_REPORT_NONE;
    case YBS_BAR_SETTING:
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        m_settings[packet.At(1)] = int32_t(packet.BigEndian(2, 4));
    }
        _OfferReply(packet);
        return YBS_REPORT_NONE;
    case YBS_BAR_PEN_SELECT:
        if (packet.At(1) != 1)
            return YBS_REPORT_NONE;
        if (YBSBarPenFromCode(packet.At(2), &m_penIndex, &m_penAux))
            m_penDownPending = true;
        return YBS_REPORT_NONE;
    case YBS_BAR_POSITION:
    {
        if (m_penIndex < 0)
            return YBS_REPORT_NONE;
        YOSPOINT p{YBSBarDecodeX(packet.At(1), packet.At(2)), YBSBarDecodeY(packet.At(3), packet.At(4))};
        if (!m_transform.IsNull())
            m_transform->TransformPoint(p);
        *point = p;
        *index = uint32_t(m_penIndex);
        *value = uint32_t(m_penAux);
        const bool down = m_penDownPending;
        m_penDownPending = false;
        return down ? YBS_REPORT_PEN_DOWN : YBS_REPORT_PEN_MOVE;
    }
    case YBS_BAR_PEN_UP:
        if (m_penIndex < 0)
            return YBS_REPORT_NONE;
        *index = uint32_t(m_penIndex);
        *value = uint32_t(m_penAux);
        m_penIndex = m_penAux = -1;
        m_penDownPending = false;
        return YBS_REPORT_PEN_UP;
    case YBS_BAR_STATUS:
    {
        const uint8_t status = packet.At(1);
        if (status == 0)
            return YBS_REPORT_NONE;
        if (status == 1)
        {
            *index = uint32_t(YBS_BAR_FUNCTION_STATUS_BUTTON);
            return YBS_REPORT_BUTTON;
        }
        return _ResynchronisedReport(true, index, value);
    }
    case YBS_BAR_STORED_INK:
        return _Transfer(packet.BigEndian(1, 4), index);
    case YBS_BAR_BUTTONS:
    {
        const int32_t button = m_buttons.Handle(packet.bytes + 1, m_clock->GetTickCount());
        if (button == -1)
            return YBS_REPORT_NONE;
        *index = uint32_t(button);
        return YBS_REPORT_BUTTON;
    }
    default:
        return YBS_REPORT_NONE;
    }
}

void YBSBarProtocolImpl::_HandleTestReply(const YBSBarPacket& packet)
{
    const bool reply = packet.Command() == YBS_BAR_TEST_RESULT;
    const int32_t ultrasound = reply && packet.At(1) == 0x10 ? 0 : 100;
    const int32_t infrared = reply && packet.At(2) == 0x10 ? 0 : 100;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ultrasound = ultrasound;
        m_infrared = infrared;
    }
    _PostTest(YCS_ENVIRONMENT_TEST_PROGRESS, 100, 0, 0, nullptr);
    _PostTest(YCS_ENVIRONMENT_TEST_RESULT, 0, ultrasound, infrared, TestText(ultrasound, infrared));
}

void YBSBarProtocolImpl::_Header(YOS_EVENT_RECORD* header, size_t size, YOS_EVENT_ID id)
{
    header->size = uint32_t(size);
    header->id = id;
    header->sender = m_events.Get();
    header->senderAccessor = YOSEventValueAccessor;
}

void YBSBarProtocolImpl::_PostTest(uint32_t code, int32_t progress, int32_t ultrasound, int32_t infrared,
                                   const wchar_t* text)
{
    if (m_events.IsNull())
        return;
    const YOS_EVENT_ID id = YOSMakeEventId(YBSBarEnvironmentTestEventType(), code >> 8, code & 0xFF);
    YDKPtr<YOSEvent> event;
    if (code == YCS_ENVIRONMENT_TEST_PROGRESS)
    {
        YCS_ENVIRONMENT_PROGRESS_RECORD record = {};
        _Header(&record.header, sizeof(record), id);
        record.progress = progress;
        g_oEventFactory->CreateEvent(&record.header, &event);
    }
    else
    {
        YCS_ENVIRONMENT_RESULT_RECORD record = {};
        _Header(&record.header, sizeof(record), id);
        record.ultrasound = ultrasound;
        record.infrared = infrared;
        std::wcsncpy(record.text, text, 255);
        g_oEventFactory->CreateEvent(&record.header, &event);
    }
    if (!event.IsNull())
        m_events->Post(event);
}

YOSBOOL YBSBarProtocolImpl::StartTest()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_ultrasound = m_infrared = -1;
    }
    _PostTest(YCS_ENVIRONMENT_TEST_PROGRESS, 0, 0, 0, nullptr);
    m_testRunning.store(true);
    return _SendNow(YBSBarMakePacket({kStartTest, kFiller})) ? 1 : 0;
}

int32_t YBSBarProtocolImpl::GetUltrasoundResult()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ultrasound;
}

int32_t YBSBarProtocolImpl::GetInfraredResult()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_infrared;
}

YOSBOOL YBSBarProtocolImpl::GetEventSource(YOSEventSource** out)
{
    if (out == nullptr)
        return 0;
    *out = m_events.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

uint32_t YBSBarProtocolImpl::GetScratchpadVersion()
{
    return YBSBarVersionWord(m_versions[kScratchpad][0], 0) | (m_versions[kScratchpad][1] & 0xFFFF);
}
uint32_t YBSBarProtocolImpl::GetPMVersion() { return YBSBarVersionWord(m_versions[kPM][0], m_versions[kPM][1]); }
uint32_t YBSBarProtocolImpl::GetDSPVersion() { return YBSBarVersionWord(m_versions[kDSP][0], m_versions[kDSP][1]); }

YOSBOOL YBSBarProtocolImpl::ShowSettings(YOSInterface* parent)
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return 0;
    YDKPtr<YWSWindow> window;
    if (parent != nullptr)
        parent->QueryInterface(IID_YWSWindow, window.Receive());
    YCSLocalStorage* storage = m_hasMemory ? static_cast<YCSLocalStorage*>(this) : nullptr;
    const uint32_t dsp = GetDSPVersion(), pm = GetPMVersion(), scratchpad = GetScratchpadVersion();
    const uint32_t result = YBSRunOnGtkLoop(
        [&] {
            YCSDeviceSettingsWindow dialog(static_cast<YCSEnvironmentalTest*>(this), storage, dsp, pm, scratchpad);
            return dialog.Run(window);
        },
        YWS_RESULT_CANCEL);
    return result == YWS_RESULT_OK ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::SetOptions(uint32_t index, uint32_t a, uint32_t b, YOSBOOL flag)
{
    auto field = [](uint32_t v) { return v >= 1 && v <= 3 ? v : 0u; };
    const uint32_t word = 0x1000 | (field(index) << 10) | (field(a) << 2) | field(b) | (flag ? 0x100u : 0u);
    return _SendNow(YBSBarMakePacket({kSetOptions, uint8_t(word >> 8), uint8_t(word)})) ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::SetDeviceMode(uint32_t mode)
{
    static const uint8_t kModes[4] = {1, 0, 2, 3};
    return _SendNow(YBSBarMakePacket({kSetMode, mode < 4 ? kModes[mode] : uint8_t(0)})) ? 1 : 0;
}

YOSBOOL YBSBarProtocolImpl::StartReporting() { return _SendNow(YBSBarMakePacket({kStartReporting, kFiller})); }
YOSBOOL YBSBarProtocolImpl::StopReporting() { return _SendNow(YBSBarMakePacket({kStopReporting, kFiller})); }

int32_t YBSBarProtocolImpl::GetSetting(uint32_t index)
{
    const uint8_t key = SettingKey(index);
    if (key == 0 || !m_settingsCapable.load() || _Stream().IsNull())
        return -1;
    {
        std::lock_guard<std::mutex> guard(m_replyLock);
        const auto found = m_settings.find(key);
        if (found != m_settings.end())
            return found->second;
    }
    Awaited awaited;
    awaited.command = YBS_BAR_SETTING;
    awaited.first = key;
    if (!_SendAndWait(YBSBarMakePacket({kReadSetting, key}), awaited, nullptr))
        return -1;
    std::lock_guard<std::mutex> guard(m_replyLock);
    const auto found = m_settings.find(key);
    return found != m_settings.end() ? found->second : -1;
}

YOSBOOL YBSBarProtocolImpl::SetSetting(uint32_t index, int32_t value)
{
    const uint8_t key = SettingKey(index);
    if (key == 0 || !m_settingsCapable.load())
        return 0;
    const uint32_t v = uint32_t(value);
    if (!_SendNow(YBSBarMakePacket(
            {YBS_BAR_SETTING, key, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)})))
        return 0;
    std::lock_guard<std::mutex> guard(m_replyLock);
    m_settings[key] = value;
    return 1;
}

bool YBSBarProtocolImpl::ReadMemory(uint16_t address, uint8_t count, uint8_t* out)
{
    if (count == 0 || count > YBS_BAR_MEMORY_DATA_MAX)
        return false;
    Awaited awaited;
    awaited.command = YBS_BAR_MEMORY_DATA;
    awaited.first = address;
    awaited.second = count;
    Awaited reply;
    if (!_SendAndWait(YBSBarMakePacket({kReadMemory, uint8_t(address >> 8), uint8_t(address), count}), awaited,
                      &reply) ||
        reply.length != count)
        return false;
    std::memcpy(out, reply.data, count);
    return true;
}

YOSBOOL YBSBarProtocolFactoryImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YBSProtocolFactory>(this, id, out);
}

YOSBOOL YBSBarProtocolFactoryImpl::CreateProtocol(YBSProtocol** out)
{
    if (out == nullptr)
        return 0;
    *out = new YBSBarProtocolImpl(m_clock, nullptr, m_files);
    return 1;
}
