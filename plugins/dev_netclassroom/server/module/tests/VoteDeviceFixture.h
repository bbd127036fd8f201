// The network vote device in one process: a core with the vote device
// system (the vote layer's devices and factory), a student test device on
// the client end of an in-memory connection, and a recorder of the vote
// events the device posts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "TestInstallation.h"
#include "VoteDeviceTestSupport.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YMPProtocolHandlers.h"
#include "YMPVoteMessages.h"
#include "YNDVoteDeviceImpl.h"
#include "YNDVoterStore.h"
#include "YVDDeviceModel.h"
#include "YVDEventPosters.h"
#include "YVDPollModule.h"
#include "YVDValues.h"

namespace votedevicetest
{
// One event as the recorder heard it. The three values that start at -1 stay so when the event
// carried no response, which tells a bare event from an answer.
struct Heard
{
    uint32_t code = 0;
    int32_t student = -1;
    int32_t question = -1;
    int32_t response = -1;
    int32_t unit = 0;
    std::vector<std::wstring> texts;
};

// Collects assessment events as they are delivered. m_lock guards the list and readers get copies,
// so a test can walk a result while more events come in.
class Recorder final : public votetest::HostedListener
{
public:
    // Stops here because the base destructor runs after m_lock and m_heard are destroyed, too late
    // for an event still on its way.
    ~Recorder() override { StopAll(); }
    void OnEvent(YOSEvent* event) override
    {
        const YOS_EVENT_ID id = event->GetCode();
        if (YOSEventTypeNumber(id) != g_nYVDEventType || YOSEventGroup(id) != YVD_GROUP_ASSESSMENT)
            return;
        Heard heard;
        heard.code = YOSEventCode(id);
        // An event without a response is still recorded by its code, so Count sees it.
        if (YVDResponse* response = YVDEventResponse(event->GetData()))
        {
            heard.student = response->GetStudentID();
            heard.question = response->GetQuestionID();
            heard.response = response->GetResponse();
            heard.unit = response->GetUnit();
            YDKPtr<YOSArray> texts;
            if (response->GetTexts(&texts) && !texts.IsNull())
                YVDTextsOf(texts, &heard.texts);
        }
        // Taken after the response has been read, so readers do not wait for those calls.
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.push_back(heard);
    }
    std::vector<Heard> All()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_heard;
    }
    size_t Count(uint32_t code)
    {
        size_t n = 0;
        // Each match adds 1 over a single snapshot: heard codes 5, 7, 5 give 2 for Count(5).
        for (const Heard& heard : All())
            n += heard.code == code;
        return n;
    }
    std::vector<Heard> Responses()
    {
        std::vector<Heard> out;
        for (const Heard& heard : All())
            if (heard.code == YVD_CODE_RESPONSE)
                out.push_back(heard);
        return out;
    }
    // Separates the phases of a test. An event that OnEvent is still reading can land in the list
    // after this call.
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_heard.clear();
    }

private:
    std::mutex m_lock;
    std::vector<Heard> m_heard;
};

// A student's device: the client end's protocol with its received vote
// messages.
class StudentDevice
{
public:
    // A handshake that does not finish in time leaves ready false instead of throwing, so whoever
    // creates the device has to check it.
    explicit StudentDevice(protocoltest::IOThread& io)
    {
        auto pair = MemoryConnection::Pair(io.IO());
        serverEnd = pair.first;
        clientEnd = pair.second;
        server = boost::make_shared<YMPProtocol>(serverEnd);
        client = boost::make_shared<YMPProtocol>(clientEnd);
        client->AddProtocolHandler(boost::make_shared<YMPManagementProtocolHandler>(0));
        client->AddProtocolHandler(boost::make_shared<YMPVoteProtocolHandler>(0));
        client->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        // Connected before either Start, since a signal does not repeat itself for late slots. One
        // call from each end brings the count to 2.
        m_slots.emplace_back(server->ConnectValidated(
            [this](YMPProtocolPtr, const boost::system::error_code&, mobileprotocol::DEVICE_TYPE) { ++validated; }));
        m_slots.emplace_back(client->ConnectValidated(
            [this](YMPProtocolPtr, const boost::system::error_code&, mobileprotocol::DEVICE_TYPE) { ++validated; }));
        server->Start();
        client->Start();
        ready = protocoltest::WaitFor([this] { return validated == 2; });
        // Vote messages are recorded from here on. VoteDeviceTest::Connect makes the vote device
        // after this constructor returns, so that device's messages find the slot connected.
        if (ready)
            m_slots.emplace_back(client->ConnectMessageReceived(
                YMP_PROTOCOL_VOTE, [this](YMPProtocolPtr, YMPMessagePtr message) {
                    std::lock_guard<std::mutex> guard(m_lock);
                    m_received.push_back(message);
                }));
    }
    ~StudentDevice()
    {
        m_slots.clear();
        server->Close();
        client->Close();
        // Disconnecting a slot does not wait for one that is already running. The posted task acts
        // as a barrier: handlers queued before it on the I/O thread have finished with this object
        // once it has run. The limit keeps a stuck thread from hanging the test.
        std::promise<void> barrier;
        boost::asio::post(serverEnd->GetIOService(), [&barrier]() { barrier.set_value(); });
        barrier.get_future().wait_for(std::chrono::seconds(20));
    }

