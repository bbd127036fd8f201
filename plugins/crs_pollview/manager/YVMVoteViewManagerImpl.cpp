/*
 * Runs votes by joining three sides: the active class and session of the vote model, the receiver,
 * and the windows registered as callbacks. A start claims the shared activity, hands an assessment
 * to the device and waits; the device's events come in through OnEvent and move m_nState from
 * starting to started and back to idle, and _Each tells the windows. Responses find their student
 * through the maps that _RebuildStudentMaps fills. The claim, known by m_nToken, is shared with
 * other managers through g_oVoteSettings, so it is released when an activity ends. A change of the
 * active class ends both activity and session.
 */
#include "YVMVoteViewManagerImpl.h"

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YOSApplication.h"
#include "YOSDebug.h"
#include "YVDEventPosters.h"
#include "YVMListWalk.h"
#include "YVMVoteResults.h"
#include "YVMSelectClassDlg.h"
#include "YVMVoteViewSelfPacedPrint.h"
#include "YVMMessageObject.h"
#include "YVMVoteViewGlobals.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The product id by which OnVoteDeviceConnectionChanged picks the master out of the listed
// devices.
constexpr uint32_t kMasterProduct = 0xFFFFFFFFu;
// Receivers that take attendance report this capability bit.
constexpr uint32_t kCapsAttendance = 0x80000000u;
constexpr uint32_t kFeedbackScore = YVD_FEEDBACK_VALUE;
constexpr uint32_t kFeedbackDone = YVD_FEEDBACK_KIND_2;
// On and off share the flag's kind and differ in the low bits, 1 for on and 2 for off.
constexpr uint32_t kFeedbackFlagOn = YVD_FEEDBACK_FLAG_2 | 1;
constexpr uint32_t kFeedbackFlagOff = YVD_FEEDBACK_FLAG_2 | 2;

template <class T> T* EventObject(void* value)
{
    // The pointer is read as a YOSInterface first and then cast down to T, which keeps the address
    // right when T has several bases. Nothing checks that the object is a T: the caller must know
    // it from the event's code.
    return value != nullptr ? static_cast<T*>(static_cast<YOSInterface*>(value)) : nullptr;
}

// The second object of a vote model record (a class event's student).
YVMStudent* SecondStudent(const YOS_EVENT_RECORD* record)
{
    // A record that ends before `third` is not read as YVM_EVENT_VALUES, since its second object
    // would lie past the end.
    if (record->size < offsetof(YVM_EVENT_VALUES, third))
        return nullptr;
    const YVM_EVENT_VALUES* values = reinterpret_cast<const YVM_EVENT_VALUES*>(record);
    return values->secondAccessor != nullptr ? EventObject<YVMStudent>(values->secondAccessor(values->second, 1))
                                             : nullptr;
}

bool SameDay(const YOS_SYSTEM_TIME& a, const YOS_SYSTEM_TIME& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

YOS_SYSTEM_TIME Today()
{
    // Without the system object the date is all zeros.
    return !g_oSystem.IsNull() ? g_oSystem->GetLocalTime() : YOS_SYSTEM_TIME{};
}

std::wstring SessionBaseName(int32_t type)
{
    // Stays null for a type not listed here. The name is then empty, as it is when the module has
    // no such string.
    const wchar_t* key = nullptr;
    if (type == YVM_SESSION_TEST)
        key = L"STR_SESSION_TYPE_TEST";
    else if (type == YVM_SESSION_HOMEWORK)
        key = L"STR_SESSION_TYPE_HOMEWORK";
    else if (type == YVM_SESSION_OTHER)
        key = L"STR_SESSION_TYPE_MISC";
    const wchar_t* text = key != nullptr ? YDKGetModuleString(key) : nullptr;
    return text != nullptr ? text : L"";
}

// Whether the class has a session of that name dated on that day.
bool HasSessionNamed(YVMClass* classObject, const std::wstring& name, const YOS_SYSTEM_TIME& day)
{
    YDKPtr<YOSList> sessions;
    if (!classObject->GetSessions(&sessions, 0))
        return false;
    // ForEach cannot be left early; once this is set, the rest of the sessions are passed over
    // without being read.
    bool found = false;
    ForEach<YVMSession>(sessions, [&](YVMSession* session) {
        YDKPtr<YOSString> text;
        YOS_SYSTEM_TIME date{};
        if (!found && session->GetName(&text) && !text.IsNull() && name == text->GetBuffer() &&
            session->GetDate(&date) && SameDay(date, day))
            found = true;
    });
    return found;
}
} // namespace

// Each step needs what the ones before it made: the event manager is built from host and listener,
// and the sources are added to the event manager. A missing global leaves its part out instead of
// failing the construction, so the members stay null and the methods test them.
YVMVoteViewManagerImpl::YVMVoteViewManagerImpl(YWSWindow* host) : m_nToken(YVMMessageObject::NewToken())
{
    if (host != nullptr)
        m_host = YDKPtr<YWSWindow>(host);
    else if (!g_oWindowFactory.IsNull())
    {
        g_oWindowFactory->CreateWindow(L"Vote Manager Dummy Host Window", 0, 0, 0, 0, 0, 0, nullptr, &m_host);
        // Tells the destructor whether to destroy the window. A host given by the caller is only
        // released.
        m_bOwnHost = !m_host.IsNull();
    }
    if (!g_oEventFactory.IsNull())
        g_oEventFactory->CreateEventListener(this, 0, &m_listener);
    if (!m_host.IsNull() && !m_listener.IsNull())
    {
        m_pEventManager = new YDKEventManager(m_host, m_listener);
        // An event manager that is not valid is dropped and the pointer cleared, so that one null
        // test covers both failures from here on.
        if (!m_pEventManager->IsValid())
        {
            m_pEventManager->Release();
            m_pEventManager = nullptr;
        }
        else
            m_host->AddCallback(m_listener);
    }
    if (m_pEventManager == nullptr)
        YDK_LOG(YOS_LOG_ERROR, this, L"YVMVoteViewManagerImpl: no event manager; the manager hears no events");
    // Listening starts before the device list is read below, so a receiver that connects in
    // between is not missed. Hearing of it twice does no harm, as _OnMaster ignores a master while
    // one is held.
    if (m_pEventManager != nullptr && !g_oVoteDeviceManager.IsNull() &&
        g_oVoteDeviceManager->GetEventSource(&m_deviceManagerSource))
        m_pEventManager->AddListener(m_deviceManagerSource);
    if (!g_oVoteDeviceManager.IsNull())
    {
        // A receiver that is already connected.
        YDKPtr<YOSList> devices;
        if (g_oVoteDeviceManager->GetDevices(&devices))
            ForEach<YVDDevice>(devices, [this](YVDDevice* device) { OnVoteDeviceConnectionChanged(device); });
    }
    if (m_pEventManager != nullptr && !g_oVoteManager.IsNull() && g_oVoteManager->GetEventSource(&m_voteModelSource))
        m_pEventManager->AddListener(m_voteModelSource);
    if (m_pEventManager != nullptr && !g_oVoteSettings.IsNull() && g_oVoteSettings->GetEventSource(&m_settingsSource))
        m_pEventManager->AddListener(m_settingsSource);
    // Set only on the message bus host. The flag tells the destructor to remove the listener and
    // lets OnEvent take application events.
    if (g_bMessageBusHost && !g_oApplicationManager.IsNull() && !m_listener.IsNull())
        m_bApplicationListener = g_oApplicationManager->AddListener(m_listener) != 0;
}

