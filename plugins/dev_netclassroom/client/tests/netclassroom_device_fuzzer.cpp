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
#include "YMPServiceFactory.h"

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
    static const bool quiet = []() {
        if (!getenv("DEVICE_FUZZ_LOG"))
            YMPServiceFactory().SetLogFunction([](const char*) {});
        return true;
    }();
    (void)quiet;
    Reader input(data, size);
    const int target = input.Byte() % 4;

    boost::asio::io_context io;
    std::vector<MemoryServer> servers;
    std::vector<int> statuses;
    {
        auto service = boost::make_shared<YMPManagementServiceImpl>(
            1, false, [&]() { return boost::make_shared<MemoryClient>(io, servers); });
        service->SetReplyTimeout(600000);
        service->SetDeviceInfo("Pad", "pad-1", mobileprotocol::DEVICE_IPAD, "17");
        service->SetConnectionStatusHandler(
            [&](int status, const boost::system::error_code&, int) { statuses.push_back(status); });
        boost::weak_ptr<YMPManagementServiceImpl> weak = service;
        service->SetClassroomHandler([weak, target](int event, const boost::system::error_code&) {
            YMPClassroomPtr classroom;
            std::vector<YMPStudentPtr> students;
            boost::shared_ptr<YMPManagementServiceImpl> held = weak.lock();
            if (event == YMP_CLASSROOM_CHOOSE && target == 3 && held && held->GetClassroom(classroom))
            {
                classroom->GetStudents(students);
                if (!students.empty())
                    students.front()->Select();
            }
        });
        if (!service->Connect("memory", "1", false, "Class", "code"))
            __builtin_trap();
        Settle(io);
        YMPProtocolPtr server = servers.empty() ? YMPProtocolPtr() : servers.back().protocol;
        if (!server || service->GetConnectionState() != 3)
            __builtin_trap();
        if (target >= 1)
            server->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPRoleIdentityMsg>(
                                                      YMP_ROLE_STUDENT, YMPErrorCode::FromCategory(YMP_NO_ERROR)));
        if (target >= 2)
        {
            auto list = boost::make_shared<YMPClassroomMessage>("Class", 5, 1, 0);
            list->AddStudent("Ann", "1");
            list->AddStudent("Bob", "2");
            server->Send(YMP_PROTOCOL_MANAGEMENT, list);
        }
        Settle(io);
        // The script reached its state.
        const int studentStates[] = {0, 0, 1, 2};
        if (service->GetStudentState() != studentStates[target] || statuses.size() != (target >= 1 ? 1u : 0u))
            __builtin_trap();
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
