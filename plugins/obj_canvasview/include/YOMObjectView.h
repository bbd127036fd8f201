// The object view's services that other plug-ins and programs reach through
// the root (obj_canvasview registers them), the records that name a capture
// device and a document manager across processes, and the object-view
// interfaces the plug-in's classes share (the document manager and its views
// in YOMDocumentManager.h and YOMView.h). Interfaces of later parts of the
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
    // The built-in values of the nine options: all on.
    virtual YOSBOOL GetDefaultAntialiasing() { return 1; }
    virtual YOSBOOL GetDefaultAutoRecovery() { return 1; }
    virtual YOSBOOL GetDefaultAudioFeedback() { return 1; }
    virtual YOSBOOL GetDefaultFullscreenBorder() { return 1; }
    virtual YOSBOOL GetDefaultConnectOnNew() { return 1; }
    virtual YOSBOOL GetDefaultWakeOnWrite() { return 1; }
    virtual YOSBOOL GetDefaultAutoDownloadInk() { return 1; }
    virtual YOSBOOL GetDefaultClearLocalStorage() { return 1; }
    virtual YOSBOOL GetDefaultTrashcan() { return 1; }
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
class YOMView;
class YOMSelectionManager;
class YOMSelectionManagerCallback;

// Makes the object view's working objects for programs that do not link the
// plug-in. Page views, page sorters, the attachment list and the object
// properties panel are made;
// the other view creators answer false with a null out value until their
// views are part of the plug-in.
class YOMCanvasViewFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateDocumentManager(YWSWindow* host, const wchar_t* name, uint32_t flags,
                                          YOMDocumentManager** out) = 0;
    virtual YOSBOOL CreateSinglePageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateMultiPageView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateFileAttachmentView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    // The document manager and the parent (null: the manager's host), with
    // the notebook's flags and colours.
    virtual YOSBOOL CreateObjectPropertiesView(YOSInterface* first, YOSInterface* second, YOSInterface** out) = 0;
    virtual YOSBOOL CreateSelectionManager(YOSInterface* view, YOSInterface** out) = 0;
    // The page view with its seventeen creation arguments: the document
    // manager, the parent (null: the manager's), the host kind, the view
    // flags, then the background, full-screen background, page border, page
    // shadow, selection line and fill colours, the handle size, the handle,
    // rotation handle, rubber band fill and border and zoom band fill and
    // border colours. The short form above takes the manager and the parent
    // with the notebook's values for the rest.
    virtual YOSBOOL CreateSinglePageView(YOMDocumentManager* manager, YWSWindow* parent, uint32_t hostKind,
                                         uint32_t flags, uint32_t background, uint32_t fullScreenBackground,
                                         uint32_t pageBorder, uint32_t pageShadow, uint32_t selectionLine,
                                         uint32_t selectionFill, float handleSize, uint32_t handle,
                                         uint32_t rotationHandle, uint32_t rubberBandFill, uint32_t rubberBandBorder,
                                         uint32_t zoomBandFill, uint32_t zoomBandBorder, YOMView** out) = 0;
    // The selection manager of a list-like view (YOMSelectionManager.h):
    // owner view (may be null), its window, the callback, layout flags, the
    // horizontal and vertical spacing, the highlight margins, two spare
    // values, show-insertion-mark, copy-only-from-outside, then the active
    // fill and border and the inactive fill and border colours.
    virtual YOSBOOL CreateSelectionManager(YOMView* owner, YWSWindow* window, YOMSelectionManagerCallback* callback,
                                           uint32_t layoutFlags, float horizontalSpacing, float verticalSpacing,
                                           float marginX, float marginY, float spare1, float spare2,
                                           YOSBOOL showInsertionMark, YOSBOOL copyOnlyFromOutside,
                                           uint32_t activeFill, uint32_t activeBorder, uint32_t inactiveFill,
                                           uint32_t inactiveBorder, YOMSelectionManager** out) = 0;
    // The page sorter: the document manager, the parent (null: the
    // manager's), the flags (0x2 rows follow the height, 0x10000 panel
    // mode), the background, frame and number colours, then the selection
    // manager's four colours. The short form above takes the manager and
    // the parent with the notebook's values for the rest.
    virtual YOSBOOL CreateMultiPageView(YOMDocumentManager* manager, YWSWindow* parent, uint32_t flags,
                                        uint32_t background, uint32_t frame, uint32_t number, uint32_t activeFill,
                                        uint32_t activeBorder, uint32_t inactiveFill, uint32_t inactiveBorder,
                                        YOMView** out) = 0;
    // Starts reading the lesson a document manager's Open is about to get,
    // so that the read overlaps the building of its window. Open takes it
    // (or drops it); a manager's other opens read the file themselves.
    virtual YOSBOOL LoadAhead(const wchar_t* path) = 0;
};

// ---- editor tools

class YOMToolObject;
class YOMObject;
class YOSArray;
class YOSString;
struct YWS_INPUT_INFO;

// Mode bits of an editor tool set beyond the tools' own: the line style of
// lines and shapes may change, transparency may change.
constexpr uint32_t YOM_MODE_LINE_STYLE = 0x2000;
constexpr uint32_t YOM_MODE_TRANSPARENCY = 0x4000;

