// The vote view factory: managers and toolbars of the classroom-response
// views. A program obtains it at start and holds it until it ends.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"
#include "yvm/YVMVoteView.h"

class YWSWindow;

YOS_DEFINE_IID(YVMVoteViewFactory, 0x3C1E6A52, 0x9D04, 0x4B8E, 0xA1, 0x57, 0x2E, 0x90, 0x6B, 0xD3, 0x48, 0xC5);

class YVMVoteViewFactory : public YOSInterface
{
public:
    // A new vote view manager for the window.
    virtual YOSBOOL CreateManager(YWSWindow* window, YVMVoteViewManager** out) = 0;
    // A new vote toolbar working with the manager, its window in the parent;
    // object is an optional object of the toolbar's flags.
    virtual YOSBOOL CreateToolbar(uint32_t flags, YOSInterface* object, YVMVoteViewManager* manager,
                                  YWSWindow* parent, YVMVoteViewToolbar** out) = 0;
};
