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
class YVMQuestion;
class YVMSession;
class YWSWindow;

YOS_DEFINE_IID(YVMVoteViewManager, 0xF6E67AA9, 0x471C, 0x46AB, 0xA2, 0x3D, 0x47, 0xD7, 0xF7, 0xF8, 0xF6, 0xEA);
YOS_DEFINE_IID(YVMVoteViewToolbar, 0x90F5F181, 0x78D7, 0x4420, 0xB1, 0x7D, 0xFD, 0x46, 0xF9, 0xD9, 0x53, 0x6C);

// Assessment states (YVMVoteViewManager::GetAssessmentState).
constexpr uint32_t YVM_ASSESSMENT_IDLE = 0;
constexpr uint32_t YVM_ASSESSMENT_STARTING = 1;
constexpr uint32_t YVM_ASSESSMENT_STARTED = 2;
constexpr uint32_t YVM_ASSESSMENT_STOPPING = 3;

// Assessment types: none before the first start, question by question,
// self-paced.
constexpr uint32_t YVM_ASSESSMENT_NONE = 0;
constexpr uint32_t YVM_ASSESSMENT_QUESTIONS = 2;
constexpr uint32_t YVM_ASSESSMENT_SELF_PACED = 3;

// What the manager tells every host that asked (AddCallback), on the GTK
// thread.
class YVMVoteViewManagerCallback
{
public:
    virtual ~YVMVoteViewManagerCallback() {}
    // A vote device was connected or disconnected.
    virtual void OnVoteDeviceConnectionChanged(YOSInterface* device) = 0;
    // The current vote session is another one (or none).
    virtual void OnSessionChanged() = 0;
    // StartAssessment was accepted (state 1); the device reports the start.
    virtual void OnAssessmentStarting() = 0;
    virtual void OnAssessmentStarted() = 0;
    // StopAssessment began (state 3); the device reports the stop.
    virtual void OnAssessmentStopping() = 0;
    virtual void OnAssessmentStopped() = 0;
};

// What the manager asks of its one host (SetUICallback), on the GTK thread.
class YVMVoteViewManagerUICallback
{
public:
    virtual ~YVMVoteViewManagerUICallback() {}
    // The toolbar starts a poll; the two further values are the toolbar's.
    virtual void StartPolling(YOSBOOL selfPaced, uint32_t first, uint32_t second) = 0;
    // The toolbar stopped one.
    virtual void OnPollingStopped() = 0;
    // Whether a poll may start: a question on the current page, or anywhere
    // in the document.
    virtual YOSBOOL HasQuestions(YOSBOOL wholeDocument) = 0;
    // A new list of the question elements (YOSXMLElement) in page order.
    virtual YOSBOOL GetQuestions(YOSList** out) = 0;
    // The picture of the page of that question number (from 1) into *image,
    // which is left as it is for an unknown number; true when *image holds
    // a picture.
    virtual YOSBOOL GetQuestionImage(uint32_t number, YGSBitmapImage** image) = 0;
    // A vote setting (Buttons Mode, Capture Image, Self Paced Show Score)
    // changed.
    virtual void OnVoteSettingsChanged() = 0;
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

    virtual YOSBOOL HasVoteDevice() = 0;
    // No activity runs, a vote device is connected and this manager may
    // take the polling.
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
};