// YOM_EVENT_TYPE_EDITOR_TOOLS codes (group 0; the data is the tool set).
constexpr uint32_t YOM_EDITOR_TOOLS_EVENT_TOOL = 0;
constexpr uint32_t YOM_EDITOR_TOOLS_EVENT_PROPERTIES = 1;
constexpr uint32_t YOM_EDITOR_TOOLS_EVENT_STYLE = 2;
constexpr uint32_t YOM_EDITOR_TOOLS_EVENT_MODE = 3;

// The style of the current selection, as page views report it and tool bars
// change it one property at a time.
class YOMEditor : public YOSEventCaster
{
public:
    virtual uint32_t GetStyleMask() = 0;
    virtual uint32_t GetStyleFlags() = 0;
    virtual float GetStyleLineWidth() = 0;
    virtual uint32_t GetStyleLineColor() = 0;
    virtual uint32_t GetStyleLineStyle() = 0;
    virtual uint32_t GetStyleArrowStyle() = 0;
    // A value equal to the held one (the width within 0.0001) changes
    // nothing once its bit is in the style flags.
    virtual void SetStyleLineWidth(float width) = 0;
    virtual void SetStyleLineColor(uint32_t color) = 0;
    virtual void SetStyleLineStyle(uint32_t style) = 0;
    virtual void SetStyleArrowStyle(uint32_t style) = 0;
    virtual uint32_t GetStyleFillColor() = 0;
    virtual void SetStyleFillColor(uint32_t color) = 0;
    virtual uint8_t GetStyleTransparency() = 0;
    virtual void SetStyleTransparency(uint8_t transparency) = 0;

    // Text style at the caret (the text editor's; a tool set answers 0 and
    // ignores the setters). The words are passed through unchanged: style
    // bits 0x1 bold, 0x2 italic, 0x4 underline, 0x10 superscript, 0x20
    // subscript (set where style and mask both hold the bit); alignment 0
    // left, 1 right, 2 centre; bullet 1 bulleted.
    // A new string in `out` and true when there is one face; else null, false.
    virtual YOSBOOL GetFontFace(YOSString** out) = 0;
    virtual float GetFontSize() = 0;
    virtual uint32_t GetTextColor() = 0;
    virtual uint32_t GetTextStyle() = 0;
    virtual uint32_t GetTextStyleMask() = 0;
    virtual int32_t GetTextAlignment() = 0;
    virtual int32_t GetBullet() = 0;
    // A value equal to the held one (the size within 0.0001) changes nothing
    // once its bit is in the style flags. Null face: none.
    virtual void SetFontFace(const wchar_t* face) = 0;
    virtual void SetFontSize(float size) = 0;
    virtual void SetTextColor(uint32_t color) = 0;
    virtual void SetTextStyle(uint32_t style, uint32_t mask) = 0;
    virtual void SetTextAlignment(int32_t alignment) = 0;
    virtual void SetBullet(int32_t bullet) = 0;
    // The input's id; all bits set for the text editor, which has none.
    virtual uint32_t GetUID() = 0;
};

// Text property bits of a YOMEditor's style mask, style flags and change
// events (0x1-0x20 are the line properties of the editor tools).
constexpr uint32_t YOM_TEXT_PROPERTY_FACE = 0x100;
constexpr uint32_t YOM_TEXT_PROPERTY_SIZE = 0x200;
constexpr uint32_t YOM_TEXT_PROPERTY_COLOR = 0x400;
constexpr uint32_t YOM_TEXT_PROPERTY_STYLE = 0x800;
constexpr uint32_t YOM_TEXT_PROPERTY_ALIGNMENT = 0x1000;
constexpr uint32_t YOM_TEXT_PROPERTY_BULLET = 0x2000;
constexpr uint32_t YOM_TEXT_PROPERTIES_ALL = 0x3F00;

