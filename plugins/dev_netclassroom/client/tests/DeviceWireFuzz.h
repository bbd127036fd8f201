// One run of the device wire fuzz target: the input's script and steps
// against a device's management, vote and tablet services, and what came of
// it. A broken check ends the run with its fault named; the fuzz target
// aborts on it, the replay tests read it.
//
// The first byte picks the state the script leads the service into (0
// authentication sent, 1 role granted to a student, 2 class list received,
// 3 student chosen). Then a series of steps: a kind byte (raw payload,
// well-formed message, damaged message, program action) and its fields.
//
// Checked: no crash; at most one outcome per attempt; the student state one
// of its four; the tablet service's mode, keyboard and pen those of the last
// well-formed message that set them; after a mode outside collaboration the
// activity state 0 and no missing file handed out; lesson files only in the
// activity folder and never past the budget. A planted run gives the service
// twice the budget the check allows (a service that overruns its cap).
//
// One thread: the in-memory connections' I/O service is polled here, on the
// service's main thread, so every hand-over runs at once.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzReader.h"
#include "ServiceFuzzSupport.h"
#include "YMPBinaryEncoder.h"
#include "YMPManagementMessages.h"
#include "YMPManagementServiceImpl.h"
#include "YMPTabletMessages.h"
#include "YMPTabletServiceImpl.h"
#include "YMPVoteMessages.h"

namespace devicewire
{
using clientfuzz::MemoryClient;
using clientfuzz::MemoryServer;
using clientfuzz::Reader;
using clientfuzz::Settle;

constexpr uint64_t BUDGET = 100000;

// A broken check.
struct Fault : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const char* what)
{
    throw Fault(what);
}

// A folder of the run's own, under the temporary folder of the moment.
inline std::filesystem::path MakeFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "device-wire-fuzz-XXXXXX").string();
    return std::filesystem::path(::mkdtemp(&pattern[0]) ? pattern : "/nonexistent");
}

// Every type of the three protocols, the server's own (which a device must
// refuse) among them.
struct Kind
{
    uint8_t protocol;
    int16_t type;
};
constexpr Kind KINDS[] = {
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_AUTHENTICATION},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_ROLE_IDENTITY},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_SHUTDOWN},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_APP_STATE},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_CLASSROOM},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_STUDENT},
    {YMP_PROTOCOL_MANAGEMENT, YMP_MSG_STUDENT_ACK},
    {YMP_PROTOCOL_VOTE, YMP_MSG_VOTE_DEFINE_ASSESSMENT},
    {YMP_PROTOCOL_VOTE, YMP_MSG_VOTE_START_ASSESSMENT},
    {YMP_PROTOCOL_VOTE, YMP_MSG_VOTE_STOP_ASSESSMENT},
    {YMP_PROTOCOL_VOTE, YMP_MSG_VOTE_VOTER_FEEDBACK},
    {YMP_PROTOCOL_VOTE, YMP_MSG_VOTE_VOTER_DATA},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_INTERACTIVE},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_FRAMEBUFFER_UPDATE},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_MOUSE},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_KEY},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_COMMAND},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_PROPERTY},
    {YMP_PROTOCOL_TABLET, YMP_MSG_FILE_TRANSFER},
    {YMP_PROTOCOL_TABLET, YMP_MSG_TABLET_SYNC_DATA},
};
constexpr size_t KIND_COUNT = sizeof(KINDS) / sizeof(KINDS[0]);

inline std::string Version(Reader& in)
{
    switch (in.Byte() % 4)
    {
    case 0: return YMP_VERSION_1;
    case 1: return YMP_VERSION_2;
    case 2: return in.Text();
    default: return "";
    }
}

inline std::string Bytes(YMPByteStream& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

inline std::string Written(YMPMessageBase& message, uint8_t protocol)
{
    message.SetProtocolID(protocol);
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    message.Write(encoder);
    return Bytes(stream);
}

// A header as given, then a body of raw bytes.
inline std::string RawPayload(Reader& in)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    const uint8_t pick = in.Byte();
    if (pick < 240)
    {
        const Kind& kind = KINDS[pick % KIND_COUNT];
        encoder.WriteInt8(static_cast<char>(kind.protocol));
        encoder.WriteInt16(kind.type);
    }
    else
    {
        encoder.WriteInt8(static_cast<char>(in.Byte()));
        encoder.WriteInt16(in.Short());
    }
    encoder.WriteString(Version(in));
    std::string payload = Bytes(stream);
    for (size_t length = in.Byte() * 2u; length > 0 && in.More(); --length)
        payload += static_cast<char>(in.Byte());
    return payload;
}