    // Sends from the client end, as the student would. The result is that of Send alone; what the
    // vote device made of the answer shows in the recorder.
    bool Answer(int16_t number, const std::vector<YMPVoteResponseElementPtr>& elements, uint32_t time = 1)
    {
        auto list = boost::make_shared<YMPVoteResponseList>(elements);
        return client->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(number, list, time));
    }
    bool Choice(int16_t number, char response) { return Answer(number, {Element(response)}); }
    bool Text(int16_t number, const std::string& text) { return Answer(number, {Element(text)}); }
    // A char in place of the list selects the message's command form, so no response elements
    // travel with it.
    bool Command(int16_t number, char command)
    {
        return client->Send(YMP_PROTOCOL_VOTE, boost::make_shared<YMPVoteVoterDataV2>(number, command, 5));
    }
    // The argument's type picks the overload: a char makes a choice element, while a string
    // literal converts to std::string and makes a text element.
    static YMPVoteResponseElementPtr Element(char response)
    {
        return boost::make_shared<YMPVoteResponseElement>(response);
    }
    static YMPVoteResponseElementPtr Element(const std::string& text)
    {
        return boost::make_shared<YMPVoteResponseElement>(text);
    }

    // The copy shares the messages themselves, so they stay valid after Clear.
    std::vector<YMPMessagePtr> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    std::vector<int16_t> Types()
    {
        std::vector<int16_t> types;
        for (const YMPMessagePtr& message : Received())
            types.push_back(message->GetMessageType());
        return types;
    }
    // Searches from the newest message back: after A, B, A, asking for A gives the third. Classes
    // derived from T match too, and null means none has arrived since the last Clear.
    template <class T> boost::shared_ptr<T> Last()
    {
        std::vector<YMPMessagePtr> all = Received();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (auto typed = boost::dynamic_pointer_cast<T>(*it))
                return typed;
        return nullptr;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_received.clear();
    }

    boost::shared_ptr<MemoryConnection> serverEnd, clientEnd;
    YMPProtocolPtr server, client;
    // Atomic because the slots raise it while the constructor polls it.
    std::atomic<int> validated{0};
    bool ready = false;

private:
    std::mutex m_lock;
    std::vector<YMPMessagePtr> m_received;
    std::vector<boost::signals2::scoped_connection> m_slots;
};

