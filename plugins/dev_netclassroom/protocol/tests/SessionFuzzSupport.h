// What the fuzz targets over a whole session's bytes share: the engine on a
// connection of either side, started as the suite starts it (a client end
// offering all three protocols as an iPad), every message of a validated
// connection written back, and the engine's log silenced.
#pragma once

#include <boost/make_shared.hpp>

#include "YMPBinaryEncoder.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"

namespace sessionfuzz
{
inline void WriteBack(YMPProtocolPtr, YMPMessagePtr message)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    message->Write(encoder);
}

inline YMPProtocolPtr StartEngine(const YMPConnectionPtr& connection, bool server)
{
    static const bool quiet = []() {
        YMPServiceFactory().SetLogFunction([](const char*) {});
        return true;
    }();
    (void)quiet;
    YMPProtocolPtr protocol = boost::make_shared<YMPProtocol>(connection);
    if (!server)
    {
        for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
            protocol->AddProtocolHandler(YMPCreateProtocolHandler(id, 0));
        protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
    }
    protocol->ConnectValidated([](YMPProtocolPtr validated, const boost::system::error_code& code,
                                  mobileprotocol::DEVICE_TYPE) {
        if (code)
            return;
        for (uint8_t id : {YMP_PROTOCOL_MANAGEMENT, YMP_PROTOCOL_VOTE, YMP_PROTOCOL_TABLET})
            validated->ConnectMessageReceived(id, &WriteBack);
    });
    protocol->Start();
    return protocol;
}
} // namespace sessionfuzz
