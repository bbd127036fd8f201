// Management messages with arbitrary fields from a scripted server, in each
// state of a device's management service. The first byte picks the state
// the script leads the service into (0 authentication sent, 1 role granted
// to a student, 2 class list received, 3 student chosen); the rest is a
// series of messages: a kind byte (role identity, shutdown, class list,
// acknowledgement) and its fields. No crash, and at most one outcome per
// attempt: a status 0 and then at most one failure or drop.
//
// One thread: the in-memory connections' I/O service is polled here, on the
// service's main thread, so every hand-over runs at once.
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzReader.h"
#include "ServiceFuzzSupport.h"
#include "YMPManagementMessages.h"
#include "YMPManagementServiceImpl.h"

namespace
{
using clientfuzz::MemoryClient;
using clientfuzz::MemoryServer;
using clientfuzz::Reader;
using clientfuzz::Settle;

YMPMessagePtr MakeMessage(Reader& input)
{
    switch (input.Byte() % 4)
    {
    case 0:
    {
        const int16_t role = input.Short();
        return boost::make_shared<YMPRoleIdentityMsg>(role, YMPErrorCode(input.Short(), input.Text()));
    }
    case 1: return boost::make_shared<YMPShutdownMsg>(YMPErrorCode(input.Short(), input.Text()));
    case 2:
    {
        const std::string name = input.Text();
        const int32_t value = input.Long();
        auto message = boost::make_shared<YMPClassroomMessage>(name.data(), name.size(), value,
                                                               static_cast<char>(input.Byte()));
        for (int count = input.Byte() % 6; count > 0; --count)
        {
            const std::string student = input.Text();
            message->AddStudent(student, input.Text());
        }
        return message;
    }
    default: return boost::make_shared<YMPStudentAckMessage>(YMPErrorCode(input.Short(), input.Text()));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    clientfuzz::QuietUnlessAsked();
    Reader input(data, size);
    const int target = input.Byte() % 4;

    boost::asio::io_context io;
    std::vector<MemoryServer> servers;
    std::vector<int> statuses;
    {
        auto service = boost::make_shared<YMPManagementServiceImpl>(
            1, false, [&]() { return boost::make_shared<MemoryClient>(io, servers); });
        if (!clientfuzz::LeadInto(target, service, io, servers, statuses))
            __builtin_trap();
        const YMPProtocolPtr server = servers.back().protocol;
        while (input.More())
        {
            server->Send(YMP_PROTOCOL_MANAGEMENT, MakeMessage(input));
            Settle(io);
        }
        // A status 0 first, then at most one failure or drop.
        if (statuses.size() > 2 || (statuses.size() == 2 && statuses[0] != YMP_STATUS_CONNECTED))
            __builtin_trap();
        service.reset();
        Settle(io);
    }
    for (const MemoryServer& server : servers)
        server.protocol->Close();
    Settle(io);
    return 0;
}
