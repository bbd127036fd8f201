// The wireless tablet's protocol on one hub connection: identifies the
// tablet, reads its size, enables it at data rate 1 and checks its
// firmware, then turns its packets into pen reports (rebuilding the points
// of lost pen-data packets), pad buttons and status codes for the tablet
// bridge. It is also the tablet's control object (YTDTessel) for the
// tablet device manager.
//
// Threads: Setup on the device source's thread, ReadEvent and the bridge's
// sends on the bridge's thread, YTDTessel on the manager's threads. One lock
// makes every write whole; the rate lock guards the data rate and option
// flags, the info lock the version and size.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "YBSDevices.h"
#include "YBSRemotePacket.h"
#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YTDTablet.h"

class YBSTesselProtocolImpl final : public YDKCounted<YBSTesselProtocol>, public YTDTessel
{
public:
    YBSTesselProtocolImpl();

    int32_t Retain() override { return YDKCounted<YBSTesselProtocol>::Retain(); }
    int32_t Release() override { return YDKCounted<YBSTesselProtocol>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YBSTesselProtocol.
    YOSBOOL Setup(YBSConnection* connection, uint32_t* productId, uint32_t* deviceId, float size[2],
                  YOSList** firmware) override;
    YOSBOOL Close() override;
    int32_t ReadEvent(uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point) override;
    YOSBOOL SetTabletNumber(uint8_t number) override;
    YOSBOOL SetTeacher(YOSBOOL teacher) override;
    YOSBOOL SendEnabled(YOSBOOL enabled) override;
    YOSBOOL SendDataRate(uint32_t rate) override;
    YOSBOOL SendEnabledAndDataRate(YOSBOOL enabled, uint32_t rate) override;
    YOSBOOL SendOptions(uint8_t value) override;
    YOSBOOL SendBasicEnable(YOSBOOL enabled) override;

    // YTDTessel.
    uint32_t GetDataRate() override;
    YOSBOOL SetDataRate(uint32_t rate) override;
    uint32_t GetOptions() override;
    YOSBOOL SetOptions(uint32_t value) override;
    YOSBOOL SetBasicEnable(uint32_t flag) override;

    // Reads from this stream without a set-up (tests and the fuzz target).
    void AttachStream(YOSIO* stream);
    // What ReadEvent does with one packet read.
    int32_t Dispatch(const YBSPacket& packet, uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point);
    size_t Pending() const { return m_pending.size(); }

private:
    ~YBSTesselProtocolImpl() override;

    YDKPtr<YOSIO> _Stream();
    bool _Write(const std::vector<uint8_t>& bytes);
    // Builds and writes a command of the tablet's set (value and selector
    // as the payload of group 6); refuses any other.
    bool _SendCommand(uint8_t group, uint8_t command, uint8_t value, uint8_t selector);
    bool _ProcessPackets(uint32_t retries);
    bool _Fail();
    bool _RateValid(uint32_t rate);
    int32_t _HandleReply(const YBSPacket& packet, uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point);
    int32_t _HandlePen(const YBSPacket& packet, bool data, uint32_t* penIndex, uint32_t* buttons, YOSPOINT* point);
    int32_t _HandlePad(const YBSPacket& packet, bool change, uint32_t* penIndex, uint32_t* buttons);
    void _HandleBasicStatus(const YBSPacket& packet);
    void _Dropped(const YBSPacket& packet, const wchar_t* what);

    std::mutex m_lock;      // the stream pointer
    std::mutex m_writeLock; // one write at a time
    std::mutex m_infoLock;
    std::mutex m_rateLock;
    YDKPtr<YOSIO> m_stream;
    // The reading thread's own state.
    uint32_t m_productId = 0;
    uint32_t m_deviceId = 0;
    YDKPtr<YOSList> m_firmware;
    uint8_t m_expected = 1;
    std::deque<YBSPendingReport> m_pending;
    uint8_t m_buttonBits = 0;
    // Under the info lock.
    uint32_t m_version[2] = {0, 0};
    float m_size[2] = {0, 0};
    // Under the rate lock.
    uint32_t m_dataRate = 1;
    uint32_t m_options = 0;
};

class YBSTesselProtocolFactoryImpl final : public YDKCounted<YBSTesselProtocolFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    uint32_t GetProtocolType() override { return YBS_PROTOCOL_TABLET; }
    YOSBOOL CreateProtocol(YBSTesselProtocol** out) override;

private:
    ~YBSTesselProtocolFactoryImpl() override = default;
};
