// The vote view as its hosts see it: a manager that runs votes with the
// class's response devices for one window, the vote toolbar working with
// it, and the two callbacks through which the manager reports to its host
// and asks it for questions and pictures. Votes are sessions and questions
// of the vote model (YVMManager.h).
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YGSBitmapImage;
class YOSList;
class YOSXMLElement;
class YVMClass;
class YVMQuestion;
class YVMSession;
class YVMStudent;
class YWSWindow;

// IID_YVMVoteViewManager is in YOSIds.h.
YOS_DEFINE_IID(YVMVoteViewToolbar, 0x90F5F181, 0x78D7, 0x4420, 0xB1, 0x7D, 0xFD, 0x46, 0xF9, 0xD9, 0x53, 0x6C);

// Assessment states (YVMVoteViewManager::GetAssessmentState).
constexpr uint32_t YVM_ASSESSMENT_IDLE = 0;
constexpr uint32_t YVM_ASSESSMENT_STARTING = 1;
constexpr uint32_t YVM_ASSESSMENT_STARTED = 2;
constexpr uint32_t YVM_ASSESSMENT_STOPPING = 3;

// Assessment types: none before the first start, attendance taking,
// question by question, self-paced.
constexpr uint32_t YVM_ASSESSMENT_NONE = 0;
constexpr uint32_t YVM_ASSESSMENT_ATTENDANCE = 1;
constexpr uint32_t YVM_ASSESSMENT_QUESTIONS = 2;
constexpr uint32_t YVM_ASSESSMENT_SELF_PACED = 3;

// What the manager tells every host that asked (AddCallback), on the GTK
// thread. Every operation has an empty default: a window overrides what it
// needs.
class YVMVoteViewManagerCallback
{
public:
    virtual ~YVMVoteViewManagerCallback() {}
    // Another manager (or none) runs the desktop's one activity now.
    virtual void OnActivityOwnerChanged() {}
    // The receiver (the master vote device) was connected or disconnected.
    virtual void OnVoteDeviceConnectionChanged(YOSInterface* /*device*/) {}
    // Classes of the vote model; OnClassCreated is also told for every
    // existing class when the callback is added.
    virtual void OnClassCreated(YVMClass* /*classObject*/) {}
    virtual void OnClassDeleted(YVMClass* /*classObject*/) {}
    virtual void OnClassRenamed(YVMClass* /*classObject*/) {}
    virtual void OnClassPasswordChanged(YVMClass* /*classObject*/) {}
    // The active class (may be null).
    virtual void OnClassChanged(YVMClass* /*classObject*/) {}
    // The current vote session is another one (or none).
    virtual void OnSessionChanged() {}
    virtual void OnAttendanceChanged(YVMStudent* /*student*/) {}
    // The students' raised flags of the vote settings changed.
    virtual void OnStudentFlagsChanged() {}
    virtual void OnStudentResponded(YVMStudent* /*student*/) {}
    virtual void OnResponseCountChanged(uint32_t /*count*/) {}
    virtual void OnStudentAdded(YVMStudent* /*student*/, YVMClass* /*classObject*/) {}
    virtual void OnStudentRemoved(YVMStudent* /*student*/, YVMClass* /*classObject*/) {}
    // Handset id in the active class, first or last name.
    virtual void OnStudentChanged(YVMStudent* /*student*/) {}
    // StartAssessment was accepted (state 1); the device reports the start.
    virtual void OnAssessmentStarting() {}
    virtual void OnAssessmentStarted() {}
    // StopAssessment began (state 3); the device reports the stop.
    virtual void OnAssessmentStopping() {}
    virtual void OnAssessmentStopped() {}

    void OnDeviceConnectionChanged(YOSInterface* device) { OnVoteDeviceConnectionChanged(device); }
};

// What the manager asks of its one host (SetUICallback), on the GTK thread.
// Empty defaults; those with a result answer 0.
class YVMVoteViewManagerUICallback
{
public:
    virtual ~YVMVoteViewManagerUICallback() {}
    // The toolbar starts a poll; the two further values are the toolbar's.
    virtual void StartPolling(YOSBOOL /*selfPaced*/, uint32_t /*first*/, uint32_t /*second*/) {}
    // The toolbar stopped one.
    virtual void OnPollingStopped() {}
    // Whether a poll may start: a question on the current page, or anywhere
    // in the document.
    virtual YOSBOOL HasQuestions(YOSBOOL /*wholeDocument*/) { return 0; }
    // A new list of the question elements (YOSXMLElement) in page order.
    virtual YOSBOOL GetQuestions(YOSList** /*out*/) { return 0; }
    // The picture of the page of that question number (from 1) into *image,
    // which is left as it is for an unknown number; true when *image holds
    // a picture.
    virtual YOSBOOL GetQuestionImage(uint32_t /*number*/, YGSBitmapImage** /*image*/) { return 0; }
    // A vote setting (Buttons Mode, Capture Image, Self Paced Show Score)
    // changed.
    virtual void OnVoteSettingsChanged() {}

