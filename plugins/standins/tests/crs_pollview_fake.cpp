// A vote view for the notebook's tests, never staged: its factory makes one
// manager per window whose vote device, poll state and results the test
// sets (YVMFakeVoteView), which records every call of its host, keeps its
// sessions' questions in memory and answers result requests with the
// fixture elements it is given. The toolbar is the small panel of its
// fixture archive.
#include <algorithm>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKFacilities.h"
#include "YDKModule.h"
#include "YDKXMLUtils.h"
#include "YOSXML.h"
#include "YVMFakeVoteView.h"
#include "YVMManager.h"
#include "ygs/YGSGraphics.h"
#include "yvm/YVMVoteViewFactory.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Every call heard, shared by the factory's objects.
class CallLog
{
public:
    // Calls are kept in the order they take the lock, and the same lock covers reading and
    // clearing.
    void Add(const std::wstring& call)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(call);
    }
    // Returns a copy made under the lock, so the caller can walk it while further calls are being
    // added.
    std::vector<std::wstring> Get()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::wstring> m_calls;
};

std::wstring Number(uint32_t value)
{
    return std::to_wstring(value);
}

// Keeps what the host sets (text, answers, mask, weight, required responses, picture) and hands it
// back. The response and score methods store nothing, so a question never gains results through
// them.
class FakeQuestion final : public YDKCounted<YVMQuestion>
{
public:
    FakeQuestion(int32_t id, int32_t type, YVMSession* session) : m_nId(id), m_nType(type), m_pSession(session) {}
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMQuestion>(this, id, out);
    }
    int32_t GetID() override { return m_nId; }
    int32_t GetType() override { return m_nType; }
    YOSBOOL GetText(YOSString** out) override { return g_oObjectFactory->CreateString(m_text.c_str(), out); }
    // Builds a new array on each call, so a caller that changes it leaves m_answers as it was.
    YOSBOOL GetAnswers(YOSArray** out) override
    {
        if (!g_oObjectFactory->CreateArray(out))
            return 0;
        for (const std::wstring& answer : m_answers)
        {
            YDKPtr<YOSString> text;
            g_oObjectFactory->CreateString(answer.c_str(), &text);
            (*out)->Add(text);
        }
        return 1;
    }
    YOSBOOL GetCorrectAnswer(int32_t* out) override { return Give(out, m_nMask); }
    YOSBOOL GetWeight(float* out) override { return Give(out, m_fWeight); }
    YOSBOOL GetAllowPartialCredit() override { return 0; }
    YOSBOOL GetRequiredResponses(int32_t* out) override { return Give(out, static_cast<int32_t>(m_nRequired)); }
    YOSBOOL SetText(const wchar_t* text) override
    {
        m_text = text != nullptr ? text : L"";
        return 1;
    }
    // Replaces the whole list; a null array just empties it. Items that are not strings are
    // skipped, so an array of a string, another object and a string leaves two answers. The
    // required count is stored as given, without comparing it to the number of answers.
    YOSBOOL SetAnswers(YOSArray* answers, uint32_t required) override
    {
        m_answers.clear();
        for (uint32_t i = 0; answers != nullptr && i < answers->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // not retained
            YDKPtr<YOSString> text;
            // GetAt lends the item without a reference; the string interface asked from it is held
            // by text for the length of the pass.
            if (answers->GetAt(i, &item) && item != nullptr && item->QueryInterface(IID_YOSString, text.Receive()))
                m_answers.emplace_back(text->GetBuffer());
        }
        m_nRequired = required;
        return 1;
    }
    YOSBOOL SetCorrectAnswer(int32_t mask) override { return Set(m_nMask, mask); }
    YOSBOOL SetWeight(float weight) override { return Set(m_fWeight, weight); }
    // Accepts the setting without storing it: GetAllowPartialCredit goes on answering 0.
    YOSBOOL SetAllowPartialCredit(YOSBOOL) override { return 1; }
    // The picture is stored as a general image and asked for its bitmap interface here. The answer
    // is 0 with a null pointer when no picture was set or when it offers no such interface. On
    // success the reference from QueryInterface passes to the caller.
    YOSBOOL GetImage(YGSBitmapImage** out) override
    {
        *out = nullptr;
        return !m_image.IsNull() && m_image->QueryInterface(IID_YGSBitmapImage, reinterpret_cast<void**>(out)) &&
                       *out != nullptr
                   ? 1
                   : 0;
    }
    // Null is refused and changes nothing, so a picture can be replaced but not taken away.
    YOSBOOL SetImage(YGSImage* image) override
    {
        if (image == nullptr)
            return 0;
        m_image = YDKPtr<YGSImage>(image);
        return 1;
    }
    YOSBOOL GetSession(YVMSession** out) override
    {
        *out = m_pSession;
        m_pSession->Retain();
        return 1;
    }
    uint32_t GetResponseCount() override { return 0; }
    YOSBOOL SetResponse(YVMStudent*, int32_t, int32_t) override { return 0; }
    YOSBOOL SetTextResponse(YVMStudent*, YOSArray*, int32_t) override { return 0; }
    YOSBOOL GetResponse(YVMStudent*, int32_t*, int32_t*) override { return 0; }
    YOSBOOL GetTextResponse(YVMStudent*, YOSArray**, int32_t*) override { return 0; }
    // Succeeds with a null result, unlike the neighbouring methods that answer 0, so the host has
    // to test the pointer as well as the return value.
    YOSBOOL GetStudentResult(YVMStudent*, YVMStudentResponse** out) override
    {
        *out = nullptr;
        return 1;
    }
    YOSBOOL GetResponses(YOSMap** out) override { return g_oObjectFactory->CreateMap(out); }
    YOSBOOL GetStatistics(int32_t*, int32_t*, int32_t*) override { return 0; }
    YOSBOOL SetResponseScore(YVMStudent*, float) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*) override { return 0; }
    YOSBOOL GetAverageScore(float*, float*) override { return 0; }
    YOSBOOL GetAnswerCount(int32_t, int32_t*, int32_t*) override { return 0; }
    YOSBOOL GetCorrectCount(int32_t*, int32_t*) override { return 0; }