// What a well-formed message is expected to leave in the tablet service.
struct Expected
{
    bool mode = false;
    // The mode came with the message just delivered.
    bool fresh = false;
    int32_t interactive = 0;
    bool keyboard = false;
    int pen = 0;
};

// A well-formed message of a kind, fields from the input.
inline std::string WellFormed(Reader& in, Expected& expected)
{
    const Kind& kind = KINDS[in.Byte() % KIND_COUNT];
    switch (kind.type)
    {
    case YMP_MSG_ROLE_IDENTITY:
    {
        const int16_t role = in.Short();
        YMPRoleIdentityMsg message(role, YMPErrorCode(in.Short(), in.Text()));
        return Written(message, kind.protocol);
    }
    case YMP_MSG_SHUTDOWN:
    {
        YMPShutdownMsg message(YMPErrorCode(in.Short(), in.Text()));
        return Written(message, kind.protocol);
    }
    case YMP_MSG_CLASSROOM:
    {
        const std::string name = in.Text();
        const int32_t value = in.Long();
        YMPClassroomMessage message(name.data(), name.size(), value, static_cast<char>(in.Byte()));
        for (int count = in.Byte() % 6; count > 0; --count)
        {
            const std::string student = in.Text();
            message.AddStudent(student, in.Text());
        }
        return Written(message, kind.protocol);
    }
    case YMP_MSG_STUDENT_ACK:
    {
        YMPStudentAckMessage message(YMPErrorCode(in.Short(), in.Text()));
        return Written(message, kind.protocol);
    }
    case YMP_MSG_VOTE_DEFINE_ASSESSMENT:
    {
        YMPMessagePtr message = clientfuzz::Definition(in, 1 + (in.Byte() & 1));
        return Written(static_cast<YMPMessageBase&>(*message), kind.protocol);
    }
    case YMP_MSG_VOTE_START_ASSESSMENT:
    {
        YMPVoteStartAssessment message;
        return Written(message, kind.protocol);
    }
    case YMP_MSG_VOTE_STOP_ASSESSMENT:
    {
        YMPVoteStopAssessment message;
        return Written(message, kind.protocol);
    }
    case YMP_MSG_VOTE_VOTER_FEEDBACK:
    {
        const int32_t mode = in.Byte() % 7;
        YMPVoteVoterFeedback message(mode, static_cast<char>(in.Byte()));
        return Written(message, kind.protocol);
    }
    case YMP_MSG_TABLET_INTERACTIVE:
    {
        const int16_t number = in.Short();
        const std::string name = in.Text();
        const int32_t mode = in.Byte() % 8;
        const bool keyboard = in.Byte() & 1;
        YMPTabletInteractiveMsg message(number, name, mode, keyboard);
        expected.mode = true;
        expected.interactive = mode;
        expected.keyboard = keyboard;
        return Written(message, kind.protocol);
    }
    case YMP_MSG_TABLET_MOUSE:
    {
        const uint32_t type = in.Byte();
        const uint32_t key = in.Byte();
        const int32_t x = in.Long();
        YMPTabletMouseMsg message(type, key, x, in.Long());
        return Written(message, kind.protocol);
    }
    case YMP_MSG_TABLET_COMMAND:
    {
        const char command = static_cast<char>(in.Byte() % 8);
        YMPTabletCommandMsg message(command);
        if (command >= 1 && command <= 4)
            expected.pen = command;
        return Written(message, kind.protocol);
    }
    case YMP_MSG_TABLET_PROPERTY:
    {
        const float width = static_cast<float>(in.Short()) / 16.0f;
        const uint32_t colour = static_cast<uint32_t>(in.Long());
        YMPTabletPropertyMsg message(width, colour, in.Byte(), in.Byte(), static_cast<uint32_t>(in.Long()),
                                     static_cast<char>(in.Byte()));
        return Written(message, kind.protocol);
    }
    default:
        break;
    }
    // Types without a filling constructor: the header, then the fields.
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    encoder.WriteInt8(static_cast<char>(kind.protocol));
    encoder.WriteInt16(kind.type);
    encoder.WriteString(kind.protocol == YMP_PROTOCOL_VOTE ? YMP_VERSION_2 : YMP_VERSION_1);
    if (kind.type == YMP_MSG_FILE_TRANSFER)
        clientfuzz::WriteChunkFields(in, encoder);
    else if (kind.type == YMP_MSG_TABLET_FRAMEBUFFER_UPDATE)
    {
        encoder.WriteUInt32(in.Byte() % 3);
        encoder.WriteUInt32(in.Byte() % 5 * 16);
        encoder.WriteUInt32(in.Byte() % 5 * 16);
        std::vector<uint8_t> frame(1 + in.Byte(), in.Byte());
        YMPBlob blob;
        blob.pData = frame.data();
        blob.nLength = static_cast<int32_t>(frame.size());
        encoder.WriteBlob(blob);
        encoder.WriteDouble(in.Short() / 100.0);
        encoder.WriteDouble(in.Short() / 100.0);
        encoder.WriteDouble(in.Short() / 100.0);
    }
    else
        for (size_t length = in.Byte() % 32; length > 0 && in.More(); --length)
            encoder.WriteInt8(static_cast<char>(in.Byte()));
    return Bytes(stream);
}

