// The views of a document manager (page views, page sorters and the other
// panels that show one document) and the host's controls that follow the
// command states. The document manager calls both on the GTK thread only.
#pragma once

#include <cstdint>

#include "YOSGeometry.h"
#include "YOSIds.h"
#include "YOSInterface.h"
#include "YOSObject.h"
#include "yom/YOMInteraction.h"

class YCSDevice;
class YGSBitmapImage;
class YGSGraphics;
class YOMDocument;
class YOMDocumentManager;
class YOMEditorTools;
class YOMObject;
class YOMStrokeBuilder;
class YOMToolObject;
class YOSTransform;
class YWSWindow;

// The state of one command as the manager hands it to the controls. The
// caller sets code and wantsLabel; label and image are retained (release
// them with YOMClearCommandState).
struct YOM_COMMAND_STATE
{
    uint32_t code;
    uint8_t enabled;
    uint8_t checked;
    uint8_t hasLabel;
    uint8_t wantsLabel;
    YOSString* label;
    YOSInterface* image;
};

inline void YOMClearCommandState(YOM_COMMAND_STATE& state)
{
    if (state.label != nullptr)
        state.label->Release();
    if (state.image != nullptr)
        state.image->Release();
    state.label = nullptr;
    state.image = nullptr;
}

// An outside pen that takes over a view's pointer input; it belongs to the
// program that uses it.
// An outside pen is a tool object of its owner: a pressing input gets it as
// its tool, and the view draws its live output (SetObjectPen).
class YOMObjectPen : public YOMToolObject
{
};

// Pen input of a view, reported before the view acts on it. Points are page
// units; button 147 is the touch and pen button.
class YOMPenInputCallback
{
public:
    virtual ~YOMPenInputCallback() {}
    virtual void OnPenInputDown(uint32_t button, float x, float y, uint32_t toolCode, float lineWidth,
                                uint32_t lineColor, uint32_t lineStyle, uint32_t lineEnds, uint32_t fillColor,
                                uint32_t transparency) = 0;
    virtual void OnPenInputMove(uint32_t button, float x, float y) = 0;
    virtual void OnPenInputUp(uint32_t button, float x, float y) = 0;
};

// Availability kinds of GetCommandSupport: 0 never, 1 always, 2 ask
// QuerySelection.
constexpr uint32_t YOM_SUPPORT_NEVER = 0;
constexpr uint32_t YOM_SUPPORT_ALWAYS = 1;
constexpr uint32_t YOM_SUPPORT_ASK = 2;

// InsertObject kinds: into the current page, page-level data, as new pages.
constexpr uint32_t YOM_INSERT_OBJECTS = 0;
constexpr uint32_t YOM_INSERT_PAGE_DATA = 1;
constexpr uint32_t YOM_INSERT_AS_PAGE = 2;

