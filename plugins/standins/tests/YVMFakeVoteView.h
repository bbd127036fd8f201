// What a test asks of the fake vote view (crs_pollview_fake, never staged):
// its factory answers this id too. The test sets the vote device, the poll
// state and the results, drives the UI callback as the toolbar and the
// printing would, and reads back every call the host made.
#pragma once

#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSIds.h"
#include "YOSInterface.h"
#include "yvm/YVMVoteView.h"

class YVMQuestion;

YOS_DEFINE_IID(YVMFakeVoteView, 0x8A3001D3, 0xF52F, 0x485F, 0xB2, 0x64, 0x94, 0x84, 0xB9, 0xDE, 0x29, 0x31);

class YVMFakeVoteView : public YOSInterface
{
public:
    // The manager made last, not retained; null before the first.
    virtual YVMVoteViewManager* GetManager() = 0;
    // Its UI callback, null when none is set.
    virtual YVMVoteViewManagerUICallback* GetUICallback() = 0;
    // A vote device comes or goes: the callbacks hear it.
    virtual void SetDevice(bool present) = 0;
    // Whether another manager holds the polling (CanStartAssessment false).
    virtual void SetPollingTaken(bool taken) = 0;
    virtual void SetButtonsMode(uint32_t mode) = 0;
    // The device reports the start (state 2) and the stop (state 0).
    virtual void ReportStarted() = 0;
    virtual void ReportStopped() = 0;
    // Another current session: the callbacks hear OnSessionChanged.
    virtual void ChangeSession() = 0;
    // The result elements handed out, as XML text; null, or a text that does
    // not parse, makes the request fail.
    virtual void SetResults(const wchar_t* question, const wchar_t* session) = 0;
    // Every call of the host, one line each ("StartAssessment 2 0" ...);
    // ClearCalls forgets them and the questions made.
    virtual std::vector<std::wstring> Calls() = 0;
    virtual void ClearCalls() = 0;
    // The questions the sessions made, in order, and the last poll's list.
    virtual std::vector<YDKPtr<YVMQuestion>> Questions() = 0;
    virtual std::vector<YDKPtr<YVMQuestion>> LastPoll() = 0;
};
