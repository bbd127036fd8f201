// The network vote device against the vote layer's own devices in one
// process, with a student test device on an in-memory connection: event
// posting and the response's trigger, question positions, bad input, the
// voter store across reconnections, stop and feedback, and the lock order.
#include <gtest/gtest.h>

#include <thread>

#include "VoteDeviceFixture.h"
#include "YDKCounted.h"
#include "YHDHub.h"
#include "YMPBinaryEncoder.h"
#include "YMPHandshake.h"
#include "YNDGlobals.h"
#include "YNDVoteConvert.h"
#include "YOSIds.h"
#include "YTDNetworkDevice.h"
#include "YVMManager.h"

namespace
{
using protocoltest::WaitFor;
using votedevicetest::Heard;
using votedevicetest::StudentDevice;

// Runs the network vote device between the real vote layer and a student test device in one
// process, and checks both sides: the messages the student receives, and the events and responses
// the recorder hears. Most tests connect a student, start an assessment, send answers and compare
// what was heard and stored. The work is spread over threads, so tests wait for a count to be
// reached. To show that something did not happen, they send a help request behind it and wait for
// that to come back. The last test leaves the vote layer and checks how hub devices are made and
// released.
class NetworkVoteDevice : public votedevicetest::VoteDeviceTest
{
protected:
    // Waits until the device has received `count` vote messages.
    static bool Receives(StudentDevice& student, size_t count)
    {
        return WaitFor([&] { return student.Received().size() >= count; });
    }
    // At least this many, counted from the recorder's last Clear; a test that wants an exact
    // number compares the size afterwards.
    bool Hears(size_t responses)
    {
        return WaitFor([&] { return recorder->Responses().size() >= responses; });
    }
    // Waits for a marker answer to come back, so that everything sent before
    // it has been handled.
    bool Settle(StudentDevice& student, size_t before)
    {
        // Help is answered even with no assessment running, so it works as a marker anywhere. It
        // adds one response of its own, which later counts must include: with 0 heard before, it
        // is number 1.
        student.Command(1, YMP_VOTER_HELP);
        return Hears(before + 1);
    }
};

// A response whose releases are counted; alive checks in the listener.
class CountingResponse final : public YVDResponse
{
public:
    // Both counters are static, so they can still be read once the object has deleted itself. The
    // test sets them to 0 first.
    static std::atomic<int>& Releases()
    {
        static std::atomic<int> n{0};
        return n;
    }
    static std::atomic<int>& Deleted()
    {
        static std::atomic<int> n{0};
        return n;
    }
    int32_t Retain() override { return ++m_count; }
    int32_t Release() override
    {
        ++Releases();
        // The atomic result is kept in a local: one thread alone sees it reach 0, and the return
        // below must not touch a member after the delete.
        const int32_t left = --m_count;
        if (left == 0)
        {
            ++Deleted();
            delete this;
        }
        return left;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        if (YOSIsEqualId(id, IID_YVDResponse) || YOSIsEqualId(id, IID_YOSInterface))
        {
            // The caller gets a reference of its own, which shows up as one more counted release.
            Retain();
            *out = this;
            return 1;
        }
        return 0;
    }
    // Differs from student number 3 of the connection, so a 42 at the listener can only have come
    // from this object.
    int32_t GetStudentID() override { return 42; }
    int32_t GetUnit() override { return -1; }
    YOSBOOL SetStudentID(int32_t) override { return 1; }
    YOSBOOL SetUnit(int32_t) override { return 1; }
    int32_t GetQuestionID() override { return 9; }
    YOSBOOL SetQuestionID(int32_t) override { return 1; }
    int32_t GetResponse() override { return 4; }
    int32_t GetResponses(uint32_t*, uint32_t) override { return 0; }
    YOSBOOL GetTexts(YOSArray** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL SetResponse(uint32_t) override { return 1; }
    YOSBOOL SetResponses(const uint32_t*, uint32_t) override { return 1; }
    YOSBOOL SetTexts(YOSArray*) override { return 1; }
    int32_t GetValue() override { return 0; }
    YOSBOOL SetValue(int32_t) override { return 1; }
    int32_t Count() const { return m_count.load(); }

private:
    // Starts with the creator's reference, which the test gives up by firing the event.
    std::atomic<int32_t> m_count{1};
};

TEST_F(NetworkVoteDevice, EventIdsAndTheResponseReleasedOnceByTheTrigger)
{
    YNDVoteDeviceImplPtr device = Connect(3);
    ASSERT_TRUE(device);
    YDKPtr<YOSEventSource> source = votetest::SourceOf(device->GetDevice());
    // The vote layer passes a stopped event only after a started one.
    ASSERT_TRUE(YNDFireVoteEvent(YVD_CODE_STARTED, source, device->GetDevice()));
    ASSERT_TRUE(YNDFireVoteEvent(YVD_CODE_STOPPED, source, device->GetDevice()));
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STOPPED) == 1; }));

    CountingResponse::Releases() = 0;
    CountingResponse::Deleted() = 0;
    // The test has no Release of its own: the object goes away only if the trigger gives back this
    // first reference.
    auto* response = new CountingResponse();
    ASSERT_TRUE(YNDFireVoteResponseEvent(source, device->GetDevice(), response));
    // The event is delivered on another thread, so the recorder may still be empty when the call
    // above returns.
    ASSERT_TRUE(Hears(1));
    // The listener saw the response alive; the trigger lets it go once.
    EXPECT_EQ(recorder->Responses()[0].student, 42);
    ASSERT_TRUE(WaitFor([] { return CountingResponse::Deleted() == 1; }));
    EXPECT_EQ(CountingResponse::Deleted(), 1);
    // Each release balances a retain of a reader or the poster's reference.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(CountingResponse::Deleted(), 1);
}