// A view of a document manager's document. Notifications (OnObject... to
// PrepareMediaObject) relay the document's, the selections' and the editor
// tools' events; operations a view does not support answer their neutral
// value (false, 0, nothing).
class YOMView : public YOSInterface
{
public:
    virtual YOSBOOL GetWindow(YWSWindow** out) = 0;
    virtual YOSBOOL GetDocumentManager(YOMDocumentManager** out) = 0;
    // How the view supports an operation of the manager (index 0-8).
    virtual uint32_t GetCommandSupport(uint32_t index) = 0;
    // A yes/no question about the selection (query 0-20).
    virtual YOSBOOL QuerySelection(uint32_t query) = 0;
    // A new selection object holding every selected object.
    virtual YOSBOOL GetSelectedObjects(YOMObject** out) = 0;
    virtual void DeselectAll() = 0;
    virtual void SetActive(YOSBOOL active) = 0;
    virtual void OnObjectChanged(YOMObject* object) = 0;
    virtual void OnObjectMetadataChanged(YOMObject* object, const wchar_t* key) = 0;
    virtual void OnObjectNotify2(YOMObject* object) = 0;
    virtual void OnObjectRedraw(YOMObject* object) = 0;
    virtual void OnObjectNotify4(YOMObject* object) = 0;
    virtual void OnObjectNotify5(YOMObject* object) = 0;
    virtual void OnObjectDraw(YOMObject* object, YGSGraphics* graphics, uint32_t flags, uint32_t pass) = 0;
    virtual void OnObjectHitTest(YOMObject* object, float x, float y, uint32_t mode, YOSTransform* transform,
                                 uint32_t pass, uint32_t* code) = 0;
    virtual void OnObjectAdded(YOMObject* parent, YOMObject* object) = 0;
    virtual void OnObjectRemoved(YOMObject* parent, YOMObject* object) = 0;
    virtual void OnPageRedraw(YOMObject* page, uint32_t what) = 0;
    virtual void OnActiveContainerChanged(YOMObject* page, YOMObject* container) = 0;
    virtual void OnContainerRedraw(YOMObject* container) = 0;
    virtual void OnRegionsChanged() = 0;
    // Null detaches the view.
    virtual void SetDocument(YOMDocument* document) = 0;
    virtual void OnCurrentPageChanged(YOMDocument* document, YOMObject* page) = 0;
    virtual void OnDocumentModified() = 0;
    // Null stands for the default input's tools.
    virtual void OnEditorToolChanged(YOMEditorTools* tools) = 0;
    virtual void OnEditorToolNotify(YOMEditorTools* tools) = 0;
    virtual void OnToolPropertiesChanged(YOMEditorTools* tools, uint32_t mask) = 0;
    virtual void OnSelectionObjectChanged(YOMObject* selection) = 0;
    virtual void OnSelectionNotify1() = 0;
    virtual void OnSelectionNotify2() = 0;
    virtual void PrepareMediaObject(YOMObject* object) = 0;
    // True when the view answered (the record is then final).
    virtual YOSBOOL GetCommandState(YOM_COMMAND_STATE* state) = 0;
    // Non-zero when the view handled the command.
    virtual uint32_t ExecuteCommand(uint32_t code, const wchar_t* data) = 0;
    virtual YOSBOOL RenderPage(float width, float height, YGSGraphics** out) = 0;
    virtual void RedrawTool(YOMToolObject* tool) = 0;
    virtual void Redraw() = 0;
    virtual void Invalidate() = 0;
    virtual void ZoomToFit() = 0;
    virtual void SaveViewState() = 0;
    virtual void RestoreViewState() = 0;
    virtual void SetFullScreen(YOSBOOL on) = 0;
    // Objects, a page or a document by the YOM_INSERT_* kind.
    virtual void InsertObject(YOSInterface* item, uint32_t kind) = 0;
    virtual void SetObjectPen(YOMObjectPen* pen, YGSBitmapImage* cursor, float hotX, float hotY) = 0;
    virtual void SetTabletTool(YOMToolObject* tool, uint32_t code) = 0;
    virtual void OnTabletDown(const YOSPOINT& point, uint32_t value, void* data) = 0;
    virtual void OnTabletUp(const YOSPOINT& point, uint32_t value, void* data) = 0;
    virtual void OnTabletMove(const YOSPOINT& point, uint32_t value, void* data, uint32_t flags) = 0;
    virtual void ApplyRemoteObjectChanged(YOMObject* remote) = 0;
    virtual void ApplyRemoteMetadataChanged(YOMObject* remote, const wchar_t* key) = 0;
    virtual void ApplyRemoteObjectAdded(YOMObject* parent, YOMObject* remote, uint32_t index) = 0;
    virtual void ApplyRemoteObjectRemoved(YOMObject* remote, YOMObject* parent) = 0;
    virtual void ApplyRemoteAnimation(YOMObject* remote, uint32_t step) = 0;
    virtual void ApplyRemoteSelection(YOSList* objects, uint32_t value) = 0;
    virtual void SetPenInputCallback(YOMPenInputCallback* callback, YOSBOOL drawLocally) = 0;

