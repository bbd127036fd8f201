#include <cstdlib>

#include "YOSValueObjects.h"

bool YOSComparePrologue(YOSObject* self, YOSObject* other, int32_t& result)
{
    if (other == self)
    {
        result = 0;
        return true;
    }
    const int byId = YOSCompareIds(*other->GetTypeId(), *self->GetTypeId());
    if (byId != 0)
    {
        // This object's id against the other's, as memcmp orders them.
        result = -byId;
        return true;
    }
    return false;
}

int32_t YOSCompareElements(YOSInterface* a, YOSInterface* b)
{
    if (a != nullptr && b != nullptr)
    {
        YOSObject* objectA = nullptr;
        if (a->QueryInterface(IID_YOSObject, reinterpret_cast<void**>(&objectA)))
        {
            YOSObject* objectB = nullptr;
            if (b->QueryInterface(IID_YOSObject, reinterpret_cast<void**>(&objectB)))
            {
                const int32_t result = objectA->Compare(objectB);
                objectB->Release();
                objectA->Release();
                return result;
            }
            objectA->Release();
        }
    }
    return YOSCompareAddresses(a, b);
}

int32_t YOSCompareObjects(YOSObject* a, YOSObject* b)
{
    if (a == nullptr)
        return b == nullptr ? 0 : -1;
    if (b == nullptr)
        return 1;
    return a->Compare(b);
}

YOSDataImpl::YOSDataImpl(const void* bytes, uint32_t size, YOSBOOL attached) : m_bAttached(attached)
{
    _Allocate(bytes, size);
}

YOSDataImpl::~YOSDataImpl()
{
    std::free(m_pBuffer);
}

bool YOSDataImpl::_Allocate(const void* bytes, uint32_t size)
{
    if (size == 0)
        return false;
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (buffer == nullptr)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Failed to allocate memory of size %d", static_cast<int>(size));
        return false;
    }
    if (bytes != nullptr)
        std::memcpy(buffer, bytes, size);
    else
        std::memset(buffer, 0, size);
    m_pBuffer = buffer;
    m_nSize = size;
    return true;
}

YOSDataImpl* YOSDataImpl::Create(const void* bytes, uint32_t size, YOSBOOL attached)
{
    YOSDataImpl* data = new YOSDataImpl(bytes, size, attached);
    if (size != 0 && data->m_pBuffer == nullptr)
    {
        data->Release();
        return nullptr;
    }
    return data;
}

YOSBOOL YOSDataImpl::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOSData, YOSObject>(this, id, out);
}

YOSBOOL YOSDataImpl::Clone(YOSObject** out)
{
    if (m_bAttached)
    {
        Retain();
        *out = this;
        return 1;
    }
    *out = Create(m_pBuffer, m_nSize, 0);
    return *out != nullptr ? 1 : 0;
}

int32_t YOSDataImpl::Compare(YOSObject* other)
{
    int32_t result;
    if (YOSComparePrologue(this, other, result))
        return result;
    // Equal type ids: the other object is a YOSData.
    YOSData* data = static_cast<YOSData*>(other);
    const uint32_t otherSize = data->GetSize();
    if (m_nSize != otherSize)
        return YOSCountDifference(m_nSize, otherSize);
    if (m_nSize == 0)
        return 0;
    return std::memcmp(m_pBuffer, data->GetData(), m_nSize);
}

YOSBOOL YOSDataImpl::SetData(const void* bytes, uint32_t size)
{
    if (m_bAttached)
        return 0;
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_nSize = 0;
    return _Allocate(bytes, size) ? 1 : 0;
}
