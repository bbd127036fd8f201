#include "YNSServiceImpl.h"

#include <cstring>

#include "YDKGlobals.h"

YNSServiceImpl::YNSServiceImpl(const wchar_t* name, const YOSGUID& type, uint32_t id, uint32_t address,
                               const uint8_t* data, size_t size)
    : m_name(name != nullptr ? name : L""), m_type(type), m_nId(id), m_nAddress(address),
      m_data(data != nullptr ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>())
{
}

YOSBOOL YNSServiceImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YNSService>(this, id, out);
}

YOSBOOL YNSServiceImpl::GetName(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    return !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_name.c_str(), out) && *out != nullptr;
}

std::vector<uint8_t> YNSServiceImpl::Packet() const
{
    return YNSEncodePacket(m_type, m_nId, m_name.c_str(), m_data.data(), m_data.size());
}

bool YNSSameService(YNSService* a, YNSService* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::memcmp(a->GetType(), b->GetType(), sizeof(YOSGUID)) == 0 && a->GetId() == b->GetId() &&
           a->GetAddress() == b->GetAddress();
}

std::vector<uint8_t> YNSServicePacket(YNSService* service)
{
    if (YNSServiceImpl* own = dynamic_cast<YNSServiceImpl*>(service))
        return own->Packet();
    YOSString* name = nullptr;
    service->GetName(&name);
    std::vector<uint8_t> packet = YNSEncodePacket(*service->GetType(), service->GetId(),
                                                  name != nullptr ? name->GetBuffer() : L"", service->GetData(),
                                                  service->GetDataSize());
    if (name != nullptr)
        name->Release();
    return packet;
}
