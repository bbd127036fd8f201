#include "YBSHIDConnection.h"

#include "YBSDevices.h"
#include "YBSHIDIO.h"

uint32_t YBSHIDConnection::GetProtocolType()
{
    return YBS_PROTOCOL_HUB;
}

YDKPtr<YBSDeviceIO> YBSHIDConnection::_CreateStream()
{
    YDKPtr<YBSHIDIOImpl> inner;
    inner.Attach(new YBSHIDIOImpl());
    YDKPtr<YBSDeviceIO> buffered;
    buffered.Attach(new YBSHIDBufferedIOImpl(inner));
    return buffered;
}

uint32_t YBSHIDConnection::_OpenError(YBSDeviceIO* stream)
{
    return static_cast<YBSHIDBufferedIOImpl*>(stream)->Inner()->GetLastError();
}
