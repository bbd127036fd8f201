// A service record: local ones made by the service factory, remote ones
// from received packets. Nothing in it changes after creation.
#pragma once

#include <string>
#include <vector>

#include "YNSCounted.h"
#include "YNSServiceAdvertiser.h"
#include "YNSServicePacket.h"

class YNSServiceImpl final : public YNSCounted<YNSService>
{
public:
    YNSServiceImpl(const wchar_t* name, const YOSGUID& type, uint32_t id, uint32_t address, const uint8_t* data,
                   size_t size);

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetName(YOSString** out) override;
    const YOSGUID* GetType() override { return &m_type; }
    uint32_t GetAddress() override { return m_nAddress; }
    uint32_t GetId() override { return m_nId; }
    YOSBOOL IsLocal() override { return m_nAddress == 0 ? 1 : 0; }
    const uint8_t* GetData() override { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetDataSize() override { return static_cast<uint32_t>(m_data.size()); }

    // The service's advertisement datagram.
    std::vector<uint8_t> Packet() const;
    const std::wstring& Name() const { return m_name; }

private:
    const std::wstring m_name;
    const YOSGUID m_type;
    const uint32_t m_nId;
    const uint32_t m_nAddress;
    const std::vector<uint8_t> m_data;
};

// Equal type ids, ids and addresses.
bool YNSSameService(YNSService* a, YNSService* b);
// The advertisement datagram of any service.
std::vector<uint8_t> YNSServicePacket(YNSService* service);