YVMVoteViewManagerImpl::~YVMVoteViewManagerImpl()
{
    // The activity ends while the device, the windows and the UI can still be reached; the steps
    // below take these away one after the other.
    if (m_nState != YVM_ASSESSMENT_IDLE)
        EndActivity();
    _SetSession(nullptr);
    // Waits for a program's end being handled on the casting thread.
    if (m_bApplicationListener)
        g_oApplicationManager->RemoveListener(m_listener);
    if (!m_host.IsNull() && !m_listener.IsNull() && m_pEventManager != nullptr)
        m_host->RemoveCallback(m_listener, 1);
    if (m_pEventManager != nullptr)
    {
        if (!m_settingsSource.IsNull())
            m_pEventManager->RemoveListener(m_settingsSource);
        if (!m_voteModelSource.IsNull())
            m_pEventManager->RemoveListener(m_voteModelSource);
        if (!m_deviceManagerSource.IsNull())
            m_pEventManager->RemoveListener(m_deviceManagerSource);
    }
    // Needs the event manager to stop listening to the device, so it comes before that is
    // released.
    _ReleaseDevice();
    // Posted calls that did not run yet are dropped with it.
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    m_listener.Release();
    m_students.clear();
    m_handsets.clear();
    m_questions.Release();
    m_assessment.Release();
    m_activeClass.Release();
    // The window may have been destroyed already, so it is asked first.
    if (m_bOwnHost && !m_host->IsDestroyed())
        m_host->Destroy();
    m_host.Release();
}

YOSBOOL YVMVoteViewManagerImpl::QueryInterface(const YOSIID& id, void** out)
{
    // The details interface is a base of its own with its own address, so it needs this cast and a
    // reference for the caller. Other ids go on to the helper.
    if (out != nullptr && YOSIsEqualId(id, IID_YVMVoteViewManagerDetails))
    {
        Retain();
        *out = static_cast<YVMVoteViewManagerDetails*>(this);
        return 1;
    }
    return YOSQueryInterfaceAs<YVMVoteViewManager>(static_cast<YVMVoteViewManager*>(this), id, out);
}

YOSBOOL YVMVoteViewManagerImpl::GetHostWindow(YWSWindow** out)
{
    if (out == nullptr)
        return 0;
    *out = m_host.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

// Walks a copy, so that a removal cannot break the loop, and looks each entry up in the live set
// before the call. With A, B and C registered and A removing B, A and C are told. A window added
// during the walk is not told of this event.
template <class Call> void YVMVoteViewManagerImpl::_Each(Call call)
{
    // A window may remove itself (or another) while it is told.
    const std::set<YVMVoteViewManagerCallback*> callbacks = m_callbacks;
    for (YVMVoteViewManagerCallback* callback : callbacks)
        if (m_callbacks.count(callback) != 0)
            call(callback);
}

// ---- callbacks

void YVMVoteViewManagerImpl::AddCallback(YVMVoteViewManagerCallback* callback)
{
    // A second registration of the same callback returns here and is not told the state again.
    if (callback == nullptr || !m_callbacks.insert(callback).second)
        return;
    // The newcomer is brought up to date as if it had heard the events: the classes first, then
    // the receiver, then the active class.
    if (!g_oVoteManager.IsNull())
    {
        YDKPtr<YOSList> classes;
        if (g_oVoteManager->GetClasses(&classes, 1))
            ForEach<YVMClass>(classes, [callback](YVMClass* classObject) { callback->OnClassCreated(classObject); });
    }
    if (!m_device.IsNull())
        callback->OnVoteDeviceConnectionChanged(m_device.Get());
    YDKPtr<YVMClass> active;
    if (!g_oVoteManager.IsNull())
        g_oVoteManager->GetActiveClass(&active);
    // While this is false, _OnActiveClass leaves the student flags alone: a window that registers
    // must not wipe them.
    m_bClassInitDone = false;
    // When the class is new to this manager, _OnActiveClass tells all windows, this one included.
    // Otherwise only the newcomer is told, below.
    if (!m_bClassKnown || active.Get() != m_activeClass.Get())
        _OnActiveClass(active);
    else
        // Every window needs the class it starts with, not only the first.
        callback->OnClassChanged(m_activeClass.Get());
    m_bClassInitDone = true;
}

void YVMVoteViewManagerImpl::RemoveCallback(YVMVoteViewManagerCallback* callback)
{
    m_callbacks.erase(callback);
}

// ---- sessions

YOSBOOL YVMVoteViewManagerImpl::StartSession(int32_t type)
{
    // Takes in a change of class whose event has not arrived yet. Otherwise that event would end
    // the session made here, since _OnActiveClass drops the current session.
    FollowActiveClass();
    YDKPtr<YVMClass> classObject;
    if (!GetActiveClassOrAsk(&classObject) || classObject.IsNull())
        return 0;
    const std::wstring base = SessionBaseName(type);
    const YOS_SYSTEM_TIME today = Today();
    std::wstring name = base;
    // The first session of a day has the plain name, the next ones get "[2]", "[3]" and so on: n
    // is raised before it is used, so "[1]" is not given.
    for (int32_t n = 1; HasSessionNamed(classObject, name, today);)
    {
        ++n;
        wchar_t numbered[512];
        std::swprintf(numbered, sizeof(numbered) / sizeof(numbered[0]), L"%ls[%d]", base.c_str(), n);
        name = numbered;
    }
    YDKPtr<YVMSession> session;
    if (!classObject->CreateSessionNow(name.c_str(), type, &session) || session.IsNull())
        return 0;
    // Done before _SetSession tells the windows, so that they read the session with its weight.
    session->SetWeight(1);
    _SetSession(session);
    return 1;
}

void YVMVoteViewManagerImpl::EndSession()
{
    if (!m_session.IsNull())
        _SetSession(nullptr);
}

YOSBOOL YVMVoteViewManagerImpl::GetSession(YVMSession** out)
{
    if (out == nullptr)
        return 0;
    *out = m_session.Get();
    if (*out == nullptr)
        return 0;
    (*out)->Retain();
    return 1;
}

void YVMVoteViewManagerImpl::_SetSession(YVMSession* session)
{
    // The students who responded belong to the old session, so the set is emptied even when no new
    // session follows.
    m_responded.clear();
    if (!m_session.IsNull())
    {
        // Polls of the anonymous class leave no sessions behind.
        YDKPtr<YVMClass> owner;
        // Deleted while m_session still holds it. Kind, questions and assessment go along with it,
        // since they belong to that session's activity.
        if (m_session->GetClass(&owner) && !owner.IsNull() && owner->IsHidden())
            owner->DeleteSession(m_session);
        m_nKind = YVM_ASSESSMENT_NONE;
        m_questions.Release();
        m_assessment.Release();
        m_session.Release();
    }
    if (session != nullptr)
        m_session = YDKPtr<YVMSession>(session);
    // Sent for a session that ended as well; a window asks GetSession, which returns 0 when there
    // is none.
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnSessionChanged(); });
}

// ---- device and settings

YOSBOOL YVMVoteViewManagerImpl::CanStartAssessment()
{
    // Needs a held receiver and an activity that is free or already ours. Without the settings
    // object there is no one to share with, and it counts as free. The event handlers use the same
    // test to ignore reports that belong to another manager's activity.
    return !m_device.IsNull() && (g_oVoteSettings.IsNull() || g_oVoteSettings->IsActivityOwnerOrFree(m_nToken)) ? 1
                                                                                                                  : 0;
}

YOSBOOL YVMVoteViewManagerImpl::IsDeviceReady()
{
    return m_nState == YVM_ASSESSMENT_IDLE && CanStartAssessment() ? 1 : 0;
}

YOSBOOL YVMVoteViewManagerImpl::CanTakeAttendance()
{
    // IsDeviceReady comes first because it makes sure that m_device is not null before its
    // capabilities are read.
    return IsDeviceReady() && (m_device->GetCapabilities(0) & kCapsAttendance) != 0 ? 1 : 0;
}

uint32_t YVMVoteViewManagerImpl::GetButtonsMode()
{
    // Without settings the mode is 1, which YVMAssessmentOptions treats apart from 0 and from all
    // other values.
    return !g_oVoteSettings.IsNull() ? static_cast<uint32_t>(g_oVoteSettings->GetButtonsMode()) : 1;
}