// The middle question is left out, so the student sees two questions, and position 2 means the
// third one of the assessment.
TEST_F(NetworkVoteDevice, AnswersAreCreditedToTheQuestionTheStudentSaw)
{
    YNDVoteDeviceImplPtr device = Connect(11);
    // Connect has just added this student at the end of the list.
    StudentDevice& student = *students.back();
    YDKPtr<YVDAssessment> assessment = Assessment(
        {Question(YVD_QUESTION_TWO_KEY_1, 101), Question(YVD_QUESTION_CHOICE_2, 102, {L"a", L"b", L"c"}),
         Question(YVD_QUESTION_ENTRY_3, 103, {}, 2)},
        0x20000);
    ASSERT_TRUE(device->GetDevice()->StartAssessment(assessment));
    // One message defines the questions and one starts them; both have to be there before the
    // types are compared.
    ASSERT_TRUE(Receives(student, 2));
    EXPECT_EQ(student.Types(), (std::vector<int16_t>{YMP_MSG_VOTE_DEFINE_ASSESSMENT, YMP_MSG_VOTE_START_ASSESSMENT}));
    auto define = student.Last<YMPVoteDefineAssessmentV2>();
    ASSERT_TRUE(define);
    EXPECT_EQ(define->GetVersion(), "2.0");
    YMPVoteQuestionList sent;
    define->GetQuestions(sent);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]->GetType(), YMP_QUESTION_TRUE_FALSE);
    EXPECT_EQ(sent[1]->GetType(), YMP_QUESTION_ESSAY);
    EXPECT_EQ(sent[1]->GetNumRequiredResponses(), 2);
    // Indexes into the assessment, in the order sent. Position n reads entry n - 1: position 2
    // gives index 2, which is id 103.
    EXPECT_EQ(device->GetSentQuestions(), (std::vector<size_t>{0, 2}));
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STARTED) == 1; }));

    ASSERT_TRUE(student.Text(2, "An essay"));
    // Only two questions were sent, so position 3 is refused although the assessment has three.
    ASSERT_TRUE(student.Text(3, "Out of range"));
    ASSERT_TRUE(student.Choice(1, 64));
    ASSERT_TRUE(student.Command(2, YMP_VOTER_SUBMIT));
    // Four messages, three responses. Messages are handled in order, so once the submit is heard
    // the refused text has been dealt with, and the exact size below proves that it posted
    // nothing.
    ASSERT_TRUE(Hears(3));
    const std::vector<Heard> heard = recorder->Responses();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].question, 103);
    EXPECT_EQ(heard[0].student, 11);
    EXPECT_EQ(heard[0].unit, -1);
    EXPECT_EQ(heard[0].texts, std::vector<std::wstring>{L"An essay"});
    EXPECT_EQ(heard[1].question, 101);
    // The button value 64 was sent; it is converted to 1 before it is posted.
    EXPECT_EQ(heard[1].response, 1);
    EXPECT_EQ(heard[2].question, 103);
    EXPECT_EQ(heard[2].response, YND_VOTE_SUBMIT_VALUE);
    // Stored by the question's id.
    EXPECT_TRUE(store.GetVoterResponses(11, 103));
    EXPECT_TRUE(store.GetVoterResponses(11, 101));
    // No answer can reach the left-out question, so nothing is stored under its id.
    EXPECT_FALSE(store.GetVoterResponses(11, 102));
    EXPECT_TRUE(store.IsVoterComplete(11));
}

