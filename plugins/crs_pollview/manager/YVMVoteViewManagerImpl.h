// The vote view manager of one host window: it follows the receiver (the
// master vote device), the active class and its handsets, and the current
// session, and tells every registered window of each change.
//
// Threads: the GTK thread of the host window. Events of the device stack,
// the vote model and the vote settings come on their own threads and reach
// OnEvent through the kit event manager, one at a time. Only the end of a
// program (a bus host's application event) is handled where it is cast: it
// touches the thread-safe vote settings and posts the rest.
//
// Activities (polls, self-paced tests, attendance) run on the master device;
// answers are stored and scored through the vote model. Only students of the
// active class and questions of the running activity are taken.
#pragma once

#include <map>
#include <set>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "YOSEvents.h"
#include "YVDDevices.h"
#include "YVMManager.h"
#include "YVMVoteViewManagerDetails.h"
#include "yvm/YVMVoteView.h"

class YDKEventManager;

// The device's question type bits of a vote model question type (0: none).
uint32_t YVMDeviceQuestionType(int32_t type);
// The assessment options of an activity kind in a buttons mode.
uint32_t YVMAssessmentOptions(uint32_t kind, uint32_t buttonsMode);
// A device question made from a vote model question.
bool YVMMakeDeviceQuestion(YVMQuestion* question, YVDQuestion** out);
class YWSWindow;