YOSBOOL YVMVoteViewManagerImpl::GetSelfPacedShowScore()
{
    return g_oVoteSettings.IsNull() || g_oVoteSettings->GetSelfPacedShowScore() ? 1 : 0;
}

YOSBOOL YVMVoteViewManagerImpl::GetCaptureImage()
{
    return g_oVoteSettings.IsNull() || g_oVoteSettings->GetCaptureImage() ? 1 : 0;
}

// ---- activities

uint32_t YVMDeviceQuestionType(int32_t type)
{
    // 0 means that the device has no such type; YVMMakeDeviceQuestion then leaves the type as the
    // factory made it.
    switch (type)
    {
    case YVM_QUESTION_TRUE_FALSE: return YVD_QUESTION_TWO_KEY_1;
    case YVM_QUESTION_MULTIPLE_CHOICE: return YVD_QUESTION_CHOICE_1;
    case YVM_QUESTION_MULTIPLE_ANSWER: return YVD_QUESTION_CHOICE_2;
    case YVM_QUESTION_ALPHA: return YVD_QUESTION_ENTRY_2;
    case YVM_QUESTION_NUMERIC: return YVD_QUESTION_ENTRY_1;
    case YVM_QUESTION_ESSAY: return YVD_QUESTION_ENTRY_3;
    default: return 0;
    }
}

uint32_t YVMAssessmentOptions(uint32_t kind, uint32_t buttonsMode)
{
    if (kind == YVM_ASSESSMENT_ATTENDANCE)
        return 0x20600u;
    // The buttons mode adds the same bits in both returns: mode 1 adds 0x60000, mode 0 nothing,
    // other modes 0x20000. So 0x403C00 becomes 0x463C00 in mode 1. A change to these bits has to
    // be made in both lines.
    if (kind == YVM_ASSESSMENT_SELF_PACED)
        return buttonsMode == 0 ? 0x403C00u : buttonsMode == 1 ? 0x463C00u : 0x423C00u;
    return buttonsMode == 0 ? 0u : buttonsMode == 1 ? 0x60000u : 0x20000u;
}

bool YVMMakeDeviceQuestion(YVMQuestion* question, YVDQuestion** out)
{
    *out = nullptr;
    YDKPtr<YVDQuestion> made;
    if (question == nullptr || g_oVoteDeviceFactory.IsNull() || !g_oVoteDeviceFactory->CreateQuestion(&made) ||
        made.IsNull())
        return false;
    const uint32_t type = YVMDeviceQuestionType(question->GetType());
    if (type != 0)
        made->SetType(type);
    // Text, answers and the required count are optional: what cannot be read keeps the factory's
    // value, and the question is still handed out.
    YDKPtr<YOSString> text;
    if (question->GetText(&text) && !text.IsNull())
        made->SetText(text);
    YDKPtr<YOSArray> answers;
    if (question->GetAnswers(&answers) && !answers.IsNull())
        made->SetAnswers(answers);
    // The device's responses carry this id back, and _ActivityQuestion uses it to find the model's
    // question again.
    made->SetID(static_cast<uint32_t>(question->GetID()));
    int32_t required = 0;
    if (question->GetRequiredResponses(&required))
        made->SetExtraValue(static_cast<uint32_t>(required));
    *out = made.Detach();
    return true;
}

// Passes exactly two numbers on. The format must ask for no more than these, and of their size;
// callers with fewer give 0.
void YVMVoteViewManagerImpl::_LogLevel(int32_t level, const char* function, const wchar_t* format, uint32_t a,
                                       uint32_t b)
{
    if (!g_oDebug.IsNull())
        g_oDebug->LogFormat("YVMVoteViewManagerImpl", __LINE__, function, level, YOS_LOG_FLAG_SHARED, 0, this, format,
                            a, b);
}

bool YVMVoteViewManagerImpl::_ClaimActivity(const char* function)
{
    // Without settings there is nothing to claim. On false the reason is already logged, so the
    // callers just return.
    if (g_oVoteSettings.IsNull() || g_oVoteSettings->AcquireActivity(m_nToken))
        return true;
    // The refusal is otherwise silent: say who holds the activity (process
    // -1: no one, so no system program answered the claim).
    const YVMOwner owner = g_oVoteSettings->GetActivityOwner();
    _LogLevel(YOS_LOG_ERROR, function,
              L"The vote activity was not granted: held by process %d (token %u), or no system program "
              L"answered; nothing starts\n",
              static_cast<uint32_t>(owner.process), owner.token);
    return false;
}

// The caller must hold the claim and have set m_device, m_assessment and m_nKind. A refusal gives
// the claim back here, while putting back the kind and the questions is left to the caller.
bool YVMVoteViewManagerImpl::_StartOnDevice()
{
    if (!m_device->StartAssessment(m_assessment))
    {
        if (!g_oVoteSettings.IsNull())
            g_oVoteSettings->ReleaseActivity(m_nToken);
        return false;
    }
    // Set before the windows are told, so that they see the start under way. It becomes STARTED
    // only with the device's own report.
    m_nState = YVM_ASSESSMENT_STARTING;
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStarting(); });
    return true;
}

YOSBOOL YVMVoteViewManagerImpl::StartAssessment(YOSList* questions, YOSBOOL selfPaced)
{
    // Tested before the claim, so that a call with nothing to start does not take the activity.
    if (questions == nullptr || questions->GetCount() == 0 || m_device.IsNull())
        return 0;
    // Refused also when this manager runs one already.
    if (!_ClaimActivity("StartAssessment"))
        return 0;
    // A start the device refuses leaves the last activity's kind and
    // questions as they were.
    const uint32_t lastKind = m_nKind;
    YDKPtr<YOSList> lastQuestions = m_questions;
    YDKPtr<YVDAssessment> lastAssessment = m_assessment;
    m_nKind = selfPaced ? YVM_ASSESSMENT_SELF_PACED : YVM_ASSESSMENT_QUESTIONS;
    // A new list is made instead of emptying the old one, because lastQuestions still refers to
    // that object and may be put back.
    m_questions.Release();
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateList(&m_questions);
    m_assessment.Release();
    if (!g_oVoteDeviceFactory.IsNull())
        g_oVoteDeviceFactory->CreateAssessment(&m_assessment);
    if (m_assessment.IsNull() || m_questions.IsNull())
    {
        if (!g_oVoteSettings.IsNull())
            g_oVoteSettings->ReleaseActivity(m_nToken);
        return 0;
    }
    // A new activity starts without answers or feedback of the last one.
    m_responded.clear();
    m_scoreFeedbackSent.clear();
    // One pass fills both: m_questions keeps the model's questions, in which a response finds its
    // target by id, and m_assessment gets the versions for the device.
    ForEach<YVMQuestion>(questions, [this](YVMQuestion* question) {
        m_questions->AddTail(question);
        YDKPtr<YVDQuestion> converted;
        if (YVMMakeDeviceQuestion(question, &converted))
            m_assessment->AddQuestion(converted);
    });
    m_assessment->SetOptions(YVMAssessmentOptions(m_nKind, GetButtonsMode()));
    if (_StartOnDevice())
        return 1;
    // The device refused: the kept kind, questions and assessment come back, so results of the
    // last poll can still be asked for.
    m_nKind = lastKind;
    m_questions = lastQuestions;
    m_assessment = lastAssessment;
    return 0;
}

void YVMVoteViewManagerImpl::_StopOnDevice(bool letGoWhenUnplugged)
{
    // Stays STOPPING until the device reports the end. Where no report is to be expected, because
    // there is no device or it refused the stop, the state goes to IDLE at once; otherwise no new
    // start would be possible.
    m_nState = YVM_ASSESSMENT_STOPPING;
    if (!m_device.IsNull())
    {
        if (!g_oVoteSettings.IsNull())
            g_oVoteSettings->ReleaseActivity(m_nToken);
        if (!m_device->StopAssessment())
            m_nState = YVM_ASSESSMENT_IDLE;
        // _OnMaster keeps a receiver that is unplugged during an activity, so that the stop can
        // still reach it. It is let go here.
        if (letGoWhenUnplugged && !m_device->IsAttached())
            _ReleaseDevice();
    }
    else
        m_nState = YVM_ASSESSMENT_IDLE;
}