private:
    // Writes without testing the pointer, so callers of the getters built on it must pass a valid
    // one.
    template <class T> static YOSBOOL Give(T* out, T value)
    {
        *out = value;
        return 1;
    }
    template <class T> static YOSBOOL Set(T& field, T value)
    {
        field = value;
        return 1;
    }

    int32_t m_nId;
    int32_t m_nType;
    // A counted pointer here would form a cycle with the session's own list, and neither count
    // could reach zero.
    YVMSession* m_pSession; // owns the question
    std::wstring m_text;
    std::vector<std::wstring> m_answers;
    uint32_t m_nRequired = 0;
    int32_t m_nMask = 0;
    float m_fWeight = 0;
    YDKPtr<YGSImage> m_image;
};

// Owns its questions and also enters each one in a list shared with the test, which spans the
// sessions.
class FakeSession final : public YDKCounted<YVMSession>
{
public:
    FakeSession(int32_t id, int32_t type, std::vector<YDKPtr<YVMQuestion>>* made) : m_nId(id), m_nType(type), m_pMade(made)
    {
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMSession>(this, id, out);
    }
    int32_t GetID() override { return m_nId; }
    YOSBOOL GetName(YOSString** out) override { return g_oObjectFactory->CreateString(L"Session", out); }
    YOSBOOL SetName(const wchar_t*) override { return 1; }
    YOSBOOL GetDate(YOS_SYSTEM_TIME* out) override
    {
        *out = YOS_SYSTEM_TIME{};
        return 1;
    }
    YOSBOOL GetType(int32_t* out) override
    {
        *out = m_nType;
        return 1;
    }
    YOSBOOL SetType(int32_t type) override
    {
        m_nType = type;
        return 1;
    }
    YOSBOOL GetWeight(int32_t* out) override
    {
        *out = 1;
        return 1;
    }
    YOSBOOL SetWeight(int32_t) override { return 1; }
    // Ids follow the session's own count from 1: with two questions present the next gets 2 + 1 =
    // 3. Another session starts at 1 again, so an id is unique only within its session.
    YOSBOOL CreateQuestion(int32_t type, YVMQuestion** out) override
    {
        *out = new FakeQuestion(static_cast<int32_t>(m_questions.size()) + 1, type, this);
        m_questions.emplace_back(*out);
        // This second list belongs to the factory's state. It keeps the creation order across
        // sessions, which is what Questions() returns.
        m_pMade->emplace_back(*out);
        return 1;
    }
    // Searches by id in this session only. A match is retained for the caller; a miss gives null
    // and 0.
    YOSBOOL GetQuestion(int32_t id, YVMQuestion** out) override
    {
        for (const YDKPtr<YVMQuestion>& question : m_questions)
            if (question->GetID() == id)
            {
                *out = question.Get();
                (*out)->Retain();
                return 1;
            }
        *out = nullptr;
        return 0;
    }
    // Refusing keeps m_questions from shrinking, which the numbering in CreateQuestion relies on
    // to avoid giving an id twice.
    YOSBOOL DeleteQuestion(YVMQuestion*) override { return 0; }
    YOSBOOL GetQuestions(YOSList** out) override
    {
        if (!g_oObjectFactory->CreateList(out))
            return 0;
        for (const YDKPtr<YVMQuestion>& question : m_questions)
            (*out)->AddTail(question);
        return 1;
    }
    YOSBOOL GetClass(YVMClass** out) override
    {
        *out = nullptr;
        return 0;
    }
    // One point per question: three questions give 3.0. The second pointer may be null, the first
    // may not.
    YOSBOOL GetPoints(float* points, int32_t* fromQuestions) override
    {
        *points = static_cast<float>(m_questions.size());
        if (fromQuestions != nullptr)
            *fromQuestions = 1;
        return 1;
    }
    YOSBOOL SetPoints(float) override { return 0; }
    YOSBOOL SetStudentScore(YVMStudent*, float) override { return 0; }
    YOSBOOL GetStudentScore(YVMStudent*, float*, float*, int32_t*, int32_t*) override { return 0; }
    YOSBOOL GetStatistics(float*, float*) override { return 0; }
    YOSBOOL GetEventSource(YOSEventSource** out) override
    {
        *out = nullptr;
        return 0;
    }
    // The questions hold this session without a reference: they go first.
    ~FakeSession() override { m_questions.clear(); }

private:
    int32_t m_nId;
    int32_t m_nType;
    std::vector<YDKPtr<YVMQuestion>> m_questions;
    // Not owned: it points into the factory's FakeState, which has to outlive the use of
    // CreateQuestion.
    std::vector<YDKPtr<YVMQuestion>>* m_pMade;
};