// With no question sent, no position is valid, neither before the start nor after it.
TEST_F(NetworkVoteDevice, AnAssessmentOfLeftOutQuestionsSendsAnEmptyDefinitionAndRefusesAnswers)
{
    YNDVoteDeviceImplPtr device = Connect(12);
    StudentDevice& student = *students.back();
    // Answers before any start are out of range.
    ASSERT_TRUE(student.Choice(1, 1));
    // The choice sent first is handled before the marker, so the marker has to be the first
    // response heard.
    ASSERT_TRUE(Settle(student, 0));
    ASSERT_TRUE(device->GetDevice()->StartAssessment(
        Assessment({Question(YVD_QUESTION_CHOICE_2, 201, {L"a", L"b"}), Question(YVD_QUESTION_CHOICE_3, 202)},
                   0x20000)));
    // The start still follows a definition without questions.
    ASSERT_TRUE(Receives(student, 2));
    auto define = student.Last<YMPVoteDefineAssessmentV2>();
    ASSERT_TRUE(define);
    YMPVoteQuestionList sent;
    define->GetQuestions(sent);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(student.Last<YMPVoteStartAssessment>());
    ASSERT_TRUE(student.Choice(1, 1));
    ASSERT_TRUE(student.Command(1, YMP_VOTER_SUBMIT));
    // The help request of the first Settle is already recorded, so this one waits for the second
    // response.
    ASSERT_TRUE(Settle(student, 1));
    const std::vector<Heard> heard = recorder->Responses();
    // Just the two markers: both choices and the submit posted nothing.
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& help : heard)
    {
        EXPECT_EQ(help.question, 0);
        EXPECT_EQ(help.response, YND_VOTE_HELP_VALUE);
    }
    // A help request leaves no entry in the store, and neither does a refused answer or submit.
    EXPECT_EQ(store.GetVoterCount(), 0u);
}

TEST_F(NetworkVoteDevice, BadInputIsDroppedWithNothingStored)
{
    YNDVoteDeviceImplPtr device = Connect(13);
    StudentDevice& student = *students.back();
    ASSERT_TRUE(device->GetDevice()->StartAssessment(Assessment(
        {Question(YVD_QUESTION_TWO_KEY_1, 301), Question(YVD_QUESTION_CHOICE_1, 302, {L"a", L"b", L"c"}),
         Question(YVD_QUESTION_ENTRY_2, 303)},
        0x403C00)));
    ASSERT_TRUE(Receives(student, 2));
    // Version 1.0 voter data, numbers 0, -1 and 4, choice answers of the
    // wrong form, a text answer without elements, an unknown command.
    // (A version 2 connection sends no version 1.0 voter data: handed over
    // as the engine would on a version 1 connection.)
    device->OnMessageAvailable(boost::make_shared<YMPVoteVoterData>(1, 1, 0));
    // Positions count from 1, so 0 and -1 lie below the range and 4 lies above the three
    // questions.
    ASSERT_TRUE(student.Choice(0, 1));
    ASSERT_TRUE(student.Choice(-1, 1));
    ASSERT_TRUE(student.Choice(4, 1));
    // 3 joins two buttons and 0 is none; both convert to 0, which is no choice.
    ASSERT_TRUE(student.Choice(1, 3));
    ASSERT_TRUE(student.Choice(2, 0));
    // A choice answer has to consist of one element, so none and two are both refused.
    ASSERT_TRUE(student.Answer(2, {}));
    ASSERT_TRUE(student.Answer(2, {StudentDevice::Element(1), StudentDevice::Element(2)}));
    ASSERT_TRUE(student.Answer(3, {}));
    ASSERT_TRUE(student.Command(1, 7));
    ASSERT_TRUE(Settle(student, 0));
    // The one response is the marker, so all ten messages before it were dropped.
    EXPECT_EQ(recorder->Responses().size(), 1u);
    EXPECT_EQ(store.GetVoterCount(), 0u);

    // Text keeps every character; ill-formed bytes become U+FFFD.
    const std::string text = std::string("Gr\xC3\xBC\xC3\x9F\xFF") + std::string(300, 'x');
    // The stray 0xFF comes before 300 plain characters, which shows that the text goes on after an
    // ill-formed byte and is not cut short.
    ASSERT_TRUE(student.Answer(3, {StudentDevice::Element(text), StudentDevice::Element(std::string())}));
    ASSERT_TRUE(Hears(2));
    // Index 0 is the marker from Settle.
    const Heard heard = recorder->Responses()[1];
    EXPECT_EQ(heard.question, 303);
    ASSERT_EQ(heard.texts.size(), 2u);
    EXPECT_EQ(heard.texts[0], L"Gr\u00FC\u00DF\uFFFD" + std::wstring(300, L'x'));
    // An empty element stays in the list as an empty text, so the number of texts matches what was
    // sent.
    EXPECT_EQ(heard.texts[1], L"");
    // 0x403C00: answering every question does not finish the student.
    ASSERT_TRUE(student.Choice(1, 2));
    ASSERT_TRUE(student.Choice(2, 16));
    // The marker, the text answer and the two choices.
    ASSERT_TRUE(Hears(4));
    EXPECT_EQ(recorder->Responses()[2].response, 2);
    EXPECT_EQ(recorder->Responses()[3].response, 16);
    // The option word lacks 0x20000, the bit under which the last answer completes a student, so
    // only the submit below does it.
    EXPECT_FALSE(store.IsVoterComplete(13));
    ASSERT_TRUE(student.Command(3, YMP_VOTER_SUBMIT));
    ASSERT_TRUE(Hears(5));
    EXPECT_TRUE(store.IsVoterComplete(13));
}

