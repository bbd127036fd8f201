// Voter data with arbitrary fields for a network vote device running a
// three-question assessment (true/false, a multiple-answer question that is
// left out, an essay) over an in-memory connection, with a fake vote layer
// whose event source checks every response as it is posted: each names one
// of the questions sent, or is a help request.
//
// Input: byte 0 picks the version ("2.0", "1.0" or the next bytes as
// text), then the question number (2 bytes), the command, the time (4) and
// responses of a byte and a text each, the text's length in one byte.
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <boost/make_shared.hpp>

#include "FuzzReader.h"
#include "MemoryConnection.h"
#include "ProtocolTestSupport.h"
#include "YDKCounted.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YMPProtocolHandlers.h"
#include "YMPServiceFactory.h"
#include "YMPVoteMessages.h"
#include "YNDVoteDeviceImpl.h"
#include "YNDVoterStore.h"
#include "YOSCore.h"
#include "YOSIds.h"
#include "YVDEventPosters.h"
#include "YVDValues.h"

namespace
{
// Turns each input into one vote message and puts it through a network vote device whose
// assessment is already running, aborting when a posted response breaks the rules in
// ResponseCheck. The rig is built on the first input and kept, so later inputs meet the same
// connection, store and device, with whatever earlier answers left there. A message goes from the
// client end over the in-memory connection, or straight into the device when the client refuses
// it. Responses then reach ResponseCheck through the event source of the one handset that the
// factory hands out. The I/O thread is drained before an input ends.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Ids that differ from the positions 1 to 3, so a position posted in place of an id fails the
// check. The middle one belongs to the question that is left out and must not turn up in a
// response.
constexpr int32_t kQuestions[] = {11, 12, 13};

// Checks each response event as it is posted.
class ResponseCheck final : public YOSEventSourceCallback
{
public:
    YOSBOOL OnPost(YOSEvent* event) override
    {
        // Started and other events carry no response to look at, so the data is read only once the
        // code has matched.
        if (YOSEventCode(event->GetCode()) != YVD_CODE_RESPONSE)
            return 1;
        YVDResponse* response = YVDEventResponse(event->GetData());
        Check(response != nullptr);
        const int32_t question = response->GetQuestionID();
        // Id 0 is used by help requests alone, and their value is 0x20000. Any other response must
        // name 11 or 13.
        if (question == 0)
            Check(response->GetResponse() == 0x20000);
        else
            Check(question == kQuestions[0] || question == kQuestions[2]);
        // 1 is the student number that Rig passes to Create; the handset itself starts at -1.
        Check(response->GetStudentID() == 1);
        return 1;
    }
};

// Stands in for the vote layer's device: it keeps a student number and an event source, and its
// other calls return fixed answers.
class FakeHandset final : public YDKCounted<YVDDevice>
{
public:
    explicit FakeHandset(YOSEventSourceCallback* check)
    {
        // The source is made with the check as its callback, so the check has to live as long as
        // the source; Rig holds both for the whole process.
        g_oEventFactory->CreateEventSource(nullptr, check, &m_source);
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVDDevice>(this, id, out);
    }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetName(YOSString*) override { return 1; }
    int32_t GetStudentID() override { return m_student; }
    YOSBOOL SetStudentID(int32_t id) override
    {
        m_student = id;
        return 1;
    }
    uint32_t GetProductID() override { return YNDVoteDeviceImpl::kProductId; }
    uint32_t GetDeviceID() override { return 1; }
    int32_t GetUID() override { return 1; }
    uint32_t GetCapabilities(YOSBOOL) override { return 0; }
    uint32_t GetButtons() override { return 5; }
    uint32_t GetUnits() override { return 1; }
    YOSBOOL QueryTransport(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL Detach() override { return 1; }
    YOSBOOL Attach(YVDDeviceCallback*, YOSInterface*) override { return 1; }
    YOSBOOL IsAttached() override { return 1; }
    YOSBOOL StartAssessment(YVDAssessment*) override { return 1; }
    YOSBOOL StopAssessment() override { return 1; }
    YOSBOOL SendFeedback(YOSList*, uint32_t) override { return 1; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = m_source.Get();
        // The caller gets a reference of its own and has to release it.
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr;
    }

private:
    YDKPtr<YOSEventSource> m_source;
    int32_t m_student = -1;
};

// Hands out the same handset on each CreateDevice call, whatever is asked for, while assessments,
// questions, responses and feedback are the vote layer's real objects.
class FakeFactory final : public YDKCounted<YVDDeviceFactory>
{
public:
    explicit FakeFactory(YVDDevice* handset) : m_handset(handset) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVDDeviceFactory>(this, id, out);
    }
    YOSBOOL CreateDevice(const wchar_t*, uint32_t, uint32_t, const YVD_DEVICE_CAPS*, YVDDevice** out) override
    {
        *out = m_handset.Get();
        // One more reference, for the caller; the factory keeps its own.
        m_handset->Retain();
        return 1;
    }
    YOSBOOL CreateAssessment(YVDAssessment** out) override { return YVDNewAssessment(out); }
    YOSBOOL CreateQuestion(YVDQuestion** out) override { return YVDNewQuestion(out); }
    YOSBOOL CreateResponse(YVDResponse** out) override { return YVDNewResponse(out); }
    YOSBOOL CreateFeedback(YVDFeedback** out) override { return YVDNewFeedback(out); }

private:
    YDKPtr<YVDDevice> m_handset;
};

// Everything lives for the process: made once, never torn down.
struct Rig
{
    // The order matters: the core runs and its services are bound before the handset, whose
    // constructor calls g_oEventFactory. Both protocol ends must be up before the device is made
    // on the server end, and the assessment starts last.
    Rig()
    {
        // Drops the log lines, which arbitrary messages would otherwise produce on run after run.
        YMPServiceFactory().SetLogFunction([](const char*) {});
        core = CreateCore(1);
        Check(core->StartServices());
        root = core->GetRoot();
        Check(YDKBindCoreServices(root, nullptr));
        handset = new FakeHandset(&check);
        factory = new FakeFactory(handset);
        auto pair = MemoryConnection::Pair(io.IO());
        server = boost::make_shared<YMPProtocol>(pair.first);
        client = boost::make_shared<YMPProtocol>(pair.second);
        // Both handlers are in place before Start, as the handshake offers what the end can speak.
        client->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_MANAGEMENT, 0));
        client->AddProtocolHandler(YMPCreateProtocolHandler(YMP_PROTOCOL_VOTE, 0));
        client->SetDeviceType(mobileprotocol::DEVICE_IPAD);
        Check(server->Start() && client->Start());
        // Waits for both ends to reach state 4, at most 20000 turns of a millisecond, so about 20
        // seconds. The Check below turns a timeout into an abort.
        for (int i = 0; i < 20000 && (server->GetState() != 4 || client->GetState() != 4); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Check(server->GetState() == 4 && client->GetState() == 4);
        device = YNDVoteDeviceImpl::Create(1, server, &store, factory);
        Check(device != nullptr);
        YDKPtr<YVDAssessment> assessment;
        YVDNewAssessment(&assessment);
        // Matched by index with kQuestions: 11 is the two-key question, 12 the multiple-answer one
        // that is left out, 13 the essay.
        const uint32_t types[] = {YVD_QUESTION_TWO_KEY_1, YVD_QUESTION_CHOICE_2, YVD_QUESTION_ENTRY_3};
        for (int i = 0; i < 3; ++i)
        {
            YDKPtr<YVDQuestion> question;
            YVDNewQuestion(&question);
            question->SetType(types[i]);
            question->SetID(static_cast<uint32_t>(kQuestions[i]));
            assessment->AddQuestion(question);
        }
        assessment->SetOptions(0x20000);
        Check(device->StartAssessment(assessment, 0));
    }
    // Waits until everything posted to the I/O thread so far has run.
    void Drain()
    {
        // The handler may use the local promise by reference, since this method waits until it is
        // set.
        std::promise<void> done;
        boost::asio::post(io.IO(), [&done] { done.set_value(); });
        done.get_future().wait();
    }

    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    ResponseCheck check;
    FakeHandset* handset = nullptr;
    FakeFactory* factory = nullptr;
    protocoltest::IOThread io;
    YMPProtocolPtr server, client;
    // Declared before the store, which is built with it; members are made in this order.
    std::recursive_mutex lock;
    YNDVoterStore store{lock};
    YNDVoteDeviceImplPtr device;
};