class FakeToolbar final : public YDKCounted<YVMVoteViewToolbar>
{
public:
    FakeToolbar(YWSWindow* window, CallLog* log) : m_window(window), m_pLog(log) {}
    ~FakeToolbar() override
    {
        // The window may already have been destroyed by other means, so it is destroyed here only
        // when that has not happened.
        if (!m_window.IsNull() && !m_window->IsDestroyed())
            m_window->Destroy();
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMVoteViewToolbar>(this, id, out);
    }
    YOSBOOL GetWindow(YWSWindow** out) override
    {
        *out = m_window.Get();
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr ? 1 : 0;
    }
    void Refresh() override { m_pLog->Add(L"Refresh"); }

private:
    YDKPtr<YWSWindow> m_window;
    // Points into the factory's state without owning it, so the factory must still exist when
    // Refresh is called.
    CallLog* m_pLog;
};

// What the factory and its manager share with the test.
struct FakeState
{
    CallLog log;
    // The device and polling settings live here and not in a manager, so a test can set them
    // before the host creates one, and they carry over to the next manager.
    bool device = false;
    bool pollingTaken = false;
    uint32_t buttonsMode = 0;
    std::wstring questionResult, sessionResult;
    // These tell a missing text from an empty one: a null given to SetResults clears the flag,
    // while an empty text sets it and still goes to the parser.
    bool hasQuestionResult = false, hasSessionResult = false;
    std::vector<YDKPtr<YVMQuestion>> questions;
    std::vector<YDKPtr<YVMQuestion>> lastPoll;
    // Raised before use, so the first session has id 1. It is not reset by ClearCalls or by a new
    // manager.
    int32_t sessions = 0;
};

