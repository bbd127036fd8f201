// The three protocol handlers: management (1 "YMP" "1.0"), vote (2 "YVP"
// "2.0") and tablet (3 "YTP" "3.0"). Each makes the empty message its side
// receives for a type and lists what its side may send under the negotiated
// version. Made with the side: 1 server, 0 client.
#pragma once

#include "YMPProtocol.h"

class YMPManagementProtocolHandler : public YMPProtocolHandler
{
public:
    explicit YMPManagementProtocolHandler(int side);
    YMPMessagePtr GetReceivedMessage(int16_t type, const std::string& version) override;
    void InitValidMessages(uint32_t version, ValidMessages& messages) override;
};

class YMPVoteProtocolHandler : public YMPProtocolHandler
{
public:
    explicit YMPVoteProtocolHandler(int side);
    YMPMessagePtr GetReceivedMessage(int16_t type, const std::string& version) override;
    void InitValidMessages(uint32_t version, ValidMessages& messages) override;
};

class YMPTabletProtocolHandler : public YMPProtocolHandler
{
public:
    explicit YMPTabletProtocolHandler(int side);
    YMPMessagePtr GetReceivedMessage(int16_t type, const std::string& version) override;
    void InitValidMessages(uint32_t version, ValidMessages& messages) override;
};

// The server-side handler for a protocol id of a client's handshake; none
// for an id outside 1 to 3.
YMPProtocolHandlerPtr YMPCreateProtocolHandler(uint8_t protocolId, int side);
