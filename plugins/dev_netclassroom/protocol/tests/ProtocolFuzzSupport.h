// What the fuzz targets share: a received payload decoded as the protocol
// engine decodes one (the header into a bare header object, then the body
// into the message class the receiving side makes for that type and
// version), and the check that whatever reads writes back, and that what it
// writes reads and writes again to the same bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <boost/make_shared.hpp>

#include "YMPBinaryEncoder.h"
#include "YMPHandshake.h"
#include "YMPManagementMessages.h"
#include "YMPServiceFactory.h"
#include "YMPTabletMessages.h"
#include "YMPTabletSyncDataMsg.h"
#include "YMPVoteMessages.h"

namespace codecfuzz
{
enum class Side
{
    Server, // the suite: what devices send
    Client  // a device: what the suite sends
};

// The empty message the receiving side makes for a type, or none for a type
// it refuses.
inline YMPMessagePtr MakeMessage(Side side, uint8_t protocol, int16_t type, const std::string& version)
{
    const bool server = side == Side::Server;
    switch (protocol)
    {
    case YMP_PROTOCOL_MANAGEMENT:
        switch (type)
        {
        case YMP_MSG_AUTHENTICATION: return server ? boost::make_shared<YMPAuthenticationMsg>() : nullptr;
        case YMP_MSG_APP_STATE: return server ? boost::make_shared<YMPAppStateMsg>() : nullptr;
        case YMP_MSG_STUDENT: return server ? boost::make_shared<YMPStudentMessage>() : nullptr;
        case YMP_MSG_ROLE_IDENTITY: return server ? nullptr : boost::make_shared<YMPRoleIdentityMsg>();
        case YMP_MSG_SHUTDOWN: return server ? nullptr : boost::make_shared<YMPShutdownMsg>();
        case YMP_MSG_CLASSROOM: return server ? nullptr : boost::make_shared<YMPClassroomMessage>();
        case YMP_MSG_STUDENT_ACK: return server ? nullptr : boost::make_shared<YMPStudentAckMessage>();
        default: return nullptr;
        }
    case YMP_PROTOCOL_VOTE:
        if (server)
        {
            if (type != YMP_MSG_VOTE_VOTER_DATA)
                return nullptr;
            if (version == "1.0")
                return boost::make_shared<YMPVoteVoterData>();
            return version == "2.0" ? boost::make_shared<YMPVoteVoterDataV2>() : nullptr;
        }
        switch (type)
        {
        case YMP_MSG_VOTE_DEFINE_ASSESSMENT:
            if (version == "1.0")
                return boost::make_shared<YMPVoteDefineAssessment>();
            return version == "2.0" ? boost::make_shared<YMPVoteDefineAssessmentV2>() : nullptr;
        case YMP_MSG_VOTE_START_ASSESSMENT: return boost::make_shared<YMPVoteStartAssessment>();
        case YMP_MSG_VOTE_STOP_ASSESSMENT: return boost::make_shared<YMPVoteStopAssessment>();
        case YMP_MSG_VOTE_VOTER_FEEDBACK: return boost::make_shared<YMPVoteVoterFeedback>();
        default: return nullptr;
        }
    case YMP_PROTOCOL_TABLET:
        switch (type)
        {
        case YMP_MSG_TABLET_MOUSE: return boost::make_shared<YMPTabletMouseMsg>();
        case YMP_MSG_TABLET_COMMAND: return boost::make_shared<YMPTabletCommandMsg>();
        case YMP_MSG_TABLET_PROPERTY: return boost::make_shared<YMPTabletPropertyMsg>();
        case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST:
            return server ? boost::make_shared<YMPTabletFramebufferUpdateRequestMsg>() : nullptr;
        case YMP_MSG_TABLET_KEY: return server ? boost::make_shared<YMPTabletKeyMsg>() : nullptr;
        case YMP_MSG_TABLET_SYNC_DATA: return server ? boost::make_shared<YMPTabletSyncDataMsg>() : nullptr;
        case YMP_MSG_TABLET_INTERACTIVE: return server ? nullptr : boost::make_shared<YMPTabletInteractiveMsg>();
        case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE:
            return server ? nullptr : boost::make_shared<YMPTabletFramebufferUpdateMsg>();
        case YMP_MSG_FILE_TRANSFER: return server ? nullptr : boost::make_shared<YMPFileTransferMsg>();
        default: return nullptr;
        }
    default: return nullptr;
    }
}

// One received payload as the engine decodes it; none when it does not read.
inline YMPMessagePtr Decode(Side side, const uint8_t* data, size_t size)
{
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    YMPMessageBase header;
    if (!header.Read(encoder))
        return nullptr;
    YMPMessagePtr message = MakeMessage(side, header.GetProtocolID(), header.GetMessageType(), header.GetVersion());
    if (!message)
        return nullptr;
    message->SetVersion(header.GetVersion());
    message->SetProtocolID(header.GetProtocolID());
    if (!message->Read(encoder))
        return nullptr;
    return message;
}

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "codec fuzz check failed: %s\n", what);
    std::abort();
}

inline std::string WrittenOrFail(YMPMessageElement& element)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    if (!element.Write(encoder))
        Fail("what was read does not write");
    return std::string(reinterpret_cast<const char*>(stream.Data()), stream.Size());
}

// The text form must not break on anything that reads.
inline void DumpAll(YMPMessageElement& element)
{
    std::ostringstream out;
    element.Dump(out);
}

// Whatever reads writes back; what it writes reads and writes again to the
// same bytes.
inline void CheckMessage(Side side, YMPMessageBase& message)
{
    DumpAll(message);
    // A file chunk is written from the sender's file, never from what was read.
    if (message.GetMessageType() == YMP_MSG_FILE_TRANSFER)
        return;
    const std::string first = WrittenOrFail(message);
    YMPMessagePtr again =
        Decode(side, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    if (!again)
        Fail("what was written does not read");
    if (WrittenOrFail(*again) != first)
        Fail("what was written reads as something else");
}

template <class Element> void CheckElement(const uint8_t* data, size_t size)
{
    YMPByteStream stream(data, size);
    YMPBinaryEncoder encoder(&stream);
    Element element;
    if (!element.Read(encoder))
        return;
    DumpAll(element);
    const std::string first = WrittenOrFail(element);
    YMPByteStream again(first.data(), first.size());
    YMPBinaryEncoder reader(&again);
    Element reread;
    if (!reread.Read(reader))
        Fail("what was written does not read");
    if (WrittenOrFail(reread) != first)
        Fail("what was written reads as something else");
}

// Decoding failures log a line each; a campaign has no use for them.
inline void QuietLog()
{
    static bool quiet = false;
    if (!quiet)
    {
        YMPServiceFactory().SetLogFunction([](const char*) {});
        quiet = true;
    }
}

// One fuzz input as a payload received on `side`.
inline int FuzzPayload(Side side, const uint8_t* data, size_t size)
{
    QuietLog();
    YMPMessagePtr message = Decode(side, data, size);
    if (message)
        CheckMessage(side, *message);
    return 0;
}
} // namespace codecfuzz