// A poll moves in four steps, half of them made by the test: StartAssessment sets STARTING,
// ReportStarted sets STARTED, StopAssessment sets STOPPING and ReportStopped returns to IDLE.
// Nothing advances on its own, so a test can look at the host in each intermediate state.
class FakeManager final : public YDKCounted<YVMVoteViewManager>
{
public:
    explicit FakeManager(FakeState* state) : m_pState(state) {}
    ~FakeManager() override { m_session.Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YVMVoteViewManager>(this, id, out);
    }
    // Logged even when the pointer is null or already present, but a callback is held once and so
    // hears each event once. The pointers are held without references, so the host must remove a
    // callback before it goes away.
    void AddCallback(YVMVoteViewManagerCallback* callback) override
    {
        m_pState->log.Add(L"AddCallback");
        if (callback != nullptr && std::find(m_callbacks.begin(), m_callbacks.end(), callback) == m_callbacks.end())
            m_callbacks.push_back(callback);
    }
    void RemoveCallback(YVMVoteViewManagerCallback* callback) override
    {
        m_pState->log.Add(L"RemoveCallback");
        // Removing a callback that was never added leaves the list unchanged; only the log shows
        // the call.
        m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
    }
    void SetUICallback(YVMVoteViewManagerUICallback* callback) override
    {
        m_pState->log.Add(callback != nullptr ? L"SetUICallback" : L"SetUICallback none");
        m_pUI = callback;
    }
    YOSBOOL StartSession(int32_t type) override
    {
        m_pState->log.Add(L"StartSession " + std::to_wstring(type));
        // The new session is in place before the callbacks run, so a host that calls GetSession
        // from OnSessionChanged already gets it.
        m_session.Attach(new FakeSession(++m_pState->sessions, type, &m_pState->questions));
        Each([](YVMVoteViewManagerCallback* callback) { callback->OnSessionChanged(); });
        return 1;
    }
    YOSBOOL GetSession(YVMSession** out) override
    {
        *out = m_session.Get();
        if (*out != nullptr)
            (*out)->Retain();
        return *out != nullptr ? 1 : 0;
    }
    YOSBOOL HasVoteDevice() override { return m_pState->device ? 1 : 0; }
    // All three conditions are needed: with the device present and the state idle, the answer is
    // still 0 while the test says another manager holds the polling.
    YOSBOOL CanStartAssessment() override
    {
        return m_nState == YVM_ASSESSMENT_IDLE && m_pState->device && !m_pState->pollingTaken ? 1 : 0;
    }
    uint32_t GetAssessmentState() override { return m_nState; }
    uint32_t GetAssessmentType() override { return m_nType; }
    // Refuses a null or empty list and a missing device. The log line comes first, so refused
    // attempts show too: two questions, not self-paced, give "StartAssessment 2 0".
    YOSBOOL StartAssessment(YOSList* questions, YOSBOOL selfPaced) override
    {
        const uint32_t count = questions != nullptr ? questions->GetCount() : 0;
        m_pState->log.Add(L"StartAssessment " + Number(count) + L" " + Number(selfPaced ? 1 : 0));
        if (count == 0 || !m_pState->device)
            return 0;
        // Cleared only after the checks above, so a refused start leaves the previous poll's list
        // readable.
        m_pState->lastPoll.clear();
        YDKPtr<YOSEnumeration> items;
        if (questions->CreateEnumeration(&items))
            while (items->HasMore())
            {
                YOSInterface* item = nullptr;
                items->GetNext(&item);
                YDKPtr<YVMQuestion> question;
                // Items that are not questions are left out of the list, though the count in the
                // log line includes them.
                if (item != nullptr && item->QueryInterface(IID_YVMQuestion, question.Receive()))
                    m_pState->lastPoll.push_back(question);
            }
        // State and type are set before the callbacks run, so a host that reads them from
        // OnAssessmentStarting sees the new poll.
        m_nState = YVM_ASSESSMENT_STARTING;
        m_nType = selfPaced ? YVM_ASSESSMENT_SELF_PACED : YVM_ASSESSMENT_QUESTIONS;
        Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStarting(); });
        return 1;
    }
    // When idle the call is only logged and no callback runs. Otherwise the state stays STOPPING
    // until the test calls ReportStopped, as a device would answer later.
    void StopAssessment() override
    {
        m_pState->log.Add(L"StopAssessment");
        if (m_nState == YVM_ASSESSMENT_IDLE)
            return;
        m_nState = YVM_ASSESSMENT_STOPPING;
        Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStopping(); });
    }
    // Drives the UI callback and logs what it supplied: three questions of which two have a
    // picture give "PrintSelfPacedTest 3 2". Without a callback, or when it gives no list, both
    // numbers are 0.
    void PrintSelfPacedTest() override
    {
        // As the printing asks: the questions, then each one's picture.
        YDKPtr<YOSList> questions;
        uint32_t count = 0, pictures = 0;
        if (m_pUI != nullptr && m_pUI->GetQuestions(&questions) && !questions.IsNull())
            count = questions->GetCount();
        // Question numbers passed to the callback start at 1 and include count itself.
        for (uint32_t number = 1; m_pUI != nullptr && number <= count; ++number)
        {
            YGSBitmapImage* picture = nullptr;
            if (m_pUI->GetQuestionImage(number, &picture) && picture != nullptr)
                ++pictures;
            // Kept apart from the success test above, so a picture handed over by a call that
            // answered 0 is released too.
            if (picture != nullptr)
                picture->Release();
        }
        m_pState->log.Add(L"PrintSelfPacedTest " + Number(count) + L" " + Number(pictures));
    }
    // The same fixture text is answered whichever question is asked for; the question only shows
    // in the log, with 0 for null. GetSessionResults works alike with the session's text.
    YOSBOOL GetQuestionResults(YVMQuestion* question, YOSXMLElement** out) override
    {
        m_pState->log.Add(L"GetQuestionResults " + Number(question != nullptr ? question->GetID() : 0));
        return Parse(m_pState->hasQuestionResult, m_pState->questionResult, out);
    }
    YOSBOOL GetSessionResults(YVMSession* session, YOSXMLElement** out) override
    {
        m_pState->log.Add(L"GetSessionResults " + Number(session != nullptr ? session->GetID() : 0));
        return Parse(m_pState->hasSessionResult, m_pState->sessionResult, out);
    }
    uint32_t GetButtonsMode() override { return m_pState->buttonsMode; }
    void EndSession() override
    {
        m_pState->log.Add(L"EndSession");
        if (m_session.IsNull())
            return;
        // Released before the callbacks run, so GetSession called from OnSessionChanged answers 0
        // with null. With no session open the method has already returned, and no callback hears
        // anything.
        m_session.Release();
        Each([](YVMVoteViewManagerCallback* callback) { callback->OnSessionChanged(); });
    }
    YOSBOOL IsDeviceReady() override { return CanStartAssessment(); }
    YOSBOOL CanTakeAttendance() override { return 0; }
    YOSBOOL StartAttendance() override { return 0; }
    void StopAttendance() override {}
    YOSBOOL GetSelfPacedShowScore() override { return 1; }
    YOSBOOL GetCaptureImage() override { return 1; }

    // The test's side.
    YVMVoteViewManagerUICallback* UI() { return m_pUI; }
    // Walks a copy, because a callback may add or remove callbacks while it runs and that would
    // invalidate iterators into m_callbacks. One added during a round is first called in the next;
    // one removed during it still gets the current call, so it must stay valid until the round
    // ends.
    template <class Call> void Each(Call call)
    {
        const std::vector<YVMVoteViewManagerCallback*> callbacks = m_callbacks;
        for (YVMVoteViewManagerCallback* callback : callbacks)
            call(callback);
    }
    void SetState(uint32_t state) { m_nState = state; }
    // Does what StartSession does but writes no log line, since the change comes from the test and
    // not from the host. The type is 0.
    void NewSession()
    {
        m_session.Attach(new FakeSession(++m_pState->sessions, 0, &m_pState->questions));
        Each([](YVMVoteViewManagerCallback* callback) { callback->OnSessionChanged(); });
    }