void YVMVoteViewManagerImpl::StopAssessment()
{
    // Returns without telling the windows when nothing runs, so a caller such as _OnActiveClass
    // need not ask first.
    if (m_nState == YVM_ASSESSMENT_IDLE)
        return;
    _StopOnDevice(true);
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStopping(); });
}

YOSBOOL YVMVoteViewManagerImpl::StartAttendance()
{
    YDKPtr<YVMClass> classObject;
    // The class is settled before the claim, so the activity is not held against others while the
    // selection dialog is open.
    if (m_nState != YVM_ASSESSMENT_IDLE || !GetActiveClassOrAsk(&classObject) || m_device.IsNull())
        return 0;
    if (!_ClaimActivity("StartAttendance"))
        return 0;
    YDKPtr<YVDAssessment> assessment;
    YDKPtr<YVDQuestion> question;
    YDKPtr<YOSArray> answers;
    YDKPtr<YOSString> empty;
    if (g_oVoteDeviceFactory.IsNull() || !g_oVoteDeviceFactory->CreateAssessment(&assessment) ||
        !g_oVoteDeviceFactory->CreateQuestion(&question) || g_oObjectFactory.IsNull() ||
        !g_oObjectFactory->CreateArray(&answers) || !g_oObjectFactory->CreateString(L"", &empty))
    {
        if (!g_oVoteSettings.IsNull())
            g_oVoteSettings->ReleaseActivity(m_nToken);
        return 0;
    }
    // Attendance is a single question with id 0 and two empty answers. Which answer is pressed
    // does not matter: _MarkPresent looks only at the student.
    answers->Add(empty);
    answers->Add(empty);
    question->SetType(0);
    question->SetAnswers(answers);
    question->SetID(0);
    assessment->AddQuestion(question);
    assessment->SetOptions(YVMAssessmentOptions(YVM_ASSESSMENT_ATTENDANCE, 0));
    // The windows that hear the start see the attendance kind.
    const uint32_t lastKind = m_nKind;
    YDKPtr<YVDAssessment> lastAssessment = m_assessment;
    m_assessment = assessment;
    m_nKind = YVM_ASSESSMENT_ATTENDANCE;
    if (_StartOnDevice())
        return 1;
    m_nKind = lastKind;
    m_assessment = lastAssessment;
    return 0;
}

void YVMVoteViewManagerImpl::StopAttendance()
{
    if (m_nKind != YVM_ASSESSMENT_ATTENDANCE || m_nState == YVM_ASSESSMENT_IDLE)
        return;
    // Attendance keeps an unplugged receiver.
    _StopOnDevice(false);
    // StopAssessment leaves the kind as it was, for IsPollFinished to read. Attendance has no
    // result to show, so its kind is cleared.
    m_nKind = YVM_ASSESSMENT_NONE;
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStopping(); });
}

void YVMVoteViewManagerImpl::PrintSelfPacedTest()
{
    YDKPtr<YVMClass> classObject;
    if (!GetActiveClassOrAsk(&classObject) || classObject.IsNull())
        return;
    YDKPtr<YOSString> name;
    classObject->GetName(&name);
    YVMVoteViewSelfPacedPrint* print = new YVMVoteViewSelfPacedPrint(m_pUI);
    print->Print(!name.IsNull() ? name->GetBuffer() : L"");
    print->Release();
}

YOSBOOL YVMVoteViewManagerImpl::GetQuestionResults(YVMQuestion* question, YOSXMLElement** out)
{
    YDKPtr<YVMQuestion> first;
    // Without a question: the first of the running poll.
    if (question == nullptr && m_nKind == YVM_ASSESSMENT_QUESTIONS && !m_questions.IsNull())
        ForEach<YVMQuestion>(m_questions, [&first](YVMQuestion* each) {
            if (first.IsNull())
                first = YDKPtr<YVMQuestion>(each);
        });
    // With no question given and no poll to take one from, the builder gets null, returns false
    // and leaves *out null.
    return YVMBuildQuestionResult(question != nullptr ? question : first.Get(), out) ? 1 : 0;
}

YOSBOOL YVMVoteViewManagerImpl::GetSessionResults(YVMSession* session, YOSXMLElement** out)
{
    return YVMBuildSessionResult(session != nullptr ? session : m_session.Get(), out) ? 1 : 0;
}

// ---- feedback and flags

bool YVMVoteViewManagerImpl::_MakeFeedback(YVMStudent* student, uint32_t kind, YVDFeedback** out)
{
    *out = nullptr;
    YDKPtr<YVDFeedback> feedback;
    if (student == nullptr || g_oVoteDeviceFactory.IsNull() || !g_oVoteDeviceFactory->CreateFeedback(&feedback) ||
        feedback.IsNull())
        return false;
    float score = 0;
    float possible = 0;
    int32_t time = 0;
    // False without a session as well as for a student without a score; the percent sent is then
    // 0.
    const bool scored = !m_session.IsNull() && m_session->GetStudentScore(student, &score, &possible, &time);
    // The score kind turns into the done kind when a session is open but the student has no score
    // in it, or when the settings hide scores. Without a session the score kind stays, with the
    // value 0.
    if (kind == kFeedbackScore && ((!m_session.IsNull() && !scored) || !GetSelfPacedShowScore()))
        kind = kFeedbackDone;
    YDKPtr<YVMClass> active;
    // The active class is needed for the handset number, so without one no feedback is made.
    if (g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active) || active.IsNull())
        return false;
    int32_t handset = -1;
    active->GetHandsetID(student, &handset);
    // No possible points: 0 percent.
    const int32_t percent = scored && possible > 0 ? static_cast<int32_t>(std::floor(score / possible * 100)) : 0;
    // Rounded down: 2 points of 3 are sent as 66.
    feedback->SetValue(percent);
    feedback->SetStudentID(student->GetID());
    feedback->SetUnit(handset);
    feedback->SetKind(kind);
    *out = feedback.Detach();
    return true;
}

bool YVMVoteViewManagerImpl::_SendAlone(YVDFeedback* feedback)
{
    YDKPtr<YOSList> list;
    if (m_device.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&list))
        return false;
    // The device takes feedback as a list, so a single one is wrapped in a list of its own.
    list->AddTail(feedback);
    return m_device->SendFeedback(list, 1) != 0;
}

void YVMVoteViewManagerImpl::_SendScoreOnce(YVMStudent* student)
{
    // The ids stay in the set until StartAssessment, RequestPolling or RequestSelfPaced empties
    // it. Until then a second call for the same student does nothing.
    if (student == nullptr || m_scoreFeedbackSent.count(student->GetID()) != 0)
        return;
    YDKPtr<YVDFeedback> feedback;
    if (!_MakeFeedback(student, kFeedbackScore, &feedback))
        return;
    _SendAlone(feedback);
    // The result of the send is not looked at: a student counts as served once a feedback could be
    // made.
    m_scoreFeedbackSent.insert(student->GetID());
}

void YVMVoteViewManagerImpl::SendFeedbackToClass(uint32_t kind)
{
    YDKPtr<YVMClass> classObject;
    YDKPtr<YOSList> students;
    if (m_device.IsNull() || !GetActiveClassOrAsk(&classObject) || !classObject->GetStudents(&students))
        return;
    YDKPtr<YOSList> collected;
    ForEach<YVMStudent>(students, [&](YVMStudent* student) {
        // Scores go out one by one through the guard against repeats. Other kinds are collected
        // and sent in one call after the loop.
        if (kind == kFeedbackScore)
            return _SendScoreOnce(student);
        YDKPtr<YVDFeedback> feedback;
        if (!_MakeFeedback(student, kind, &feedback))
            return;
        // The list is made with the first feedback and so stays null for an empty class, which the
        // test after the loop relies on.
        if (collected.IsNull() && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&collected)))
            return;
        collected->AddTail(feedback);
    });
    if (!collected.IsNull() && collected->GetCount() != 0)
        m_device->SendFeedback(collected, 1);
}