    // What the document manager adds: the stroke a capture device is
    // drawing, conversion steps of multimedia objects, a load that ended,
    // the host's full-screen state for the border, and a full repaint.
    virtual void DrawStrokeInProgress(YOMStrokeBuilder* builder) = 0;
    virtual void OnConvertStep(int32_t count) = 0;
    virtual void OnDocumentLoaded() = 0;
    virtual void SetFullScreenBorder(YOSBOOL fullScreen) = 0;
    virtual void RefreshAll() = 0;

    void Activate(YOSBOOL active) { SetActive(active); }
    YOSBOOL GetSelection(YOMObject** out) { return GetSelectedObjects(out); }
    void ResetSelection() { DeselectAll(); }
    void Refresh() { Redraw(); }
    void Insert(YOSInterface* item, uint32_t kind) { InsertObject(item, kind); }
    uint32_t GetCommandAvailability(uint32_t index) { return GetCommandSupport(index); }
    YOSBOOL IsCommandEnabled(uint32_t query) { return QuerySelection(query); }
};

// A view that takes pointer, tablet or touch input. A press held on it is
// work on the page that the model does not hold yet (a stroke being drawn):
// the document manager does not take the page for untouched meanwhile.
class YOMInputView : public YOSInterface
{
public:
    virtual YOSBOOL IsInputHeld() = 0;
};

// A view's window, manager or other part handed out with a reference of the
// caller's; false, and null out, when it has none.
template <class T, class U> inline YOSBOOL YOMHandOutPart(U* part, T** out)
{
    if (out == nullptr)
        return 0;
    *out = part;
    if (part == nullptr)
        return 0;
    part->Retain();
    return 1;
}

// A view whose document-manager extras do nothing until it overrides them.
class YOMViewBase : public YOMView
{
public:
    void DrawStrokeInProgress(YOMStrokeBuilder*) override {}
    void OnConvertStep(int32_t) override {}
    void OnDocumentLoaded() override {}
    void SetFullScreenBorder(YOSBOOL) override {}
    void RefreshAll() override {}
};