private:
    // Parses afresh on each request. No text given, a text that does not parse and a document
    // without a root element all end in 0.
    static YOSBOOL Parse(bool given, const std::wstring& text, YOSXMLElement** out)
    {
        *out = nullptr;
        YDKPtr<YOSXMLDocument> document;
        if (!given || !YDKStringToXML(text.c_str(), &document) || document.IsNull())
            return 0;
        return document->GetDocumentElement(out) && *out != nullptr ? 1 : 0;
    }

    FakeState* m_pState;
    std::vector<YVMVoteViewManagerCallback*> m_callbacks;
    YVMVoteViewManagerUICallback* m_pUI = nullptr;
    YDKPtr<YVMSession> m_session;
    uint32_t m_nState = YVM_ASSESSMENT_IDLE;
    // Set at each accepted start and not reset at the stop, so it goes on naming the last poll's
    // type.
    uint32_t m_nType = YVM_ASSESSMENT_NONE;
};

// One object with two faces, the factory for the host and the control interface for the test. Both
// work on m_state, which the managers and toolbars made here share by pointer.
class FakeFactory final : public YDKCounted<YVMVoteViewFactory>, public YVMFakeVoteView
{
public:
    // Both bases declare Retain and Release; these overrides send either side to the single count,
    // so a reference taken through one interface can be released through the other.
    int32_t Retain() override { return YDKCounted<YVMVoteViewFactory>::Retain(); }
    int32_t Release() override { return YDKCounted<YVMVoteViewFactory>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        // The test's id is handled first because the general lookup below knows only the vote
        // factory side. The cast matters: the two bases sit at different addresses within the
        // object.
        if (out != nullptr && YOSIsEqualId(id, IID_YVMFakeVoteView))
        {
            Retain();
            *out = static_cast<YVMFakeVoteView*>(this);
            return 1;
        }
        return YOSQueryInterfaceAs<YVMVoteViewFactory>(static_cast<YVMVoteViewFactory*>(this), id, out);
    }