void YVMVoteViewManagerImpl::_SendStudentFlags()
{
    YDKPtr<YVMClass> active;
    if (g_oVoteSettings.IsNull() || g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&active) ||
        active.IsNull())
        return;
    // Only the bus host sends the flags. An entry with value 0 is sent too, as the off kind, so
    // that a flag taken back reaches the handset. Students that the vote manager does not find are
    // passed over.
    if (g_bMessageBusHost && !m_device.IsNull())
        for (const auto& entry : g_oVoteSettings->GetStudentFlags())
        {
            YDKPtr<YVDFeedback> feedback;
            YDKPtr<YVMStudent> student;
            if (g_oVoteDeviceFactory.IsNull() || !g_oVoteDeviceFactory->CreateFeedback(&feedback) ||
                feedback.IsNull() || !g_oVoteManager->GetStudent(entry.first, &student) || student.IsNull())
                continue;
            int32_t handset = -1;
            active->GetHandsetID(student, &handset);
            feedback->SetStudentID(entry.first);
            feedback->SetUnit(handset);
            feedback->SetKind(entry.second != 0 ? kFeedbackFlagOn : kFeedbackFlagOff);
            _SendAlone(feedback);
        }
}

// ---- device reports

void YVMVoteViewManagerImpl::OnVoteDeviceAssessmentStarted(YVDDevice* device)
{
    const uint32_t number = device != nullptr ? device->GetDeviceID() : 0;
    const uint32_t uid = device != nullptr ? static_cast<uint32_t>(device->GetUID()) : 0;
    // The state moves on only from STARTING. A report in another state is logged as an error and
    // leaves it alone, while the windows are told in both cases.
    if (m_nState == YVM_ASSESSMENT_STARTING)
    {
        _LogLevel(YOS_LOG_STATUS, "OnVoteDeviceAssessmentStarted", L"Vote Device Assessment Started: 0x%x-0x%x\n",
                  number, uid);
        m_nState = YVM_ASSESSMENT_STARTED;
    }
    else
        _LogLevel(YOS_LOG_ERROR, "OnVoteDeviceAssessmentStarted",
                  L"Unexpected Assessment Started Message: 0x%x-0x%x\n", number, uid);
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStarted(); });
}

void YVMVoteViewManagerImpl::OnVoteDeviceAssessmentStopped(YVDDevice* device)
{
    _LogLevel(YOS_LOG_STATUS, "OnVoteDeviceAssessmentStopped", L"Vote Device Assessment Stopped: 0x%x-0x%x\n",
              device != nullptr ? device->GetDeviceID() : 0,
              device != nullptr ? static_cast<uint32_t>(device->GetUID()) : 0);
    // When _StopOnDevice has already gone to IDLE, a late report ends here and the windows do not
    // hear of a second stop.
    if (m_nState != YVM_ASSESSMENT_STARTING && m_nState != YVM_ASSESSMENT_STARTED &&
        m_nState != YVM_ASSESSMENT_STOPPING)
        return;
    // Read before the state is overwritten: STOPPING means that this manager asked for the stop
    // and has already released the claim.
    const bool endedByDevice = m_nState != YVM_ASSESSMENT_STOPPING;
    // Set before the calls below, so that a further stop report is turned away above and a window
    // may start the next activity from its callback.
    m_nState = YVM_ASSESSMENT_IDLE;
    if (endedByDevice)
    {
        // A start the receiver refused, or a vote it closed, ends here
        // without a stop of ours: the activity is free again, and the
        // devices let go of the assessment so that the next start finds
        // them free.
        if (!g_oVoteSettings.IsNull())
            g_oVoteSettings->ReleaseActivity(m_nToken);
        if (!m_device.IsNull())
            m_device->StopAssessment();
    }
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnAssessmentStopped(); });
    // A self-paced test keeps its set of finished students after the stop; the other kinds go back
    // to 0.
    if (m_nKind != YVM_ASSESSMENT_SELF_PACED)
        _ClearResponded();
}

void YVMVoteViewManagerImpl::_ClearResponded()
{
    m_responded.clear();
    _Each([](YVMVoteViewManagerCallback* callback) { callback->OnResponseCountChanged(0); });
}

void YVMVoteViewManagerImpl::_MarkResponded(YVMStudent* student)
{
    // A set of ids, so a student who answers twice counts once.
    m_responded.insert(student->GetID());
    const uint32_t count = static_cast<uint32_t>(m_responded.size());
    _Each([student, count](YVMVoteViewManagerCallback* callback) {
        callback->OnStudentResponded(student);
        callback->OnResponseCountChanged(count);
    });
    // The activity ends by itself once the whole class has responded: with 25 students, at the
    // 25th different one. An empty map is excluded, or 0 of 0 would count as everyone.
    if (!m_students.empty() && m_students.size() == m_responded.size())
        EndActivity();
}

YVMQuestion* YVMVoteViewManagerImpl::_ActivityQuestion(int32_t id)
{
    // The pointer returned is borrowed and valid while m_questions holds the question. Without a
    // list, or without that id, it is null.
    YVMQuestion* found = nullptr;
    ForEach<YVMQuestion>(m_questions, [&](YVMQuestion* question) {
        if (found == nullptr && question->GetID() == id)
            found = question;
    });
    return found;
}

void YVMVoteViewManagerImpl::OnVoteDeviceAssessmentResponse(YVDDevice*, YVDResponse* response)
{
    if (response == nullptr)
        return;
    // Only students of the active class count: a peer's student id is not
    // looked up among every student of the gradebook.
    YVMStudent* student = nullptr;
    // An id of -1 means that the device knows only the handset, and the student is then looked up
    // by the unit number.
    const int32_t studentId = response->GetStudentID();
    if (studentId == -1)
    {
        const auto found = m_handsets.find(response->GetUnit());
        student = found != m_handsets.end() ? found->second.Get() : nullptr;
    }
    else
    {
        const auto found = m_students.find(studentId);
        student = found != m_students.end() ? found->second.Get() : nullptr;
    }
    // Nothing answered reads as -1.
    const int32_t summary = response->GetResponse();
    const uint32_t value = summary == -1 ? 0 : static_cast<uint32_t>(summary);
    // The text and multiple values are left out by comparing the whole value, so that such an
    // answer is not taken for a flag press because of this bit.
    if ((value & YVD_RESPONSE_KEY_11) != 0 && value != static_cast<uint32_t>(YVD_RESPONSE_TEXT) &&
        value != static_cast<uint32_t>(YVD_RESPONSE_MULTIPLE))
    {
        // A student-flag press: the bus host keeps the flags for everyone,
        // and only its own manager toggles (every manager hears the press).
        const bool keeper = g_oVoteViewManager.IsNull() || g_oVoteViewManager.Get() == this;
        // Each press turns the flag over: 0 becomes 1, anything else 0. This stands before the
        // activity checks below, so a press counts even when no vote is running.
        if (g_bMessageBusHost && keeper && student != nullptr && !g_oVoteSettings.IsNull())
            g_oVoteSettings->SetStudentFlag(student->GetID(),
                                            g_oVoteSettings->GetStudentFlag(student->GetID()) == 0 ? 1 : 0);
        return;
    }
    // Responses to an activity that another manager holds are dropped here without an error in the
    // log.
    if (!CanStartAssessment())
        return;
    if (student == nullptr || m_nState == YVM_ASSESSMENT_IDLE)
        return _LogLevel(YOS_LOG_ERROR, "OnVoteDeviceAssessmentResponse",
                         L"Vote Assessment Response with no student!\n", 0, 0);
    // Must come before the question lookup, because attendance does not put its question into
    // m_questions.
    if (m_nKind == YVM_ASSESSMENT_ATTENDANCE)
        return _MarkPresent(student);
    // In a self-paced test this value means that the student is finished and is not stored as an
    // answer. Answers to the single questions are stored further down without counting the student
    // as done.
    if (m_nKind == YVM_ASSESSMENT_SELF_PACED && value == YVD_RESPONSE_HELP)
    {
        // The maps own the student, and _MarkResponded can end the activity and run the windows'
        // callbacks, which may rebuild the maps. This reference keeps the student alive for the
        // line after it.
        YDKPtr<YVMStudent> held(student);
        _MarkResponded(student);
        return _SendScoreOnce(held);
    }
    const int32_t questionId = response->GetQuestionID();
    YVMQuestion* question = _ActivityQuestion(questionId);
    if (question == nullptr)
        return _LogLevel(YOS_LOG_ERROR, "OnVoteDeviceAssessmentResponse", L"Could not find question with ID=%d!\n",
                         static_cast<uint32_t>(questionId), 0);
    // The device's spare word carries the handset's response time.
    const int32_t time = response->GetValue() > 0 ? response->GetValue() : 0;
    const int32_t type = question->GetType();
    // Stays false for a text question without texts, and for a choice with none of the low five
    // bits set. These are the bits for A to E: 0x5 is stored as A and C together.
    bool stored = false;
    if (type >= YVM_QUESTION_ALPHA && type <= YVM_QUESTION_ESSAY)
    {
        YDKPtr<YOSArray> texts;
        stored = response->GetTexts(&texts) && !texts.IsNull() && question->SetTextResponse(student, texts, time);
    }
    else if ((value & 0x1Fu) != 0)
        stored = question->SetResponse(student, static_cast<int32_t>(value & 0x1Fu), time) != 0;
    if (!stored)
        return _LogLevel(YOS_LOG_ERROR, "OnVoteDeviceAssessmentResponse",
                         L"Vote Assessment Response not stored: question %d, value 0x%x\n",
                         static_cast<uint32_t>(questionId), value);
    // In a poll the stored answer itself counts the student as done, which may end the poll.
    if (m_nKind == YVM_ASSESSMENT_QUESTIONS)
    {
        YDKPtr<YVMStudent> held(student);
        _MarkResponded(held);
    }
}