// One input's tools: the current tool, every tool's drawing properties and
// the mode word, the same in every process that holds the same UID. Tool -1
// names the current tool. Threads: any; events are posted after the tool
// set's lock is let go, publications under the message object's own lock.
class YOMEditorTools : public YOMEditor
{
public:
    // A disabled tool (mode without its bits) or the current one: nothing.
    virtual void SetTool(uint32_t tool) = 0;
    // `object`, when given and a tool object exists, receives it retained;
    // otherwise it is left as it was.
    virtual uint32_t GetTool(YOMToolObject** object) = 0;
    // A new object of the current tool (none without an object factory).
    virtual uint32_t CreateToolObject(YOMToolObject** out) = 0;
    virtual void SetLineWidth(uint32_t tool, float width) = 0;
    virtual void SetLineColor(uint32_t tool, uint32_t color) = 0;
    virtual void SetLineStyle(uint32_t tool, uint32_t style) = 0;
    virtual void SetArrowStyle(uint32_t tool, uint32_t style) = 0;
    virtual void SetFillColor(uint32_t tool, uint32_t color) = 0;
    virtual void SetTransparency(uint32_t tool, uint8_t transparency) = 0;
    virtual void SetToolProperties(uint32_t tool, uint32_t mask, float width, uint32_t lineColor, uint32_t lineStyle,
                                   uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency) = 0;
    virtual YOSBOOL GetLineWidth(uint32_t tool, float* out) = 0;
    virtual YOSBOOL GetLineColor(uint32_t tool, uint32_t* out) = 0;
    virtual YOSBOOL GetLineStyle(uint32_t tool, uint32_t* out) = 0;
    virtual YOSBOOL GetArrowStyle(uint32_t tool, uint32_t* out) = 0;
    virtual YOSBOOL GetFillColor(uint32_t tool, uint32_t* out) = 0;
    virtual YOSBOOL GetTransparency(uint32_t tool, uint8_t* out) = 0;
    // To the listeners of this UID's tool sets in every other process.
    virtual void SendCommand(int32_t command, const wchar_t* text) = 0;
    virtual void SetStyle(uint32_t mask, uint32_t flags, float width, uint32_t lineColor, uint32_t lineStyle,
                          uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency) = 0;
    virtual YOSBOOL GetEventSource(YOSEventSource** out) = 0;
    virtual void ChangeMode(uint32_t set, uint32_t clear) = 0;
    virtual void SetMode(uint32_t mode) = 0;
    virtual uint32_t GetMode() = 0;

    void SetCurrentLineWidth(float width) { SetLineWidth(0xFFFFFFFFu, width); }
    void SetCurrentLineColor(uint32_t color) { SetLineColor(0xFFFFFFFFu, color); }
    void SetCurrentLineStyle(uint32_t style) { SetLineStyle(0xFFFFFFFFu, style); }
    void SetCurrentArrowStyle(uint32_t style) { SetArrowStyle(0xFFFFFFFFu, style); }
    void SetCurrentFillColor(uint32_t color) { SetFillColor(0xFFFFFFFFu, color); }
    void SetCurrentTransparency(uint8_t transparency) { SetTransparency(0xFFFFFFFFu, transparency); }
    void SetCurrentToolProperties(uint32_t mask, float width, uint32_t lineColor, uint32_t lineStyle,
                                  uint32_t arrowStyle, uint32_t fillColor, uint8_t transparency)
    {
        SetToolProperties(0xFFFFFFFFu, mask, width, lineColor, lineStyle, arrowStyle, fillColor, transparency);
    }
    YOSBOOL GetCurrentLineWidth(float* out) { return GetLineWidth(0xFFFFFFFFu, out); }
    YOSBOOL GetCurrentLineColor(uint32_t* out) { return GetLineColor(0xFFFFFFFFu, out); }
    YOSBOOL GetCurrentLineStyle(uint32_t* out) { return GetLineStyle(0xFFFFFFFFu, out); }
    YOSBOOL GetCurrentArrowStyle(uint32_t* out) { return GetArrowStyle(0xFFFFFFFFu, out); }
    YOSBOOL GetCurrentFillColor(uint32_t* out) { return GetFillColor(0xFFFFFFFFu, out); }
    YOSBOOL GetCurrentTransparency(uint8_t* out) { return GetTransparency(0xFFFFFFFFu, out); }
};

// Told when tool sets appear and go; always on the GTK thread, with no lock
// of the manager held, in the order of the changes. Not counted.
class YOMEditorToolsManagerCallback
{
public:
    virtual ~YOMEditorToolsManagerCallback() {}
    virtual void EditorToolsAdded(YOMEditorTools* tools) = 0;
    virtual void EditorToolsRemoved(YOMEditorTools* tools) = 0;
};

// Hands out the tool set of an input. GetEditorTools of a known input never
// waits for a lock the message bus holds (it reads a snapshot); a new input
// may wait for the tool set's creation.
class YOMEditorToolsManager : public YOSInterface
{
public:
    virtual void Initialize() = 0;
    virtual YOSBOOL GetEditorTools(YWS_INPUT_INFO input, YOMEditorTools** out) = 0;
    virtual YOSBOOL RemoveDevice(int32_t deviceType) = 0;
    virtual void AddCallback(YOMEditorToolsManagerCallback* callback) = 0;
    virtual void RemoveCallback(YOMEditorToolsManagerCallback* callback) = 0;
    virtual YOSBOOL GetAllEditorTools(YOSArray** out) = 0;
};

// Keeps document windows of every process of the desktop out from under the
// floating windows (palettes, toolbars) of the other processes, and puts them
// back where they were once no floating window is left. Windows register
// themselves while they exist, from the GTK thread.
class YOMWindowManager : public YOSInterface
{
public:
    // A window to move out of the way of other processes' floating windows.
    virtual YOSBOOL RegisterWindow(YWSWindow* window) = 0;
    // True when the window was registered here.
    virtual YOSBOOL UnregisterWindow(YWSWindow* window) = 0;
    // A floating window that the other processes' windows avoid.
    virtual YOSBOOL RegisterSharedWindow(YWSWindow* window) = 0;
    virtual YOSBOOL UnregisterSharedWindow(YWSWindow* window) = 0;
};
