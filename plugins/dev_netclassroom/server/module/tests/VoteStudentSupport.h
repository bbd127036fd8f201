// A student's or teacher's device logging in to the host's classroom server
// over loopback, shared by the classroom tests and the hostile-client bench.
#pragma once

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "LessonTestSupport.h"
#include "ModuleTestSupport.h"
#include "YMPClient.h"
#include "YMPManagementMessages.h"
#include "YMPProtocolHandlers.h"
#include "YMPTCPConnection.h"
#include "YMPTabletMessages.h"
#include "YMPVoteMessages.h"
#include "YMPWebClient.h"

namespace ndtest
{
// A student's device with the management and vote protocols, over either
// transport, as a device of the class speaks them; with `tablet`, the
// tablet protocol too.
class VoteStudent
{
public:
    // Connects and waits for the outcome. A failure does not throw: it leaves m_bConnected false,
    // and Join and Teach then return false at once.
    VoteStudent(bool web, const std::string& deviceId, bool tablet = false) : m_deviceId(deviceId), m_bTablet(tablet)
    {
        if (web)
            m_client = boost::make_shared<YMPWebClient>();
        else
            m_client = boost::make_shared<YMPTCPClient>();
        PaceJoin();
        std::promise<bool> connected;
        auto done = connected.get_future();
        const bool started =
            m_client->Connect("127.0.0.1", std::to_string(Port(web ? 1 : 0)),
                              [this, &connected](boost::shared_ptr<YMPConnection> connection,
                                                 const boost::system::error_code& error) {
                                  // Reporting the failure ends the wait below immediately instead
                                  // of letting it run its 30 seconds.
                                  if (error || !connection)
                                  {
                                      connected.set_value(false);
                                      return;
                                  }
                                  // Attach comes before the promise is set, so m_protocol and its
                                  // slots are in place when the constructor returns.
                                  Attach(connection);
                                  connected.set_value(true);
                              });
        // The order of the tests matters: get() is reached only when the result is ready, so it
        // cannot block, and nothing is waited for if Connect did not start.
        m_bConnected = started && done.wait_for(std::chrono::seconds(30)) == std::future_status::ready && done.get();
    }
    ~VoteStudent()
    {
        Close();
        // The client's thread runs the slots: it ends before the members.
        m_client.reset();
    }