Rig& TheRig()
{
    // Held by a pointer that is not deleted, so no destructor runs at exit while the I/O thread is
    // still working.
    static Rig* rig = new Rig();
    return *rig;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Rig& rig = TheRig();
    FuzzReader in{data, size};
    const uint8_t pick = in.Byte();
    // The byte modulo 3 picks the version, and its top bit separately picks the form of the
    // responses. 0x82 is 130, which leaves 1, so it means "1.0" with one-byte responses. The free
    // text has at most 7 bytes.
    std::string version = pick % 3 == 0 ? "2.0" : pick % 3 == 1 ? "1.0" : in.Bytes(in.Byte() % 8);
    // Read as signed, so negative numbers are tried too: two bytes of 0xFF give -1.
    const int16_t number = static_cast<int16_t>(in.Byte() | (in.Byte() << 8));
    const char command = static_cast<char>(in.Byte());
    uint32_t time = 0;
    for (int i = 0; i < 4; ++i)
        time = (time << 8) | in.Byte();
    auto responses = boost::make_shared<YMPVoteResponseList>();
    const int count = in.Byte() % 8;
    for (int i = 0; i < count; ++i)
    {
        const char value = static_cast<char>(in.Byte());
        // One form serves the whole list: the byte just read, or a text of up to 255 bytes. That
        // byte is used up in both cases.
        auto element = (pick & 0x80) != 0 ? boost::make_shared<YMPVoteResponseElement>(value)
                                          : boost::make_shared<YMPVoteResponseElement>(in.Bytes(in.Byte()));
        responses->push_back(element);
    }
    YMPMessagePtr message;
    // Only the other message class can carry the list, and only for the answer command; otherwise
    // the responses read above are dropped.
    if (version == "1.0")
        message = boost::make_shared<YMPVoteVoterData>(number, command, time);
    else if (command == YMP_VOTER_ANSWER)
        message = boost::make_shared<YMPVoteVoterDataV2>(number, responses, time);
    else
        message = boost::make_shared<YMPVoteVoterDataV2>(number, command, time);
    // Set after construction so that it replaces the version the message class brings along.
    message->SetVersion(version);
    // What the connection can carry goes over it; any other version is
    // handed over as the engine would on a connection of that version.
    if (!rig.client->Send(YMP_PROTOCOL_VOTE, message))
        rig.device->OnMessageAvailable(message);
    // Lets the posted work finish within this call, so that a failed Check stops on the input that
    // caused it.
    rig.Drain();
    return 0;
}
