// What the device-side fuzz targets share: a client that joins a scripted
// server over an in-memory pair on a polled I/O service, the fields of
// the teacher's messages built from fuzz input, a program answering the
// current assessment, and the check of the activity folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzReader.h"
#include "MemoryConnection.h"
#include "YMPBinaryEncoder.h"
#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPManagementServiceImpl.h"
#include "YMPProtocol.h"
#include "YMPServiceFactory.h"
#include "YMPVoteMessages.h"
#include "YMPVoteServiceImpl.h"

namespace clientfuzz
{
// The server end of one connect: its engine and its connection (a fuzz
// target may write raw payloads on it), and the device's end (which keeps
// what the device sent).
struct MemoryServer
{
    YMPProtocolPtr protocol;
    boost::shared_ptr<MemoryConnection> connection;
    boost::shared_ptr<MemoryConnection> device;
};

// Connects to a server protocol over an in-memory pair on the polled service.
class MemoryClient : public YMPClient
{
public:
    MemoryClient(boost::asio::io_context& io, std::vector<MemoryServer>& servers) : m_io(io), m_servers(servers) {}
    bool Connect(const std::string&, const std::string&, const ResultHandler& handler) override
    {
        auto pair = MemoryConnection::Pair(m_io);
        YMPProtocolPtr server = boost::make_shared<YMPProtocol>(pair.first);
        m_servers.push_back({server, pair.first, pair.second});
        server->Start();
        boost::shared_ptr<YMPConnection> end = pair.second;
        boost::asio::post(m_io, [handler, end]() { handler(end, boost::system::error_code()); });
        return true;
    }
    bool Cancel() override { return false; }

private:
    boost::asio::io_context& m_io;
    std::vector<MemoryServer>& m_servers;
};

// Runs everything posted so far, and what that posts.
inline void Settle(boost::asio::io_context& io)
{
    while (io.poll() > 0)
    {
    }
    io.restart();
}

// The engine's and the services' lines go nowhere unless DEVICE_FUZZ_LOG
// is set: a campaign has no use for them.
inline void QuietUnlessAsked()
{
    static const bool quiet = []() {
        if (!getenv("DEVICE_FUZZ_LOG"))
            YMPServiceFactory().SetLogFunction([](const char*) {});
        return true;
    }();
    (void)quiet;
}

// Leads a device's management service, through a scripted server on the
// polled service, into a state: 0 authentication sent, 1 role granted to a
// student, 2 class list received, 3 student chosen. Its statuses are
// recorded. False when the script did not get there.
inline bool LeadInto(int target, const boost::shared_ptr<YMPManagementServiceImpl>& service,
                     boost::asio::io_context& io, std::vector<MemoryServer>& servers, std::vector<int>& statuses)
{
    service->SetReplyTimeout(600000);
    service->SetDeviceInfo("Pad", "pad-1", mobileprotocol::DEVICE_IPAD, "17");
    service->SetConnectionStatusHandler(
        [&statuses](int status, const boost::system::error_code&, int) { statuses.push_back(status); });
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
        return false;
    Settle(io);
    if (servers.empty() || service->GetConnectionState() != 3)
        return false;
    const YMPProtocolPtr server = servers.back().protocol;
    if (target >= 1)
        server->Send(YMP_PROTOCOL_MANAGEMENT,
                     boost::make_shared<YMPRoleIdentityMsg>(YMP_ROLE_STUDENT, YMPErrorCode::FromCategory(YMP_NO_ERROR)));
    if (target >= 2)
    {
        auto list = boost::make_shared<YMPClassroomMessage>("Class", 5, 1, 0);
        list->AddStudent("Ann", "1");
        list->AddStudent("Bob", "2");
        server->Send(YMP_PROTOCOL_MANAGEMENT, list);
    }
    Settle(io);
    const int studentStates[] = {0, 0, 1, 2};
    return service->GetStudentState() == studentStates[target] && statuses.size() == (target >= 1 ? 1u : 0u);
}

// A lesson-file chunk's fields after its header, as given: offset, size,
// announced total, the bytes and the last flag.
inline void WriteChunkFields(Reader& in, YMPBinaryEncoder& encoder)
{
    const uint32_t offset = static_cast<uint32_t>(in.Long()) % 300000;
    const uint32_t size = 1 + in.Byte() * 256u;
    std::vector<uint8_t> bytes(size, in.Byte());
    encoder.WriteUInt32(offset);
    encoder.WriteUInt32(size);
    encoder.WriteUInt32(offset + size + in.Byte());
    YMPBlob blob;
    blob.pData = bytes.data();
    blob.nLength = static_cast<int32_t>(size);
    encoder.WriteBlob(blob);
    encoder.WriteBool(in.Byte() & 1);
}

inline YMPMessagePtr Definition(Reader& in, uint32_t version)
{
    const size_t count = in.Byte() % 6;
    if (version == 1)
    {
        auto definition = boost::make_shared<YMPVoteDefineAssessment>();
        definition->SetTestOptions(static_cast<int16_t>(in.Long()));
        for (size_t i = 0; i < count; ++i)
            definition->AddQuestion(static_cast<char>(in.Byte()), static_cast<char>(in.Byte()));
        return definition;
    }
    auto definition = boost::make_shared<YMPVoteDefineAssessmentV2>();
    definition->SetTestOptions(static_cast<int16_t>(in.Long()));
    for (size_t i = 0; i < count; ++i)
    {
        auto responses = boost::make_shared<YMPVoteResponseList>();
        for (size_t r = in.Byte() % 3; r > 0; --r)
            responses->push_back(in.Byte() & 1 ? boost::make_shared<YMPVoteResponseElement>(static_cast<char>(in.Byte()))
                                               : boost::make_shared<YMPVoteResponseElement>(in.Text()));
        const int16_t type = static_cast<int16_t>(in.Byte() % 11);
        definition->AddQuestion(
            in.Byte() & 1 ? boost::make_shared<YMPVoteQuestionElement>(type, static_cast<char>(in.Byte()), responses)
                          : boost::make_shared<YMPVoteQuestionElement>(type, static_cast<char>(in.Byte()),
                                                                       static_cast<char>(in.Byte()), responses));
    }
    return definition;
}

// The program walks, answers or submits the current assessment.
inline void Answer(Reader& in, const boost::shared_ptr<YMPVoteService>& vote)
{
    YMPVoteAssessmentPtr assessment;
    if (!vote || !vote->GetAssessment(assessment))
        return;
    YMPVoteQuestionPtr question;
    switch (in.Byte() % 4)
    {
    case 0: question = assessment->GetNextQuestion(); break;
    case 1: question = assessment->GetPreviousQuestion(); break;
    case 2: question = assessment->GetFirstUnansweredQuestion(); break;
    default: assessment->SendSubmit(); break;
    }
    assessment->IsSubmitEnabledExceptCurrent();
    if (!question)
        return;
    if (in.Byte() & 1)
        question->SetVoterResponse(static_cast<uint32_t>(in.Byte() % 9));
    else
        question->SetVoterResponse(std::vector<std::string>{in.Text()});
    uint8_t precision = 0;
    question->GetPrecision(precision);
    question->HasVoterResponse();
}

// Files under root only in the activity folder, and no more bytes than the
// budget in all.
inline bool ActivityFilesWithin(const std::filesystem::path& root, const std::filesystem::path& folder,
                                uint64_t budget)
{
    uint64_t total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
    {
        if (!entry.is_regular_file())
            continue;
        if (entry.path().parent_path() != folder)
            return false;
        total += entry.file_size();
    }
    return total <= budget;
}
} // namespace clientfuzz
