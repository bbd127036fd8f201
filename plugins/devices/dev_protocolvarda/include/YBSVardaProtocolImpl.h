// The wireless pen's protocol on one hub connection: identifies the pen,
// puts it in mode 1 (and loads the alternate tracking filter when the
// global registry asks for it), then turns its packets into capture reports
// (pen down, move, up, button, gone), rebuilding the points of lost pen-data
// packets from the deltas the next one carries. It is also the pen's
// control object (YCSVarda).
//
// Threads: Setup on the device source's thread and ReadEvent on the capture
// device's, never at once; YCSVarda requests on their callers' threads.
// One lock makes every write whole; the cached replies are atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "YBSDevices.h"
#include "YBSRemotePacket.h"
#include "YCSVarda.h"
#include "YDKCounted.h"
#include "YDKPtr.h"

// The settings query that maps the pen's two side buttons to buttons 0 and
// 1 while a pen is active; none answers false.
using YBSVardaButtonOption = std::function<bool()>;

// The pen index a pen byte reports, and whether it leaves no pen active.
uint32_t YBSVardaPenIndex(uint8_t penByte, bool* noPenActive);
// The buttons value of a pen byte and its tip-and-button bits.
uint32_t YBSVardaButtons(uint8_t penByte, uint8_t bits);
// The status word of a status reply's bytes 3 to 5.
int32_t YBSVardaStatusWord(uint8_t b3, uint8_t b4, uint8_t b5);

class YBSVardaProtocolImpl final : public YDKCounted<YBSProtocol>, public YCSVarda
{
public:
    explicit YBSVardaProtocolImpl(YBSVardaButtonOption buttonOption = nullptr);

    int32_t Retain() override { return YDKCounted<YBSProtocol>::Retain(); }
    int32_t Release() override { return YDKCounted<YBSProtocol>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YBSProtocol.
    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, YOSList** firmware) override;
    YOSBOOL Close() override;
    int32_t ReadEvent(uint32_t* index, uint32_t* value, YOSPOINT* point) override;
    uint32_t GetFlags() override { return 0; }

    // YCSVarda.
    void SetEventMode(int32_t mode) override { m_eventMode.store(mode); }
    int32_t GetEventMode() override { return m_eventMode.load(); }
    void GetVersion(uint32_t out[4]) override;
    void GetInfo(uint32_t out[4]) override;
    YOSBOOL SetMode(int32_t mode) override;
    YOSBOOL RequestMode() override;
    int32_t GetMode() override { return m_mode.load(); }
    YOSBOOL RequestStatus() override;
    int32_t GetStatus() override { return m_status.load(); }
    YOSBOOL SetOption(uint8_t value) override;
    YOSBOOL SendCommand(const uint8_t* data, uint32_t length) override;
    uint32_t GetFeatures() override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override;

    // Reads from this stream without a set-up (tests and the fuzz target).
    void AttachStream(YOSIO* stream);
    // What ReadEvent does with one packet read (also what the fuzz target
    // drives): its report code and out-values.
    int32_t Dispatch(const YBSPacket& packet, uint32_t* index, uint32_t* value, YOSPOINT* point);
    // Reports still queued.
    size_t Pending() const { return m_pending.size(); }

private:
    ~YBSVardaProtocolImpl() override;

    YDKPtr<YOSIO> _Stream();
    bool _Send(const std::vector<uint8_t>& bytes);
    // Reads packets until one arrives (at most retries + 1 reads) and
    // dispatches it; false on a read failure or none.
    bool _ProcessPackets(uint32_t retries);
    bool _Fail();
    void _HandleDeviceInfo(const YBSPacket& packet);
    int32_t _HandleReply(const YBSPacket& packet, uint32_t* index, uint32_t* value, YOSPOINT* point);
    int32_t _HandlePenReport(const YBSPacket& packet, uint32_t* index, uint32_t* value, YOSPOINT* point);
    int32_t _HandlePenData(const YBSPacket& packet, uint32_t* index, uint32_t* value, YOSPOINT* point);
    int32_t _HandleStatus(const YBSPacket& packet, uint32_t* index);
    void _HandleAcknowledgement(const YBSPacket& packet);
    // Posts a pen event (while the event mode is 1): the record's header is
    // filled here, `bytes` follow it.
    void _Post(uint32_t group, uint32_t code, const void* body, uint32_t bodySize, const uint8_t* bytes = nullptr,
               uint32_t count = 0);
    void _PostValue(uint32_t group, uint32_t code, int32_t value);
    void _Dropped(const YBSPacket& packet, const wchar_t* what);

    YBSVardaButtonOption m_buttonOption;
    std::mutex m_lock;      // the stream pointer
    std::mutex m_writeLock; // one write at a time
    YDKPtr<YOSIO> m_stream;
    YDKPtr<YOSEventSource> m_events;
    uint32_t m_eventType = 0;
    // The reading thread's own state.
    uint32_t m_productId = 0;
    uint32_t m_deviceId = 0;
    YDKPtr<YOSList> m_firmware;
    std::map<uint8_t, uint8_t> m_penStates;
    uint16_t m_buttonWord = 0;
    uint8_t m_expected = 1;
    std::deque<YBSPendingReport> m_pending;
    bool m_noPenActive = true;
    // Cached replies, read from any thread.
    std::atomic<bool> m_acknowledged{false};
    std::atomic<int32_t> m_eventMode{0};
    std::atomic<uint32_t> m_version[2] = {{0}, {0}};
    std::atomic<uint32_t> m_info[2] = {{0}, {0}};
    std::atomic<int32_t> m_mode{-1};
    std::atomic<int32_t> m_status{-1};
};

class YBSVardaProtocolFactoryImpl final : public YDKCounted<YBSProtocolFactory>
{
public:
    explicit YBSVardaProtocolFactoryImpl(YBSVardaButtonOption buttonOption = nullptr)
        : m_buttonOption(std::move(buttonOption))
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_WIRELESS_PEN; }
    YOSBOOL CreateProtocol(YBSProtocol** out) override;

private:
    ~YBSVardaProtocolFactoryImpl() override = default;
    YBSVardaButtonOption m_buttonOption;
};
