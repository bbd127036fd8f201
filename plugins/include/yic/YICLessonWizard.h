// The activity wizard as its callers see it: the factory service that the
// wizard plug-in registers with the root, and the modal wizard dialog it
// makes, which builds, edits or refreshes a sorting activity and hands out
// the pages it made.
//
// A caller makes a dialog for each run, runs it modally over its window,
// takes the pages, then lets the dialog release its steps (ReleaseSteps,
// after every run: it breaks the references between the steps, the wizard
// and the dialog) and closes it.
#pragma once

#include <cstdint>

#include "YOSIds.h"
#include "YOSInterface.h"

class YOMDocument;
class YOMObject;
class YOSObject;
class YWSWindow;

// Modes of DoModal.
constexpr uint32_t YIC_WIZARD_NEW = 0;
constexpr uint32_t YIC_WIZARD_EDIT = 1;
constexpr uint32_t YIC_WIZARD_REFRESH = 2;

// Results of DoModal; any other value: closed without an activity.
constexpr uint32_t YIC_WIZARD_FINISHED = 1;
constexpr uint32_t YIC_WIZARD_CANCELLED = 2;
constexpr uint32_t YIC_WIZARD_LOAD_FAILED = 16;
constexpr uint32_t YIC_WIZARD_EDIT_FAILED = 17;
constexpr uint32_t YIC_WIZARD_REFRESH_FAILED = 18;

// The metadata key of an activity page's description (the wizard's own
// XML): a page without it is no activity page.
constexpr const wchar_t* YIC_SAVED_ACTIVITY_DATA = L"SAVED_ACTIVITY_DATA";

// The wizard dialog. QueryInterface answers only YOSInterface.
class YICLessonWizardWindow : public YOSInterface
{
public:
    // Runs the wizard modally over `host` in a mode; edit and refresh take
    // the page's description (retained for the run). The result code.
    virtual uint32_t DoModal(YWSWindow* host, uint32_t mode, YOSObject* description) = 0;
    // The pages made by a finished run, as the children of a container
    // (other children may be there; callers skip them), with a reference.
    virtual YOSBOOL GetPages(YOMObject** out) = 0;
    // The same pages in a new document of their own, with a reference.
    virtual YOSBOOL GetActivityPage(YOMDocument** out) = 0;
    // Ends a run still open and drops its window.
    virtual void Close() = 0;
    // Drops the steps of the last run; nothing when called again. 1.
    virtual YOSBOOL ReleaseSteps() = 0;
};

// The factory service (IID_YICLessonWizardFactory in YOSIds.h). The root
// hands out the registered object itself: its QueryInterface answers only
// YOSInterface.
class YICLessonWizardFactory : public YOSInterface
{
public:
    // A new dialog with the caller's one reference.
    virtual YOSBOOL CreateWizardWindow(YICLessonWizardWindow** out) = 0;
};