// A few bytes changed, or the end cut off.
inline void Damage(Reader& in, std::string& payload)
{
    if (payload.empty())
        return;
    if (in.Byte() & 1)
    {
        payload.resize(in.Byte() % payload.size());
        return;
    }
    for (int n = 1 + in.Byte() % 3; n > 0; --n)
        payload[in.Short() % payload.size()] = static_cast<char>(in.Byte());
}

// A frame decoder that decodes whatever does not begin with 0xff; the VP8
// codec has a fuzz target of its own.
class Decoder : public YMPTabletDecoder, public boost::enable_shared_from_this<Decoder>
{
public:
    void SetQueueDelay(double) override {}
    bool Decode(const uint8_t* data, uint32_t size) override { return size > 0 && data[0] != 0xff; }
    boost::shared_ptr<YMPTabletFrame> GetFrame() override
    {
        return boost::shared_ptr<YMPTabletFrame>(shared_from_this(), static_cast<YMPTabletFrame*>(nullptr));
    }
};

inline void CheckTablet(const boost::shared_ptr<YMPTabletService>& service, const Expected& last)
{
    auto tablet = boost::dynamic_pointer_cast<YMPTabletServiceImpl>(service);
    if (!tablet)
        return;
    int mode = 0;
    bool keyboard = false;
    tablet->GetInteractiveState(mode, keyboard);
    if (last.mode && (mode != last.interactive || keyboard != last.keyboard))
        Fail("the interactive state is not the last one sent");
    if (last.pen != 0 && tablet->GetCurrentPen() != last.pen)
        Fail("the pen is not the last one chosen");
    if (tablet->GetCurrentPen() < 1 || tablet->GetCurrentPen() > 4)
        Fail("a pen outside 1 to 4");
    const int activity = tablet->GetActivityState();
    if (activity < 0 || activity > 2)
        Fail("an activity state outside 0 to 2");
    const bool collaborate = mode == YMP_MODE_COLLABORATE_NATIVE || mode == YMP_MODE_COLLABORATE_NATIVE_PAUSED;
    if (last.mode && last.fresh && !collaborate)
    {
        if (activity != 0)
            Fail("an activity state kept past a mode outside collaboration");
        // What the program is handed is a whole file, never a removed part.
        boost::shared_ptr<std::filesystem::path> file = tablet->GetActivityFile();
        std::error_code error;
        if (file && !std::filesystem::is_regular_file(*file, error))
            Fail("an activity file handed out that is not there");
    }
}

// What a run left: its broken check (empty when none), the device's
// messages by type, the files in the activity folder, and the services'
// state.
struct Outcome
{
    std::string fault;
    std::map<int16_t, size_t> sent;
    size_t lessons = 0;
    // The most questions an assessment of the run had; -1 for none.
    int questions = -1;
    int mode = 0;
    int pen = 0;
    int studentState = 0;
    size_t statuses = 0;
};