void YVMVoteViewManagerImpl::_MarkPresent(YVMStudent* student)
{
    YDKPtr<YVMClass> classObject;
    if (!GetActiveClassOrAsk(&classObject))
        return;
    const YOS_SYSTEM_TIME today = Today();
    int32_t attendance = YVM_ATTENDANCE_ABSENT;
    if (!student->GetAttendance(today, classObject, &attendance))
        attendance = YVM_ATTENDANCE_ABSENT;
    // Only absent and unset turn into present. A student already marked otherwise, for example as
    // tardy, keeps that mark.
    if (attendance == YVM_ATTENDANCE_ABSENT || attendance == YVM_ATTENDANCE_NONE)
        student->SetAttendance(today, classObject, YVM_ATTENDANCE_PRESENT);
}

// ---- the windows' operations

void YVMVoteViewManagerImpl::RequestPolling(bool selfPaced, uint32_t first, uint32_t second)
{
    // Lets each student get a score feedback again. The polling itself is started by the UI;
    // without one nothing more happens here.
    m_scoreFeedbackSent.clear();
    if (m_pUI != nullptr)
        m_pUI->StartPolling(selfPaced ? 1 : 0, first, second);
}

void YVMVoteViewManagerImpl::RequestSelfPaced()
{
    m_scoreFeedbackSent.clear();
    // Set before the UI is called, so that whatever asks for the kind during that call sees a
    // self-paced test.
    m_nKind = YVM_ASSESSMENT_SELF_PACED;
    if (m_pUI != nullptr)
        m_pUI->StartPolling(1, 0xFFFFFFFFu, 0);
}

void YVMVoteViewManagerImpl::EndActivity()
{
    // The stop comes first, so the UI hears of it when the state has already left the running one.
    // The UI is told even when nothing was running.
    StopAssessment();
    if (m_pUI != nullptr)
        m_pUI->OnPollingStopped();
}

bool YVMVoteViewManagerImpl::CanStartActivity(bool askHost, bool selfPaced)
{
    if (!CanStartAssessment() || m_nState != YVM_ASSESSMENT_IDLE)
        return false;
    // When the UI is not to be asked, or there is none, the receiver and the state alone decide.
    if (!askHost || m_pUI == nullptr)
        return true;
    return m_pUI->HasQuestions(selfPaced ? 1 : 0) != 0;
}

bool YVMVoteViewManagerImpl::IsPollFinished()
{
    // Works because a stop keeps m_nKind. Once _SetSession drops the session, the kind is NONE and
    // this turns false.
    return m_nKind == YVM_ASSESSMENT_QUESTIONS && m_nState == YVM_ASSESSMENT_IDLE;
}

bool YVMVoteViewManagerImpl::HasSessionStatistics()
{
    float score = 0;
    float possible = 0;
    return !m_session.IsNull() && m_session->GetStatistics(&score, &possible);
}

bool YVMVoteViewManagerImpl::HasStudentFlags()
{
    if (g_oVoteSettings.IsNull())
        return false;
    // The map can hold entries whose flag was turned off, so a non-empty map alone is no proof of
    // a flag.
    for (const auto& entry : g_oVoteSettings->GetStudentFlags())
        if (entry.second != 0)
            return true;
    return false;
}

bool YVMVoteViewManagerImpl::GetActiveClassOrAsk(YVMClass** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    if (g_oVoteManager.IsNull())
        return false;
    YDKPtr<YVMClass> active;
    // An active class is handed out at once. The code below runs only without one, and may block
    // in a dialog, so callers that are polled must not come this way.
    g_oVoteManager->GetActiveClass(&active);
    if (!active.IsNull())
    {
        *out = active.Detach();
        return true;
    }
    // The bus host's class window is where its teacher starts a class.
    if (g_bMessageBusHost)
        return false;
    YDKPtr<YOSList> classes;
    // Grows in step with `names`, so the same index means the same class in both.
    std::vector<YDKPtr<YVMClass>> listed;
    std::vector<std::wstring> names;
    if (g_oVoteManager->GetClasses(&classes, 1))
        ForEach<YVMClass>(classes, [&](YVMClass* classObject) {
            YDKPtr<YOSList> students;
            YDKPtr<YOSString> name;
            // Classes without students or without a name are not offered.
            if (!classObject->GetStudents(&students) || students.IsNull() || students->GetCount() == 0 ||
                !classObject->GetName(&name) || name.IsNull())
                return;
            listed.emplace_back(classObject);
            names.emplace_back(name->GetBuffer());
        });
    if (listed.empty())
        return false;
    YVMSelectClassDlg dialog(names);
    // Any result other than 1 counts as no choice and leaves *out null.
    if (dialog.DoModal(m_host.Get()) != 1)
        return false;
    YDKPtr<YVMClass> chosen;
    // Of two classes of one name, the one listed last.
    for (size_t n = 0; n < listed.size(); ++n)
        if (names[n] == dialog.GetSelectedName())
            chosen = listed[n];
    if (chosen.IsNull() || !g_oVoteManager->SetActiveClass(chosen))
        return false;
    // Called directly instead of waiting for the event, so that the maps belong to the new class
    // before the caller goes on. The event, when it comes, finds the class unchanged and does
    // nothing.
    _OnActiveClass(chosen);
    *out = chosen.Detach();
    return true;
}