// Writes a message element as the bytes that travel on the connection. It serves both to play the
// client's handshake and to state which bytes are expected from the server.
std::vector<uint8_t> Encoded(YMPMessageElement& element)
{
    YMPByteStream stream;
    YMPBinaryEncoder encoder(&stream);
    // A failed write is reported, but the bytes written so far are still returned.
    EXPECT_TRUE(element.Write(encoder));
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

// What the server end sent, keep-alives left out.
std::vector<std::vector<uint8_t>> Payloads(MemoryConnection& end)
{
    std::vector<std::vector<uint8_t>> payloads;
    // A keep-alive is an empty payload; counting it would make the exact counts in the test depend
    // on timing.
    for (const std::vector<uint8_t>& payload : end.Sent())
        if (!payload.empty())
            payloads.push_back(payload);
    return payloads;
}

TEST_F(NetworkVoteDevice, OnAVersionOneConnectionOnlyTheStartGoesOut)
{
    // Outlives every handler of the connection below.
    protocoltest::LogCapture log;
    // A device in the field offering vote version 1.0, as its handshake bytes.
    auto pair = MemoryConnection::Pair(io.IO());
    // There is no protocol object on the other end: the test delivers the client's bytes itself,
    // which lets it offer a version of its own choosing.
    YMPProtocolPtr server = boost::make_shared<YMPProtocol>(pair.first);
    // Atomic because the slot runs on the I/O thread while the test polls the value.
    std::atomic<int> validated{0};
    boost::signals2::scoped_connection slot = server->ConnectValidated(
        [&](YMPProtocolPtr, const boost::system::error_code& error, mobileprotocol::DEVICE_TYPE) {
            // Errors are not counted, so a value of 1 means that the handshake succeeded.
            if (!error)
                ++validated;
        });
    // The slot is connected before this, so the validation cannot be missed.
    ASSERT_TRUE(server->Start());
    YMPProtocolList offered = {boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_MANAGEMENT, "YMP", "1.0"),
                               boost::make_shared<YMPProtocolElement>(YMP_PROTOCOL_VOTE, "YVP", "1.0")};
    YMPClientHandshakeMessage handshake(offered, mobileprotocol::DEVICE_IPAD);
    const std::vector<uint8_t> bytes = Encoded(handshake);
    MemoryConnection* end = pair.first.get();
    // Delivered from the I/O thread, where incoming data is otherwise handled. The bare pointer
    // stays valid because the pair lives to the end of the test.
    boost::asio::post(io.IO(), [end, bytes]() { end->Deliver(bytes); });
    ASSERT_TRUE(WaitFor([&] { return validated == 1; }));
    YNDVoteDeviceImplPtr device = YNDVoteDeviceImpl::Create(15, server, &store, factory.Get());
    ASSERT_TRUE(device);
    // This device did not come from the fixture's Connect, so the test attaches the recorder to
    // it.
    recorder->Listen(votetest::SourceOf(device->GetDevice()));
    // The handshake has already put payloads on the connection; counts below are relative to this.
    const size_t before = Payloads(*pair.first).size();
    log.Clear();
    ASSERT_TRUE(device->GetDevice()->StartAssessment(
        Assessment({Question(YVD_QUESTION_TWO_KEY_1, 351), Question(YVD_QUESTION_ENTRY_3, 352)}, 0x20000)));
    // The started event is posted even though this student gets no questions.
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STARTED) == 1; }));
    // The "2.0" definition is refused by the engine with its lines.
    EXPECT_EQ(log.Count("Send: Message not valid to send: protocol=2 type=256 version=2.0"), 1u);
    const std::vector<std::vector<uint8_t>> sent = Payloads(*pair.first);
    // One payload more than before: the start, as the definition did not go out.
    ASSERT_EQ(sent.size(), before + 1);
    YMPVoteStartAssessment start;
    // The protocol id is part of the encoding, so it is set by hand before the bytes are compared.
    start.SetProtocolID(YMP_PROTOCOL_VOTE);
    EXPECT_EQ(sent.back(), Encoded(start));
    // Version-1 voter data is dropped with its line.
    device->OnMessageAvailable(boost::make_shared<YMPVoteVoterData>(1, 1, 0));
    EXPECT_EQ(store.GetVoterCount(), 0u);
    device->GetDevice()->StopAssessment();
    device->Disconnect();
    device.reset();
    server->Close();
    // Waits until the I/O thread has run what was posted up to here, since those handlers may
    // still use the locals of this test.
    std::promise<void> barrier;
    boost::asio::post(io.IO(), [&barrier]() { barrier.set_value(); });
    barrier.get_future().wait();
}