    YOSBOOL CreateManager(YWSWindow* window, YVMVoteViewManager** out) override
    {
        m_state.log.Add(L"CreateManager");
        *out = nullptr;
        if (window == nullptr)
            return 0;
        // The factory keeps the newest manager and the caller gets a reference of its own. A
        // second call replaces the kept one, and the test's methods then reach the new manager
        // alone, while an earlier one lives on for as long as its holder keeps it.
        m_manager.Attach(new FakeManager(&m_state));
        *out = m_manager.Get();
        (*out)->Retain();
        return 1;
    }
    // Logs the flags before any check, so a failed attempt is visible. It needs a manager, a
    // parent, the window table and the layout panel; if one is absent the result is null and 0.
    YOSBOOL CreateToolbar(uint32_t flags, YOSInterface*, YVMVoteViewManager* manager, YWSWindow* parent,
                          YVMVoteViewToolbar** out) override
    {
        m_state.log.Add(L"CreateToolbar " + Number(flags));
        *out = nullptr;
        YDKPtr<YWSWindow> window;
        if (manager == nullptr || parent == nullptr || g_oWindowTable.IsNull() ||
            !g_oWindowTable->CreateLayoutPanel(L"VOTE_VIEW_TOOLBAR", parent, 0, 0, 640, 40, &window) || window.IsNull())
            return 0;
        // Its size is known at once, as the real toolbar's is.
        window->SetSize(640, 40);
        *out = new FakeToolbar(window, &m_state.log);
        return 1;
    }

