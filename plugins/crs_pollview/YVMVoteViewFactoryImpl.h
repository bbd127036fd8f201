// The vote view's one service: managers for the windows that vote, their
// vote toolbars, the students' names as the vote windows show them, and the
// class connection window.
#pragma once

#include "YDKCounted.h"
#include "yvm/YVMVoteViewFactory.h"

class YVMVoteViewFactoryImpl final : public YDKCounted<YVMVoteViewFactory>
{
public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateManager(YWSWindow* window, YVMVoteViewManager** out) override;
    YOSBOOL CreateToolbar(uint32_t flags, YOSInterface* object, YVMVoteViewManager* manager, YWSWindow* parent,
                          YVMVoteViewToolbar** out) override;
    YOSBOOL CreateClassConnectionWindow(uint32_t unused, YOSBOOL teacher, YWSWindow* parent,
                                        YVMVoteViewClassConnectionWindow** out) override;
    YOSBOOL GetStudentName(YVMStudent* student, YOSString** out) override;
};