    void OnActivityEnded() { OnPollingStopped(); }
    YOSBOOL GetSelfPacedQuestions(YOSList** out) { return GetQuestions(out); }
    YOSBOOL GetSelfPacedQuestionImage(uint32_t number, YGSBitmapImage** image)
    {
        return GetQuestionImage(number, image);
    }
    void OnSettingsChanged() { OnVoteSettingsChanged(); }
};

// The vote toolbar: its window, made for the window it was created in.
class YVMVoteViewToolbar : public YOSInterface
{
public:
    // The toolbar's window, retained.
    virtual YOSBOOL GetWindow(YWSWindow** out) = 0;
    // Reads the class choice again and updates the buttons.
    virtual void Refresh() = 0;
};

class YVMVoteViewManager : public YOSInterface
{
public:
    // Callbacks are not retained: a host removes itself before it goes.
    virtual void AddCallback(YVMVoteViewManagerCallback* callback) = 0;
    virtual void RemoveCallback(YVMVoteViewManagerCallback* callback) = 0;
    // The one UI callback; null removes it.
    virtual void SetUICallback(YVMVoteViewManagerUICallback* callback) = 0;

    // A new current session of the type (the vote model's YVM_SESSION_*).
    virtual YOSBOOL StartSession(int32_t type) = 0;
    // The current session, retained; false when none.
    virtual YOSBOOL GetSession(YVMSession** out) = 0;

    // A receiver is held.
    virtual YOSBOOL HasVoteDevice() = 0;
    // A receiver is held and the desktop's activity is free or this
    // manager's.
    virtual YOSBOOL CanStartAssessment() = 0;
    // YVM_ASSESSMENT_IDLE ... YVM_ASSESSMENT_STOPPING.
    virtual uint32_t GetAssessmentState() = 0;
    // YVM_ASSESSMENT_NONE, _QUESTIONS or _SELF_PACED.
    virtual uint32_t GetAssessmentType() = 0;
    // Polls the list's questions (YVMQuestion); false for an empty list or
    // without a vote device. On success the state is 1 and the callbacks
    // hear OnAssessmentStarting.
    virtual YOSBOOL StartAssessment(YOSList* questions, YOSBOOL selfPaced) = 0;
    // Nothing while idle; else the state is 3 (0 when the device cannot be
    // told) and the callbacks hear OnAssessmentStopping, later
    // OnAssessmentStopped.
    virtual void StopAssessment() = 0;
    // Prints the self-paced test of the UI callback's questions and pictures.
    virtual void PrintSelfPacedTest() = 0;
    // The result element of a polled question (YM_VOTE_QUESTION_RESULT) and
    // of a session (YM_VOTE_SESSION_RESULT), new.
    virtual YOSBOOL GetQuestionResults(YVMQuestion* question, YOSXMLElement** out) = 0;
    virtual YOSBOOL GetSessionResults(YVMSession* session, YOSXMLElement** out) = 0;
    // The vote setting Buttons Mode.
    virtual uint32_t GetButtonsMode() = 0;

    // Drops the current session (a session of the anonymous class is
    // deleted with it).
    virtual void EndSession() = 0;
    // Idle, a vote device held and the activity free or this manager's.
    virtual YOSBOOL IsDeviceReady() = 0;
    // IsDeviceReady and a receiver that takes attendance.
    virtual YOSBOOL CanTakeAttendance() = 0;
    virtual YOSBOOL StartAttendance() = 0;
    virtual void StopAttendance() = 0;
    // The vote settings Self Paced Show Score and Capture Image.
    virtual YOSBOOL GetSelfPacedShowScore() = 0;
    virtual YOSBOOL GetCaptureImage() = 0;

    // The names the vote windows use.
    uint32_t GetActivityState() { return GetAssessmentState(); }
    uint32_t GetActivityKind() { return GetAssessmentType(); }
    YOSBOOL HasDevice() { return HasVoteDevice(); }
    YOSBOOL CanUseDevice() { return CanStartAssessment(); }
    YOSBOOL GetQuestionResult(YVMQuestion* question, YOSXMLElement** out) { return GetQuestionResults(question, out); }
    YOSBOOL GetSessionResult(YVMSession* session, YOSXMLElement** out) { return GetSessionResults(session, out); }
};