    YOSBOOL CreateClassConnectionWindow(uint32_t, YOSBOOL, YWSWindow*, YVMVoteViewClassConnectionWindow** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetStudentName(YVMStudent*, YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }

    // YVMFakeVoteView
    YVMVoteViewManager* GetManager() override { return m_manager.Get(); }
    YVMVoteViewManagerUICallback* GetUICallback() override { return m_manager.IsNull() ? nullptr : Manager()->UI(); }
    void SetDevice(bool present) override
    {
        // Stored before the callbacks run, so HasVoteDevice already gives the new answer inside
        // them. Without a manager the value simply waits for the next one.
        m_state.device = present;
        if (!m_manager.IsNull())
            Manager()->Each([](YVMVoteViewManagerCallback* callback) { callback->OnVoteDeviceConnectionChanged(nullptr); });
    }
    void SetPollingTaken(bool taken) override { m_state.pollingTaken = taken; }
    void SetButtonsMode(uint32_t mode) override { m_state.buttonsMode = mode; }
    void ReportStarted() override { Report(YVM_ASSESSMENT_STARTED, true); }
    void ReportStopped() override { Report(YVM_ASSESSMENT_IDLE, false); }
    void ChangeSession() override
    {
        if (!m_manager.IsNull())
            Manager()->NewSession();
    }
    // Each text is set or withdrawn separately: a question text with a null session makes question
    // requests work and session requests fail.
    void SetResults(const wchar_t* question, const wchar_t* session) override
    {
        m_state.hasQuestionResult = question != nullptr;
        m_state.questionResult = question != nullptr ? question : L"";
        m_state.hasSessionResult = session != nullptr;
        m_state.sessionResult = session != nullptr ? session : L"";
    }
    std::vector<std::wstring> Calls() override { return m_state.log.Get(); }
    // The current session keeps its own questions, so its numbering continues: after two questions
    // and a clear, the next has id 3 although Questions() then returns just that one. Settings,
    // results and the poll state are untouched.
    void ClearCalls() override
    {
        m_state.log.Clear();
        m_state.questions.clear();
        m_state.lastPoll.clear();
    }
    std::vector<YDKPtr<YVMQuestion>> Questions() override { return m_state.questions; }
    std::vector<YDKPtr<YVMQuestion>> LastPoll() override { return m_state.lastPoll; }

    ~FakeFactory() override
    {
        // The manager goes before the lists because it and its session hold pointers into m_state.
        m_manager.Release();
        m_state.lastPoll.clear();
        m_state.questions.clear();
    }

private:
    // The cast holds because CreateManager alone fills m_manager, with a FakeManager. Callers test
    // for null first.
    FakeManager* Manager() { return static_cast<FakeManager*>(m_manager.Get()); }
    // Sets the state before the callbacks run and does not look at the previous one, so a test can
    // report a start that the host never asked for. Without a manager nothing happens.
    void Report(uint32_t state, bool started)
    {
        if (m_manager.IsNull())
            return;
        Manager()->SetState(state);
        Manager()->Each([started](YVMVoteViewManagerCallback* callback) {
            if (started)
                callback->OnAssessmentStarted();
            else
                callback->OnAssessmentStopped();
        });
    }

    FakeState m_state;
    YDKPtr<YVMVoteViewManager> m_manager;
};

class PollViewFakeModule final : public YOSModuleImpl
{
public:
    explicit PollViewFakeModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Vote View Fake", L"A vote view the notebook's tests drive.", L"crs_pollview_fake.yrf",
                               0, 0x3, {}, {}, {IID_YVMVoteViewFactory}})
    {
    }

protected:
    YOSBOOL CreateServices() override
    {
        // The object has two interface bases, so the cast names the one to register under the
        // factory's id. The test reaches the other through QueryInterface.
        return RegisterService(IID_YVMVoteViewFactory, static_cast<YVMVoteViewFactory*>(new FakeFactory())) ? 1 : 0;
    }
};
} // namespace

YDK_IMPLEMENT_MODULE(PollViewFakeModule)
