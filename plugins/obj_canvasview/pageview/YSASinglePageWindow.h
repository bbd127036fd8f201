// The page view: the current page of a document manager's document in a
// scrolling canvas, fitted to the window or at one of fourteen zoom levels,
// drawn with its grid, border and shadow and the overlays of the tools.
//
// The page as the model draws it (background, grid, marks of the draw
// passes, border and shadow) is kept by the live ink's image of the visible
// area; a paint copies its rectangle from there and draws the overlays over
// it. The image is drawn again on a zoom, scroll, page or size change; an
// object change draws only its rectangle again.
//
// Threads: the GTK thread, except Retain and Release. Handlers hold a
// reference while they run, so a host may let go of the view from inside one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOMLiveInk.h"
#include "YOMView.h"
#include "YSAPageViewInterfaces.h"
#include "YSATextObjectEditorWindow.h"
#include "yms/YMSMultimedia.h"

class YDKEventManager;
class YGSBitmapImage;
class YGSImage;
class YOMPage;
struct YOM_TRANSITION_LOOK;

// View flags (creation argument 4); other bits are ignored.
constexpr uint32_t YSA_VIEW_FLAG_FULLSCREEN_FRAME = 0x1;
constexpr uint32_t YSA_VIEW_FLAG_TRASHCAN = 0x2;
constexpr uint32_t YSA_VIEW_FLAG_PAGE_BORDER = 0x4;
constexpr uint32_t YSA_VIEW_FLAG_PAGE_SHADOW = 0x8;
constexpr uint32_t YSA_VIEW_FLAG_SIMPLE_MENU = 0x10;
constexpr uint32_t YSA_VIEW_FLAG_NO_CONTEXT_MENU = 0x20;
constexpr uint32_t YSA_VIEW_FLAG_NO_ACTIVITY_EDIT = 0x40;
constexpr uint32_t YSA_VIEW_FLAG_NO_ACTIVITY_REFRESH = 0x80;
constexpr uint32_t YSA_VIEW_FLAG_NO_FOCUS = 0x100;
constexpr uint32_t YSA_VIEW_FLAG_PLAIN_CANVAS = 0x200;
// The context request (163/3) goes on to the host window, which shows a menu
// of its own, in place of the view's menus.
constexpr uint32_t YSA_VIEW_FLAG_HOST_MENU = 0x400;
constexpr uint32_t YSA_VIEW_FLAGS_KNOWN = 0x7FF;
// What the notebook, the document camera viewer and the collaboration
// student window pass.
constexpr uint32_t YSA_VIEW_FLAGS_NOTEBOOK = 0xE;
constexpr uint32_t YSA_VIEW_FLAGS_CAMERA = 0x14;
constexpr uint32_t YSA_VIEW_FLAGS_STUDENT = 0x3E4;

// Colours of the creation arguments as the notebook passes them.
constexpr uint32_t YSA_COLOR_BACKGROUND = 0xFFF6F8FC;
constexpr uint32_t YSA_COLOR_FULLSCREEN_BACKGROUND = 0xFF000000;
constexpr uint32_t YSA_COLOR_PAGE_BORDER = 0xFFA7BAE4;
constexpr uint32_t YSA_COLOR_PAGE_SHADOW = 0xFFA7BAE4;
constexpr uint32_t YSA_COLOR_SELECTION_LINE = 0xFF000000;
constexpr uint32_t YSA_COLOR_SELECTION_FILL = 0;
constexpr float YSA_HANDLE_SIZE = 16.0f;
constexpr uint32_t YSA_COLOR_HANDLE = 0xFFFFFFFF;
constexpr uint32_t YSA_COLOR_ROTATION_HANDLE = 0xFF00FF00;
constexpr uint32_t YSA_COLOR_RUBBER_BAND_FILL = 0x280000FF;
constexpr uint32_t YSA_COLOR_RUBBER_BAND_BORDER = 0xFF0000FF;
constexpr uint32_t YSA_COLOR_ZOOM_BAND_FILL = 0x285C5C5C;
constexpr uint32_t YSA_COLOR_ZOOM_BAND_BORDER = 0xFF5C5C5C;
// The full-screen band and frame.
constexpr uint32_t YSA_COLOR_FULLSCREEN_BAND = 0x3C000000;
constexpr uint32_t YSA_COLOR_FULLSCREEN_FRAME = 0xFF00FF00;
// Grid lines: every fifth drawn line strong.
constexpr uint32_t YSA_COLOR_GRID_STRONG = 0x32000000;
constexpr uint32_t YSA_COLOR_GRID_WEAK = 0x0F000000;

// The creation arguments after the document manager and parent.
struct YSA_PAGE_VIEW_ARGS
{
    uint32_t hostKind = 1;
    uint32_t flags = YSA_VIEW_FLAGS_NOTEBOOK;
    uint32_t background = YSA_COLOR_BACKGROUND;
    uint32_t fullScreenBackground = YSA_COLOR_FULLSCREEN_BACKGROUND;
    uint32_t pageBorder = YSA_COLOR_PAGE_BORDER;
    uint32_t pageShadow = YSA_COLOR_PAGE_SHADOW;
    uint32_t selectionLine = YSA_COLOR_SELECTION_LINE;
    uint32_t selectionFill = YSA_COLOR_SELECTION_FILL;
    float handleSize = YSA_HANDLE_SIZE;
    uint32_t handle = YSA_COLOR_HANDLE;
    uint32_t rotationHandle = YSA_COLOR_ROTATION_HANDLE;
    uint32_t rubberBandFill = YSA_COLOR_RUBBER_BAND_FILL;
    uint32_t rubberBandBorder = YSA_COLOR_RUBBER_BAND_BORDER;
    uint32_t zoomBandFill = YSA_COLOR_ZOOM_BAND_FILL;
    uint32_t zoomBandBorder = YSA_COLOR_ZOOM_BAND_BORDER;
};

// The 14 zoom levels; the canvas stays within this many pixels.
constexpr uint32_t YSA_ZOOM_LEVEL_COUNT = 14;
extern const float YSA_ZOOM_LEVELS[YSA_ZOOM_LEVEL_COUNT];
constexpr float YSA_CANVAS_LIMIT = 32767.0f;
// The least zoom when the page is too large for every level.
constexpr float YSA_ZOOM_FLOOR = 0.01f;
// The grid spacing drawn with, whatever the options say.
constexpr uint32_t YSA_GRID_SPACING_MIN = 1;
constexpr uint32_t YSA_GRID_SPACING_MAX = 1000;

// An input the view ignores.
constexpr uint32_t YSA_NO_INPUT = 0xFFFFFFFFu;
constexpr uint32_t YSA_INPUT_MOUSE = 0xFFFE;
constexpr uint32_t YSA_INPUT_TABLET = 0xFFFD;
constexpr uint32_t YSA_TOUCH_IDS = 48;
constexpr uint32_t YSA_DEVICE_ID_LAST = 0xFFF0;
constexpr uint32_t YSA_TOOL_OBJECT_PEN = 0x50000000;
// A stroke is finished at this many points and a new one begins.
constexpr uint32_t YSA_STROKE_POINT_LIMIT = 100000;

// The points of one touch as the two-finger pan reads them (canvas units).
struct YSA_TOUCH_POINTS
{
    YOSPOINT start;
    YOSPOINT previous;
    YOSPOINT current;
};

