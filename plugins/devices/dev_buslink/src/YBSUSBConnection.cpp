/*
 * Creates the USB streams and derives the protocol type from the open one's packet size.
 */
#include "YBSUSBConnection.h"

#include "YBSDevices.h"
#include "YBSUSBIO.h"

uint32_t YBSUSBConnection::GetProtocolType()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_stream.IsNull() || !m_stream->IsOpen())
        return YBS_PROTOCOL_ANY;
    // The cast relies on the stream coming from _CreateStream.
    return YBSProtocolTypeForPacketSize(static_cast<YBSUSBIO*>(m_stream.Get())->ReceivePacketSize());
}

YDKPtr<YBSDeviceIO> YBSUSBConnection::_CreateStream()
{
    YDKPtr<YBSDeviceIO> stream;
    stream.Attach(new LinuxUSBIO());
    return stream;
}