class YVMVoteViewManagerImpl final : public YDKCounted<YVMVoteViewManager>,
                                     public YVMVoteViewManagerDetails,
                                     public YOSEventListenerCallback
{
public:
    // A null host makes the hidden "Vote Manager Dummy Host Window".
    explicit YVMVoteViewManagerImpl(YWSWindow* host);

    int32_t Retain() override { return YDKCounted<YVMVoteViewManager>::Retain(); }
    int32_t Release() override { return YDKCounted<YVMVoteViewManager>::Release(); }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YVMVoteViewManager
    void AddCallback(YVMVoteViewManagerCallback* callback) override;
    void RemoveCallback(YVMVoteViewManagerCallback* callback) override;
    void SetUICallback(YVMVoteViewManagerUICallback* callback) override { m_pUI = callback; }
    YOSBOOL StartSession(int32_t type) override;
    YOSBOOL GetSession(YVMSession** out) override;
    YOSBOOL HasVoteDevice() override { return m_device.IsNull() ? 0 : 1; }
    YOSBOOL CanStartAssessment() override;
    uint32_t GetAssessmentState() override { return m_nState; }
    uint32_t GetAssessmentType() override { return m_nKind; }
    YOSBOOL StartAssessment(YOSList* questions, YOSBOOL selfPaced) override;
    void StopAssessment() override;
    void PrintSelfPacedTest() override;
    YOSBOOL GetQuestionResults(YVMQuestion* question, YOSXMLElement** out) override;
    YOSBOOL GetSessionResults(YVMSession* session, YOSXMLElement** out) override;
    uint32_t GetButtonsMode() override;
    void EndSession() override;
    YOSBOOL IsDeviceReady() override;
    YOSBOOL CanTakeAttendance() override;
    YOSBOOL StartAttendance() override;
    void StopAttendance() override;
    YOSBOOL GetSelfPacedShowScore() override;
    YOSBOOL GetCaptureImage() override;

    // YOSEventListenerCallback
    void OnEvent(YOSEvent* event) override;

    // What the vote windows call.
    void RequestPolling(bool selfPaced, uint32_t first, uint32_t second);
    void RequestSelfPaced();
    void EndActivity() override;
    bool CanStartActivity(bool askHost, bool selfPaced);
    bool IsPollFinished();
    bool HasSessionStatistics();
    bool HasStudentFlags();
    // The model's active class; without one, outside the bus host, the
    // teacher picks one in the modal class selection dialog (GTK thread) and
    // it becomes active. False when none results.
    bool GetActiveClassOrAsk(YVMClass** out);
    void SendFeedbackToClass(uint32_t kind) override;
    // Appends the active class's students that are present or tardy today
    // and have not answered; *list is made when needed.
    void GetPendingStudents(YOSList** list);

    void StartPolling(bool selfPaced, uint32_t first, uint32_t second) { RequestPolling(selfPaced, first, second); }
    void StartSelfPacedTest() { RequestSelfPaced(); }
    void StopActivity() { EndActivity(); }
    bool HasQuestionResults() { return IsPollFinished(); }
    bool HasSessionResults() { return HasSessionStatistics(); }
    bool HasStudentQuestions() { return HasStudentFlags(); }
    bool GetActiveClass(YVMClass** out) { return GetActiveClassOrAsk(out); }
    void GetUnansweredStudents(YOSList** list) { GetPendingStudents(list); }
    // Another program's new active class reaches the model before its
    // event: a start in between follows the model first, so that the event
    // then finds its class held and stops nothing.
    void FollowActiveClass();
    void SendStudentFeedback(uint32_t kind) { SendFeedbackToClass(kind); }

    // The event handlers.
    void OnVoteDeviceConnectionChanged(YVDDevice* device);
    void OnVoteDeviceAssessmentStarted(YVDDevice* device);
    void OnVoteDeviceAssessmentStopped(YVDDevice* device);
    void OnVoteDeviceAssessmentResponse(YVDDevice* device, YVDResponse* response);

    // YVMVoteViewManagerDetails
    YOSBOOL GetHostWindow(YWSWindow** out) override;
    uint32_t GetActivityToken() override { return m_nToken; }
    YOSBOOL GetStudentByHandset(int32_t handset, YVMStudent** out) override;
    uint32_t GetStudentCount() override { return static_cast<uint32_t>(m_students.size()); }

private:
    ~YVMVoteViewManagerImpl() override;

    void _OnMaster(YVDDevice* master);
    void _ReleaseDevice();
    void _Log(uint32_t colour, const wchar_t* text);
    void _OnActiveClass(YVMClass* classObject);
    void _RebuildStudentMaps();
    void _SetSession(YVMSession* session);
    void _SendStudentFlags();
    void _LogLevel(int32_t level, const char* function, const wchar_t* format, uint32_t a, uint32_t b);
    // The desktop's one activity for this manager; a refusal is logged.
    bool _ClaimActivity(const char* function);
    bool _StartOnDevice();
    void _StopOnDevice(bool letGoWhenUnplugged);
    bool _MakeFeedback(YVMStudent* student, uint32_t kind, YVDFeedback** out);
    bool _SendAlone(YVDFeedback* feedback);
    void _SendScoreOnce(YVMStudent* student);
    void _ClearResponded();
    void _MarkResponded(YVMStudent* student);
    void _MarkPresent(YVMStudent* student);
    YVMQuestion* _ActivityQuestion(int32_t id);
    void _OnVoteModelEvent(uint32_t group, uint32_t code, const YOS_EVENT_RECORD* record);
    void _OnDeviceEvent(uint32_t group, uint32_t code, const YOS_EVENT_RECORD* record);
    void _OnSettingsEvent(uint32_t code);
    void _OnApplicationEvent(uint32_t code, const YOS_EVENT_RECORD* record);
    bool _IsActiveClass(YVMClass* classObject);
    static uint32_t _StopDeviceCall(void* manager);
    template <class Call> void _Each(Call call);

    const uint32_t m_nToken;
    YDKPtr<YWSWindow> m_host;
    bool m_bOwnHost = false;
    std::set<YVMVoteViewManagerCallback*> m_callbacks;
    YVMVoteViewManagerUICallback* m_pUI = nullptr;
    YDKPtr<YOSEventListener> m_listener;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSEventSource> m_deviceManagerSource;
    YDKPtr<YOSEventSource> m_voteModelSource;
    YDKPtr<YOSEventSource> m_settingsSource;
    bool m_bApplicationListener = false;
    YDKPtr<YVDDevice> m_device;
    YDKPtr<YOSEventSource> m_deviceSource;
    uint32_t m_nState = YVM_ASSESSMENT_IDLE;
    uint32_t m_nKind = YVM_ASSESSMENT_NONE;
    YDKPtr<YVMClass> m_activeClass;
    bool m_bClassKnown = false;
    YDKPtr<YVMSession> m_session;
    YDKPtr<YOSList> m_questions;
    YDKPtr<YVDAssessment> m_assessment;
    std::set<int32_t> m_responded;
    std::map<int32_t, YDKPtr<YVMStudent>> m_students;
    std::map<int32_t, YDKPtr<YVMStudent>> m_handsets;
    std::set<int32_t> m_scoreFeedbackSent;
    bool m_bClassInitDone = true;
};
