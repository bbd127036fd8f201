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
#include "yms/YMSMultimedia.h"

class YDKEventManager;
class YGSBitmapImage;
class YOMPage;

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
constexpr uint32_t YSA_VIEW_FLAGS_KNOWN = 0x3FF;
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

class YSASinglePageWindow final : public YOMView,
                                  public YSATextObjectEditorNotify,
                                  public YDKWindow<YWSScrollWindow>,
                                  private YOMLiveInkPainter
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
    void OnObjectChanged(YOMObject* object) override { _ObjectChanged(object, nullptr); }
    // Document events of another thread (a detached document being loaded
    // or saved) are handled on the GTK thread through the event manager.
    void OnObjectMetadataChanged(YOMObject*, const wchar_t*) override {}
    void OnObjectNotify2(YOMObject*) override {}
    void OnObjectRedraw(YOMObject* object) override { _ObjectChanged(object, nullptr); }
    void OnObjectNotify4(YOMObject*) override {}
    void OnObjectNotify5(YOMObject*) override {}
    void OnObjectDraw(YOMObject* object, YGSGraphics* graphics, uint32_t flags, uint32_t pass) override;
    void OnObjectHitTest(YOMObject* object, float x, float y, uint32_t mode, YOSTransform* transform, uint32_t pass,
                         uint32_t* hit) override;
    void OnObjectAdded(YOMObject* parent, YOMObject* object) override { _ObjectChanged(object, parent); }
    void OnObjectRemoved(YOMObject* parent, YOMObject* object) override { _ObjectChanged(object, parent); }
    void OnPageRedraw(YOMObject*, uint32_t) override;
    void OnActiveContainerChanged(YOMObject* page, YOMObject* container) override;
    void OnContainerRedraw(YOMObject* container) override;
    void OnRegionsChanged() override;
    void SetDocument(YOMDocument* document) override;
    void OnCurrentPageChanged(YOMDocument* document, YOMObject* page) override;
    void OnDocumentModified() override {}
    void OnEditorToolChanged(YOMEditorTools*) override {}
    void OnEditorToolNotify(YOMEditorTools*) override {}
    void OnToolPropertiesChanged(YOMEditorTools* tools, uint32_t mask) override;
    void OnSelectionObjectChanged(YOMObject*) override {}
    void OnSelectionNotify1() override {}
    void OnSelectionNotify2() override {}
    void PrepareMediaObject(YOMObject* object) override;
    YOSBOOL GetCommandState(YOM_COMMAND_STATE* state) override;
    uint32_t ExecuteCommand(uint32_t code, const wchar_t* data) override;
    YOSBOOL RenderPage(float width, float height, YGSGraphics** out) override;
    void RedrawTool(YOMToolObject*) override {}
    void Redraw() override { UpdateDirtyRect(false); }
    void Invalidate() override;
    void ZoomToFit() override;
    void SaveViewState() override;
    void RestoreViewState() override;
    void SetFullScreen(YOSBOOL on) override;
    void InsertObject(YOSInterface*, uint32_t) override {}
    void SetObjectPen(YOMObjectPen* pen, YGSBitmapImage* cursor, float hotX, float hotY) override;
    void SetTabletTool(YOMToolObject* tool, uint32_t code) override;
    // The tablet path: page points, input id 0xFFFD, the tablet tool.
    void OnTabletDown(const YOSPOINT& point, uint32_t value, void*) override;
    void OnTabletUp(const YOSPOINT& point, uint32_t value, void*) override;
    void OnTabletMove(const YOSPOINT& point, uint32_t value, void*, uint32_t touching) override;
    void ApplyRemoteObjectChanged(YOMObject*) override {}
    void ApplyRemoteMetadataChanged(YOMObject*, const wchar_t*) override {}
    void ApplyRemoteObjectAdded(YOMObject*, YOMObject*, uint32_t) override {}
    void ApplyRemoteObjectRemoved(YOMObject*, YOMObject*) override {}
    void ApplyRemoteAnimation(YOMObject*, uint32_t) override {}
    void ApplyRemoteSelection(YOSList*, uint32_t) override {}
    void SetPenInputCallback(YOMPenInputCallback* callback, YOSBOOL drawLocally) override;
    void DrawStrokeInProgress(YOMStrokeBuilder*) override {}
    void OnConvertStep(int32_t) override {}
    void OnDocumentLoaded() override {}
    void SetFullScreenBorder(YOSBOOL) override {}
    void RefreshAll() override { Invalidate(); }

    // YSATextObjectEditorNotify: in-place text editing comes later.
    uint32_t OnTextEditorChanged() override { return 0; }
    void OnTextEditorDone() override {}
    void OnTextEditorFramePressed(uint32_t, float, float) override {}
    void OnTextEditorHandlePressed(uint32_t, uint32_t, float, float) override {}

    // Window events: each holds a reference to the view while it runs.
    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* window) override;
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

    // Selections per input: update brackets per tools UID, attaching and
    // clearing.
    void BeginUpdateSelection(uint32_t uid);
    void EndUpdateSelection(bool changed, uint32_t uid);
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
    const YOSRECT& GetDirtyRect() const { return m_dirty; }
    void UpdateDirtyRect(bool immediate);
    // Zoom commands; both answer 1.
    uint32_t ZoomIn();
    uint32_t ZoomOut();
    // The page's layout for the window's size (fit or the kept zoom).
    void Layout();
    // A new transform: the zoom (flag 2) then, without flag 1, the scroll.
    bool GetViewTransform(uint32_t flags, YOSTransform** out);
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
    void PlayNextClickAnimation(YOMObject* object, YOSList* kinds);
    // Object commands (YSAPageViewCommands.cpp): deletes a selection's
    // objects, or the current selection without one.
    void DeleteSelection(YOMObject* selection);
    // Notifications and text editing (YSAPageViewNotify.cpp): the canvas
    // cursor of an input at a page point; the in-place editor.
    void UpdateCursor(float x, float y, const YWS_INPUT_INFO& info);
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
    bool HasClickOrDragAction(YOMObject* object);
    bool IsObjectLocked(YOMObject* object);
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
    bool LoadMultimediaProperties(YOMObject* object, YMSMultimediaPlayer* player);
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

    bool _MakeSelection(YOMObject** out);
    void _PaintBase(YGSGraphics* graphics, const YOSRECT& canvasRect);
    void _PaintPage(YGSGraphics* graphics, const YOSRECT& canvasRect);
    void _DrawPageContent(YGSGraphics* graphics, const YOSRECT& pageRect);
    void _DrawOverlays(YGSGraphics* graphics, const YOSRECT& pageRect);
    void _SetDrawClip(YGSGraphics* graphics, uint32_t flags, const YOSRECT& pageRect);
    // The view transform, then the paint origin (drawing into the image).
    YDKPtr<YOSTransform> _PaintTransform(uint32_t flags);
    YDKPtr<YOSTransform> _Origin();
    YOSRECT _ToPage(const YOSRECT& canvasRect);
    void _DrawGrid(YGSGraphics* graphics);
    uint32_t _DrawFlag();
    bool _PageSize(float* width, float* height);
    void _ObjectChanged(YOMObject* object, YOMObject* parent);
    // False (after posting the event to the GTK thread) on another thread.
    enum PostedKind
    {
        POSTED_OBJECT,
        POSTED_PAGE,
        POSTED_CONTAINER,
        POSTED_REDRAW
    };
    bool _OnViewThread(PostedKind kind, YOSInterface* first, YOSInterface* second);
    static uint32_t _RunPosted(void* call);
    bool _OnPage(YOMObject* object, YOMObject* parent);
    bool _ScrollBarVisible(uint32_t kind, YWSScrollBar** out);
    void _RefreshZoomStates();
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
    std::unique_ptr<YOMLiveInk> m_ink;
    // The canvas pixel at (0, 0) of the graphics being painted.
    float m_fOriginX = 0;
    float m_fOriginY = 0;
    // The visible area of the last paint.
    YOSRECT m_visiblePainted = {0, 0, 0, 0};
    bool m_bDestroying = false;
    // Views are made on the GTK thread.
    std::thread::id m_viewThread = std::this_thread::get_id();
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
    std::map<uint32_t, GestureRecord> m_gestures;
    std::map<uint32_t, std::vector<YDKPtr<YOMObject>>> m_previousSelections;
    std::map<uint32_t, uint32_t> m_twoFingerValues;
    std::map<YOMObject*, std::pair<YDKPtr<YOMObject>, YDKPtr<YMSMultimediaPlayer>>> m_players;
    std::map<uint32_t, YDKPtr<YMSMultimediaPlayer>> m_soundPlayers;
    YDKPtr<YOMObject> m_activeMedia;
    YDKPtr<YMSMultimediaPlayer> m_activePlayer;
    YDKPtr<YOSTransform> m_activeFrame;
    YDKPtr<YOMObject> m_currentMedia;
    bool m_bMultimediaPressed = false;
    bool m_bPropertiesLoaded = true;
    bool m_bInHitTest = false;
    bool m_bAnimationPending = false;
};