void YVMVoteViewManagerImpl::GetPendingStudents(YOSList** list)
{
    // Read without asking: the toolbar polls this and must not pop a dialog.
    YDKPtr<YVMClass> classObject;
    // *list must be null or a list on entry, as it is tested below and added to.
    if (list == nullptr || g_oVoteManager.IsNull() || !g_oVoteManager->GetActiveClass(&classObject) ||
        classObject.IsNull())
        return;
    YDKPtr<YOSList> students;
    if (!classObject->GetStudents(&students))
        return;
    const YOS_SYSTEM_TIME today = Today();
    ForEach<YVMStudent>(students, [&](YVMStudent* student) {
        if (m_responded.count(student->GetID()) != 0)
            return;
        int32_t attendance = YVM_ATTENDANCE_ABSENT;
        if (!student->GetAttendance(today, classObject, &attendance))
            attendance = YVM_ATTENDANCE_ABSENT;
        // Only students who are present or tardy are waited for; an absent one is not pending.
        if (attendance != YVM_ATTENDANCE_PRESENT && attendance != YVM_ATTENDANCE_TARDY)
            return;
        // Made with the first pending student, so a null list stays null when no one is pending.
        if (*list == nullptr && (g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(list)))
            return;
        (*list)->AddTail(student);
    });
}

YOSBOOL YVMVoteViewManagerImpl::GetStudentByHandset(int32_t handset, YVMStudent** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const auto found = m_handsets.find(handset);
    if (found == m_handsets.end())
        return 0;
    *out = found->second.Get();
    (*out)->Retain();
    return 1;
}

// ---- active class

bool YVMVoteViewManagerImpl::_IsActiveClass(YVMClass* classObject)
{
    YDKPtr<YVMClass> active;
    // Asks the vote manager and not m_activeClass, which changes only once _OnActiveClass has run.
    return classObject != nullptr && !g_oVoteManager.IsNull() && g_oVoteManager->GetActiveClass(&active) &&
           active.Get() == classObject;
}

void YVMVoteViewManagerImpl::FollowActiveClass()
{
    // Until the first window registers the class has not been read, and there is nothing to
    // follow.
    if (!m_bClassKnown || g_oVoteManager.IsNull())
        return;
    YDKPtr<YVMClass> active;
    g_oVoteManager->GetActiveClass(&active);
    _OnActiveClass(active);
}

void YVMVoteViewManagerImpl::_OnActiveClass(YVMClass* classObject)
{
    // The flag tells "no class" from "not read yet". On the first call a null class equals the
    // empty m_activeClass, and without the flag the windows would not be told. Later repeats of
    // the same class end here, so this may be called freely.
    if (m_bClassKnown && classObject == m_activeClass.Get())
        return;
    m_bClassKnown = true;
    m_activeClass = YDKPtr<YVMClass>(classObject);
    // The activity stops before _SetSession releases the questions and the assessment it runs on.
    StopAssessment();
    _SetSession(nullptr);
    // Flags belong to the students of the class that was left. They are kept while a window is
    // registering, see AddCallback.
    if (m_bClassInitDone && !g_oVoteSettings.IsNull())
        g_oVoteSettings->ClearStudentFlags();
    if (g_bMessageBusHost && classObject != nullptr && classObject->IsHidden())
    {
        // Today's attendance of the anonymous class starts empty.
        YDKPtr<YOSList> students;
        const YOS_SYSTEM_TIME today = Today();
        if (classObject->GetStudents(&students))
            ForEach<YVMStudent>(students, [&](YVMStudent* student) {
                if (student->IsHidden())
                    student->SetAttendance(today, classObject, YVM_ATTENDANCE_NONE);
            });
    }
    // Done before the windows are told, so that a handset looked up from OnClassChanged already
    // gives a student of the new class.
    _RebuildStudentMaps();
    _Each([classObject](YVMVoteViewManagerCallback* callback) { callback->OnClassChanged(classObject); });
}

void YVMVoteViewManagerImpl::_RebuildStudentMaps()
{
    // Emptied first, so that without a class both stay empty and no response finds a student of
    // the old one.
    m_students.clear();
    m_handsets.clear();
    if (m_activeClass.IsNull())
        return;
    YDKPtr<YOSList> students;
    if (!m_activeClass->GetStudents(&students))
        return;
    ForEach<YVMStudent>(students, [this](YVMStudent* student) {
        m_students[student->GetID()] = YDKPtr<YVMStudent>(student);
        int32_t handset = -1;
        // A student without a handset is only in m_students. When two share a number, the one
        // listed later gets its responses.
        if (m_activeClass->GetHandsetID(student, &handset) && handset >= 0)
            m_handsets[handset] = YDKPtr<YVMStudent>(student);
    });
}

// ---- devices

void YVMVoteViewManagerImpl::OnVoteDeviceConnectionChanged(YVDDevice* device)
{
    if (device == nullptr)
        return;
    // A device event's object is not held by the event: it is looked at only
    // while the manager lists it (or this manager holds it).
    YDKPtr<YOSList> devices;
    if (!g_oVoteDeviceManager.IsNull())
        g_oVoteDeviceManager->GetDevices(&devices);
    YDKPtr<YVDDevice> master;
    // Only the address is compared here; the device is not called until it is known to be listed
    // or held.
    bool listed = device == m_device.Get();
    ForEach<YVDDevice>(devices, [&](YVDDevice* each) {
        listed = listed || each == device;
        if (master.IsNull() && each->GetProductID() == kMasterProduct)
            master = YDKPtr<YVDDevice>(each);
    });
    // A device no longer listed is not looked at again, but the search for the master below still
    // runs.
    if (!listed)
        device = nullptr;
    if (device != nullptr && device->GetProductID() == kMasterProduct)
        return _OnMaster(device);
    // A receiver behind the master: the master comes and goes with the
    // receivers, so it is looked up again (or the held one looked at).
    if (!master.IsNull())
        _OnMaster(master);
    else if (!m_device.IsNull())
        _OnMaster(m_device);
    // A receiver plugged in during an activity joins it.
    if (device != nullptr && !m_device.IsNull() && device->IsAttached() && !m_assessment.IsNull() &&
        (m_nState == YVM_ASSESSMENT_STARTING || m_nState == YVM_ASSESSMENT_STARTED))
        m_device->StartAssessment(m_assessment);
}

void YVMVoteViewManagerImpl::_OnMaster(YVDDevice* master)
{
    const bool connected = master->IsAttached() != 0;
    // A master is taken when it is attached and none is held. An unattached one matters only when
    // it is the held one. Either way the windows hear just the real changes.
    if (connected)
    {
        // A second master while one is held is ignored.
        if (!m_device.IsNull())
            return;
        _Log(0xFFFF00FFu, L"Vote Device Connected\n");
        m_device = YDKPtr<YVDDevice>(master);
        // The device's own source brings the start, stop and response events that _OnDeviceEvent
        // handles.
        if (m_pEventManager != nullptr && master->GetEventSource(&m_deviceSource))
            m_pEventManager->AddListener(m_deviceSource);
        _Each([master](YVMVoteViewManagerCallback* callback) { callback->OnVoteDeviceConnectionChanged(master); });
        return;
    }
    if (master != m_device.Get())
        return;
    _Log(0, L"Vote Device Disconnected\n");
    // Held while an activity runs, until its stop lets go.
    YDKPtr<YVDDevice> told(master);
    // Released before the windows are told, so that CanStartAssessment is already false when they
    // ask. `told` keeps the object alive for the callbacks.
    if (m_nState == YVM_ASSESSMENT_IDLE)
        _ReleaseDevice();
    _Each([&told](YVMVoteViewManagerCallback* callback) { callback->OnVoteDeviceConnectionChanged(told.Get()); });
}

void YVMVoteViewManagerImpl::_Log(uint32_t colour, const wchar_t* text)
{
    if (!g_oDebug.IsNull())
        g_oDebug->LogFormat("YVMVoteViewManagerImpl", __LINE__, "OnVoteDeviceConnectionChanged", YOS_LOG_STATUS,
                            YOS_LOG_FLAG_SHARED, colour, this, L"%ls", text);
}

void YVMVoteViewManagerImpl::_ReleaseDevice()
{
    // The source is needed for the removal, so it is released only afterwards.
    if (m_pEventManager != nullptr && !m_deviceSource.IsNull())
        m_pEventManager->RemoveListener(m_deviceSource);
    m_deviceSource.Release();
    m_device.Release();
}