TEST_F(NetworkVoteDevice, StoredAnswersComeBackOnReconnectUntilSubmitted)
{
    YNDVoteDeviceImplPtr device = Connect(21);
    // Keeps the vote layer's device alive while the network device is dropped and made anew.
    YDKPtr<YVDDevice> handset(device->GetDevice());
    YDKPtr<YVDAssessment> assessment =
        Assessment({Question(YVD_QUESTION_TWO_KEY_1, 401), Question(YVD_QUESTION_ENTRY_1, 402, {L"2.5"}),
                    Question(YVD_QUESTION_CHOICE_1, 403, {L"a", L"b"})},
                   0x20000);
    ASSERT_TRUE(handset->StartAssessment(assessment));
    ASSERT_TRUE(Receives(*students.back(), 2));
    ASSERT_TRUE(students.back()->Choice(1, 2));
    ASSERT_TRUE(students.back()->Text(2, "2.7"));
    // Two of three questions are answered, so the student is not complete and the reconnect has
    // something to resume.
    ASSERT_TRUE(Hears(2));
    // The network device and the student go as well, so that students.back() is the new student
    // after the next Connect.
    Drop(device);
    device.reset();
    students.pop_back();

    // The same student again while the assessment runs: resumed.
    device = Connect(21);
    // The same student number leads to the same vote layer device, although the network device
    // around it is new.
    ASSERT_EQ(device->GetDevice(), handset.Get());
    StudentDevice& again = *students.back();
    // Nobody called StartAssessment again: the reconnect alone brings the definition and the
    // start.
    ASSERT_TRUE(Receives(again, 2));
    auto define = again.Last<YMPVoteDefineAssessmentV2>();
    ASSERT_TRUE(define);
    YMPVoteQuestionList sent;
    define->GetQuestions(sent);
    ASSERT_EQ(sent.size(), 3u);
    ASSERT_TRUE(sent[0]->GetResponses());
    ASSERT_EQ(sent[0]->GetResponses()->size(), 1u);
    // Stored answers travel inside the definition as the student gave them, here button 2 for the
    // first question.
    EXPECT_EQ(sent[0]->GetResponses()->front()->GetResponse(), 2);
    ASSERT_EQ(sent[1]->GetResponses()->size(), 1u);
    EXPECT_EQ(sent[1]->GetResponses()->front()->GetResponseText(), "2.7");
    // Taken from the answer "2.5" of the question, not from the student's "2.7".
    EXPECT_EQ(sent[1]->GetPrecision(), 1);
    // An unanswered question comes with an empty list, not with a null pointer.
    EXPECT_TRUE(sent[2]->GetResponses()->empty());

    // 0x20000: the last answer finishes the student; a reconnect then gets
    // only the started event.
    ASSERT_TRUE(again.Choice(3, 1));
    ASSERT_TRUE(Hears(3));
    EXPECT_TRUE(store.IsVoterComplete(21));
    Drop(device);
    device.reset();
    students.pop_back();
    // Emptied so that the Settle below can count from 0.
    recorder->Clear();
    device = Connect(21);
    EXPECT_EQ(device->GetPostedCount(YVD_CODE_STARTED), 1u);
    // The marker has made its way through the connection by now, so a definition sent on
    // connecting would have arrived before the check for none.
    ASSERT_TRUE(Settle(*students.back(), 0));
    EXPECT_TRUE(students.back()->Received().empty());

    // A fresh start clears the store and the mark.
    ASSERT_TRUE(handset->StopAssessment());
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STOPPED) == 1; }));
    // Stopping has already emptied the store.
    EXPECT_EQ(store.GetVoterCount(), 0u);
    // Filled again by hand, since otherwise the start below would find nothing to clear.
    store.StoreVoterResponses(21, 401, boost::make_shared<YMPVoteResponseList>());
    store.SetVoterComplete(21);
    ASSERT_TRUE(handset->StartAssessment(assessment));
    // The first messages on this connection: the stop, then the definition and the start.
    ASSERT_TRUE(Receives(*students.back(), 3));
    EXPECT_FALSE(store.IsVoterComplete(21));
    EXPECT_FALSE(store.GetVoterResponses(21, 401));
    handset->StopAssessment();
}

