#include "YMPProtocolHandlers.h"

#include <cmath>
#include <sstream>

#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include "YMPErrorCategory.h"
#include "YMPLog.h"
#include "YMPManagementMessages.h"
#include "YMPTabletMessages.h"
#include "YMPTabletSyncDataMsg.h"
#include "YMPVoteMessages.h"

namespace
{
constexpr int kHandlersServerSide = 1;

template <typename T>
YMPMessagePtr Make()
{
    return boost::make_shared<T>();
}
} // namespace

bool YMPParseMajorVersion(const std::string& text, uint32_t& major)
{
    float value = 0;
    if (!boost::conversion::try_lexical_convert(text, value))
        return false;
    // Infinity, NaN, negatives and values past 32 bits would make the
    // truncation below undefined.
    if (!std::isfinite(value) || value < 0 || value >= 4294967296.0f)
        return false;
    major = static_cast<uint32_t>(value);
    return true;
}

void YMPProtocolHandler::Reset()
{
    m_peerProtocol.reset();
    m_nNegotiatedVersion = 0;
}

bool YMPProtocolHandler::IsMessageValidToSend(const YMPMessagePtr& message)
{
    const ValidMessages::const_iterator entry = m_validMessages.find(message->GetMessageType());
    if (entry == m_validMessages.end())
    {
        YMPLog("IsMessageValidToSend",
               "PROGRAM ERROR - Invalid message type: " + std::to_string(message->GetMessageType()));
        return false;
    }
    if (entry->second != message->GetVersion())
    {
        YMPLog("IsMessageValidToSend", "PROGRAM ERROR - Message version not valid: type=" +
                                           std::to_string(message->GetMessageType()) + " version=" +
                                           message->GetVersion() + " validversion= " + entry->second);
        return false;
    }
    return true;
}

bool YMPProtocolHandler::ValidProtocol(boost::system::error_code& error)
{
    m_nNegotiatedVersion = 0;
    const bool server = m_nSide == kHandlersServerSide;
    if (!m_protocol || !m_peerProtocol || m_protocol->GetProtocolName() != m_peerProtocol->GetProtocolName())
    {
        error = YMPMakeErrorCode((server ? YMP_SERVER_ERROR : YMP_CLIENT_ERROR) | YMP_INVALID_PROTOCOL);
        return false;
    }
    uint32_t own = 0;
    uint32_t peer = 0;
    if (!YMPParseMajorVersion(m_protocol->GetProtocolVersion(), own) ||
        !YMPParseMajorVersion(m_peerProtocol->GetProtocolVersion(), peer))
    {
        YMPLog("ValidProtocol", "Bad lexical cast");
        own = 0;
        peer = 0;
    }
    if (server)
    {
        m_nNegotiatedVersion = std::min(own, peer);
    }
    else
    {
        if (peer > own)
        {
            error = YMPMakeErrorCode(YMP_CLIENT_ERROR | YMP_INCOMPATIBLE_PROTOCOL_VERSION);
            return false;
        }
        m_nNegotiatedVersion = peer;
    }
    InitValidMessages(m_nNegotiatedVersion, m_validMessages);
    error = boost::system::error_code();
    return true;
}

YMPMessagePtr YMPProtocolHandler::RefuseMessageType(int16_t type)
{
    YMPLog("GetReceivedMessage", "Invalid message type: " + std::to_string(type));
    return YMPMessagePtr();
}

YMPManagementProtocolHandler::YMPManagementProtocolHandler(int side)
    : YMPProtocolHandler(side, boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_MANAGEMENT, "YMP", YMP_VERSION_1))
{
}

YMPMessagePtr YMPManagementProtocolHandler::GetReceivedMessage(int16_t type, const std::string&)
{
    if (GetSide() == kHandlersServerSide)
    {
        switch (type)
        {
        case YMP_MSG_AUTHENTICATION: return Make<YMPAuthenticationMsg>();
        case YMP_MSG_APP_STATE: return Make<YMPAppStateMsg>();
        case YMP_MSG_STUDENT: return Make<YMPStudentMessage>();
        default: return RefuseMessageType(type);
        }
    }
    switch (type)
    {
    case YMP_MSG_ROLE_IDENTITY: return Make<YMPRoleIdentityMsg>();
    case YMP_MSG_SHUTDOWN: return Make<YMPShutdownMsg>();
    case YMP_MSG_CLASSROOM: return Make<YMPClassroomMessage>();
    case YMP_MSG_STUDENT_ACK: return Make<YMPStudentAckMessage>();
    default: return RefuseMessageType(type);
    }
}

void YMPManagementProtocolHandler::InitValidMessages(uint32_t, ValidMessages& messages)
{
    if (GetSide() == kHandlersServerSide)
    {
        for (int16_t type : {YMP_MSG_ROLE_IDENTITY, YMP_MSG_SHUTDOWN, YMP_MSG_CLASSROOM, YMP_MSG_STUDENT_ACK})
            messages[type] = YMP_VERSION_1;
    }
    else
    {
        for (int16_t type : {YMP_MSG_AUTHENTICATION, YMP_MSG_APP_STATE, YMP_MSG_STUDENT})
            messages[type] = YMP_VERSION_1;
    }
}

YMPVoteProtocolHandler::YMPVoteProtocolHandler(int side)
    : YMPProtocolHandler(side, boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_VOTE, "YVP", YMP_VERSION_2))
{
}

