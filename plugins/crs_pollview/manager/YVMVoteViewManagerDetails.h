// What the vote windows of this plug-in (and its tests) read of a manager
// beyond YVMVoteViewManager; the manager answers IID_YVMVoteViewManagerDetails.
// GTK thread.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YVMStudent;
class YWSWindow;

class YVMVoteViewManagerDetails : public YOSInterface
{
public:
    // The host window (the hidden one when none was given), retained.
    virtual YOSBOOL GetHostWindow(YWSWindow** out) = 0;
    // The manager's claim on the desktop's activity (YVMVoteSettings).
    virtual uint32_t GetActivityToken() = 0;
    // The student of a handset id in the active class, retained; false for
    // none.
    virtual YOSBOOL GetStudentByHandset(int32_t handset, YVMStudent** out) = 0;
    // Students of the active class as the manager last read them.
    virtual uint32_t GetStudentCount() = 0;
    // The windows' operations: stop the activity and tell the UI; send a
    // feedback of that kind to every student of the active class.
    virtual void EndActivity() = 0;
    virtual void SendFeedbackToClass(uint32_t kind) = 0;
};