TEST_F(NetworkVoteDevice, TheStoreKeepsTheLastListAndEmptiesOnAClassChange)
{
    EXPECT_FALSE(store.IsVoterComplete(5));
    // A student without stored answers cannot be marked complete, and trying adds no entry.
    EXPECT_FALSE(store.SetVoterComplete(5));
    EXPECT_EQ(store.GetVoterCount(), 0u);
    auto first = boost::make_shared<YMPVoteResponseList>();
    // Holds one element, unlike the empty first list.
    auto second = boost::make_shared<YMPVoteResponseList>(1, StudentDevice::Element(4));
    EXPECT_TRUE(store.StoreVoterResponses(5, 1, first));
    EXPECT_TRUE(store.StoreVoterResponses(5, 1, second));
    // Compares the pointers, so it has to be the very list stored last; the lists are not merged.
    EXPECT_EQ(store.GetVoterResponses(5, 1), second);
    EXPECT_TRUE(store.StoreVoterResponses(6, 1, first));
    // Succeeds here because student 6 has a stored list by now.
    EXPECT_TRUE(store.SetVoterComplete(6));
    // What the manager's class change does.
    store.RemoveAll();
    EXPECT_FALSE(store.GetVoterResponses(5, 1));
    EXPECT_FALSE(store.IsVoterComplete(6));
    EXPECT_EQ(store.GetVoterCount(), 0u);
}

TEST_F(NetworkVoteDevice, StopAndFeedback)
{
    YNDVoteDeviceImplPtr device = Connect(31);
    StudentDevice& student = *students.back();
    YDKPtr<YOSList> feedback;
    ASSERT_TRUE(g_oObjectFactory->CreateList(&feedback));
    struct Entry
    {
        uint32_t kind;
        int32_t value;
    };
    // A score above the range, a help reply and a celebration. By the conversion, 200 is sent as
    // 120 and 0x20000002 carries the score 0.
    for (const Entry& entry : {Entry{0x04000000, 200}, Entry{0x20000002, 0}, Entry{0x10000000, 0}})
    {
        YDKPtr<YVDFeedback> item;
        ASSERT_TRUE(factory->CreateFeedback(&item));
        item->SetKind(entry.kind);
        item->SetValue(entry.value);
        feedback->AddTail(item.Get());
    }
    EXPECT_TRUE(device->SendFeedback(feedback, 1));
    // Each entry of the list becomes a message of its own, in list order.
    ASSERT_TRUE(Receives(student, 3));
    std::vector<YMPMessagePtr> got = student.Received();
    auto score = boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(got[0]);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->GetMessageType(), YMP_MSG_VOTE_VOTER_FEEDBACK);
    EXPECT_EQ(score->GetMode(), YMP_FEEDBACK_SCORE);
    EXPECT_EQ(score->GetScore(), 120);
    EXPECT_EQ(boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(got[1])->GetMode(), YMP_FEEDBACK_HELP);
    EXPECT_EQ(boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(got[1])->GetScore(), 0);
    EXPECT_EQ(boost::dynamic_pointer_cast<YMPVoteVoterFeedback>(got[2])->GetMode(), YMP_FEEDBACK_CELEBRATION);
    // A stop to a connected student, in a running assessment.
    YDKPtr<YVDAssessment> assessment = Assessment({Question(YVD_QUESTION_TWO_KEY_1, 601)}, 0);
    EXPECT_TRUE(device->StartAssessment(assessment, 0));
    // Three feedback messages, then the definition and the start.
    ASSERT_TRUE(Receives(student, 5));
    EXPECT_TRUE(device->StopAssessment());
    ASSERT_TRUE(Receives(student, 6));
    EXPECT_EQ(student.Types().back(), YMP_MSG_VOTE_STOP_ASSESSMENT);
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STOPPED) == 1; }));

    // Student number -1: nothing sent, false, the stopped event still posted.
    EXPECT_TRUE(device->StartAssessment(assessment, 0));
    // Six messages so far and two more for this second start. The wait keeps them from arriving
    // after the Clear below.
    ASSERT_TRUE(Receives(student, 8));
    // Changed behind the network device's back, with the connection still open, so only the number
    // can stop the sending.
    device->GetDevice()->SetStudentID(-1);
    student.Clear();
    recorder->Clear();
    // The same list was sent successfully above; only the student number differs.
    EXPECT_FALSE(device->SendFeedback(feedback, 1));
    EXPECT_FALSE(device->StopAssessment());
    ASSERT_TRUE(WaitFor([&] { return recorder->Count(YVD_CODE_STOPPED) == 1; }));
    // The messages of a stop or feedback would have arrived by the time the marker is back. Help
    // still works with student number -1.
    ASSERT_TRUE(Settle(student, 0));
    EXPECT_TRUE(student.Received().empty());
}