inline void RunChecked(const uint8_t* data, size_t size, bool planted, const std::filesystem::path& root,
                       Outcome& outcome)
{
    Reader in(data, size);
    const int target = in.Byte() % 4;

    boost::asio::io_context io;
    std::vector<MemoryServer> servers;
    std::vector<int> statuses;
    const std::filesystem::path activities = root / "activities";
    {
        using Service = YMPManagementServiceImpl;
        auto service = boost::make_shared<Service>(Service::MANAGEMENT | Service::VOTE | Service::TABLET, false,
                                                   [&]() { return boost::make_shared<MemoryClient>(io, servers); });
        YMPTabletServiceOptions options;
        options.activityFolder = activities;
        options.activityBudget = planted ? 2 * BUDGET : BUDGET;
        options.decoders = [](uint32_t, uint32_t) { return boost::make_shared<Decoder>(); };
        service->SetTabletOptions(options);
        if (!clientfuzz::LeadInto(target, service, io, servers, statuses))
            Fail("the script did not reach its state");
        const MemoryServer server = servers.back();

        boost::shared_ptr<YMPTabletService> tablet;
        boost::shared_ptr<YMPVoteService> vote;
        if (!service->GetTabletService(tablet) || !service->GetVoteService(vote))
            Fail("no vote or tablet service");
        // The callbacks live in the service they call.
        YMPTabletService* own = tablet.get();
        tablet->SetInteractiveCallback([own](int, bool) { own->GetActivityFile(); });
        tablet->SetFrameCallback([own](boost::shared_ptr<YMPTabletFrame>) { own->RequestFrameBuffer(); });
        Expected last;
        while (in.More())
        {
            const uint8_t step = in.Byte();
            std::string payload;
            Expected expected;
            switch (step % 4)
            {
            case 0: payload = RawPayload(in); break;
            case 1: payload = WellFormed(in, expected); break;
            case 2:
                payload = WellFormed(in, expected);
                Damage(in, payload);
                expected = Expected();
                break;
            default:
                clientfuzz::Answer(in, vote);
                tablet->GetActivityFile();
                tablet->SendMouse(in.Byte() % 4, in.Byte() % 4, in.Short(), in.Short());
                break;
            }
            if (!payload.empty())
                server.connection->Send(boost::asio::buffer(payload));
            Settle(io);
            // A refused or unread message may change nothing; a damaged one
            // may still read, so what it set is not known.
            if (step % 4 == 2 || step % 4 == 0)
                last = Expected();
            last.fresh = expected.mode;
            if (expected.mode)
            {
                last.mode = true;
                last.interactive = expected.interactive;
                last.keyboard = expected.keyboard;
            }
            if (expected.pen != 0)
                last.pen = expected.pen;
            // Once the connection is gone nothing more arrives.
            if (!server.connection->IsOpen())
                last = Expected();
            if (step % 4 == 1 || step % 4 == 3)
                CheckTablet(tablet, last);
            const int student = service->GetStudentState();
            if (student < 0 || student > 3)
                Fail("a student state outside 0 to 3");
            YMPVoteAssessmentPtr assessment;
            if (vote->GetAssessment(assessment))
                outcome.questions = std::max(outcome.questions, static_cast<int>(assessment->GetQuestionCount()));
        }
        // What the device sent, by type.
        for (const std::vector<uint8_t>& payload : server.device->Sent())
        {
            YMPByteStream stream(payload.data(), payload.size());
            YMPBinaryEncoder encoder(&stream);
            YMPMessageBase header;
            if (header.Read(encoder))
                ++outcome.sent[header.GetMessageType()];
        }
        bool keyboard = false;
        tablet->GetInteractiveState(outcome.mode, keyboard);
        outcome.pen = boost::dynamic_pointer_cast<YMPTabletServiceImpl>(tablet)->GetCurrentPen();
        outcome.studentState = service->GetStudentState();
        outcome.statuses = statuses.size();
        // A status 0 first, then at most one failure or drop.
        if (statuses.size() > 2 || (statuses.size() == 2 && statuses[0] != YMP_STATUS_CONNECTED))
            Fail("more than one outcome for the attempt");
        tablet.reset();
        vote.reset();
        service.reset();
        Settle(io);
    }
    for (const MemoryServer& server : servers)
        server.protocol->Close();
    Settle(io);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(activities, error))
        outcome.lessons += entry.is_regular_file() ? 1 : 0;
    if (!clientfuzz::ActivityFilesWithin(root, activities, BUDGET))
        Fail("lesson files outside the activity folder or past the budget");
}

// planted: the service gets twice the budget the check allows.
inline Outcome Run(const uint8_t* data, size_t size, bool planted)
{
    Outcome outcome;
    const std::filesystem::path root = MakeFolder();
    try
    {
        RunChecked(data, size, planted, root, outcome);
    }
    catch (const Fault& fault)
    {
        outcome.fault = fault.what();
    }
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return outcome;
}
} // namespace devicewire