// A static function with a plain pointer, in the form that PostCall takes. The pointer is not
// counted: it holds because the destructor drops calls that have not run.
uint32_t YVMVoteViewManagerImpl::_StopDeviceCall(void* manager)
{
    YVMVoteViewManagerImpl* self = static_cast<YVMVoteViewManagerImpl*>(manager);
    if (!self->m_device.IsNull())
        self->m_device->StopAssessment();
    return 0;
}

// ---- events

void YVMVoteViewManagerImpl::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    const YOS_EVENT_RECORD* record = event->GetData();
    // A program's end is cast on the application manager's thread.
    if (type == g_nApplicationEventType && m_bApplicationListener && record != nullptr)
        return _OnApplicationEvent(YOSEventCode(id), record);
    // An event that the event manager takes for itself goes no further.
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    if (record == nullptr)
        return;
    const uint32_t group = YOSEventGroup(id);
    const uint32_t code = YOSEventCode(id);
    if (type == g_nVoteDeviceEventType)
        _OnDeviceEvent(group, code, record);
    else if (type == g_nVoteModelEventType)
        _OnVoteModelEvent(group, code, record);
    else if (type == g_nVoteSettingsEventType)
        _OnSettingsEvent(code);
}

void YVMVoteViewManagerImpl::_OnDeviceEvent(uint32_t group, uint32_t code, const YOS_EVENT_RECORD* record)
{
    YVDDevice* device = EventObject<YVDDevice>(YOSEventData(record));
    if (device == nullptr)
        return;
    // Such a report can be about any device, so it comes before the test for the held one.
    if ((group == YVD_GROUP_MANAGER && (code == YVD_CODE_DEVICE_ADDED || code == YVD_CODE_DEVICE_REMOVED)) ||
        (group == YVD_GROUP_DEVICE && code == YVD_CODE_ATTACHED))
        return OnVoteDeviceConnectionChanged(device);
    // Only the address is compared, since the event does not hold its device.
    if (group != YVD_GROUP_ASSESSMENT || device != m_device.Get())
        return;
    // Start and stop reports are dropped while another manager holds the activity. Responses are
    // passed on without that test, because a flag press among them must be heard at any time; the
    // handler makes the test itself.
    if (code == YVD_CODE_STARTED && CanStartAssessment())
        OnVoteDeviceAssessmentStarted(device);
    else if (code == YVD_CODE_STOPPED && CanStartAssessment())
        OnVoteDeviceAssessmentStopped(device);
    else if (code == YVD_CODE_RESPONSE)
        OnVoteDeviceAssessmentResponse(device, YVDEventResponse(record));
}

void YVMVoteViewManagerImpl::_OnVoteModelEvent(uint32_t group, uint32_t code, const YOS_EVENT_RECORD* record)
{
    void* first = YOSEventData(record);
    if (group == YVM_GROUP_MANAGER)
    {
        // May be null. For a change of the active class that means there is none now, so only the
        // other two codes ask for an object.
        YVMClass* classObject = EventObject<YVMClass>(first);
        if (code == YVM_CLASS_CREATED && classObject != nullptr)
            _Each([classObject](YVMVoteViewManagerCallback* callback) { callback->OnClassCreated(classObject); });
        else if (code == YVM_CLASS_DELETED && classObject != nullptr)
            _Each([classObject](YVMVoteViewManagerCallback* callback) { callback->OnClassDeleted(classObject); });
        else if (code == YVM_ACTIVE_CLASS_CHANGED)
            _OnActiveClass(classObject);
        return;
    }
    if (group == YVM_GROUP_CLASS)
    {
        // Here the record's first object is the session and not the class, so this code is handled
        // before the object is read as a class.
        if (code == YVM_CLASS_SESSION_DELETED)
        {
            YVMSession* session = EventObject<YVMSession>(first);
            // The session in use is gone: its activity stops first, then it is let go. The end of
            // any other session needs nothing here.
            if (session != nullptr && session == m_session.Get())
            {
                StopAssessment();
                _SetSession(nullptr);
            }
            return;
        }
        YVMClass* classObject = EventObject<YVMClass>(first);
        if (classObject == nullptr)
            return;
        if (code == YVM_CLASS_NAME)
            return _Each([classObject](YVMVoteViewManagerCallback* callback) { callback->OnClassRenamed(classObject); });
        if (code == YVM_CLASS_PASSWORD)
            return _Each(
                [classObject](YVMVoteViewManagerCallback* callback) { callback->OnClassPasswordChanged(classObject); });
        // The codes above concern the class alone; those below also carry a student as the second
        // object.
        YVMStudent* student = SecondStudent(record);
        if (student == nullptr)
            return;
        if (code == YVM_CLASS_STUDENT_ADDED || code == YVM_CLASS_STUDENT_REMOVED)
        {
            // The maps hold the active class alone, so a change in another class only goes to the
            // windows. The rebuild comes first, so that they find the new state.
            if (_IsActiveClass(classObject))
                _RebuildStudentMaps();
            const bool added = code == YVM_CLASS_STUDENT_ADDED;
            _Each([=](YVMVoteViewManagerCallback* callback) {
                if (added)
                    callback->OnStudentAdded(student, classObject);
                else
                    callback->OnStudentRemoved(student, classObject);
            });
        }
        else if (code == YVM_CLASS_HANDSET && _IsActiveClass(classObject))
        {
            // A flag's feedback carries the handset number, which has just changed, so the flags
            // are sent again. The numbers are read from the class, so this does not depend on the
            // maps being rebuilt.
            _SendStudentFlags();
            _RebuildStudentMaps();
            _Each([student](YVMVoteViewManagerCallback* callback) { callback->OnStudentChanged(student); });
        }
        return;
    }
    if (group == YVM_GROUP_STUDENT)
    {
        YVMStudent* student = EventObject<YVMStudent>(first);
        if (student == nullptr)
            return;
        if (code == YVM_STUDENT_ATTENDANCE)
            _Each([student](YVMVoteViewManagerCallback* callback) { callback->OnAttendanceChanged(student); });
        else if (code == YVM_STUDENT_FIRST_NAME || code == YVM_STUDENT_LAST_NAME)
            _Each([student](YVMVoteViewManagerCallback* callback) { callback->OnStudentChanged(student); });
    }
}

void YVMVoteViewManagerImpl::_OnSettingsEvent(uint32_t code)
{
    // Every manager that hears this tells its own windows, while _SendStudentFlags sends to the
    // handsets on the bus host alone.
    if (code == YVM_SETTINGS_EVENT_FLAGS)
    {
        _SendStudentFlags();
        _Each([](YVMVoteViewManagerCallback* callback) { callback->OnStudentFlagsChanged(); });
    }
    else if (code == YVM_SETTINGS_EVENT_STORED && m_pUI != nullptr)
        m_pUI->OnVoteSettingsChanged();
    else if (code == YVM_SETTINGS_EVENT_OWNER)
        _Each([](YVMVoteViewManagerCallback* callback) { callback->OnActivityOwnerChanged(); });
}

void YVMVoteViewManagerImpl::_OnApplicationEvent(uint32_t code, const YOS_EVENT_RECORD* record)
{
    if (code != YOS_APPLICATION_EVENT_ENDED || g_oVoteSettings.IsNull())
        return;
    YOSInterface* data = static_cast<YOSInterface*>(YOSEventData(record));
    YDKPtr<YOSApplicationInstance> instance;
    // The instance is valid only during the call: its process id is read here.
    if (data == nullptr || !data->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) || instance.IsNull())
        return;
    // This runs on the thread that casts the event, so the device is not stopped here: the stop is
    // posted, and _StopDeviceCall touches m_device when the event manager runs it. Without an
    // event manager nothing is posted.
    if (!g_oVoteSettings->ReleaseActivityOfProcess(instance->GetProcessId()) && m_pEventManager != nullptr)
        m_pEventManager->PostCall(&YVMVoteViewManagerImpl::_StopDeviceCall, this);
}