// SetUp builds from the installation up to the recorder and TearDown undoes it from the top down;
// a new resource needs its place in both.
class VoteDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_installation = std::make_unique<yoreltest::TestInstallation>();
        m_core = std::make_unique<yoreltest::TestCore>("en_US.UTF-8", 1);
        // A failed ASSERT leaves SetUp at once and gtest skips the test body, so the steps below
        // can rely on those above.
        ASSERT_TRUE(YDKBindCoreServices(m_core->Root(), nullptr));
        m_module = new YVDPollModule(m_core->Root());
        ASSERT_TRUE(m_module->Initialize());
        m_core->Core()->StartServices();
        g_pYVDDeviceManager->Start();
        factory.Attach(new YVDDeviceFactoryImpl());
        recorder = std::make_unique<Recorder>();
    }
    void TearDown() override
    {
        // The recorder goes first, so nothing posted during the teardown reaches it. The vote
        // devices go before the students because each was created on a student's server protocol.
        recorder.reset();
        devices.clear();
        students.clear();
        factory.Release();
        m_core->Core()->StopServices();
        m_module->Shutdown();
        m_module->Release();
        m_core->Core()->UnloadAllModules();
        YDKReleaseCoreServices();
        m_core.reset();
        m_installation.reset();
    }

    // A student's device connected and its vote device made; the recorder
    // listens to it.
    YNDVoteDeviceImplPtr Connect(int32_t student)
    {
        // Held by pointer because the student's slots capture its address: when the vector grows,
        // only the pointers move.
        students.push_back(std::make_unique<StudentDevice>(io));
        // The ASSERT macros need a function returning void, so failures here are recorded and the
        // code goes on. That is why the device is tested for null before the recorder listens to
        // it.
        EXPECT_TRUE(students.back()->ready);
        YNDVoteDeviceImplPtr device =
            YNDVoteDeviceImpl::Create(student, students.back()->server, &store, factory.Get());
        EXPECT_TRUE(device);
        // A vote device object that is already listened to is not added again, or its events would
        // be recorded twice.
        if (device && !recorderListens(device->GetDevice()))
            recorder->Listen(votetest::SourceOf(device->GetDevice()));
        devices.push_back(device);
        return device;
    }
    // Drops the connection and the vote device, as the network device does.
    void Drop(const YNDVoteDeviceImplPtr& device)
    {
        // Disconnects first, then gives up the fixture's reference. The StudentDevice stays in
        // students, so a test can still read what it received before the drop.
        device->Disconnect();
        for (auto it = devices.begin(); it != devices.end(); ++it)
            if (*it == device)
            {
                // The erase invalidates the iterator, so the loop has to end here.
                devices.erase(it);
                break;
            }
    }

    // With no answers SetAnswers is not called at all, rather than called with an empty array.
    // `required` travels as the question's extra value.
    static YDKPtr<YVDQuestion> Question(uint32_t type, uint32_t id, std::vector<std::wstring> answers = {},
                                        uint32_t required = 1)
    {
        YDKPtr<YVDQuestion> question;
        YVDNewQuestion(&question);
        question->SetType(type);
        question->SetID(id);
        question->SetExtraValue(required);
        if (!answers.empty())
        {
            YDKPtr<YOSArray> texts;
            YVDMakeStringArray(answers, &texts);
            question->SetAnswers(texts);
        }
        return question;
    }
    // Questions are added in the order of the vector; the options pass through unchanged.
    static YDKPtr<YVDAssessment> Assessment(const std::vector<YDKPtr<YVDQuestion>>& questions, uint32_t options)
    {
        YDKPtr<YVDAssessment> assessment;
        YVDNewAssessment(&assessment);
        assessment->SetOptions(options);
        for (const YDKPtr<YVDQuestion>& question : questions)
            assessment->AddQuestion(question);
        return assessment;
    }

    std::unique_ptr<yoreltest::TestInstallation> m_installation;
    std::unique_ptr<yoreltest::TestCore> m_core;
    YVDPollModule* m_module = nullptr;
    YDKPtr<YVDDeviceFactory> factory;
    std::unique_ptr<Recorder> recorder;
    // Declared before store, whose initializer takes it by name; members are built in declaration
    // order.
    std::recursive_mutex voterLock;
    YNDVoterStore store{voterLock};
    // Declared before students, so the I/O thread outlives them: their destructor waits for a task
    // run there.
    protocoltest::IOThread io;
    std::vector<std::unique_ptr<StudentDevice>> students;
    std::vector<YNDVoteDeviceImplPtr> devices;

private:
    // Both asks and notes: the first call for a device returns false and remembers it, later calls
    // return true.
    bool recorderListens(YVDDevice* device)
    {
        for (YVDDevice* seen : m_listened)
            if (seen == device)
                return true;
        m_listened.push_back(device);
        return false;
    }
    // Borrowed addresses, compared but not followed, so they hold no device alive.
    std::vector<YVDDevice*> m_listened;
};
} // namespace votedevicetest