class YWSWindow;
// The text commands the in-place editor takes while it is open.
class YSAPageViewTextCommands
{
public:
    virtual ~YSAPageViewTextCommands() {}
    virtual void Copy() = 0;
    virtual void Cut() = 0;
    virtual void Paste() = 0;
    virtual void Delete() = 0;
    virtual void SelectAll() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    // Whether some of the edited text is selected.
    virtual bool HasSelectedText() = 0;
    // 0 left, 1 right, 2 centre.
    virtual uint32_t GetParagraphAlignment() = 0;
    virtual void SetParagraphAlignment(uint32_t alignment) = 0;
    virtual void ShowFontDialog() = 0;
};

// A feature dialog run modally over a parent: 1 OK, anything else cancels.
class YSAFeatureDialog
{
public:
    virtual ~YSAFeatureDialog() {}
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
};
// The actions dialog: document, folder of its file (or null), target,
// feature key and value (or null). The animation dialog: target and page.
using YSAActionsDialogCreator = std::function<std::unique_ptr<YSAFeatureDialog>(
    YOMDocument*, const wchar_t*, YOMObject*, const wchar_t*, const wchar_t*)>;
using YSAAnimationDialogCreator = std::function<std::unique_ptr<YSAFeatureDialog>(YOMObject*, YOMObject*)>;

