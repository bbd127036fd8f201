// The vote view factory: managers and toolbars of the classroom-response
// views. A program obtains it at start and holds it until it ends.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"
#include "yvm/YVMVoteView.h"

class YOSString;
class YVMStudent;
class YWSWindow;

// IID_YVMVoteViewFactory is in YOSIds.h.

// The window in which a class's students join with their own devices.
class YVMVoteViewClassConnectionWindow : public YOSInterface
{
public:
    // The panel's window, retained.
    virtual YOSBOOL GetWindow(YWSWindow** out) = 0;
    // Resets, shows and reloads the panel.
    virtual void Refresh() = 0;
    // Reloads the active class.
    virtual void UpdateClass() {}
    // Rescales the QR code, redraws and refreshes the status texts.
    virtual void Update() {}
};

class YVMVoteViewFactory : public YOSInterface
{
public:
    // A new vote view manager for the window.
    virtual YOSBOOL CreateManager(YWSWindow* window, YVMVoteViewManager** out) = 0;
    // A new vote toolbar working with the manager, its window in the parent;
    // object is an optional object of the toolbar's flags.
    virtual YOSBOOL CreateToolbar(uint32_t flags, YOSInterface* object, YVMVoteViewManager* manager,
                                  YWSWindow* parent, YVMVoteViewToolbar** out) = 0;
    // The class connection window in the parent; teacher: the teacher's
    // side of it.
    virtual YOSBOOL CreateClassConnectionWindow(uint32_t unused, YOSBOOL teacher, YWSWindow* parent,
                                                YVMVoteViewClassConnectionWindow** out) = 0;
    // A student's name as the vote windows show it, in a new string: the
    // anonymous text with the first name for a hidden student, else first
    // and last name.
    virtual YOSBOOL GetStudentName(YVMStudent* student, YOSString** out) = 0;

    YOSBOOL GetStudentDisplayName(YVMStudent* student, YOSString** out) { return GetStudentName(student, out); }
};