    // Slots go first, so closing the protocol reports nothing more to this object. A second call
    // does nothing, which the destructor relies on. The sending methods use m_protocol unchecked
    // and belong before this; the votes collected stay readable.
    void Close()
    {
        m_slots.clear();
        if (m_protocol)
            m_protocol->Close();
        m_protocol.reset();
    }
    // `name`: the student's name the pick carries (a tablet is named by it).
    bool Join(const std::string& classCode, int32_t row, const std::string& name = "")
    {
        // Join goes through three waits: the connection's state, the class list, and the
        // acknowledgement of the pick. Any of them running out gives false.
        if (!m_bConnected || !Eventually([&] { return m_protocol->GetState() == 4; }))
            return false;
        // The false is the flag that Teach sends as true, there with the teacher's code instead of
        // the class code.
        m_protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAuthenticationMsg>(
                                                      m_deviceId, m_deviceId, "1", "1", false, "", classCode));
        // Set by the management slot when the classroom message arrives, and not cleared
        // afterwards. The pick is sent only once the server has answered the login.
        if (!Eventually([&] { return m_bListed.load(); }))
            return false;
        m_protocol->Send(YMP_PROTOCOL_MANAGEMENT,
                         boost::make_shared<YMPStudentMessage>("", 0, name, std::to_string(row)));
        // Another code does not end the wait early: a refused pick and a missing answer both
        // return false after the full wait.
        return Eventually([&] { return m_nAck.load() == 512; });
    }
    // A teacher picks no student, so the login is complete once the role message names the
    // teacher. m_nRole is -1 until a role arrives.
    bool Teach(const std::string& teacherCode)
    {
        if (!m_bConnected || !Eventually([&] { return m_protocol->GetState() == 4; }))
            return false;
        m_protocol->Send(YMP_PROTOCOL_MANAGEMENT, boost::make_shared<YMPAuthenticationMsg>(
                                                      m_deviceId, m_deviceId, "1", "1", true, "", teacherCode));
        return Eventually([&] { return m_nRole.load() == YMP_ROLE_TEACHER; });
    }
    // The error code of the server's shutdown message; 0 before any.
    int Shutdown() const { return m_nShutdown.load(); }
    // Connected and not shut down by the server.
    bool Connected() const { return m_protocol && !m_bShutdown.load() && m_protocol->GetState() == 4; }
    // The message takes a shared list, so the caller's list is copied and may be a temporary, as
    // in Choice and Text.
    bool Answer(int16_t number, const YMPVoteResponseList& responses)
    {
        auto list = boost::make_shared<YMPVoteResponseList>(responses);
        return m_protocol->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(number, list, 9));
    }
    bool Choice(int16_t number, char response)
    {
        return Answer(number, {boost::make_shared<YMPVoteResponseElement>(response)});
    }
    bool Text(int16_t number, const std::string& text)
    {
        return Answer(number, {boost::make_shared<YMPVoteResponseElement>(text)});
    }
    // Sends the submit command in place of a response list, under the given question number.
    bool Submit(int16_t number)
    {
        return m_protocol->Send(YMP_PROTOCOL_VOTE,
                                boost::make_shared<YMPVoteVoterDataV2>(number, YMP_VOTER_SUBMIT, 9));
    }
    // A pointer event of the tablet protocol.
    bool Mouse(uint32_t type, int32_t x, int32_t y)
    {
        return m_protocol->Send(YMP_PROTOCOL_TABLET, boost::make_shared<YMPTabletMouseMsg>(type, YMP_MOUSE_LEFT, x, y));
    }
    // The interactive mode the server last gave; -1 before any.
    int32_t Mode() const { return m_nMode.load(); }
    // A lesson's chunks go to `check`; `pace` runs on the device's reading
    // thread after each, so a slow or stopped device is one that sleeps
    // there.
    void TakeLesson(lessontest::LessonCheck* check, std::function<void()> pace = {})
    {
        // Both change under one lock, so a chunk does not meet the new check with the old pace.
        // The check is borrowed and must outlive the delivery of chunks. Chunks that arrive while
        // none is set are not kept.
        std::lock_guard<std::mutex> guard(m_lock);
        m_lesson = check;
        m_pace = std::move(pace);
    }
    // A small receive window, as a phone on a weak network has (TCP only).
    bool ShrinkReceiveWindow(int bytes)
    {
        // Without a protocol, or on a connection of another class, the cast gives null and the
        // result is false. Linux doubles the size asked for, so 4096 sets a buffer of 8192.
        auto tcp = m_protocol ? boost::dynamic_pointer_cast<YMPTCPConnection>(m_protocol->GetConnection()) : nullptr;
        return tcp && setsockopt(tcp->GetSocket().native_handle(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
    }
    std::vector<YMPMessagePtr> Votes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_votes;
    }
    // Votes are kept for the object's whole life, so a test for a repeated message has to compare
    // VotesOf before and after.
    bool HasVote(int16_t type) { return VotesOf(type) > 0; }
    // How many messages of that type the vote protocol brought.
    int VotesOf(int16_t type)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int>(std::count_if(m_votes.begin(), m_votes.end(), [type](const YMPMessagePtr& message) {
            return message->GetMessageType() == type;
        }));
    }
    // Gives the first definition received, not the latest: after a second assessment it still
    // returns the first. Null until one has come.
    boost::shared_ptr<YMPVoteDefineAssessmentV2> Definition()
    {
        for (const YMPMessagePtr& message : Votes())
            if (auto define = boost::dynamic_pointer_cast<YMPVoteDefineAssessmentV2>(message))
                return define;
        return nullptr;
    }

