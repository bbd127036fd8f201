// A server end and a device peer on the tablet protocol, validated by their
// handshake: the device end offers the tablet protocol as the given device
// type. The slots keep the validation counters connected while they live.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include "ProtocolTestSupport.h"
#include "YMPProtocol.h"
#include "YMPProtocolHandlers.h"

namespace ndtest
{
inline bool StartTabletPair(const YMPProtocolPtr& server, const YMPProtocolPtr& client, mobileprotocol::DEVICE_TYPE type,
                            std::vector<boost::signals2::scoped_connection>& slots)
{
    client->AddProtocolHandler(boost::make_shared<YMPTabletProtocolHandler>(0));
    client->SetDeviceType(type);
    auto validated = std::make_shared<std::atomic<int>>(0);
    auto count = [validated](YMPProtocolPtr, const boost::system::error_code& error, mobileprotocol::DEVICE_TYPE) {
        if (!error)
            ++*validated;
    };
    slots.emplace_back(server->ConnectValidated(count));
    slots.emplace_back(client->ConnectValidated(count));
    const bool started = server->Start() && client->Start();
    return started && protocoltest::WaitFor([&] { return validated->load() == 2; });
}
} // namespace ndtest