// One thread starts and stops the assessment while this one sends answers that are handled on the
// I/O thread, so the device's and the store's locks are taken from two sides. A deadlock would
// show as a test that hangs.
TEST_F(NetworkVoteDevice, StartsOnOneThreadAnswersOnTheIOThreadNoDeadlock)
{
    YNDVoteDeviceImplPtr device = Connect(41);
    StudentDevice& student = *students.back();
    YDKPtr<YVDAssessment> assessment = Assessment(
        {Question(YVD_QUESTION_TWO_KEY_1, 501), Question(YVD_QUESTION_ENTRY_3, 502)}, 0x20000);
    // The counter belongs to the class and not to this store, so only its growth during this test
    // counts.
    const uint32_t before = YNDVoterStore::LockOrderViolations();
    std::atomic<bool> done{false};
    std::thread voteLayer([&] {
        for (int round = 0; round < 1000; ++round)
        {
            // The second argument alternates between 0 and 1, so both forms of the start meet
            // running answers.
            device->StartAssessment(assessment, round % 2);
            // Rounds 9, 19 and so on, 100 stops in all; the other starts meet an assessment that
            // is still running.
            if (round % 10 == 9)
                device->StopAssessment();
        }
        done = true;
    });
    int sent = 0;
    // Ends with the other thread, or after 20000 messages so that the queue cannot grow without
    // bound.
    while (!done && sent < 20000)
    {
        student.Choice(1, 1);
        student.Text(2, "t");
        sent += 2;
        // A pause after every 100 turns of two messages lets the I/O thread catch up.
        if (sent % 200 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    voteLayer.join();
    // A response still comes through after the storm, so the I/O thread is not stuck.
    ASSERT_TRUE(Settle(student, recorder->Responses().size()));
    EXPECT_EQ(YNDVoterStore::LockOrderViolations(), before);
    EXPECT_TRUE(done);
}
// ---- hub devices

// A hub the factory below is handed; nothing of it is used.
class FakeHub final : public YDKCounted<YHDHub>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL GetName(YOSString**) override { return 0; }
    YOSBOOL SetName(const wchar_t*) override { return 0; }
    uint32_t GetProductID() override { return 0xFFFFFFFF; }
    uint32_t GetHubID() override { return 0xFFFFFFFF; }
    YOSBOOL Disconnect() override { return 0; }
    YOSBOOL Connect(YHDHubCallback*, YOSInterface*) override { return 0; }
    YOSBOOL IsConnected() override { return 0; }
    YOSBOOL GetDevices(YOSList**) override { return 0; }
    YOSBOOL BindDevice(uint32_t, uint32_t) override { return 0; }
    YOSBOOL QueryConnection(const YOSIID&, void**) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource**) override { return 0; }
};