class YSASinglePageWindow final : public YOMView,
                                  public YOMInputView,
                                  public YSATextObjectEditorNotify,
                                  public YDKWindow<YWSScrollWindow>,
                                  private YOMLiveInkPainter,
                                  private YSARegionView
{
public:
    // False (and null) without a document manager.
    static bool Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_PAGE_VIEW_ARGS& args,
                       YOMView** out);

    // YOSInterface.
    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // YOMView.
    YOSBOOL GetWindow(YWSWindow** out) override;
    YOSBOOL GetDocumentManager(YOMDocumentManager** out) override;
    uint32_t GetCommandSupport(uint32_t index) override;
    YOSBOOL QuerySelection(uint32_t kind) override;
    YOSBOOL GetSelectedObjects(YOMObject** out) override;
    void DeselectAll() override;
    // An inactive view lets go of the pointers it holds.
    void SetActive(YOSBOOL active) override;
    void OnObjectChanged(YOMObject* object) override;
    // Document events of another thread (a detached document being loaded
    // or saved) are handled on the GTK thread through the event manager.
    // A changed "YM_" value of a multimedia object reaches its player.
    void OnObjectMetadataChanged(YOMObject* object, const wchar_t* key) override;
    void OnObjectNotify2(YOMObject*) override {}
    void OnObjectRedraw(YOMObject* object) override;
    void OnObjectNotify4(YOMObject*) override {}
    void OnObjectNotify5(YOMObject*) override {}
    void OnObjectDraw(YOMObject* object, YGSGraphics* graphics, uint32_t flags, uint32_t pass) override;
    void OnObjectAdded(YOMObject* parent, YOMObject* object) override;
    void OnObjectRemoved(YOMObject* parent, YOMObject* object) override;
    void OnObjectHitTest(YOMObject* object, float x, float y, uint32_t mode, YOSTransform* transform, uint32_t pass,
                         uint32_t* hit) override;
    void OnPageRedraw(YOMObject*, uint32_t) override;
    void OnActiveContainerChanged(YOMObject* page, YOMObject* container) override;
    void OnContainerRedraw(YOMObject* container) override;
    void OnRegionsChanged() override;
    void SetDocument(YOMDocument* document) override;
    void OnCurrentPageChanged(YOMDocument* document, YOMObject* page) override;
    void OnDocumentModified() override {}
    void OnEditorToolChanged(YOMEditorTools* tools) override;
    void OnEditorToolNotify(YOMEditorTools* tools) override;
    void OnToolPropertiesChanged(YOMEditorTools* tools, uint32_t mask) override;
    void OnSelectionObjectChanged(YOMObject* selection) override;
    void OnSelectionNotify1() override {}
    void OnSelectionNotify2() override {}
    void PrepareMediaObject(YOMObject* object) override;
    YOSBOOL GetCommandState(YOM_COMMAND_STATE* state) override;
    uint32_t ExecuteCommand(uint32_t code, const wchar_t* data) override;
    YOSBOOL RenderPage(float width, float height, YGSGraphics** out) override;
    void RedrawTool(YOMToolObject* tool) override;
    void Redraw() override { UpdateDirtyRect(false); }
    void Invalidate() override;
    void ZoomToFit() override;
    void SaveViewState() override;
    void RestoreViewState() override;
    void SetFullScreen(YOSBOOL on) override;
    void InsertObject(YOSInterface* object, uint32_t flags) override;
    void SetObjectPen(YOMObjectPen* pen, YGSBitmapImage* cursor, float hotX, float hotY) override;
    void SetTabletTool(YOMToolObject* tool, uint32_t code) override;
    // The tablet path: page points, input id 0xFFFD, the tablet tool.
    void OnTabletDown(const YOSPOINT& point, uint32_t value, void*) override;
    void OnTabletUp(const YOSPOINT& point, uint32_t value, void*) override;
    void OnTabletMove(const YOSPOINT& point, uint32_t value, void*, uint32_t touching) override;
    // Plays the kind on the object of the current page with the same id text.
    void ApplyRemoteAnimation(YOMObject* remote, uint32_t kind) override;
    void ApplyRemoteObjectChanged(YOMObject* remote) override { MirrorObjectChanged(remote); }
    void ApplyRemoteMetadataChanged(YOMObject* remote, const wchar_t* key) override
    {
        MirrorMetadataChanged(remote, key);
    }
    void ApplyRemoteObjectAdded(YOMObject* parent, YOMObject* remote, uint32_t index) override
    {
        MirrorObjectAdded(parent, remote, index);
    }
    void ApplyRemoteObjectRemoved(YOMObject* remote, YOMObject* parent) override
    {
        MirrorObjectRemoved(parent, remote);
    }
    // The remote container comes as an interface of the model.
    void ApplyRemoteSelection(YOSList* container, uint32_t state) override;
    void SetPenInputCallback(YOMPenInputCallback* callback, YOSBOOL drawLocally) override;
    void DrawStrokeInProgress(YOMStrokeBuilder* builder) override;
    void OnConvertStep(int32_t) override {}
    void OnDocumentLoaded() override {}
    // The document manager tells the view so when its host window goes into
    // or out of full screen: the view's full-screen presentation follows.
    void SetFullScreenBorder(YOSBOOL fullScreen) override { SetFullScreen(fullScreen); }
    void RefreshAll() override { Invalidate(); }

    // YSATextObjectEditorNotify.
    uint32_t OnTextEditorChanged() override;
    void OnTextEditorDone() override;
    void OnTextEditorFramePressed(uint32_t input, float x, float y) override;
    void OnTextEditorHandlePressed(uint32_t input, uint32_t handle, float x, float y) override;

    // Window events: each holds a reference to the view while it runs.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;
    // A scroll bar's reported position (the scroll window reports for its
    // bars).
    void OnWindowPositionChanging(YWSWindow* window, int32_t position) override;
    void OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;

    // Pointer and touch input of the canvas, each routed to the tool of
    // its input.
    void OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t kind, int32_t id,
                           int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t kind, int32_t id,
                           int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t kind, int32_t id,
                         int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowTouchBegin(YWSWindow* window, uint32_t, uint8_t, uint32_t count, const YWS_TOUCH_POINT* points,
                            uint32_t value) override;
    void OnWindowTouchUpdate(YWSWindow* window, uint32_t, uint8_t, uint32_t count, const YWS_TOUCH_POINT* points,
                             uint32_t value) override;
    void OnWindowTouchEnd(YWSWindow* window, uint32_t, uint8_t, uint32_t count, const YWS_TOUCH_POINT* points,
                          uint32_t value) override;

    // Input ids: touch points 0 to 47 (remapped for the life of a touch),
    // devices and inputs without a device 48 to 0xFFF0, the mouse 0xFFFE,
    // the tablet 0xFFFD. YSA_NO_INPUT for input the view ignores.
    uint32_t GetInputId(const YWS_INPUT_INFO& info);
    uint32_t GetTouchInputId(int32_t touchId, bool assign);
    // The editor tools UID of an input id; 0xFFFFFFFF when unknown.
    uint32_t GetInputToolsUid(uint32_t id) const;
    uint32_t GetInputTool(const YWS_INPUT_INFO& info, YOMToolObject** out);
    uint32_t CreateInputTool(const YWS_INPUT_INFO& info, YOMToolObject** out);
    void RememberInputTool(uint32_t id, uint32_t code, YOMToolObject* tool);
    bool LookupInputTool(uint32_t id, uint32_t* code, YOMToolObject** out);
    void ForgetInputTool(uint32_t id);
    bool HasRememberedTools() const { return !m_inputTools.empty(); }
    bool GetEditorToolsFromUID(uint32_t uid, YOMEditorTools** out);
    // Finishes every held pointer at its last point.
    void ReleaseHeldInputs();
    // A finished object of a drawing tool joins the page's active container
    // as one undo step, unless it is held back or empty.
    void FinishDrawnObject(YOMObject* made, uint32_t code);
    // Strokes of the shape recognition tool waiting for recognition.
    size_t GetPendingRecognitionCount() const { return m_pendingRecognition.size(); }
    bool IsInputDown(uint32_t id) const;

    // YOMInputView: any input's press held.
    YOSBOOL IsInputHeld() override;

    // Selections per input: update brackets per tools UID, attaching and
    // clearing.
    // The end of the outermost bracket hands the tools the style of their
    // selection (with the selection tool current) when it changed or the
    // tool selects.
    void BeginUpdateSelection(uint32_t uid);
    void EndUpdateSelection(bool changed, uint32_t uid);
    // The eight selection properties (mask, agreeing mask, width bits, line
    // colour, style, ends, fill, transparency) to the tools; null: none.
    static void SetToolsSelectionProperties(YOMEditorTools* tools, const uint32_t* values);
    uint32_t GetUpdateDepth(uint32_t uid) const;
    bool GetInputSelection(uint32_t input, YOMObject** out);
    bool GetFreeSelection(YOMObject** out);
    void AttachInputToSelection(uint32_t input, YOMObject* selection);
    void DetachInputFromSelection(uint32_t input, YOMObject* selection);
    void DetachSelection(YOMObject* selection);
    void ClearCurrentSelections(bool force);
    // Content changes, each in an update bracket of the tools; strokes
    // added beside an unrotated stroke or collection merge into one
    // stroke collection.
    void SelectOnly(YOMObject* selection, YOMObject* object, uint32_t uid);
    void AddToSelection(YOMObject* selection, YOMObject* object, uint32_t uid);
    uint32_t GetNumberOfInputsDown(uint32_t excluded) const;
    bool AreInputsDown() const { return GetNumberOfInputsDown(YSA_NO_INPUT) != 0; }
    // Two fingers: bit 0 of the state pans, bit 1 pinches.
    void PinchZoom(uint32_t state, uint32_t first, uint32_t second);
    void TrackTwoFingerGesture(const std::vector<uint32_t>& touches, bool end);

    // The dirty rectangle (page units): grown by changes, flushed as one
    // repaint of the canvas, at once when asked.
    void AddDirtyRect(const YOSRECT& rect);
    // What a selection object paints: its members, and its frame and
    // handles, which are sized in pixels and stand outside the members.
    YOSRECT GetSelectionArea(YOMObject* selection);
    void AddSelectionDirtyRect(YOMObject* selection);
    // A page area whose look changed: drawn again into the kept image of
    // the page, and added to the dirty rectangle.
    void RedrawPageArea(const YOSRECT& rect);
    const YOSRECT& GetDirtyRect() const { return m_dirty; }
    void UpdateDirtyRect(bool immediate);
    // Zoom commands; both answer 1.
    uint32_t ZoomIn();
    uint32_t ZoomOut();
    // The page's layout for the window's size (fit or the kept zoom).
    void Layout();
    // A new transform: the zoom (flag 2) then, without flag 1, the scroll.
    bool GetViewTransform(uint32_t flags, YOSTransform** out) override;
    YOSPOINT GetScrollOffset();
    void ScrollToCenter(const YOSPOINT& pagePoint);
    void ScrollToShowRect(const YOSRECT& canvasRect);
    // One step of a two-finger pan; bit 0 of state: already panning.
    void PanByTouches(uint32_t state, const YSA_TOUCH_POINTS& first, const YSA_TOUCH_POINTS& second);
    // The selection rubber band of an input (page units); null removes it.
    void SetRubberBand(uint32_t input, const YOSRECT* rect);
    YOSRECT GetTrashCanRect();
    // Only while a drag of the manager runs, or when forced.
    bool IsOverTrashCan(const YOSPOINT& canvasPoint, bool force);

    // Entry points the gestures, commands, notifications and drag and drop
    // call of each other; each file fills its own.
    // Drag and drop (YSAPageViewDragDrop.cpp): a drag of an input's
    // selection from a page point, returning when the drag has ended; the
    // trash-can feedback of a selection moved inside the view; visibility
    // of objects with their repaint.
    void StartDrag(uint32_t input, float x, float y, YOMObject* selection);
    void UpdateTrashHover(float x, float y, const std::vector<uint32_t>& inputs, YOMObject* selection, bool* over);
    void SetObjectsVisible(YOSList* objects, bool visible);
    // Playback (YSAPageViewAnimation.cpp): the next click animation of an
    // object.
    void PlayNextClickAnimation(YOMObject* object, YOSCollection* kinds);
    // Object commands (YSAPageViewCommands.cpp): deletes a selection's
    // objects, or the current selection without one.
    void DeleteSelection(YOMObject* selection);
    // Notifications and text editing (YSAPageViewNotify.cpp): the canvas
    // cursor of an input at a page point; the in-place editor.
    void UpdateCursor(float x, float y, const YWS_INPUT_INFO& info);
    // The area of the tablet's drawn pointer at its record's previous and
    // current points.
    void InvalidateTabletCursor();
    void BeginTextEditing(YOMObject* text);
    void EndTextEditing(bool select);

    // State the commands and tests read.
    float GetZoom() const { return m_fZoom; }
    bool IsFit() const { return m_bFit; }
    bool IsFullScreen() const { return m_bFullScreen; }
    uint32_t GetUsableZoomLevels() const { return m_nUsableLevels; }
    uint32_t GetViewFlags() const { return m_nFlags; }
    uint32_t GetHostKind() const { return m_nHostKind; }
    YOSRECT GetPageRect() const { return m_pageRect; }
    size_t GetSelectionObjectCount() const { return m_selections.size(); }
    YWSWindow* GetCanvas() const { return m_canvas.Get(); }
    YOMLiveInk* GetLiveInk() const { return m_ink.get(); }
    bool HasObjectPen() const { return m_bObjectPen; }

    // Animation playback, drag and drop, shape recognition
    // (YSAPageViewAnimation.cpp, YSAPageViewDragDrop.cpp,
    // YSAPageViewShapes.cpp).
    // Starts the steps of a kind on an object or the page; a transition
    // (kind 1) is followed by the page's show steps.
    void PlayAnimation(YOMObject* object, uint32_t kind);
    // One step of the timer; the drop handlers step without repainting.
    void AnimationTick(bool noRepaint);
    void PauseAnimations();
    void ResumeAnimations();
    // Ends the page's animations of the mask; the timer goes when nothing
    // runs any more.
    void StopPageAnimations(uint32_t mask, bool reset);
    bool AreShowStepsPending() const { return m_bShowStepsPending; }
    bool AreAnimationsPaused() const { return m_bAnimationsPaused; }
    bool IsAnimationTimerRunning() const { return m_bAnimationTimerRunning; }
    // While a transition waits for its show steps every object counts.
    bool IsAnimationRunningOn(YOMObject* object);
    // The timer event (object view group 2, code 1); false for others.
    bool OnAnimationEvent(YOSEvent* event);

    // Drop kinds this view takes by the document manager's flags.
    uint32_t GetAcceptedDropKinds();
    void UpdateDragFeedback(YOMObject* selection, YWSDataObject* data, float x, float y, uint32_t effect);
    uint32_t GetDragFeedbackState() const { return m_nFeedbackState; }
    bool IsOwnDragRunning() const { return m_bOwnDrag; }
    uint32_t GetDragInput() const { return m_nDragInput; }
    void OnWindowDropEnter(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                           uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                          uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                           uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                          uint32_t allowed, uint32_t* effect) override;
    void OnWindowDropFeedback(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                              uint32_t effect, uint32_t* flag) override;
    // The most dropped files one drop imports.
    static constexpr uint32_t kMaxDroppedFiles = 32;

    // Shape recognition of the strokes of the shape recognition tool.
    void RecognizeShapes();
    void AddRecognizedShapes();
    void ClearRecognitionStrokes();
    // A tool without the recognition bit ends the group of recognized strokes.
    void ShapesToolChanged(YOMEditorTools* tools);
    // Undo (before the document's) and redo (after it) of the stroke lists.
    void UndoRecognitionStroke();
    void RedoRecognitionStroke();
    size_t GetUndoneRecognitionCount() const { return m_undoneRecognition.size(); }
    size_t GetRecognitionResultCount() const { return m_recognitionResults.size(); }
    size_t GetCurrentRecognitionCount() const { return m_nRecognitionCount; }
    // Commands, command states, context menus and object commands
    // (YSAPageViewCommands.cpp, YSAPageViewObjectCommands.cpp).
    // The command-state groups the hosts' controls are refreshed with.
    void UpdateZoomCommandStates();
    void UpdateUndoCommandStates();
    void UpdateTextCommandStates();
    void UpdatePasteCommandState();
    void UpdateSelectionCommandStates();
    // The in-place editor the text commands go to while it is open (null
    // when none); the editor's owner sets and clears it.
    void SetCommandTextEditor(YSAPageViewTextCommands* editor) { m_pCommandEditor = editor; }
    YSAPageViewTextCommands* GetCommandTextEditor() const { return m_pCommandEditor; }
    // Creators of the actions and animation dialogs; none opens no dialog.
    static void SetActionsDialogCreator(YSAActionsDialogCreator creator);
    static void SetAnimationDialogCreator(YSAAnimationDialogCreator creator);
    // The context menu at a canvas point; (-1, -1) is the keyboard's menu.
    void OnWindowContextMenu(YWSWindow* window, float x, float y) override;
    void OnWindowCommand(YWSWindow* menu, uint16_t id) override;
    void ShowActivityMenu();
    // The clip the activity wizard puts on every activity page: a sound of
    // the clip library, which cannot show the activity's menu itself, so a
    // press on it opens the menu at the clip (YSAPageViewActivity.cpp).
    bool IsActivityClip(YOMObject* object);
    // The activity menu's place at a clip's middle; shown there.
    void PlaceActivityMenuAt(YOMObject* clip);
    void ShowActivityMenuAt(YOMObject* clip);
    // Rebuilds the activity menu while it is open (YSAPageViewActivity.cpp).
    void RefreshActivityMenu() override;
    YSARegionManager* GetRegionManager() const { return m_regionManager.get(); }
    uint32_t ToggleFitToWindow();
    static float GetAlignmentEdge(YOMObject* object, uint32_t code);
    uint32_t EditObjectFeature(const wchar_t* key, const wchar_t* value);
    uint32_t EditObjectAnimation();
    uint32_t RecognizeSelection(uint32_t kind);
    // The object commands; each answers 1 unless said otherwise.
    uint32_t CopySelection();
    uint32_t CutSelection();
    uint32_t PasteClipboard();
    uint32_t SelectAll();
    uint32_t UndoCommand();
    uint32_t RedoCommand();
    uint32_t GroupSelection();
    uint32_t UngroupSelection();
    uint32_t LockSelection();
    // 0 without a page layer.
    uint32_t UnlockAll();
    // Answers 0, as the document manager expects of it.
    uint32_t AlignSelection(uint32_t code);
    // FRONT, BACK, FORWARD or BACKWARD.
    uint32_t ChangeStackingOrder(uint32_t code);
    // 0 without a selection.
    uint32_t ToggleFixedAspectRatio();
    // The page objects a selected object stands for: a stroke collection's
    // strokes, or the object itself.
    static std::vector<YDKPtr<YOMObject>> GetPageObjectsOf(YOMObject* object);
    // The selected objects of every selection object, bottom first.
    bool GetSelectedInStackOrder(YOSList** out);
    // Position in the container (a collection: its first stroke's); -1.
    static int32_t GetStackIndex(YOMObject* object, YOMObject* container);
    // The fill tool's press at a page point.
    void FillAt(uint32_t button, float x, float y, const YWS_INPUT_INFO& info);
    // The eraser's radius for a tool: half its line width.
    static float GetEraserRadius(YOMToolObject* tool);
    int32_t GetIndexAfterCurrentPage();
    // The menus as made (tests read them); null until the first menu.
    YWSWindow* GetContextMenu(bool selection);
    // The editor tools UID of an input, asked of the tools manager again
    // when the input's first lookup found none; 0xFFFFFFFF when unknown.
    uint32_t GetCommandToolsUid(uint32_t input);
    // The item chosen in the drag and drop's menu (YWS_ID_NONE: none yet);
    // the drag and drop clears it before showing the menu.
    uint16_t GetDragMenuChoice() const { return m_nDragMenuChoice; }
    void ClearDragMenuChoice() { m_nDragMenuChoice = 0xFFFF; }
    // Notifications, remote mirroring, cursors, in-place text editing and
    // focus (YSAPageViewNotify.cpp); keys (YSAPageViewKeys.cpp).
    // The rectangle (page units) grown by two canvas pixels to whole pixels.
    void InvalidatePageRect(const YOSRECT& rect);
    // Changes of a remote copy of the document, matched by id text; each
    // answers whether it changed the local page.
    bool MirrorObjectChanged(YOMObject* remote);
    bool MirrorMetadataChanged(YOMObject* remote, const wchar_t* key);
    bool MirrorObjectAdded(YOMObject* parent, YOMObject* remote, uint32_t index);
    bool MirrorObjectRemoved(YOMObject* parent, YOMObject* remote);
    bool MirrorSelection(YOMObject* container, uint32_t state);
    uint32_t SelectRemoteObjects(YOMObject* selection, YOMObject* layer, YOMObject* container);
    // Finite and within 1,000,000 units: what a peer may put on the page.
    static bool IsSoundRemoteGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle);
    bool IsTextEditing() const { return !m_textEditor.IsNull(); }
    bool GetTextEditor(YSATextObjectEditorWindow** out);
    void OnWindowFocusChanged(YWSWindow* window);
    void OnWindowShow(YWSWindow* window);
    void OnWindowGroup160Code2(YWSWindow* window) override { OnWindowFocusChanged(window); }
    void OnWindowGroup160Code6(YWSWindow* window) override { OnWindowShow(window); }
    void OnWindowKeyDown(YWSWindow* window, uint8_t key) override;
    void OnWindowKeyUp(YWSWindow* window, uint8_t key) override;
    // The selection state of an input as the cursor reads it (0 none).
    uint32_t GetNotifySelectionState(uint32_t input) const;
    void SetNotifySelectionState(uint32_t input, uint32_t state);
    // The kind UpdateCursor last chose and the one the canvas last got.
    uint32_t GetCursorKind() const { return m_nCursorKind; }
    uint32_t GetShownCursorKind() const { return m_nShownCursorKind; }
    int32_t GetPreviousPageIndex() const { return m_nPreviousPage; }
    uint8_t GetLastKey() const { return m_nLastKey; }
    uint32_t GetRubberBandRefreshCount() const { return m_nRubberBandRefreshes; }
    // Object gestures (YSAPageViewGestures.cpp): the selection tool's press,
    // motion and release of an input, points in its record; mode 0x11 the
    // mouse, 0x12 touch, 0x312 the tablet.
    void OnSelectionDown(uint32_t input, uint32_t mode);
    void OnSelectionMove(uint32_t input, uint32_t mode);
    void OnSelectionUp(uint32_t input, uint32_t mode);
    // 0 none, 1 click, 2 rubber band, 3 rotate, 4 handle, 5 multimedia,
    // 6 feature, 7 edit mark, 8 drag, 9 two fingers.
    uint32_t GetSelectionState(uint32_t input) const;
    // Phase 0 while moving, 2 at the release.
    bool FireFeature(uint32_t input, const wchar_t* key, uint32_t phase, const YOSPOINT& point);
    bool CloneObject(uint32_t input, YOMObject* object, bool forDrag);
    void UpdateSelectionRectangle(uint32_t input, const YOSPOINT& point, bool final);
    // A two-finger object gesture decided for a selection: bit 0 move,
    // bit 1 scale, bit 2 rotate.
    uint32_t GetTwoFingerValue(YOMObject* selection) const;
    // The input whose press asked for the context menu (a right press or
    // a long touch).
    uint32_t GetContextMenuInput() const { return m_nContextMenuInput; }

    // Object features (YSAPageViewFeatures.cpp).
    // Whether a group holding the object has a click or drag action.
    bool GroupHasAction(YOMObject* object);
    bool HasClickOrDragAction(YOMObject* object);
    // The object's LOCKED byte, or that of a group holding it.
    static bool IsObjectLocked(YOMObject* object);
    bool GetActionAt(const wchar_t* key, const YOSPOINT& point, YOMObject** out, std::wstring* value);
    bool IsSameActionAt(const wchar_t* key, const YOSPOINT& first, const YOSPOINT& second, YOMObject** out,
                        std::wstring* value);
    bool FindObjectAtHit(YOMObject* container, uint32_t index, const YOSPOINT& point, YOMObject** out);
    bool HasClickAnimationAt(const YOSPOINT& point);
    // False after the failure was reported.
    bool FollowHyperlink(const wchar_t* link);
    bool ToggleSound(YOMObject* object, YMSMultimediaClip* clip);
    // The edit-mode mark of a multimedia object (page units, unturned) and
    // the turn of the object about its centre.
    bool GetEditModeMark(YOMObject* object, YOSRECT* mark, float* angle, bool* on);
    bool GetPlayerOf(YOMObject* object, YMSMultimediaPlayer** out);
    bool FindObjectOfPlayer(YMSMultimediaPlayer* player, YOMObject** out);
    // The object with a player under a page point and the point in its
    // player's picture.
    bool FindMultimediaAt(const YOSPOINT& point, YOMObject** object, YMSMultimediaPlayer** player,
                          YOSPOINT* inPlayer);
    bool ActivateMultimedia(YOMObject* object, YMSMultimediaPlayer* player);
    void DeactivateMultimedia() { ActivateMultimedia(nullptr, nullptr); }
    bool GetActiveMultimedia(YOMObject** object, YMSMultimediaPlayer** player, const YOSPOINT* page,
                             YOSPOINT* inPlayer);
    void SetMultimediaPressed(bool pressed) { m_bMultimediaPressed = pressed && !m_activeMedia.IsNull(); }
    bool IsMultimediaPressed() const { return m_bMultimediaPressed; }
    void PrepareMediaObjects(YOMObject* container);
    void ForgetMediaObject(YOMObject* object);
    void ForgetMediaObjects(YOMObject* container);
    // Hands a key to the active player; false when none is active.
    bool _KeyToActivePlayer(uint8_t key, bool down);
    size_t GetPlayerCount() const { return m_players.size(); }
    bool LoadMultimediaProperties(YOMObject* object, YMSMultimediaPlayer* player);
    // The serialized "YM_" values the player holds now, where they differ
    // from the object's, stored as one undo step with a new preview; true
    // when one was stored.
    bool SaveMultimediaProperties(YOMObject* object, YMSMultimediaPlayer* player);
    // "YM_EDIT_MODE" "TRUE" becomes "FALSE" on the object and its player.
    void ResetEditMode(YOMObject* object, YMSMultimediaPlayer* player);
    // A copy of the player's current picture at its natural size; null
    // without one.
    static YDKPtr<YGSBitmapImage> MakePreviewImage(YMSMultimediaPlayer* player);
    // Multimedia events (state, play state, property changes); false for
    // events of other types.
    bool OnMultimediaEvent(YOSEvent* event);
    // A double click with the selection tool activates the medium under it
    // and hands the click on; characters go to the active player.
    void OnWindowGroup163Code4(YWSWindow* window, uint8_t button, float x, float y, int32_t kind, int32_t id,
                               int32_t device, int32_t flags, uint32_t value) override;
    void OnWindowGroup163Code7(YWSWindow* window, uint32_t character) override;
    size_t GetSoundPlayerCount() const { return m_soundPlayers.size(); }

    // Selection content (YSAPageViewSelection.cpp).
    bool IsSelectable(YOMObject* object);
    bool IsObjectAnimating(YOMObject* object);
    void RemoveFromSelection(YOMObject* selection, YOMObject* object, uint32_t uid);
    void AddListToSelection(YOMObject* selection, YOSList* objects, uint32_t uid);
    void ReplaceSelection(YOMObject* selection, uint32_t uid, YOSList* objects);
    void ToggleWithPrevious(uint32_t input, YOMObject* selection, YOMObject* object);
    void ToggleListWithPrevious(uint32_t input, YOMObject* selection, YOSList* objects);
    void StorePreviousSelection(uint32_t input);
    void RestorePreviousSelection(uint32_t input);
    bool WasPreviouslySelected(uint32_t input, YOMObject* object);
    void ClearPreviousSelection(uint32_t input);
    void ClearSelection(YOMObject* selection, uint32_t uid);
    bool FindSelectionOf(YOMObject* object, YOMObject** out);
    // Whether the object, or a stroke collection holding it, is selected.
    bool IsInSelection(YOMObject* selection, YOMObject* object);

