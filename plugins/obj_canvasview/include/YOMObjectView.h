// The object view's services that other plug-ins and programs reach through
// the root (obj_canvasview registers them), the records that name a capture
// device and a document manager across processes, and the object-view
// interfaces the plug-in's classes share. Interfaces of later parts of the
// object view are added here as they land.
//
// Threads: the settings manager and the device manager may be called from
// any thread; neither blocks for long (the settings manager takes one mutex,
// the device manager the message object's lock).
#pragma once

#include <cstdint>

#include "YOSEvents.h"
#include "YOSIds.h"
#include "YOSInterface.h"

class YCSDevice;
class YWSWindow;

// Identifies a capture device (byte equality of the 12 bytes).
struct YOM_DEVICE_INFO
{
    uint32_t productId; // product id of the device's owner, 0 without one
    uint32_t deviceId;
    uint32_t netId;
};

inline bool operator==(const YOM_DEVICE_INFO& a, const YOM_DEVICE_INFO& b)
{
    return a.productId == b.productId && a.deviceId == b.deviceId && a.netId == b.netId;
}

// Identifies a document manager across processes: the process and a number
// the manager got in that process (never an address; never reused).
struct YOM_DOC_MANAGER_INFO
{
    uint32_t processId;
    uint32_t managerId;
};

inline bool operator==(const YOM_DOC_MANAGER_INFO& a, const YOM_DOC_MANAGER_INFO& b)
{
    return a.processId == b.processId && a.managerId == b.managerId;
}

// Settings events (YOM_EVENT_TYPE_SETTINGS, group 0): the value is the
// manager's event source.
constexpr uint32_t YOM_SETTINGS_EVENT_OPTIONS = 0;
constexpr uint32_t YOM_SETTINGS_EVENT_GRID = 1;
// Device-manager event (YOM_EVENT_TYPE_DEVICE_MANAGER, group 0).
constexpr uint32_t YOM_DEVICE_MANAGER_EVENT_TABLE = 1;
// Message-manager events (YOM_EVENT_TYPE_OBJECT_VIEW, group 3).
constexpr uint32_t YOM_OBJECT_VIEW_GROUP_MESSAGES = 3;
constexpr uint32_t YOM_MESSAGE_EVENT_RECENT_FILES = 0;
constexpr uint32_t YOM_MESSAGE_EVENT_DEVICES = 1;
constexpr uint32_t YOM_MESSAGE_EVENT_OPTIONS = 2;
constexpr uint32_t YOM_MESSAGE_EVENT_GRID = 3;

// Grid spacing is kept within these bounds wherever it comes from: the page
// view's grid loop needs a positive step.
constexpr int32_t YOM_GRID_SPACING_MIN = 1;
constexpr int32_t YOM_GRID_SPACING_MAX = 1000;

// The notebook options and the grid settings of every object view.
class YOMSettingsManager : public YOSInterface
{
public:
    virtual YOSBOOL GetAntialiasing() = 0;
    virtual YOSBOOL GetAutoRecovery() = 0;
    virtual YOSBOOL GetAudioFeedback() = 0;
    virtual YOSBOOL GetFullscreenBorder() = 0;
    virtual YOSBOOL GetConnectOnNew() = 0;
    virtual YOSBOOL GetWakeOnWrite() = 0;
    virtual YOSBOOL GetAutoDownloadInk() = 0;
    virtual YOSBOOL GetClearLocalStorage() = 0;
    virtual YOSBOOL GetTrashcan() = 0;
    // Always true; the stored value only takes part in the change test.
    virtual YOSBOOL GetOption10() = 0;
    virtual YOSBOOL GetSnapToGrid() = 0;
    virtual YOSBOOL GetSnapToAngle() = 0;
    virtual YOSBOOL GetDisplayGrid() = 0;
    // 1 to 1000.
    virtual int32_t GetGridSpacing() = 0;
    // Nothing changes and nothing is posted when the values are the stored
    // ones. `source`: the caller's message manager when the change comes
    // from the registry or another process (it is then not sent back), else
    // null.
    virtual void SetSettings(YOSBOOL antialiasing, YOSBOOL autoRecovery, YOSBOOL audioFeedback,
                             YOSBOOL fullscreenBorder, YOSBOOL connectOnNew, YOSBOOL wakeOnWrite,
                             YOSBOOL autoDownloadInk, YOSBOOL clearLocalStorage, YOSBOOL trashcan, YOSBOOL option10,
                             YOSInterface* source) = 0;
    // The spacing is clamped to 1..1000 before the change test.
    virtual void SetGridSettings(YOSBOOL snapToGrid, YOSBOOL snapToAngle, YOSBOOL displayGrid, int32_t spacing,
                                 YOSInterface* source) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

// Which capture devices a document manager of some process holds.
class YOMDeviceManager : public YOSInterface
{
public:
    // True when any document manager of any process holds the device.
    virtual YOSBOOL GetDeviceInfo(YCSDevice* device) = 0;
    // The source of YOM_DEVICE_MANAGER_EVENT_TABLE, retained.
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
};

class YOMDocumentManager;

// Makes the object view's working objects for programs that do not link the
// plug-in. Each creator answers false with a null out value until the views
// and the document manager are part of the plug-in.
class YOMCanvasViewFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateDocumentManager(YWSWindow* host, const wchar_t* name, uint32_t flags,
                                          YOMDocumentManager** out) = 0;
    virtual YOSBOOL CreateSinglePageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateMultiPageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateFileAttachmentView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateObjectPropertiesView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateSelectionManager(YOSInterface* view, YOSInterface** out) = 0;
};

// A document manager as the message manager sees it. The document manager
// itself adds its operations here when it lands.
class YOMDocumentManager : public YOSInterface
{
public:
    // The number YOMNewDocumentManagerId gave it at construction.
    virtual uint32_t GetManagerId() = 0;
    // Its user values: the command codes it leaves to other document managers.
    virtual uint32_t GetUserValueCount() = 0;
    virtual uint32_t GetUserValue(uint32_t index) = 0;
};