// Counts itself in while it lives, so the test can see when the last reference to it is gone.
class FakeHubDevice final : public YDKCounted<YHDDevice>
{
public:
    FakeHubDevice(uint32_t product, uint32_t id, std::atomic<int>& alive) : m_product(product), m_id(id), m_alive(alive)
    {
        ++m_alive;
    }
    ~FakeHubDevice() override { --m_alive; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    YOSBOOL GetHub(YHDHub**) override { return 0; }
    uint32_t GetProductID() override { return m_product; }
    uint32_t GetDeviceID() override { return m_id; }
    YOSBOOL GetFirmwareVersions(YOSList**) override { return 0; }
    YOSBOOL GetName(YOSString**) override { return 0; }
    YOSBOOL GetImage(YGSBitmapImage**) override { return 0; }

private:
    uint32_t m_product, m_id;
    // Refers to the counter of the factory that made the device, so the factory has to outlive it.
    std::atomic<int>& m_alive;
};

// Makes devices from "packages" only for the products it knows; records
// every request.
class FakeHubFactory final : public YDKCounted<YHDHubFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YDKQueryInterfaceOnly(this, id, out); }
    // Refuses, so a hub device can only come from the package call below.
    YOSBOOL CreateDevice(YHDHub*, uint32_t, uint32_t, YOSList*, const wchar_t*, YGSBitmapImage*,
                         YHDDevice**) override
    {
        return 0;
    }
    YOSBOOL CreateDeviceFromPackage(YHDHub* hub, uint32_t product, uint32_t id, YOSList*, YHDDevice** out) override
    {
        // Recorded before the checks, so refused requests are listed too.
        requests.push_back({product, id});
        if (hub == nullptr || out == nullptr || !knowsProduct)
            return 0;
        *out = new FakeHubDevice(product, id, alive);
        return 1;
    }
    YOSBOOL CreateHub(uint32_t, uint32_t, const wchar_t*, YHDHub**) override { return 0; }
    YOSBOOL CreateHubFromPackage(uint32_t, uint32_t, YHDHub**) override { return 0; }

    // The test clears this to play a factory that has no package for the product.
    bool knowsProduct = true;
    std::vector<std::pair<uint32_t, uint32_t>> requests;
    std::atomic<int> alive{0};
};

TEST_F(NetworkVoteDevice, HubDevicesComeFromTheHubFactoryUnderTheNetworkProduct)
{
    StudentDevice student(io);
    ASSERT_TRUE(student.ready);
    // The factory is global to the process; it is kept here and put back at the end for the tests
    // that follow.
    YDKPtr<YHDHubFactory> saved = YNDGlobal().hubFactory;
    YDKPtr<FakeHubFactory> factory;
    factory.Attach(new FakeHubFactory());
    YDKPtr<FakeHub> hub;
    hub.Attach(new FakeHub());
    // Device number 7 should come back as the id in each request.
    auto device = boost::make_shared<YTDNetworkDevice>(nullptr, student.server, L"pupil", 7, false, nullptr,
                                                       std::vector<YDKPtr<YVMStudent>>());

    // Without a factory, or a factory without a package for the product, the
    // device has no hub device and goes on.
    YNDGlobal().hubFactory.Release();
    // There is no factory to ask, so this attempt leaves no request behind.
    EXPECT_FALSE(device->CreateHubDevice(hub.Get()));
    YNDGlobal().hubFactory.Assign(factory.Get());
    factory->knowsProduct = false;
    EXPECT_FALSE(device->CreateHubDevice(hub.Get()));
    EXPECT_FALSE(device->HasHubDevice());

    // With one: product 0x01060001 and the device number; a second call
    // replaces the first device, and the shutdown lets the last one go.
    factory->knowsProduct = true;
    EXPECT_TRUE(device->CreateHubDevice(hub.Get()));
    EXPECT_TRUE(device->CreateHubDevice(hub.Get()));
    // Two devices were made and one is alive, so the first was released when the second took its
    // place.
    EXPECT_EQ(factory->alive.load(), 1);
    // The three requests are the refused one and the two that made a device.
    EXPECT_EQ(factory->requests, (std::vector<std::pair<uint32_t, uint32_t>>(3, {0x01060001u, 7u})));
    // A call without a hub fails and also lets go of the device made before, which brings the
    // count to 0.
    EXPECT_FALSE(device->CreateHubDevice(nullptr));
    EXPECT_EQ(factory->alive.load(), 0);
    // Makes a device again so that the shutdown has one to release.
    EXPECT_TRUE(device->CreateHubDevice(hub.Get()));
    device->Shutdown();
    EXPECT_FALSE(device->HasHubDevice());
    EXPECT_EQ(factory->alive.load(), 0);
    // The device goes before the global factory is changed back.
    device.reset();
    YNDGlobal().hubFactory = saved;
}

} // namespace