private:
    YSASinglePageWindow(YOMDocumentManager* manager, YWSWindow* parent, const YSA_PAGE_VIEW_ARGS& args);
    ~YSASinglePageWindow() override;

    // YOMLiveInkPainter: the page without overlays.
    void PaintPageImage(YGSGraphics* graphics, const YOSRECT& area, float originX, float originY) override;
    // YSARegionView and the activity menu's items (YSAPageViewActivity.cpp).
    void RedrawPageRect(const YOSRECT& rect) override;
    void ClearViewSelections() override { DeselectAll(); }
    bool PostToViewThread(std::function<void()> call) override;
    bool _RunActivityItem(uint16_t id);
    void _PrepareActivityMenu(YWSWindow* menu);

    bool _MakeSelection(YOMObject** out);
    // `transition`: a running page transition shows the page in its look
    // over the previous page; the kept image of the page is drawn without.
    void _PaintBase(YGSGraphics* graphics, const YOSRECT& canvasRect, bool transition);
    void _PaintPage(YGSGraphics* graphics, const YOSRECT& canvasRect);
    void _DrawPageContent(YGSGraphics* graphics, const YOSRECT& pageRect, bool transition);
    void _DrawDeviceStroke(YGSGraphics* graphics);
    // The page before the page change, where the current page's transition
    // uncovers it: white when there was none, nothing when its size differs.
    void _DrawPreviousPage(YGSGraphics* graphics, const YOSRECT& bounds);
    bool _TransitionRunning();
    // A transition's frame painted off the screen and copied, as the kept
    // image's pixels are, so that its last frame and the page at rest match.
    bool _PaintFrame(YGSGraphics* graphics, const YOSRECT& dirty);
    // Clips, shifts and fades what is drawn next as the look says (page
    // units under `transform`, the paint's zoom transform).
    void _ApplyTransitionLook(YGSGraphics* graphics, YOSTransform* transform, const YOM_TRANSITION_LOOK& look);
    void _DrawOverlays(YGSGraphics* graphics, const YOSRECT& pageRect);
    void _SetDrawClip(YGSGraphics* graphics, uint32_t flags, const YOSRECT& pageRect);
    // The view transform, then the paint origin (drawing into the image).
    YDKPtr<YOSTransform> _PaintTransform(uint32_t flags);
    YDKPtr<YOSTransform> _Origin();
    YOSRECT _ToPage(const YOSRECT& canvasRect);
    // Every selection's area and what selections showed before, to the
    // dirty rectangle; what a paint of the page rectangle showed of them.
    void _AddShownSelectionsDirty();
    void _RecordShownSelections(const std::map<uint32_t, YOSRECT>& painted, const YOSRECT& pageRect);
    void _DrawGrid(YGSGraphics* graphics);
    // The document's pictures still to be decoded, handed to the graphics
    // plug-in's background decoding from the current page on.
    void _DecodePicturesInBackground();
    uint32_t _DrawFlag();
    bool _PageSize(float* width, float* height);
    void _ObjectChanged(YOMObject* object, YOMObject* parent);
    // False (after posting the event to the GTK thread) on another thread;
    // the posted event runs the same operation there.
    enum PostedKind
    {
        POSTED_CHANGED,
        POSTED_METADATA,
        POSTED_REDRAWN,
        POSTED_ADDED,
        POSTED_REMOVED,
        POSTED_PAGE,
        POSTED_CONTAINER,
        POSTED_CONTAINER_REDRAW,
        POSTED_PAGE_REDRAW,
        POSTED_REGIONS
    };
    bool _OnViewThread(PostedKind kind, YOSInterface* first, YOSInterface* second, const wchar_t* key = nullptr);
    static uint32_t _RunPosted(void* call);
    bool _OnPage(YOMObject* object, YOMObject* parent);
    bool _ScrollBarVisible(uint32_t kind, YWSScrollBar** out);
    void _RefreshZoomStates();
    // The document manager's active view becomes this one (it is when the
    // user presses, touches or drops on the page).
    void _BecomeActiveView();
    float _LargestUsableLevel() const;
    YOSRECT _VisibleArea();
    void _DetachWindows();

    // Input routing.
    struct InputRecord
    {
        int32_t type = 1; // 1 pointer, 2 touch
        uint32_t id = 0;
        uint8_t button = 0;
        YOSPOINT start = {0, 0};
        YOSPOINT previous = {0, 0};
        YOSPOINT current = {0, 0};
        bool down = false;
        uint32_t flags = 0;
        YOSPOINT screen[3] = {{0, 0}, {0, 0}, {0, 0}};
        YOSPOINT canvas[3] = {{0, 0}, {0, 0}, {0, 0}}; // touch: start, last, current
        YWS_INPUT_INFO info = {1, -1, -1, 1};
        uint32_t value = 0;
        bool drawing = false; // a drawing tool or the eraser runs
        bool erasing = false; // the eraser's change group is open
        uint32_t code = 0;
        float eraserRadius = 0;
    };
    bool _PrepareInk();
    YWS_INPUT_INFO _InkKey(uint32_t id) const;
    uint32_t _DrawFlags(uint32_t code, float* grid);
    bool _ToPagePoint(const YOSPOINT& canvas, YOSPOINT* page);
    YOSPOINT _ToCanvasPoint(const YOSPOINT& page);
    InputRecord* _PointerRecord(uint32_t id, const YWS_INPUT_INFO& info, const YOSPOINT& point, uint8_t button,
                                bool create, const wchar_t* handler);
    // The press, motion and release of a tool; points in page units.
    void _ToolDown(InputRecord& record, uint32_t code, YOMToolObject* tool);
    void _ToolMove(InputRecord& record);
    void _ToolUp(InputRecord& record);
    void _Erase(InputRecord& record);
    void _EndErase(InputRecord& record);
    void _ZoomGesture(uint32_t id);
    void _TouchDown(InputRecord& record, uint32_t code, YOMToolObject* tool);
    void _TouchEnd(uint32_t id);
    void _Touch(YWSWindow* window, uint32_t count, const YWS_TOUCH_POINT* points, uint32_t value, bool beginning);
    void _ReplayRelease(InputRecord& record);
    // What every tablet call ends with: its pointer's area repainted.
    void _TabletEnd();
    void _DropInputs();
    bool _PenReported(uint32_t code) const;

    std::map<std::vector<int32_t>, uint32_t> m_inputIds;
    std::map<uint32_t, YWS_INPUT_INFO> m_inputInfos;
    std::map<int32_t, uint32_t> m_noDeviceIds;
    std::map<int32_t, uint32_t> m_touchSlots;
    std::map<uint32_t, uint32_t> m_inputToolsUids;
    std::map<uint32_t, YDKPtr<YOMToolObject>> m_inputTools;
    std::map<uint32_t, uint32_t> m_inputToolCodes;
    std::map<uint32_t, InputRecord> m_inputRecords;
    std::vector<YDKPtr<YOMObject>> m_pendingRecognition;
    struct SelectionCount
    {
        uint32_t depth = 0;
        uint32_t changed = 0;
    };
    std::map<uint32_t, SelectionCount> m_updateCounts;
    std::map<uint32_t, uint32_t> m_gestureStates;
    float m_fPinchStartZoom = 0;
    std::map<uint32_t, YOMObject*> m_inputSelections;   // held in m_selections
    std::map<uint32_t, std::vector<uint32_t>> m_attachedInputs; // selection id
    std::map<uint32_t, uint32_t> m_selectionInputs;
    std::map<uint32_t, uint32_t> m_ownerTools;
    std::map<uint32_t, uint32_t> m_ownerInputs;
    bool m_bReplaying = false;
    uint32_t m_nContextMenuInput = 0xFFFFFFFFu;
    YOSPOINT m_lastPress = {0, 0};

    std::atomic<int32_t> m_nRefCount{1};
    YOMDocumentManager* m_pManager;
    std::unique_ptr<YSARegionManager> m_regionManager;
    uint32_t m_nFlags;
    YSA_PAGE_VIEW_ARGS m_args;
    uint32_t m_nHostKind;
    YDKPtr<YWSWindow> m_canvas;
    YDKEventManager* m_pEventManager = nullptr;
    YDKPtr<YOSTransform> m_transform;
    YOSRECT m_pageRect = {0, 0, 0, 0};
    YOSRECT m_dirty = {0, 0, 0, 0};
    bool m_bFullScreen = false;
    bool m_bFit = true;
    float m_fZoom = 0;
    uint32_t m_nUsableLevels = YSA_ZOOM_LEVEL_COUNT;
    int32_t m_nSavedX = -1;
    int32_t m_nSavedY = -1;
    bool m_bSavedFit = true;
    float m_fSavedZoom = 0;
    YDKPtr<YOMDocument> m_document;
    YDKPtr<YOMObject> m_page;
    YDKPtr<YOMObject> m_container;
    std::vector<YDKPtr<YOMObject>> m_selections;
    YDKPtr<YGSBitmapImage> m_trashCan;
    YDKPtr<YGSBitmapImage> m_editModeOn;
    YDKPtr<YGSBitmapImage> m_editModeOff;
    bool m_bObjectPen = false;
    YDKPtr<YOMObjectPen> m_objectPen;
    YDKPtr<YGSBitmapImage> m_objectPenCursor;
    YOSPOINT m_penHotSpot = {0, 0};
    YDKPtr<YOMToolObject> m_tabletTool;
    uint32_t m_nTabletToolCode = 0xFFFFFFFFu;
    YOMPenInputCallback* m_pPenInputCallback = nullptr;
    bool m_bDrawLocally = false;
    uint32_t m_nDefaultToolsUid = 0xFFFFFFFFu;
    std::map<uint32_t, YOSRECT> m_rubberBands;
    // Where each object of the page was last drawn (canvas units, by id):
    // what a change leaves behind.
    std::map<uint32_t, YOSRECT> m_drawnBounds;
    // What each selection object's frame and handles covered when painted
    // and no paint has covered since (page units, by id): repainted with
    // every change of a selection, so that none leaves a trail.
    std::map<uint32_t, YOSRECT> m_shownSelections;
    std::unique_ptr<YOMLiveInk> m_ink;
    // A capture device's stroke while its pen is down; drawn over the page
    // until the finished stroke joins it.
    YDKPtr<YOMStrokeBuilder> m_deviceStroke;
    // The canvas pixel at (0, 0) of the graphics being painted.
    float m_fOriginX = 0;
    float m_fOriginY = 0;
    // The visible area of the last paint.
    YOSRECT m_visiblePainted = {0, 0, 0, 0};
    bool m_bDestroying = false;
    // A document set and not yet painted: its pictures decode in the
    // background once its first page shows.
    bool m_bPicturesToDecode = false;
    // Views are made on the GTK thread.
    std::thread::id m_viewThread = std::this_thread::get_id();
    // Animation playback, drag and drop, shape recognition
    // (YSAPageViewAnimation.cpp, YSAPageViewDragDrop.cpp,
    // YSAPageViewShapes.cpp).
    void _StartAnimationTimer();
    // The changed area of a step; `transition` while the page's runs.
    void _AnimationDirty(const YOSRECT& changed, bool transition);
    void _StopAnimationTimer();
    YDKPtr<YOSTimerEventSource> m_animationTimer;
    bool m_bAnimationTimerRunning = false;
    bool m_bShowStepsPending = false;
    bool m_bAnimationsPaused = false;
    uint32_t m_nLastAnimationStep = 0;

    void _DragSelectObjects(YOMObject* selection, YOSList* objects);
    void _DragEmpty(YOMObject* selection);
    void _DragReset(YOMObject* selection);
    void _DragFollow(YOMObject* selection, float x, float y, bool same);
    void _DragCommitShift(YOMObject* selection);
    bool _DragSelection(const wchar_t* handler, YOMObject** out);
    // The dragged objects where a drop would put them; their area.
    void _DrawDragOverlay(YGSGraphics* graphics, YOSTransform* view);
    void _DragDirty();
    bool _DragShown() const;
    void _DropEnd(YOMObject* selection, bool fromElsewhere, bool repaint);
    uint32_t _DropMenuEffect(float x, float y, uint32_t allowed, uint32_t proposed);
    void _DropPages();
    void _DropBackground();
    // A page hands the current page its background and properties; another object becomes its background.
    void _ApplyBackground(YOMObject* source);
    void _DropFiles();
    void _DropDeleteSelection(YOMObject* selection);
    bool _DropKindAndObjects(YWSDataObject* data, uint32_t allowed, uint32_t* effect);
    uint32_t m_nDragInput = 0xFFFF;
    bool m_bOwnDrag = false;
    bool m_bDropActive = false;
    uint8_t m_nDragButton = 0;
    uint32_t m_nDropKind = 0;
    uint32_t m_nFeedbackState = 0;
    bool m_bPageDropOverride = false;
    std::vector<YDKPtr<YOMObject>> m_dragSources;
    std::vector<YDKPtr<YOMObject>> m_droppedObjects;
    std::vector<std::wstring> m_droppedPaths;
    // What the selection shows during the drag (held or not).
    std::vector<YDKPtr<YOMObject>> m_dragSelected;
    std::map<uint32_t, YDKPtr<YOMObject>> m_dragAnchors;
    YOSPOINT m_dragOrigin = {0, 0};
    YOSPOINT m_dragLast = {0, 0};
    // The shift the dragged selection shows and a drop applies.
    YOSPOINT m_dragShift = {0, 0};
    std::map<uint32_t, uint32_t> m_dropTrash;
    std::map<uint32_t, uint32_t> m_transientInputs;
    std::map<uint32_t, bool> m_gestureUndoGroups;

    std::vector<YDKPtr<YOMObject>> m_undoneRecognition;
    std::vector<std::vector<YDKPtr<YOMObject>>> m_recognitionResults;
    size_t m_nRecognitionCount = 0;
    // Commands (YSAPageViewCommands.cpp, YSAPageViewObjectCommands.cpp).
    bool _MenusReady();
    void _PrepareContextMenu(YWSWindow* menu, bool selected);
    // Where a context menu asked for from the keyboard opens (canvas
    // coordinates), and the request handed to the host (YSA_VIEW_FLAG_HOST_MENU).
    YOSPOINT _KeyboardMenuPoint(YOMObject* found);
    void _HandContextRequestToHost(const YOSPOINT& at);
    void _PruneSeparators(YWSWindow* menu);
    bool _QueryRecognition(uint32_t kind);
    bool _AnyObjectLocked();
    uint32_t _RunFeatureDialog(int kind, const wchar_t* key, const wchar_t* value);
    uint32_t _ToggleClone();
    // Exactly one selection with an object: its first object, grouped when
    // a stroke collection, inside a change group the caller closes.
    bool _BeginFeature(YDKPtr<YOMObject>& selection, YDKPtr<YOMObject>& target, bool* grouped);
    // The objects of one selection object, collections as their strokes,
    // in page order; the owner tools of a selection (false without owner).
    std::vector<YDKPtr<YOMObject>> _CmdSelectionObjects(YOMObject* selection, bool flatten);
    bool _CmdOwnerTools(YOMObject* selection, uint32_t* uid) const;
    void _CmdClearSelection(YOMObject* selection, uint32_t uid);
    void _CmdReplaceSelection(YOMObject* selection, uint32_t uid, const std::vector<YDKPtr<YOMObject>>& objects);
    // Every input with editor tools, each with its first free selection
    // object filled with the objects.
    void _CmdSelectForInputs(const std::vector<YDKPtr<YOMObject>>& objects);
    void _CmdForEachInput(const std::function<void(YOMObject*, uint32_t)>& fill);
    bool _CmdToolsSelection(uint32_t uid, YOMObject** out);
    void _CmdInsertAndSelect(YOMObject* object);
    void _ApplyToolProperties(YOMEditorTools* tools, uint32_t mask);
    void _PushSelectionProperties(uint32_t uid, YOMEditorTools* tools);
    YDKPtr<YWSWindow> m_menuSelection;
    YDKPtr<YWSWindow> m_menuNoSelection;
    YDKPtr<YWSWindow> m_menuSimple;
    YDKPtr<YWSWindow> m_openMenu;
    YDKPtr<YWSWindow> m_activityMenu;
    bool m_bMenusMade = false;
    YOSPOINT m_activityMenuPoint = {0, 0};
    YSAPageViewTextCommands* m_pCommandEditor = nullptr;
    uint16_t m_nDragMenuChoice = 0xFFFF;
    // Notifications, text editing and keys (YSAPageViewNotify.cpp,
    // YSAPageViewKeys.cpp).
    bool _LocalOf(YOMObject* remote, YOMObject* layer, YOMObject** local);
    bool _FindLocal(YOMObject* remote, YOSString** idText, YOMObject** local);
    bool _RemoteBoundsSound(YOMObject* remote);
    void _SetCursorKind(uint32_t kind);
    // The picture the tablet's tool shows as its pointer (the cursor
    // manager's, with its hot spot), or null.
    YGSImage* _TabletCursor(float* hot);
    void _DrawTabletCursor(YGSGraphics* graphics, YOSTransform* transform);
    // A multimedia object the model left to the view: its player's
    // picture (or its own look) and its edit-mode mark.
    void _DrawMedium(YOMObject* object, YGSGraphics* graphics, uint32_t flags);
    uint32_t _CursorFeatureKind(const YOSPOINT& point, uint32_t input, bool* drag);
    uint32_t _CursorHoverKind(const YOSPOINT& point);
    void _ReleaseHeldPointers();
    void _KeyRedrawTool(bool keyDown);
    void _KeyRefreshRubberBand();
    void _SetVisibleQuietly(YOMObject* object, bool visible);
    // The selection, paste, undo and text commands while text is edited.
    void _RefreshEditingCommandStates();
    YDKPtr<YSATextObjectEditorWindow> m_textEditor;
    // Set while the canvas hands the keyboard to an activated player.
    bool m_bHandingKeyboardToPlayer = false;
    // The text commands' way to the open editor.
    std::unique_ptr<YSAPageViewTextCommands> m_editorCommands;
    int32_t m_nPreviousPage = -1;
    uint32_t m_nCursorKind = 0;
    bool m_bCursorDragFeature = false;
    uint32_t m_nShownCursorKind = 0;
    uint8_t m_nLastKey = 0xFF;
    uint32_t m_nRubberBandRefreshes = 0;
    std::map<uint32_t, uint32_t> m_notifySelectionStates;
    // Object gestures and features (YSAPageViewGestures.cpp,
    // YSAPageViewFeatures.cpp).
    struct GestureRecord
    {
        uint32_t state = 0;
        uint32_t handle = 0;
        YDKPtr<YOMObject> grabbed;
        YOSPOINT centre = {0, 0};
        // The grabbed object's geometry at the press.
        YOSPOINT first = {0, 0};
        YOSPOINT second = {0, 0};
        float angle = 0;
        bool haveGeometry = false;
        // What the drag has moved so far.
        YOSPOINT moved = {0, 0};
        bool transient = false;
        bool dragging = false;
        bool cloneDrag = false;
        bool changeGroup = false;
        bool multimediaPress = false;
        bool bracket = false;
        uint32_t bracketUid = 0;
        bool overTrash = false;
        uint32_t pressTime = 0;
        bool timed = false;
        // Two fingers: where the other finger was when the step began.
        float fingerAngle = 0;
        float fingerDistance = 0;
    };
    GestureRecord& _Gesture(uint32_t input) { return m_gestures[input]; }
    void _OpenBracket(uint32_t input);
    void _CloseBracket(uint32_t input, bool changed);
    bool _DragStep(uint32_t input, YOMObject* selection, bool final);
    void _TwoFingerStep(const std::vector<uint32_t>& holders, YOMObject* selection, bool final, bool* over);
    bool _JoinSelection(uint32_t input, YOMObject* selection);
    std::vector<uint32_t> _Holders(YOMObject* selection) const;
    bool _ClickThroughDrawing(InputRecord& record);
    // Ends the gestures and players of the document that goes.
    void _ForgetGestures();
    // The mouse's tools have the UID 0xFFFFFFFF: presence is what counts.
    bool _HasToolsUid(uint32_t input) const { return input == YSA_INPUT_TABLET || m_inputToolsUids.count(input) != 0; }
    void _MoveSelection(uint32_t input, YOMObject* selection, const YOSPOINT& delta);
    void _RestoreGrabbedGeometry(GestureRecord& gesture);
    void _EndGesture(uint32_t input, YOMObject* selection);
    bool _SelectionHitAt(const YOSPOINT& point, uint32_t skipInput, YOMObject** out, uint32_t* code);
    bool _KeyHeld(uint32_t code) const;
    uint32_t _InputMode(const InputRecord& record) const;
    uint32_t _HitKindA();
    uint32_t _HitKindB();
    bool _ReportLinkFailure(const wchar_t* link);
    YDKPtr<YOSTransform> _PlayerFrame(YOMObject* object, float width, float height, bool useSize);
    // One value of the player as the object's, in a change group, with the
    // preview taken again.
    // An "swf" clip without a player offers the page where a Flash player
    // can be installed.
    void _OfferFlashPlayer(YOMObject* media);
    void _StoreMultimediaValue(YOMObject* object, YMSMultimediaPlayer* player, const wchar_t* key, YOSObject* value);
    YDKPtr<YOSEventSource> m_mediaEvents;
    std::map<uint32_t, GestureRecord> m_gestures;
    std::map<uint32_t, std::vector<YDKPtr<YOMObject>>> m_previousSelections;
    std::map<uint32_t, uint32_t> m_twoFingerValues;
    std::map<YOMObject*, std::pair<YDKPtr<YOMObject>, YDKPtr<YMSMultimediaPlayer>>> m_players;
    std::map<uint32_t, YDKPtr<YMSMultimediaPlayer>> m_soundPlayers;
    YDKPtr<YOMObject> m_activeMedia;
    YDKPtr<YMSMultimediaPlayer> m_activePlayer;
    YDKPtr<YOSTransform> m_activeFrame;
    YDKPtr<YOMObject> m_currentMedia;
    // The activity clip pressed: its menu opens at the release.
    YDKPtr<YOMObject> m_activityClip;
    bool m_bMultimediaPressed = false;
    bool m_bPropertiesLoaded = true;
    bool m_bInHitTest = false;
    bool m_bAnimationPending = false;
};
