// The document manager: the one document a host window shows, its page
// template and grid options, the views and controls registered with it, the
// command entry point and the modified state. Hosts get one through
// YOMCanvasViewFactory::CreateDocumentManager.
//
// Threads: every operation on the GTK thread, except Retain and Release.
// Modal calls (message boxes, dialogs, drags) run nested main loops; the
// manager holds a reference of its own meanwhile.
#pragma once

#include <cstdint>

#include "YOMObjectView.h"
#include "YOMView.h"

class YCSDevice;
class YGSGraphics;
class YOMDocument;
class YOMPage;
class YOMStrokeBuilder;
class YOSString;
class YWSDataObject;
class YWSWindow;

// Construction flags.
constexpr uint32_t YOM_DM_OPEN = 0x01;
constexpr uint32_t YOM_DM_PAGE_DATA = 0x02;
constexpr uint32_t YOM_DM_PASTE_PAGES = 0x04;
constexpr uint32_t YOM_DM_IMPORT = 0x08;
constexpr uint32_t YOM_DM_DOCUMENT_FOLDER = 0x10;
constexpr uint32_t YOM_DM_SCREEN_CAPTURE = 0x20;
constexpr uint32_t YOM_DM_RECENT_FILES = 0x40;
constexpr uint32_t YOM_DM_DEVICES = 0x80;
constexpr uint32_t YOM_DM_RECOVERY = 0x100;
constexpr uint32_t YOM_DM_PAGE_TRANSITIONS = 0x200;
constexpr uint32_t YOM_DM_NEVER_ASK_SAVE = 0x400;

// Import kinds beyond those of the import dialog: dropped or pasted
// document files, and a recovered document offered to the callbacks.
constexpr uint32_t YOM_IMPORT_DOCUMENT_FILE = 4;
constexpr uint32_t YOM_IMPORT_RECOVERY = 5;

// Message-box answers.
constexpr uint32_t YOM_ANSWER_YES = 4;
constexpr uint32_t YOM_ANSWER_NO = 8;

// An operation run through RunExclusive; one at a time per manager.
class YOMExclusiveOperation : public YOSInterface
{
public:
    virtual uint32_t Run(void* a, void* b) = 0;
};

// What the interactive device's pens show while they write, before their
// strokes reach the page (GetLiveInk): the views draw it over the page at
// their transform (page units). GTK thread.
class YOMDeviceLiveInk : public YOSInterface
{
public:
    virtual void Draw(YGSGraphics* graphics, uint32_t flags) = 0;
};
YOS_DEFINE_IID(YOMDeviceLiveInk, 0xD7041AD5, 0x671E, 0x4295, 0xB6, 0x9E, 0x54, 0x01, 0x6A, 0x9D, 0x05, 0x27);

class YOMDocumentManager : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual uint32_t GetFlags() = 0;
    // preferred: the device to connect, or null. Flag 0x2 keeps the next
    // document untitled. A kept recovery file ("irf", or Import with
    // YOM_IMPORT_RECOVERY) opens untitled and modified and is removed once
    // it loaded; one that does not load stays.
    virtual YOSBOOL Open(const wchar_t* path, uint32_t flags, const YOM_DEVICE_INFO* preferred) = 0;
    virtual YOSBOOL Import(const wchar_t* path, uint32_t kind) = 0;
    virtual YOSBOOL LoadDocument(const wchar_t* path) = 0;
    virtual YOSBOOL Save(const wchar_t* path) = 0;
    // False (and null) for an untitled document.
    virtual YOSBOOL GetFilePath(YOSString** out) = 0;
    virtual YOSBOOL GetFolder(YOSString** out) = 0;
    virtual YOSBOOL GetFileName(YOSString** out) = 0;
    virtual YOSBOOL GetDocument(YOMDocument** out) = 0;
    virtual YOSBOOL IsModified() = 0;
    virtual YOSBOOL GetPageTemplate(YOMPage** out) = 0;
    virtual YOSBOOL GetSnapToGrid() = 0;
    virtual YOSBOOL GetSnapToAngle() = 0;
    virtual YOSBOOL GetDisplayGrid() = 0;
    virtual uint32_t GetGridSpacing() = 0;
    virtual YOSBOOL GetHost(YWSWindow** out) = 0;
    // Views and controls are not retained in the lists (they hold the
    // manager); the active view is.
    virtual void AddView(YOMView* view) = 0;
    virtual void RemoveView(YOMView* view) = 0;
    virtual void SetActiveView(YOMView* view) = 0;
    virtual YOSBOOL GetActiveView(YOMView** out) = 0;
    virtual void AddControl(YOMControl* control) = 0;
    virtual void RemoveControl(YOMControl* control) = 0;
    // Pass-on codes: commands this manager leaves to other managers.
    virtual void AddUserValue(uint32_t value) = 0;
    virtual uint32_t GetUserValueCount() = 0;
    virtual uint32_t GetUserValue(uint32_t index) = 0;
    virtual void UpdateCommandStates(const uint32_t* codes, uint32_t count) = 0;
    virtual void ExecuteCommand(uint32_t code, const wchar_t* data) = 0;
    virtual void GetCommandState(YOM_COMMAND_STATE* state) = 0;
    virtual void SetEditMode(int32_t mode) = 0;
    virtual int32_t GetEditMode() = 0;
    // 0 without running it while another runs.
    virtual uint32_t RunExclusive(YOMExclusiveOperation* operation, void* a, void* b) = 0;
    virtual YOSBOOL GetExclusiveOperation(YOMExclusiveOperation** out) = 0;
    virtual void SetDevice(YCSDevice* device) = 0;
    virtual YOSBOOL GetDevice(YCSDevice** out) = 0;
    virtual YOSBOOL GetDeviceStrokeBuilder(YOMStrokeBuilder** out) = 0;

    // The number YOMNewDocumentManagerId gave it (the message manager's key).
    virtual uint32_t GetManagerId() = 0;
    // The interactive capture device and its live ink; none without one.
    virtual YOSBOOL GetInteractiveDevice(YCSDevice** out) = 0;
    virtual YOSBOOL GetLiveInk(YOSInterface** out) = 0;
    // One drag at a time: the window of the running drag.
    virtual YOSBOOL GetDragSource(YWSWindow** out) = 0;
    // 0 without starting while another drag of the manager runs.
    virtual uint32_t DoDragDrop(YWSWindow* source, YWSDataObject* data, uint32_t allowed) = 0;

    YOSBOOL GetParentWindow(YWSWindow** out) { return GetHost(out); }
    YOSBOOL GetDocumentFolder(YOSString** out) { return GetFolder(out); }
};