// A view that answers every operation with its neutral value: the panels
// and helpers that show a document but take no part in editing it override
// what they do.
class YOMNeutralView : public YOMViewBase
{
public:
    YOSBOOL GetWindow(YWSWindow** out) override { return Neutral(out); }
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override { return Neutral(out); }
    uint32_t GetCommandSupport(uint32_t) override { return YOM_SUPPORT_NEVER; }
    YOSBOOL QuerySelection(uint32_t) override { return 0; }
    YOSBOOL GetSelectedObjects(YOMObject** out) override { return Neutral(out); }
    void DeselectAll() override {}
    void SetActive(YOSBOOL) override {}
    void OnObjectChanged(YOMObject*) override {}
    void OnObjectMetadataChanged(YOMObject*, const wchar_t*) override {}
    void OnObjectNotify2(YOMObject*) override {}
    void OnObjectRedraw(YOMObject*) override {}
    void OnObjectNotify4(YOMObject*) override {}
    void OnObjectNotify5(YOMObject*) override {}
    void OnObjectDraw(YOMObject*, YGSGraphics*, uint32_t, uint32_t) override {}
    void OnObjectHitTest(YOMObject*, float, float, uint32_t, YOSTransform*, uint32_t, uint32_t*) override {}
    void OnObjectAdded(YOMObject*, YOMObject*) override {}
    void OnObjectRemoved(YOMObject*, YOMObject*) override {}
    void OnPageRedraw(YOMObject*, uint32_t) override {}
    void OnActiveContainerChanged(YOMObject*, YOMObject*) override {}
    void OnContainerRedraw(YOMObject*) override {}
    void OnRegionsChanged() override {}
    void SetDocument(YOMDocument*) override {}
    void OnCurrentPageChanged(YOMDocument*, YOMObject*) override {}
    void OnDocumentModified() override {}
    void OnEditorToolChanged(YOMEditorTools*) override {}
    void OnEditorToolNotify(YOMEditorTools*) override {}
    void OnToolPropertiesChanged(YOMEditorTools*, uint32_t) override {}
    void OnSelectionObjectChanged(YOMObject*) override {}
    void OnSelectionNotify1() override {}
    void OnSelectionNotify2() override {}
    void PrepareMediaObject(YOMObject*) override {}
    YOSBOOL GetCommandState(YOM_COMMAND_STATE*) override { return 0; }
    uint32_t ExecuteCommand(uint32_t, const wchar_t*) override { return 0; }
    YOSBOOL RenderPage(float, float, YGSGraphics** out) override { return Neutral(out); }
    void RedrawTool(YOMToolObject*) override {}
    void Redraw() override {}
    void Invalidate() override {}
    void ZoomToFit() override {}
    void SaveViewState() override {}
    void RestoreViewState() override {}
    void SetFullScreen(YOSBOOL) override {}
    void InsertObject(YOSInterface*, uint32_t) override {}
    void SetObjectPen(YOMObjectPen*, YGSBitmapImage*, float, float) override {}
    void SetTabletTool(YOMToolObject*, uint32_t) override {}
    void OnTabletDown(const YOSPOINT&, uint32_t, void*) override {}
    void OnTabletUp(const YOSPOINT&, uint32_t, void*) override {}
    void OnTabletMove(const YOSPOINT&, uint32_t, void*, uint32_t) override {}
    void ApplyRemoteObjectChanged(YOMObject*) override {}
    void ApplyRemoteMetadataChanged(YOMObject*, const wchar_t*) override {}
    void ApplyRemoteObjectAdded(YOMObject*, YOMObject*, uint32_t) override {}
    void ApplyRemoteObjectRemoved(YOMObject*, YOMObject*) override {}
    void ApplyRemoteAnimation(YOMObject*, uint32_t) override {}
    void ApplyRemoteSelection(YOSList*, uint32_t) override {}
    void SetPenInputCallback(YOMPenInputCallback*, YOSBOOL) override {}

protected:
    // False and a null out value.
    template <class T> static YOSBOOL Neutral(T** out)
    {
        if (out != nullptr)
            *out = nullptr;
        return 0;
    }
};

// A host's command and status handler. Not counted: the host registers it
// with AddControl and takes it out with RemoveControl before it goes.
class YOMControl
{
public:
    virtual ~YOMControl() {}
    virtual void OnCommandStates(const YOM_COMMAND_STATE* states, uint32_t count) = 0;
    // True when the control handled the command.
    virtual YOSBOOL ExecuteCommand(uint32_t code) = 0;
    virtual void OnLoadBegin() = 0;
    virtual void OnLoadEnd() = 0;
    virtual void OnLoadProgress(uint32_t value, uint32_t a, uint32_t b) = 0;
    virtual void OnSaveBegin() = 0;
    virtual void OnSaveEnd() = 0;
    virtual void OnSaveProgress(uint32_t value, uint32_t a, uint32_t b) = 0;
    virtual void OnConvertBegin() = 0;
    virtual void OnConvertEnd() = 0;
    virtual void OnConvertProgress(uint32_t percent) = 0;
    virtual void OnDeviceConnected(YCSDevice* device) = 0;
    virtual void OnDeviceDisconnected() = 0;
    virtual void OnDeviceConnection(YCSDevice* device) = 0;
    virtual void OnDocumentChanged(YOMDocument* document) = 0;
    virtual void UpdateTitle(YOSBOOL modified) = 0;
    // index from 0; -1 without a current page.
    virtual void UpdatePageNumber(int32_t index, uint32_t count) = 0;
    // True stops asking further controls; mode is in and out.
    virtual YOSBOOL OnOpenRequest(const wchar_t* path, uint32_t kind, YOSBOOL allowed, uint32_t* mode) = 0;
    virtual void OnClosing() = 0;
};
