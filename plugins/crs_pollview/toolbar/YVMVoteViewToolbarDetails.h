// What the vote toolbar shows, for the vote view's tests and tools in other
// modules: the toolbar answers IID_YVMVoteViewToolbarDetails.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YWSWindow;

YOS_DEFINE_IID(YVMVoteViewToolbarDetails, 0x0FD996D0, 0x861A, 0x4330, 0xAE, 0x72, 0xAF, 0x67, 0xF5, 0x3C, 0x80, 0xCF);

class YVMVoteViewToolbarDetails : public YOSInterface
{
public:
    // 0 to 5999, and the last count of answers the manager told.
    virtual uint32_t GetElapsedSeconds() = 0;
    virtual uint32_t GetResponseCount() = 0;
    virtual YOSBOOL IsTimerRunning() = 0;
    // As that many ticks of the 1000 ms clock.
    virtual void Tick(uint32_t seconds) = 0;
    // The polling (0) and questions (1) bars, the class drop-down (2), the
    // response count (3) and the elapsed time (4), not retained; null for none.
    virtual YWSWindow* GetPart(uint32_t which) = 0;
    // The window table's id of the item; YWS_ID_NONE for an unknown name.
    virtual uint16_t GetItem(const wchar_t* name) = 0;
    // The drop-down's placeholder item.
    virtual uint16_t GetPlaceholder() = 0;
    // As a press of the item on its bar; "WINDOW_RESPONSES" as a click on
    // the response count.
    virtual void Press(const wchar_t* name) = 0;
    // The responses (0) and student-questions (1) dialogs while they run,
    // the self-paced window (2) while it is open; not retained, else null.
    virtual YOSInterface* GetOpenWindow(uint32_t which) = 0;
    // What the last student dialog ended with (0 emptied, 2 closed).
    virtual uint32_t GetLastDialogResult() = 0;
};