private:
    // Runs inside the connect callback. Handlers, slots and device type are all set before Start,
    // so no message can arrive ahead of its slot.
    void Attach(const boost::shared_ptr<YMPConnection>& connection)
    {
        m_protocol = boost::make_shared<YMPProtocol>(connection);
        m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
        m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_VOTE, 0));
        if (m_bTablet)
        {
            // Without the tablet protocol there is no such slot: Mode stays -1 and a check given
            // to TakeLesson sees no chunks.
            m_protocol->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_TABLET, 0));
            m_slots.emplace_back(
                m_protocol->ConnectMessageReceived(YMP_PROTOCOL_TABLET, [this](YMPProtocolPtr, YMPMessagePtr message) {
                    if (auto mode = boost::dynamic_pointer_cast<YMPTabletInteractiveMsg>(message))
                        m_nMode = mode->GetInteractiveMode();
                    else if (auto chunk = boost::dynamic_pointer_cast<YMPFileTransferMsg>(message))
                    {
                        lessontest::LessonCheck* check = nullptr;
                        std::function<void()> pace;
                        {
                            // Copied under the lock and called outside it: pace may sleep, and
                            // holding m_lock that long would block Votes and TakeLesson.
                            std::lock_guard<std::mutex> guard(m_lock);
                            check = m_lesson;
                            pace = m_pace;
                        }
                        if (check != nullptr)
                            check->OnChunk(*chunk);
                        if (pace)
                            pace();
                    }
                }));
        }
        m_protocol->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        // The casts are tried in turn and a message sets the fields of the first match; other
        // kinds are ignored. The shutdown closes through `from` because m_protocol may be reset by
        // Close on the test's thread.
        m_slots.emplace_back(m_protocol->ConnectMessageReceived(
            YMP_PROTOCOL_MANAGEMENT, [this](YMPProtocolPtr from, YMPMessagePtr message) {
                if (boost::dynamic_pointer_cast<YMPClassroomMessage>(message))
                    m_bListed = true;
                else if (auto role = boost::dynamic_pointer_cast<YMPRoleIdentityMsg>(message))
                    m_nRole = role->GetRole();
                else if (auto ack = boost::dynamic_pointer_cast<YMPStudentAckMessage>(message))
                    m_nAck = ack->GetErrorCode().GetErrorCode();
                else if (auto shutdown = boost::dynamic_pointer_cast<YMPShutdownMsg>(message))
                {
                    // The code is stored before the flag, so a test that sees the flag through
                    // Connected can already read the code. The separate flag also catches a
                    // shutdown whose code is 0.
                    m_nShutdown = shutdown->GetErrorCode().GetErrorCode();
                    m_bShutdown = true;
                    from->Close(); // as a device obeys the server
                }
            }));
        m_slots.emplace_back(
            m_protocol->ConnectMessageReceived(YMP_PROTOCOL_VOTE, [this](YMPProtocolPtr, YMPMessagePtr message) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_votes.push_back(message);
            }));
        m_protocol->Start();
    }

    std::string m_deviceId;
    bool m_bTablet = false;
    // The atomics are written by the slots on the client's thread and polled by the test, so they
    // need no lock.
    std::atomic<int32_t> m_nMode{-1};
    boost::shared_ptr<YMPClient> m_client;
    YMPProtocolPtr m_protocol;
    bool m_bConnected = false;
    std::atomic<bool> m_bListed{false};
    std::atomic<int> m_nAck{0};
    std::atomic<int> m_nRole{-1};
    std::atomic<int> m_nShutdown{0};
    std::atomic<bool> m_bShutdown{false};
    // Guards m_votes, m_lesson and m_pace, which the slots and the test share.
    std::mutex m_lock;
    std::vector<YMPMessagePtr> m_votes;
    lessontest::LessonCheck* m_lesson = nullptr;
    std::function<void()> m_pace;
    std::vector<boost::signals2::scoped_connection> m_slots;
};
} // namespace ndtest