YMPMessagePtr YMPVoteProtocolHandler::GetReceivedMessage(int16_t type, const std::string& version)
{
    if (GetSide() == kHandlersServerSide)
    {
        if (type != YMP_MSG_VOTE_VOTER_DATA)
            return RefuseMessageType(type);
        if (version == YMP_VERSION_1)
            return Make<YMPVoteVoterData>();
        return version == YMP_VERSION_2 ? Make<YMPVoteVoterDataV2>() : YMPMessagePtr();
    }
    switch (type)
    {
    case YMP_MSG_VOTE_DEFINE_ASSESSMENT:
        if (version == YMP_VERSION_1)
            return Make<YMPVoteDefineAssessment>();
        return version == YMP_VERSION_2 ? Make<YMPVoteDefineAssessmentV2>() : YMPMessagePtr();
    case YMP_MSG_VOTE_START_ASSESSMENT: return Make<YMPVoteStartAssessment>();
    case YMP_MSG_VOTE_STOP_ASSESSMENT: return Make<YMPVoteStopAssessment>();
    case YMP_MSG_VOTE_VOTER_FEEDBACK: return Make<YMPVoteVoterFeedback>();
    default: return RefuseMessageType(type);
    }
}

void YMPVoteProtocolHandler::InitValidMessages(uint32_t version, ValidMessages& messages)
{
    const char* layout = version == 1 ? YMP_VERSION_1 : version == 2 ? YMP_VERSION_2 : nullptr;
    if (GetSide() == kHandlersServerSide)
    {
        if (layout)
            messages[YMP_MSG_VOTE_DEFINE_ASSESSMENT] = layout;
        for (int16_t type : {YMP_MSG_VOTE_START_ASSESSMENT, YMP_MSG_VOTE_STOP_ASSESSMENT, YMP_MSG_VOTE_VOTER_FEEDBACK})
            messages[type] = YMP_VERSION_1;
    }
    else if (layout)
    {
        messages[YMP_MSG_VOTE_VOTER_DATA] = layout;
    }
}

YMPTabletProtocolHandler::YMPTabletProtocolHandler(int side)
    : YMPProtocolHandler(side, boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_TABLET, "YTP", "3.0"))
{
}

YMPMessagePtr YMPTabletProtocolHandler::GetReceivedMessage(int16_t type, const std::string&)
{
    if (GetSide() == kHandlersServerSide)
    {
        switch (type)
        {
        case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST: return Make<YMPTabletFramebufferUpdateRequestMsg>();
        case YMP_MSG_TABLET_MOUSE: return Make<YMPTabletMouseMsg>();
        case YMP_MSG_TABLET_KEY: return Make<YMPTabletKeyMsg>();
        case YMP_MSG_TABLET_COMMAND: return Make<YMPTabletCommandMsg>();
        case YMP_MSG_TABLET_PROPERTY: return Make<YMPTabletPropertyMsg>();
        case YMP_MSG_TABLET_SYNC_DATA: return Make<YMPTabletSyncDataMsg>();
        default: return RefuseMessageType(type);
        }
    }
    switch (type)
    {
    case YMP_MSG_TABLET_INTERACTIVE: return Make<YMPTabletInteractiveMsg>();
    case YMP_MSG_TABLET_FRAMEBUFFER_UPDATE: return Make<YMPTabletFramebufferUpdateMsg>();
    case YMP_MSG_TABLET_MOUSE: return Make<YMPTabletMouseMsg>();
    case YMP_MSG_TABLET_COMMAND: return Make<YMPTabletCommandMsg>();
    case YMP_MSG_TABLET_PROPERTY: return Make<YMPTabletPropertyMsg>();
    case YMP_MSG_FILE_TRANSFER: return Make<YMPFileTransferMsg>();
    default: return RefuseMessageType(type);
    }
}

void YMPTabletProtocolHandler::InitValidMessages(uint32_t version, ValidMessages& messages)
{
    const bool full = version == 3;
    if (GetSide() == kHandlersServerSide)
    {
        for (int16_t type : {YMP_MSG_TABLET_INTERACTIVE, YMP_MSG_TABLET_FRAMEBUFFER_UPDATE})
            messages[type] = YMP_VERSION_1;
        if (full)
        {
            for (int16_t type : {YMP_MSG_TABLET_MOUSE, YMP_MSG_TABLET_COMMAND, YMP_MSG_TABLET_PROPERTY,
                                 YMP_MSG_FILE_TRANSFER, YMP_MSG_TABLET_SYNC_DATA})
                messages[type] = YMP_VERSION_1;
        }
    }
    else
    {
        for (int16_t type : {YMP_MSG_TABLET_FRAMEBUFFER_UPDATE_REQUEST, YMP_MSG_TABLET_MOUSE, YMP_MSG_TABLET_KEY,
                             YMP_MSG_TABLET_COMMAND, YMP_MSG_TABLET_PROPERTY})
            messages[type] = YMP_VERSION_1;
        if (full)
            messages[YMP_MSG_TABLET_SYNC_DATA] = YMP_VERSION_1;
    }
}

YMPProtocolHandlerPtr YMPCreateProtocolHandler(uint8_t protocolId, int side)
{
    switch (protocolId)
    {
    case YMP_PROTOCOL_MANAGEMENT: return boost::make_shared<YMPManagementProtocolHandler>(side);
    case YMP_PROTOCOL_VOTE: return boost::make_shared<YMPVoteProtocolHandler>(side);
    case YMP_PROTOCOL_TABLET: return boost::make_shared<YMPTabletProtocolHandler>(side);
    default: return YMPProtocolHandlerPtr();
    }
}
