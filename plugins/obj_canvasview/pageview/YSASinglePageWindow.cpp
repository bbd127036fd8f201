/*
 * Shows one page of a document on a canvas inside a scroll window and keeps it painted. Layout
 * turns window size, page size and zoom into m_transform and m_pageRect, on which painting,
 * scrolling and dirty areas rely, so it has to run after a change to one of them. Document events
 * pass _OnViewThread first; changes then widen m_dirty in page units, and UpdateDirtyRect converts
 * that to canvas pixels. OnWindowDraw paints the page, from the image kept by m_ink where
 * possible, and lays selections, bands and other overlays on top.
 */
#include "YSASinglePageWindow.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "YDKEventManager.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "yms/YMSMultimedia.h"
#include "ycs/YCSDevices.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMInteraction.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

// Must stay in ascending order. Layout counts usable levels from the front and stops at the first
// one above its limit, and ZoomIn and ZoomOut take the nearest neighbour by searching from the
// front and from the back.
const float YSA_ZOOM_LEVELS[YSA_ZOOM_LEVEL_COUNT] = {0.25f, 0.33f, 0.5f, 0.66f, 1.0f, 2.0f, 3.0f,
                                                      4.0f,  5.0f,  6.0f, 7.0f,  8.0f, 12.0f, 16.0f};

namespace
{
// Zooms, sizes and positions come out of float divisions and transforms, so values closer than
// this count as equal, and a side shorter than this counts as no side.
constexpr float kPageViewTolerance = 0.0001f;
// The page's own draw flags: the view's draw flag, multimedia by the view,
// and the current page.
constexpr uint32_t kPageViewCurrentPageFlags = 0x18000;
// The margin a fitted page leaves on its tighter side with border or shadow.
constexpr float kPageViewFitMargin = 20.0f;
// In canvas pixels: _DrawOverlays cuts the inner rectangle out by this much on each side, which
// leaves a band of that width along the window's edges.
constexpr float kPageViewFullScreenBand = 16.0f;
constexpr uint8_t kPageViewTrashCanOpacity = 110;
// Scroll window and canvas styles; the bars are this window system's bits.
constexpr uint32_t kPageViewScrollStyle = 0x1002 | YWS_SCROLL_BAR_HORIZONTAL | YWS_SCROLL_BAR_VERTICAL;
constexpr uint32_t kPageViewCanvasStyle = 0xA09002;
constexpr uint32_t kPageViewPlainCanvasStyle = 0x9002;
const YWS_INPUT_INFO kPageViewDefaultInput = {1, -1, -1, 1};

// A document event carried to the GTK thread, holding what it names.
struct PageViewPostedCall
{
    // This reference keeps the view alive until the call has run, even if everyone else lets go of
    // it in the meantime.
    YDKPtr<YOMView> view;
    uint32_t kind;
    YDKPtr<YOSInterface> first;
    YDKPtr<YOSInterface> second;
    // A copy of the text, since the caller's buffer may be gone by the time the call runs.
    std::wstring key;
};

// Written as a negation so that a NaN side makes the rectangle empty too: each comparison with NaN
// is false.
bool PageViewIsEmpty(const YOSRECT& r)
{
    return !(r.right > r.left && r.bottom > r.top);
}

// An empty side is ignored instead of merged, so a zero rectangle can serve as the starting value
// of a running union. {0, 0, 0, 0} with {10, 10, 20, 20} gives the second one, not an area
// stretched to the origin.
YOSRECT PageViewUnion(const YOSRECT& a, const YOSRECT& b)
{
    if (PageViewIsEmpty(a))
        return b;
    if (PageViewIsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

bool PageViewFinite(const YOSRECT& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// Takes the getter as a member pointer, so each caller states the value that holds while there is
// no settings manager: antialiasing falls back to on, the trash can to off.
YOSBOOL PageViewSetting(YOSBOOL (YOMSettingsManagerImpl::*get)(), YOSBOOL fallback)
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    return settings != nullptr ? (settings->*get)() : fallback;
}

// The result is null without a factory or when creation fails, so test it before use: a null path
// means no clip at all to SetClipPath.
YDKPtr<YOSRectShape> PageViewRectShape(float left, float top, float right, float bottom)
{
    YDKPtr<YOSRectShape> shape;
    if (!g_oGeometryFactory.IsNull())
        g_oGeometryFactory->CreateRectShape(left, top, right, bottom, nullptr, &shape);
    return shape;
}
} // namespace

bool YSASinglePageWindow::Create(YOMDocumentManager* manager, YWSWindow* parent, const YSA_PAGE_VIEW_ARGS& args,
                                 YOMView** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // The constructor uses the manager and the geometry factory without testing them, so both are
    // settled here. A true result means that the view exists, not that it has windows: m_pWindow
    // and m_canvas can still be null, which is why the methods below test them.
    if (manager == nullptr || g_oGeometryFactory.IsNull())
        return false;
    *out = new YSASinglePageWindow(manager, parent, args);
    return true;
}

YSASinglePageWindow::YSASinglePageWindow(YOMDocumentManager* manager, YWSWindow* parent,
                                         const YSA_PAGE_VIEW_ARGS& args)
    : m_pManager(manager), m_nFlags(args.flags & YSA_VIEW_FLAGS_KNOWN), m_args(args), m_nHostKind(args.hostKind)
{
    m_regionManager = std::make_unique<YSARegionManager>(manager, static_cast<YSARegionView*>(this));
    // Made once and then rewritten in place: Layout resets this same object instead of replacing
    // it.
    g_oGeometryFactory->CreateTransform(&m_transform);
    m_ink = std::make_unique<YOMLiveInk>(YOMGlobals().editorToolsManager.Get());
    m_ink->SetPainter(this);

    YDKPtr<YWSWindow> owner(parent);
    if (owner.IsNull())
        manager->GetParentWindow(&owner);
    if (!owner.IsNull() && !g_oWindowFactory.IsNull() &&
        g_oWindowFactory->CreateScrollWindow(L"WINDOW_SINGLE_PAGE_SCROLL", 0, 0, 0, 0, kPageViewScrollStyle, 0,
                                             owner, &m_pWindow))
    {
        if (m_pListener != nullptr)
        {
            // The event manager is either valid or null from here on. Posting calls, dispatching
            // events and listening to players all test the pointer alone.
            m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
            if (!m_pEventManager->IsValid())
            {
                m_pEventManager->Release();
                m_pEventManager = nullptr;
            }
        }
        const uint32_t style =
            (m_nFlags & YSA_VIEW_FLAG_PLAIN_CANVAS) != 0 ? kPageViewPlainCanvasStyle : kPageViewCanvasStyle;
        // The canvas is a child of the scroll window and becomes its content, so the scroll bars
        // move the canvas while the scroll window keeps the size of the view.
        if (g_oWindowFactory->CreateWindow(L"WINDOW_SINGLE_PAGE", 0, 0, 0, 0, style, 0, m_pWindow, &m_canvas))
        {
            m_pWindow->SetContent(m_canvas);
            m_canvas->SetFocusable((m_nFlags & YSA_VIEW_FLAG_NO_FOCUS) != 0 ? 0 : 1);
            m_canvas->EnableDragDrop(1);
            // The canvas paints whether or not a document is attached.
            if (m_pListener != nullptr)
                m_canvas->AddCallback(m_pListener);
        }
    }
    YDKGetImage(L"IMAGE_TRASHCAN", &m_trashCan);
    YDKGetImage(L"IMAGE_EDIT_MODE_ON", &m_editModeOn);
    YDKGetImage(L"IMAGE_EDIT_MODE_OFF", &m_editModeOff);
    OnEditorToolChanged(nullptr);
    manager->AddView(this);
    // Players' events reach the view on the GTK thread.
    YDKPtr<YMSMultimediaManager> media = YOMBoundService(g_oMultimediaDevices);
    // m_mediaEvents stays set only when the listener was really added. The destructor relies on
    // that to decide whether there is a listener to remove.
    if (!media.IsNull() && m_pEventManager != nullptr && media->GetEventCaster(&m_mediaEvents) &&
        !m_mediaEvents.IsNull() && !m_pEventManager->AddListener(m_mediaEvents))
        m_mediaEvents.Release();
    if (YOMEditorToolsManagerImpl* tools = YOMGlobals().editorToolsManager.Get())
    {
        YDKPtr<YOMEditorTools> defaults;
        if (tools->GetEditorTools(kPageViewDefaultInput, &defaults) && !defaults.IsNull())
            m_nDefaultToolsUid = defaults->GetUID();
    }
}

YSASinglePageWindow::~YSASinglePageWindow()
{
    // Set before anything else is taken down: the calls below can lead back into the view, and
    // AddDirtyRect, _ObjectChanged, Layout and the event handlers return early once they see it.
    m_bDestroying = true;
    _StopAnimationTimer();
    // The editor's frame is a window of the canvas: it goes first, its text kept.
    EndTextEditing(false);
    _DropInputs();
    m_regionManager.reset();
    if (!m_mediaEvents.IsNull() && m_pEventManager != nullptr)
        m_pEventManager->RemoveListener(m_mediaEvents);
    m_mediaEvents.Release();
    m_pManager->RemoveView(this);
    _DetachWindows();
    // m_pWindow is null by now, so this touches no callback; it lets go of the document's objects
    // and has the ink give up its page. The ink is therefore reset after it, not before.
    SetDocument(nullptr);
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    m_ink.reset();
}

// The callbacks go before the windows, so that destroying them sends no event to a view that is
// half gone. The canvas goes before the scroll window that contains it.
void YSASinglePageWindow::_DetachWindows()
{
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr && m_pWindow->HasCallback(m_pListener))
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (!m_canvas.IsNull())
    {
        if (m_pListener != nullptr)
            m_canvas->RemoveCallback(m_pListener, 1);
        m_canvas->Show(0);
        m_canvas->Destroy();
        m_canvas.Release();
    }
    // The view made both windows: they leave the host with it.
    m_pWindow->Destroy();
    // Unlike m_canvas, this is a plain pointer that owns a reference, so it has to be released by
    // hand and cleared. A second call then returns at the top.
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSASinglePageWindow::Retain()
{
    // Relaxed order is enough here: whoever adds a reference already holds one, so the object
    // cannot go away meanwhile.
    return m_nRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t YSASinglePageWindow::Release()
{
    // The release half publishes this thread's writes, and the acquire half lets the thread that
    // deletes the view see those of the others. The count is kept in a local because no member may
    // be read after the delete.
    const int32_t count = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSASinglePageWindow::QueryInterface(const YOSIID& id, void** out)
{
    return YOSQueryInterfaceAs<YOMView, YOMInputView>(this, id, out);
}

YOSBOOL YSASinglePageWindow::GetWindow(YWSWindow** out)
{
    return YOMHandOutPart(m_pWindow, out);
}

YOSBOOL YSASinglePageWindow::GetDocumentManager(YOMDocumentManager** out)
{
    return YOMHandOutPart(m_pManager, out);
}

uint32_t YSASinglePageWindow::GetCommandSupport(uint32_t index)
{
    if (index <= 6)
        return YOM_SUPPORT_ALWAYS;
    if (index <= 8)
        return YOM_SUPPORT_ASK;
    return YOM_SUPPORT_NEVER;
}

bool YSASinglePageWindow::_MakeSelection(YOMObject** out)
{
    *out = nullptr;
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    // Succeeds only with both a true result and an object, so callers need not test the pointer
    // again. The sizes and colours come from the view's arguments, which gives its selections one
    // common look.
    return factory != nullptr &&
           factory->CreateSelection(nullptr, m_args.handleSize, m_args.selectionLine, m_args.selectionFill,
                                    m_args.handle, m_args.rotationHandle, m_document, out) &&
           *out != nullptr;
}

// Gathers the objects of all the view's selections in a new selection object that the caller then
// owns. With nothing selected it still returns 1 and hands out an empty one, so callers look at
// the child count, as ZoomIn does.
YOSBOOL YSASinglePageWindow::GetSelectedObjects(YOMObject** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    YDKPtr<YOMObject> selection;
    if (m_document.IsNull() || !_MakeSelection(&selection))
        return 0;
    for (const YDKPtr<YOMObject>& each : m_selections)
        for (uint32_t i = 0; i < each->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (each->GetChild(i, &child) && !child.IsNull())
                selection->AddChild(child);
        }
    *out = selection.Detach();
    return 1;
}

void YSASinglePageWindow::SetDocument(YOMDocument* document)
{
    // Held before m_document is released below, because that may be the last reference when the
    // same document is set again.
    YDKPtr<YOMDocument> keep(document);
    // An edit ends in the document it began in.
    if (document != m_document.Get())
        EndTextEditing(false);
    // Gestures end before the selections, inputs and page they may refer to are cleared.
    // Everything dropped from here on belongs to the former document and must not outlast it.
    _ForgetGestures();
    m_document.Release();
    m_selections.clear();
    m_inputSelections.clear();
    m_attachedInputs.clear();
    m_selectionInputs.clear();
    m_ownerTools.clear();
    m_ownerInputs.clear();
    m_page.Release();
    m_container.Release();
    m_drawnBounds.clear();
    m_shownSelections.clear();
    if (document != nullptr)
    {
        m_document = keep;
        // Only noted here; the first paint that has a page starts the decoding, so that it does
        // not hold up showing the page.
        m_bPicturesToDecode = true;
        if (m_regionManager)
            m_regionManager->SetDocument(document);
        YDKPtr<YOMObject> selection;
        // The list starts with one empty selection. Drawing and GetSelectionArea both accept a
        // selection without children.
        if (_MakeSelection(&selection))
            m_selections.push_back(selection);
    }
    if (m_pWindow != nullptr && m_pListener != nullptr)
    {
        // The scroll window reports to the view only while a document is attached. HasCallback
        // keeps the listener from being added twice when one document directly replaces another.
        const bool registered = m_pWindow->HasCallback(m_pListener) != 0;
        if (document == nullptr && registered)
            m_pWindow->RemoveCallback(m_pListener, 1);
        else if (document != nullptr && !registered)
            m_pWindow->AddCallback(m_pListener);
    }
    if (document == nullptr)
    {
        if (m_ink)
            m_ink->InvalidatePage();
        return;
    }
    // The first page takes the same path as a later page change. A document without a current page
    // passes null there.
    YDKPtr<YOMPage> page;
    document->GetCurrentPage(&page);
    OnCurrentPageChanged(document, page);
}

// The gate in front of each document event handler. True means the caller is on the view's thread
// and goes on; false means the event was posted or, without an event manager or during
// destruction, dropped, and the caller must do nothing more.
bool YSASinglePageWindow::_OnViewThread(PostedKind kind, YOSInterface* first, YOSInterface* second,
                                        const wchar_t* key)
{
    if (std::this_thread::get_id() == m_viewThread)
        return true;
    // A caller's fault, not fatal: the view keeps to the GTK thread.
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Document event %u carried to the GTK thread",
            static_cast<unsigned>(kind));
    if (m_pEventManager != nullptr && !m_bDestroying)
    {
        auto* call = new PageViewPostedCall{YDKPtr<YOMView>(this), static_cast<uint32_t>(kind),
                                            YDKPtr<YOSInterface>(first), YDKPtr<YOSInterface>(second),
                                            key != nullptr ? key : L""};
        // A negative result means the call was not queued, so it is still ours to delete. Once
        // queued, it belongs to _RunPosted, which frees it.
        if (m_pEventManager->PostCall(&YSASinglePageWindow::_RunPosted, call) < 0)
            delete call;
    }
    return false;
}

uint32_t YSASinglePageWindow::_RunPosted(void* argument)
{
    // Owns the call to the end of the function, so the view and both objects live through the
    // handler. Letting go of them afterwards may delete the view, here on its own thread.
    std::unique_ptr<PageViewPostedCall> call(static_cast<PageViewPostedCall*>(argument));
    auto* view = static_cast<YSASinglePageWindow*>(call->view.Get());
    // These casts fit the object events. For POSTED_PAGE the first entry is a document, so that
    // case casts call->first afresh and leaves this pointer unused.
    auto* first = static_cast<YOMObject*>(call->first.Get());
    auto* second = static_cast<YOMObject*>(call->second.Get());
    switch (call->kind)
    {
    case POSTED_CHANGED: view->OnObjectChanged(first); break;
    case POSTED_METADATA: view->OnObjectMetadataChanged(first, call->key.c_str()); break;
    case POSTED_REDRAWN: view->OnObjectRedraw(first); break;
    // For an added or removed object the parent travels as the second entry and the object as the
    // first. Code that posts these kinds has to keep that order.
    case POSTED_ADDED: view->OnObjectAdded(second, first); break;
    case POSTED_REMOVED: view->OnObjectRemoved(second, first); break;
    case POSTED_PAGE: view->OnCurrentPageChanged(static_cast<YOMDocument*>(call->first.Get()), second); break;
    case POSTED_CONTAINER: view->OnActiveContainerChanged(nullptr, second); break;
    case POSTED_CONTAINER_REDRAW: view->OnContainerRedraw(nullptr); break;
    case POSTED_REGIONS: view->OnRegionsChanged(); break;
    default: view->OnPageRedraw(nullptr, 0); break;
    }
    return 0;
}

void YSASinglePageWindow::OnPageRedraw(YOMObject*, uint32_t)
{
    if (_OnViewThread(POSTED_PAGE_REDRAW, nullptr, nullptr))
        Invalidate();
}

void YSASinglePageWindow::OnActiveContainerChanged(YOMObject*, YOMObject* container)
{
    if (_OnViewThread(POSTED_CONTAINER, nullptr, container))
        m_container = YDKPtr<YOMObject>(container);
}

void YSASinglePageWindow::OnContainerRedraw(YOMObject*)
{
    if (_OnViewThread(POSTED_CONTAINER_REDRAW, nullptr, nullptr) && m_pWindow != nullptr && m_pWindow->IsVisible())
        Invalidate();
}

void YSASinglePageWindow::OnRegionsChanged()
{
    if (_OnViewThread(POSTED_REGIONS, nullptr, nullptr) && m_regionManager)
        m_regionManager->Refresh();
}

// ---- repaints

void YSASinglePageWindow::AddDirtyRect(const YOSRECT& rect)
{
    // Rectangles are in page units here. One with its sides swapped is accepted, as NormalizeRect
    // puts it right below; one with an exactly empty side or a value that is not finite would
    // spoil the union and is dropped.
    if (!PageViewFinite(rect) || rect.left == rect.right || rect.top == rect.bottom)
        return;
    // A flat m_dirty means nothing is pending, and the new rectangle replaces it. Merging with the
    // cleared {0, 0, 0, 0} would drag the page's corner into the repaint.
    const bool empty = std::fabs(m_dirty.right - m_dirty.left) < kPageViewTolerance ||
                       std::fabs(m_dirty.bottom - m_dirty.top) < kPageViewTolerance;
    YOSRECT r = rect;
    NormalizeRect(r);
    // The result is the one rectangle around both: {0, 0, 10, 10} with {20, 5, 30, 15} becomes {0,
    // 0, 30, 15}, gap included.
    m_dirty = empty ? r
                    : YOSRECT{std::min(m_dirty.left, r.left), std::min(m_dirty.top, r.top),
                              std::max(m_dirty.right, r.right), std::max(m_dirty.bottom, r.bottom)};
    // Another view has the user: this one shows changes at once. Windows
    // are told apart by themselves: every view's scroll window has id 0.
    YDKPtr<YOMView> active;
    // In the active view the rectangle only grows here, and the caller has to follow with
    // UpdateDirtyRect once its changes are complete.
    if (m_bDestroying || !m_pManager->GetActiveView(&active) || active.IsNull() ||
        active.Get() == static_cast<YOMView*>(this))
        return;
    YDKPtr<YWSWindow> window;
    if (m_pWindow != nullptr && active->GetWindow(&window) && window.Get() != m_pWindow)
        UpdateDirtyRect(false);
}

// Gives the page area that a selection covers on screen, with its handles. Without a transform,
// children or handle points it falls back to the plain bounds.
YOSRECT YSASinglePageWindow::GetSelectionArea(YOMObject* selection)
{
    YOSRECT area = selection->GetBoundsAt(nullptr);
    YOSPOINT points[YOM_HANDLE_COUNT];
    if (m_transform.IsNull() || selection->GetChildCount() == 0 || !selection->GetHandlePoints(m_transform, points))
        return area;
    // Half a handle, its edge and the antialiased pixel beyond, at this zoom.
    const float zoom = m_fZoom > kPageViewTolerance ? m_fZoom : 1.0f;
    // Handles keep their size on screen, so their reach in page units shrinks as the zoom grows. A
    // handle size of 10 at zoom 2 gives (5 + 3) / 2 = 4 page units around each point.
    const float reach = (m_args.handleSize * 0.5f + 3.0f) / zoom;
    for (const YOSPOINT& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y))
            area = PageViewUnion(area, {p.x - reach, p.y - reach, p.x + reach, p.y + reach});
    return area;
}

// Marks where the selection is now and where it was last painted. Without the second part, a moved
// selection would leave its old frame and handles on the canvas.
void YSASinglePageWindow::AddSelectionDirtyRect(YOMObject* selection)
{
    AddDirtyRect(GetSelectionArea(selection));
    const auto shown = m_shownSelections.find(selection->GetId());
    if (shown != m_shownSelections.end())
        AddDirtyRect(shown->second);
}

void YSASinglePageWindow::_AddShownSelectionsDirty()
{
    for (const YDKPtr<YOMObject>& selection : m_selections)
        AddSelectionDirtyRect(selection);
    // Selection objects dropped from the list since.
    for (const auto& shown : m_shownSelections)
        AddDirtyRect(shown.second);
}

// Keeps m_shownSelections equal to what is still visible on the canvas. An old record goes only
// when the painted area covered it whole. After painting {0, 0, 100, 50}, a record {10, 40, 30,
// 60} stays, because its lower part was not repainted.
void YSASinglePageWindow::_RecordShownSelections(const std::map<uint32_t, YOSRECT>& painted, const YOSRECT& pageRect)
{
    std::map<uint32_t, YOSRECT> kept;
    for (const auto& shown : m_shownSelections)
    {
        const YOSRECT& r = shown.second;
        // The tolerance absorbs the rounding left by turning canvas pixels into page units.
        const bool covered = r.left >= pageRect.left - kPageViewTolerance &&
                             r.top >= pageRect.top - kPageViewTolerance &&
                             r.right <= pageRect.right + kPageViewTolerance &&
                             r.bottom <= pageRect.bottom + kPageViewTolerance;
        if (!covered)
            kept[shown.first] = r;
    }
    // Indexing creates an empty rectangle for a new id, which the union ignores, while a record
    // that was kept grows to hold both areas.
    for (const auto& area : painted)
        kept[area.first] = PageViewUnion(kept[area.first], area.second);
    m_shownSelections.swap(kept);
}

// Sends the collected page rectangle to the canvas and clears it. With immediate set, Update is
// called as well, so the area is painted without waiting for the next regular paint.
void YSASinglePageWindow::UpdateDirtyRect(bool immediate)
{
    const bool noWidth = std::fabs(m_dirty.right - m_dirty.left) < kPageViewTolerance;
    const bool noHeight = std::fabs(m_dirty.bottom - m_dirty.top) < kPageViewTolerance;
    // A rectangle without width or height waits for its other side.
    if (noWidth || noHeight)
        return;
    const uint32_t mode = immediate ? 2 : 1;
    if (m_pWindow != nullptr && m_pWindow->IsVisible() && !m_canvas.IsNull())
    {
        YOSPOINT a = {m_dirty.left, m_dirty.top}, b = {m_dirty.right, m_dirty.bottom};
        m_transform->TransformPoint(a);
        m_transform->TransformPoint(b);
        // Rounded outwards, so pixels that are only partly covered are repainted too: 10.2 to 20.1
        // becomes 10 to 21.
        const YOSRECT rect = {std::floor(std::min(a.x, b.x)), std::floor(std::min(a.y, b.y)),
                              std::ceil(std::max(a.x, b.x)), std::ceil(std::max(a.y, b.y))};
        m_canvas->Invalidate(mode, &rect);
        if (immediate)
            m_canvas->Update();
    }
    // Cleared also while the window is hidden; otherwise the rectangle would go on growing until
    // the view is shown.
    m_dirty = {0, 0, 0, 0};
}

void YSASinglePageWindow::Invalidate()
{
    // The ink's kept image goes first. OnWindowDraw paints from that image when it can, so
    // invalidating the canvas alone would bring back the old picture.
    if (m_ink)
        m_ink->InvalidatePage();
    if (!m_canvas.IsNull())
        m_canvas->Invalidate(1, nullptr);
}

bool YSASinglePageWindow::_OnPage(YOMObject* object, YOMObject* parent)
{
    if (m_page.IsNull() || object == nullptr)
        return false;
    // A given parent takes precedence, which serves an object that has just been removed and can
    // no longer name its own. The walk starts at the parent, so the page does not count as being
    // on itself.
    YDKPtr<YOMObject> at(parent);
    if (at.IsNull())
        object->GetParent(&at);
    // Pages hold layers, layers and groups objects: a few steps at most.
    for (int depth = 0; depth < 64 && !at.IsNull(); ++depth)
    {
        if (at.Get() == m_page.Get())
            return true;
        YDKPtr<YOMObject> up;
        at->GetParent(&up);
        at = up;
    }
    return false;
}

void YSASinglePageWindow::_ObjectChanged(YOMObject* object, YOMObject* parent)
{
    if (m_bDestroying || !_OnPage(object, parent))
        return;
    // In canvas pixels, the same units as m_drawnBounds. Bounds that are not finite become empty
    // instead of ending the call, because the place where the object was last drawn still needs a
    // repaint.
    YOSRECT area = object->GetBoundsAt(m_transform);
    if (!PageViewFinite(area))
        area = {0, 0, 0, 0};
    const auto drawn = m_drawnBounds.find(object->GetId());
    // The old place is joined to the new one, so an object that moved or shrank is wiped from
    // where it stood.
    if (drawn != m_drawnBounds.end())
        area = PageViewUnion(area, drawn->second);
    if (PageViewIsEmpty(area))
        return;
    // Antialiased edges reach past the bounds.
    area = {std::floor(area.left) - 2, std::floor(area.top) - 2, std::ceil(area.right) + 2,
            std::ceil(area.bottom) + 2};
    // The ink takes canvas pixels, while AddDirtyRect takes page units, so the same area is
    // converted back for the second call.
    if (m_ink)
        m_ink->InvalidateRect(area);
    AddDirtyRect(_ToPage(area));
    UpdateDirtyRect(false);
}

// Marks a page area in both the dirty rectangle and the ink's kept image, but does not flush it;
// UpdateDirtyRect has to follow.
void YSASinglePageWindow::RedrawPageArea(const YOSRECT& rect)
{
    if (!(rect.right > rect.left && rect.bottom > rect.top) || !PageViewFinite(rect))
        return;
    AddDirtyRect(rect);
    // The kept image of the page holds the old look of that area.
    if (m_ink && !m_transform.IsNull())
    {
        YOSPOINT a = {rect.left, rect.top}, b = {rect.right, rect.bottom};
        m_transform->TransformPoint(a);
        m_transform->TransformPoint(b);
        m_ink->InvalidateRect({std::floor(std::min(a.x, b.x)) - 2, std::floor(std::min(a.y, b.y)) - 2,
                               std::ceil(std::max(a.x, b.x)) + 2, std::ceil(std::max(a.y, b.y)) + 2});
    }
}

YOSRECT YSASinglePageWindow::_ToPage(const YOSRECT& canvasRect)
{
    // The corners are sorted again after the inverse transform, so the result is a proper
    // rectangle whichever way the axes run.
    YOSPOINT a = {canvasRect.left, canvasRect.top}, b = {canvasRect.right, canvasRect.bottom};
    m_transform->InverseTransformPoint(a);
    m_transform->InverseTransformPoint(b);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// ---- view state

void YSASinglePageWindow::SaveViewState()
{
    YDKPtr<YWSScrollBar> bar;
    // A value of -1 records that the bar was not shown, and RestoreViewState leaves such a bar
    // alone. A position of 0 is a real position and is restored.
    m_nSavedX = _ScrollBarVisible(YWS_SCROLL_BAR_HORIZONTAL, &bar) ? static_cast<int32_t>(bar->GetPosition()) : -1;
    // _ScrollBarVisible overwrites its output with null at once, so the first bar has to be let go
    // before the variable is used again.
    bar.Release();
    m_nSavedY = _ScrollBarVisible(YWS_SCROLL_BAR_VERTICAL, &bar) ? static_cast<int32_t>(bar->GetPosition()) : -1;
    m_fSavedZoom = m_fZoom;
    m_bSavedFit = m_bFit;
}

void YSASinglePageWindow::RestoreViewState()
{
    YDKPtr<YOMView> hold(this);
    m_bFit = m_bSavedFit;
    if (!m_bFit)
        m_fZoom = m_fSavedZoom;
    // The zoom is in place before Layout, which reads it, and the scroll positions come after,
    // because the canvas gets its restored size only there. A fitted page needs neither, as Layout
    // works out its zoom anew.
    Layout();
    if (!m_bFit)
    {
        const int32_t saved[] = {m_nSavedX, m_nSavedY};
        const uint32_t kinds[] = {YWS_SCROLL_BAR_HORIZONTAL, YWS_SCROLL_BAR_VERTICAL};
        for (int i = 0; i < 2; ++i)
        {
            YDKPtr<YWSScrollBar> bar;
            if (saved[i] >= 0 && _ScrollBarVisible(kinds[i], &bar))
                bar->SetPosition(static_cast<float>(saved[i]));
        }
    }
    _RefreshZoomStates();
}

void YSASinglePageWindow::SetFullScreen(YOSBOOL on)
{
    if (on == 1)
    {
        // Saved while the window view is still in force; after the flag and the layout change, the
        // old positions could no longer be read. Values of on other than 0 and 1 are ignored.
        SaveViewState();
        m_bFullScreen = true;
        // Full screen draws no border or shadow, so leaves no margin either.
        Layout();
        Invalidate();
    }
    else if (on == 0)
    {
        m_bFullScreen = false;
        RestoreViewState();
    }
}

void YSASinglePageWindow::ZoomToFit()
{
    m_bFit = false;
    ExecuteCommand(YOM_COMMAND_ZOOM_FULL, nullptr);
}

void YSASinglePageWindow::SetObjectPen(YOMObjectPen* pen, YGSBitmapImage* cursor, float hotX, float hotY)
{
    // The old pen is cleared first, so a null pen simply puts it away, and a new pen without a
    // cursor or with a hot spot that is not finite starts from the defaults.
    m_bObjectPen = false;
    m_objectPen.Release();
    m_objectPenCursor.Release();
    m_penHotSpot = {0, 0};
    if (pen != nullptr)
    {
        m_bObjectPen = true;
        m_objectPen = YDKPtr<YOMObjectPen>(pen);
        if (cursor != nullptr)
        {
            // A copy of its own: the caller may change or drop the image.
            YDKPtr<YOSObject> copy;
            if (cursor->Clone(&copy) && !copy.IsNull())
                m_objectPenCursor = YDKPtr<YGSBitmapImage>(static_cast<YGSBitmapImage*>(copy.Get()));
        }
        if (std::isfinite(hotX) && std::isfinite(hotY))
            m_penHotSpot = {hotX, hotY};
    }
    OnEditorToolChanged(nullptr);
}

void YSASinglePageWindow::SetTabletTool(YOMToolObject* tool, uint32_t code)
{
    m_tabletTool = YDKPtr<YOMToolObject>(tool);
    m_nTabletToolCode = code;
}

void YSASinglePageWindow::SetPenInputCallback(YOMPenInputCallback* callback, YOSBOOL drawLocally)
{
    m_pPenInputCallback = callback;
    m_bDrawLocally = drawLocally != 0;
}

void YSASinglePageWindow::SetRubberBand(uint32_t input, const YOSRECT* rect)
{
    // The rectangle is in page units, one for each input, and null removes it. Nothing is
    // invalidated here, so the caller has to see to the repaint of both the old and the new band.
    if (rect == nullptr)
        m_rubberBands.erase(input);
    else
        m_rubberBands[input] = *rect;
}

// ---- commands

void YSASinglePageWindow::_RefreshZoomStates()
{
    const uint32_t codes[] = {YOM_COMMAND_ZOOM_IN, YOM_COMMAND_ZOOM_OUT, YOM_COMMAND_ZOOM_FULL};
    // The 3 is the length of codes and has to follow it.
    if (!m_bDestroying)
        m_pManager->UpdateCommandStates(codes, 3);
}

void YSASinglePageWindow::_BecomeActiveView()
{
    YDKPtr<YOMView> active;
    if (!m_pManager->GetActiveView(&active) || active.Get() != static_cast<YOMView*>(this))
        m_pManager->SetActiveView(this);
}

// ExecuteCommand and GetCommandState: YSAPageViewCommands.cpp.

// ---- zoom and layout

float YSASinglePageWindow::_LargestUsableLevel() const
{
    // Returns 0 when not even the smallest level fits, which also avoids an index of -1. With five
    // usable levels it is index 4, zoom 1.0.
    return m_nUsableLevels == 0 ? 0.0f : YSA_ZOOM_LEVELS[m_nUsableLevels - 1];
}

// Both outputs hold 1 whenever it returns false, so Layout can ignore the result and still divide
// by them.
bool YSASinglePageWindow::_PageSize(float* width, float* height)
{
    *width = *height = 1;
    if (m_page.IsNull())
        return false;
    const YOSRECT bounds = GetObjectBounds(m_page);
    const float w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    if (!(std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Page of size %g x %g shown as an empty 1 x 1 page",
                static_cast<double>(w), static_cast<double>(h));
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

void YSASinglePageWindow::Layout()
{
    if (m_pWindow == nullptr || m_document.IsNull() || m_page.IsNull() || m_bDestroying)
        return;
    float W = 0, H = 0;
    m_pWindow->GetClientSize(&W, &H);
    // The negated test also catches NaN. A window without area keeps the former layout until it
    // gets a size.
    if (!(W > kPageViewTolerance && H > kPageViewTolerance))
        return;
    float pw = 1, ph = 1;
    _PageSize(&pw, &ph);
    // The largest zoom at which neither side of the page passes YSA_CANVAS_LIMIT. The longer side
    // decides.
    const float limit = std::min(YSA_CANVAS_LIMIT / ph, YSA_CANVAS_LIMIT / pw);
    const uint32_t usableBefore = m_nUsableLevels;
    const float zoomBefore = m_fZoom;
    m_nUsableLevels = 0;
    // Counts the levels within the limit. A limit of 2.5 admits 0.25, 0.33, 0.5, 0.66, 1.0 and
    // 2.0, so the count is 6 and 2.0 is the largest level to zoom to.
    while (m_nUsableLevels < YSA_ZOOM_LEVEL_COUNT && YSA_ZOOM_LEVELS[m_nUsableLevels] <= limit)
        ++m_nUsableLevels;
    if (m_nUsableLevels == 0)
        m_bFit = true;
    // A fitted page takes the smaller of both ratios so that it is wholly visible. A 400 x 200
    // page in an 800 x 600 window gets min(2, 3) = 2.
    float zoom = m_bFit ? std::min(W / pw, H / ph) : m_fZoom;
    if (m_nUsableLevels == 0)
        zoom = std::max(zoom, YSA_ZOOM_FLOOR);
    // Whatever the level, the canvas stays within what the window system draws.
    zoom = std::min(zoom, limit);
    if (!(std::isfinite(zoom) && zoom > 0))
        zoom = std::min(1.0f, limit);
    m_fZoom = zoom;
    // The zoom commands' states follow the levels and the zoom: the first
    // layout of a page makes them live.
    if (m_nUsableLevels != usableBefore || std::fabs(m_fZoom - zoomBefore) > kPageViewTolerance)
        _RefreshZoomStates();
    // The canvas is at least as large as the window, which leaves room to centre a smaller page
    // and leaves no bare strip in the window.
    const float cw = std::max(W, std::floor(pw * zoom)), ch = std::max(H, std::floor(ph * zoom));
    // Only the drawing scale gives way to the margin. m_fZoom keeps the nominal zoom, so the zoom
    // commands compare it with the levels unchanged.
    float layout = zoom;
    if (!m_bFullScreen && (m_nFlags & (YSA_VIEW_FLAG_PAGE_BORDER | YSA_VIEW_FLAG_PAGE_SHADOW)) != 0)
    {
        // The margin goes to the side with the least room: a fitted page
        // touches the window on one side only.
        const float factor = std::min((cw - kPageViewFitMargin) / (pw * zoom), (ch - kPageViewFitMargin) / (ph * zoom));
        // A page smaller than the margin keeps its size.
        if (factor > 0 && factor <= 1)
            layout *= factor;
    }
    const float zw = std::floor(pw * layout), zh = std::floor(ph * layout);
    const float ox = (cw - zw) * 0.5f, oy = (ch - zh) * 0.5f;
    // Scaled first and moved second, so the offsets count in canvas pixels and are not scaled
    // themselves. m_pageRect must describe the same placement, as clips and borders use it in
    // place of the transform.
    m_transform->Reset();
    m_transform->Scale(layout, layout);
    m_transform->Translate(ox, oy);
    m_pageRect = {ox, oy, ox + zw, oy + zh};
    // The drawn bounds are canvas pixels of the former transform and mean nothing under the new
    // one. The whole canvas is repainted below, which fills both maps again.
    m_drawnBounds.clear();
    m_shownSelections.clear();
    if (m_ink)
        m_ink->InvalidatePage();
    if (m_canvas.IsNull())
        return;
    float width = 0, height = 0;
    m_canvas->GetSize(&width, &height);
    // With an unchanged size there is nothing to tell the scroll bars, but the page may have moved
    // or changed its scale, so the canvas is still repainted.
    if (std::fabs(width - cw) < kPageViewTolerance && std::fabs(height - ch) < kPageViewTolerance)
    {
        m_canvas->Invalidate(1, nullptr);
        return;
    }
    YDKPtr<YWSScrollBar> bar;
    // One step is a hundredth of the canvas in whole pixels: a canvas 1650 wide scrolls by 16.
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_HORIZONTAL, &bar) && !bar.IsNull())
        bar->SetStep(std::floor(std::floor(cw) / 100));
    bar.Release();
    if (m_pWindow->GetScrollBar(YWS_SCROLL_BAR_VERTICAL, &bar) && !bar.IsNull())
        bar->SetStep(std::floor(std::floor(ch) / 100));
    m_canvas->SetSize(cw, ch);
    m_canvas->Invalidate(1, nullptr);
}

void YSASinglePageWindow::OnWindowSize(YWSWindow* window)
{
    // Sizes of the canvas are not acted upon. Layout sets those itself, and answering them with
    // another Layout would run in a circle.
    if (window == nullptr || window != m_pWindow)
        return;
    Layout();
}

uint32_t YSASinglePageWindow::ZoomIn()
{
    // Layout and the command states call out of the view, so it holds itself until the end.
    YDKPtr<YOMView> hold(this);
    if (m_nUsableLevels == 0 || m_document.IsNull() || m_page.IsNull())
        return 1;
    YOSPOINT centre = {0, 0};
    YDKPtr<YOMObject> selected;
    YOSRECT bounds = {0, 0, 0, 0};
    if (GetSelectedObjects(&selected) && selected->GetChildCount() > 0)
    {
        for (uint32_t i = 0; i < selected->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (selected->GetChild(i, &child))
                bounds = PageViewUnion(bounds, GetObjectBounds(child));
        }
        // Selected objects are the centre of the zoom when there are some; their bounds are
        // already page units.
        centre = {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
    }
    else
    {
        const YOSRECT visible = _VisibleArea();
        centre = {(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
        // Turned into page units before Layout changes the transform. The same page point can then
        // be brought back to the centre under the new zoom.
        m_transform->InverseTransformPoint(centre);
    }
    float zoom = _LargestUsableLevel();
    // Takes the first level above the current zoom, which need not be a level itself: a fitted 0.8
    // goes to 1.0. The tolerance keeps a zoom that is a level from finding itself. Without a
    // larger level the largest usable one stays.
    for (uint32_t i = 0; i < m_nUsableLevels; ++i)
        if (YSA_ZOOM_LEVELS[i] > m_fZoom + kPageViewTolerance)
        {
            zoom = YSA_ZOOM_LEVELS[i];
            break;
        }
    m_fZoom = std::max(std::min(zoom, _LargestUsableLevel()), YSA_ZOOM_LEVELS[0]);
    // Leaving the fit is necessary, as Layout would otherwise replace the new zoom with the fitted
    // one. Scrolling has to wait for Layout, which sets the transform and canvas size it works
    // with.
    m_bFit = false;
    Layout();
    ScrollToCenter(centre);
    _RefreshZoomStates();
    return 1;
}

uint32_t YSASinglePageWindow::ZoomOut()
{
    YDKPtr<YOMView> hold(this);
    if (m_nUsableLevels == 0 || m_document.IsNull() || m_page.IsNull())
        return 1;
    // The middle of the visible area stays in place here, whatever is selected. It is read under
    // the old transform, as in ZoomIn.
    const YOSRECT visible = _VisibleArea();
    YOSPOINT centre = {(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    m_transform->InverseTransformPoint(centre);
    bool found = false;
    float zoom = m_fZoom;
    // Searches downwards for the first level below the current zoom, so 0.8 goes to 0.66. The
    // decrement inside the condition lets the unsigned index reach 0 without wrapping round.
    for (uint32_t i = m_nUsableLevels; i-- > 0;)
        if (YSA_ZOOM_LEVELS[i] < m_fZoom - kPageViewTolerance)
        {
            zoom = YSA_ZOOM_LEVELS[i];
            found = true;
            break;
        }
    // At or below the smallest level nothing changes, and a fitted page stays fitted.
    if (!found)
        return 1;
    m_fZoom = zoom;
    m_bFit = false;
    Layout();
    ScrollToCenter(centre);
    _RefreshZoomStates();
    return 1;
}

// ---- scrolling

bool YSASinglePageWindow::_ScrollBarVisible(uint32_t kind, YWSScrollBar** out)
{
    *out = nullptr;
    // On success the caller owns a reference to the bar. In the other cases the output is null, so
    // a caller can use it for the next bar without releasing it.
    if (m_pWindow == nullptr || !m_pWindow->GetScrollBar(kind, out) || *out == nullptr)
        return false;
    if ((*out)->IsVisible())
        return true;
    (*out)->Release();
    *out = nullptr;
    return false;
}

// A hidden bar counts as 0, whatever position it may still hold, because the canvas is not
// scrolled in that direction.
YOSPOINT YSASinglePageWindow::GetScrollOffset()
{
    YOSPOINT offset = {0, 0};
    YDKPtr<YWSScrollBar> bar;
    if (_ScrollBarVisible(YWS_SCROLL_BAR_HORIZONTAL, &bar))
        offset.x = bar->GetPosition();
    bar.Release();
    if (_ScrollBarVisible(YWS_SCROLL_BAR_VERTICAL, &bar))
        offset.y = bar->GetPosition();
    return offset;
}

// In canvas pixels, not page units: the scroll offset with the client size added. Callers that
// need a page position apply the inverse of m_transform.
YOSRECT YSASinglePageWindow::_VisibleArea()
{
    if (m_pWindow == nullptr)
        return {0, 0, 0, 0};
    const YOSPOINT offset = GetScrollOffset();
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    return {offset.x, offset.y, offset.x + width, offset.y + height};
}

bool YSASinglePageWindow::GetViewTransform(uint32_t flags, YOSTransform** out)
{
    if (out == nullptr || g_oGeometryFactory.IsNull() || !g_oGeometryFactory->CreateTransform(out) ||
        *out == nullptr)
        return false;
    // Bit 2 starts from the page's placement on the canvas instead of the identity, and bit 1
    // leaves the scroll offset out. Painting passes 3 to map page units to canvas pixels.
    if ((flags & 2) != 0)
        (*out)->Assign(m_transform);
    if ((flags & 1) == 0)
    {
        const YOSPOINT offset = GetScrollOffset();
        (*out)->Translate(offset.x, offset.y);
    }
    return true;
}

void YSASinglePageWindow::ScrollToCenter(const YOSPOINT& pagePoint)
{
    YOSPOINT p = pagePoint;
    m_transform->TransformPoint(p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || m_pWindow == nullptr)
        return;
    const uint32_t kinds[] = {YWS_SCROLL_BAR_HORIZONTAL, YWS_SCROLL_BAR_VERTICAL};
    const float coordinates[] = {p.x, p.y};
    for (int i = 0; i < 2; ++i)
    {
        YDKPtr<YWSScrollBar> bar;
        if (!m_pWindow->GetScrollBar(kinds[i], &bar) || bar.IsNull())
            continue;
        // The bar's position is the left or top edge of the visible part, so half a window is
        // taken off. A point at 900 with a page size of 800 scrolls to 500; a point at 300 lies
        // within the first half and scrolls to 0.
        const float half = static_cast<float>(static_cast<int32_t>(bar->GetPageSize()) / 2);
        bar->SetPosition(coordinates[i] > half ? std::trunc(coordinates[i] - half) : 0.0f);
    }
}

void YSASinglePageWindow::ScrollToShowRect(const YOSRECT& rect)
{
    const uint32_t kinds[] = {YWS_SCROLL_BAR_HORIZONTAL, YWS_SCROLL_BAR_VERTICAL};
    const float lows[] = {rect.left, rect.top}, highs[] = {rect.right, rect.bottom};
    for (int i = 0; i < 2; ++i)
    {
        YDKPtr<YWSScrollBar> bar;
        if (!_ScrollBarVisible(kinds[i], &bar))
            continue;
        float pos = bar->GetPosition();
        const float size = bar->GetPageSize();
        // The far edge is handled first and the near edge last, so the near edge wins when the
        // rectangle is larger than the window. With a size of 100 and a rectangle from 50 to 250,
        // the position becomes 150 and then 50.
        if (highs[i] > pos + size)
            pos = std::trunc(highs[i] - size);
        if (lows[i] < pos)
            pos = lows[i] > 0 ? std::trunc(lows[i]) : 0;
        bar->SetPosition(pos);
    }
}

void YSASinglePageWindow::PanByTouches(uint32_t state, const YSA_TOUCH_POINTS& first, const YSA_TOUCH_POINTS& second)
{
    if (m_pWindow == nullptr)
        return;
    // Bit 1 measures the movement since the previous sample, otherwise it is measured from where
    // the fingers first touched. The midpoint of both fingers stands for the hand.
    const YOSPOINT& a = (state & 1) != 0 ? first.previous : first.start;
    const YOSPOINT& b = (state & 1) != 0 ? second.previous : second.start;
    const YOSPOINT reference = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    const YOSPOINT current = {(first.current.x + second.current.x) / 2, (first.current.y + second.current.y) / 2};
    float width = 0, height = 0;
    m_pWindow->GetClientSize(&width, &height);
    const YOSPOINT offset = GetScrollOffset();
    // The content follows the fingers, so the centre moves against them. With a window 800 wide,
    // an offset of 100 and a move of 30 to the right, the new centre is 400 + 100 - 30 = 470,
    // which means a scroll position of 70.
    YOSPOINT target = {width * 0.5f + offset.x - (current.x - reference.x),
                       height * 0.5f + offset.y - (current.y - reference.y)};
    // ScrollToCenter expects a page point and transforms it back, so the canvas position has to be
    // converted first.
    m_transform->InverseTransformPoint(target);
    ScrollToCenter(target);
}

YOSRECT YSASinglePageWindow::GetTrashCanRect()
{
    if (m_pWindow == nullptr || m_trashCan.IsNull())
        return {0, 0, 0, 0};
    float W = 0, H = 0;
    m_pWindow->GetClientSize(&W, &H);
    const float w = static_cast<float>(m_trashCan->GetWidth()), h = static_cast<float>(m_trashCan->GetHeight());
    const YOSPOINT offset = GetScrollOffset();
    // Adding the scroll offset gives canvas pixels that stay in the lower right corner of the
    // window. The 1.2 leaves a gap of a fifth of the image: 10 pixels for one 50 wide.
    const float left = W - 1.2f * w + offset.x, top = H - 1.2f * h + offset.y;
    return {left, top, left + w, top + h};
}

bool YSASinglePageWindow::IsOverTrashCan(const YOSPOINT& point, bool force)
{
    if ((m_nFlags & YSA_VIEW_FLAG_TRASHCAN) == 0 || !PageViewSetting(&YOMSettingsManagerImpl::GetTrashcan, 0))
        return false;
    // Without force, the trash can responds only while the manager has a drag source. The point is
    // compared in canvas pixels, like the rectangle.
    YDKPtr<YWSWindow> source;
    if (!force && !m_pManager->GetDragSource(&source))
        return false;
    const YOSRECT can = GetTrashCanRect();
    return !PageViewIsEmpty(can) && point.x >= can.left - kPageViewTolerance &&
           point.x <= can.right + kPageViewTolerance && point.y >= can.top - kPageViewTolerance &&
           point.y <= can.bottom + kPageViewTolerance;
}

// ---- drawing

uint32_t YSASinglePageWindow::_DrawFlag()
{
    // The flag marks drawing done for a canvas view, and OnObjectDraw uses it to tell that from
    // other drawing. All bits set means that it is not registered yet.
    YOMCanvasViewGlobals& globals = YOMGlobals();
    // The module registers it; a view made without the module does so here.
    if (globals.drawFlag == 0xFFFFFFFFu && !globals.objectFactory.IsNull())
        globals.drawFlag = globals.objectFactory->RegisterFlag(&YOM_VIEW_DRAW_FLAG_ID);
    return globals.drawFlag;
}

// m_fOriginX and m_fOriginY name the canvas point that falls on pixel 0, 0 of the surface being
// painted. They are 0 when painting the canvas itself and the corner of the area when painting an
// image of a part.
YDKPtr<YOSTransform> YSASinglePageWindow::_Origin()
{
    YDKPtr<YOSTransform> transform;
    g_oGeometryFactory->CreateTranslation(-m_fOriginX, -m_fOriginY, &transform);
    return transform;
}

YDKPtr<YOSTransform> YSASinglePageWindow::_PaintTransform(uint32_t flags)
{
    YDKPtr<YOSTransform> transform;
    if (GetViewTransform(flags, &transform))
        transform->Translate(-m_fOriginX, -m_fOriginY);
    return transform;
}

// Sets the clip for a rectangle in page units. The low two bits of flags choose the transform, as
// in GetViewTransform, and bit 4 limits the clip to the page. It replaces the former clip instead
// of narrowing it.
void YSASinglePageWindow::_SetDrawClip(YGSGraphics* graphics, uint32_t flags, const YOSRECT& pageRect)
{
    YDKPtr<YOSTransform> transform = _PaintTransform(flags & 3);
    if (transform.IsNull())
        return;
    YOSPOINT a = {pageRect.left, pageRect.top}, b = {pageRect.right, pageRect.bottom};
    transform->TransformPoint(a);
    transform->TransformPoint(b);
    YOSRECT clip = {std::floor(std::min(a.x, b.x)), std::floor(std::min(a.y, b.y)), std::ceil(std::max(a.x, b.x)),
                    std::ceil(std::max(a.y, b.y))};
    if ((flags & 4) != 0)
    {
        // Limited to the page, in the same pixels.
        clip.left = std::max(clip.left, m_pageRect.left - m_fOriginX);
        clip.top = std::max(clip.top, m_pageRect.top - m_fOriginY);
        clip.right = std::min(clip.right, m_pageRect.right - m_fOriginX);
        clip.bottom = std::min(clip.bottom, m_pageRect.bottom - m_fOriginY);
        // With the page outside the area, the sides would cross over; an empty clip lets nothing
        // through instead.
        if (PageViewIsEmpty(clip))
            clip = {0, 0, 0, 0};
    }
    YDKPtr<YOSTransform> kept;
    graphics->GetTransform(&kept);
    const YOSBOOL antialias = graphics->GetAntialias();
    // The clip is already in surface pixels, so the transform must be off while it is set, and
    // without antialiasing its edges fall on whole pixels. Both are put back for the caller.
    graphics->SetTransform(nullptr);
    graphics->SetAntialias(0);
    YDKPtr<YOSRectShape> shape = PageViewRectShape(clip.left, clip.top, clip.right, clip.bottom);
    if (!shape.IsNull())
        graphics->SetClipPath(shape, YGS_CLIP_REPLACE);
    graphics->SetTransform(kept);
    graphics->SetAntialias(antialias);
}

// Paints the background and the page without overlays. The area is in canvas pixels, and _Origin
// shifts it to the surface in use, so the same code serves the canvas, the ink's image and an
// off-screen frame.
void YSASinglePageWindow::_PaintBase(YGSGraphics* graphics, const YOSRECT& canvasRect, bool transition)
{
    graphics->SaveState();
    graphics->SetAntialias(0);
    graphics->SetTransform(_Origin());
    graphics->FillRectangle(canvasRect.left, canvasRect.top, canvasRect.right, canvasRect.bottom,
                            m_bFullScreen ? m_args.fullScreenBackground : m_args.background);
    const YOSRECT pageRect = _ToPage(canvasRect);
    _DrawPageContent(graphics, pageRect, transition);
    graphics->RestoreState();
}

void YSASinglePageWindow::_PaintPage(YGSGraphics* graphics, const YOSRECT& canvasRect)
{
    _PaintBase(graphics, canvasRect, true);
    graphics->SaveState();
    _DrawOverlays(graphics, _ToPage(canvasRect));
    graphics->RestoreState();
}

void YSASinglePageWindow::PaintPageImage(YGSGraphics* graphics, const YOSRECT& area, float originX, float originY)
{
    // This can run in the middle of another paint, when the ink fills its image from OnWindowDraw,
    // so the origin of that paint is put back afterwards.
    const float x = m_fOriginX, y = m_fOriginY;
    m_fOriginX = originX;
    m_fOriginY = originY;
    // Without the transition's look: the image is kept and reused, and a passing state must not
    // remain in it.
    _PaintBase(graphics, area, false);
    m_fOriginX = x;
    m_fOriginY = y;
}

bool YSASinglePageWindow::_TransitionRunning()
{
    YDKPtr<YOMAnimation> animation = !m_page.IsNull() ? YOMAs<YOMAnimation>(m_page) : YDKPtr<YOMAnimation>();
    return !animation.IsNull() && animation->IsRunning(YOM_ANIMATION_TRANSITION);
}

void YSASinglePageWindow::_ApplyTransitionLook(YGSGraphics* graphics, YOSTransform* transform,
                                               const YOM_TRANSITION_LOOK& look)
{
    if (transform == nullptr)
        return;
    // The clip in whole pixels, as every clip of the paint.
    YOSPOINT a = {look.shown.left, look.shown.top}, b = {look.shown.right, look.shown.bottom};
    transform->TransformPoint(a);
    transform->TransformPoint(b);
    YDKPtr<YOSRectShape> shape =
        PageViewRectShape(std::floor(std::min(a.x, b.x)), std::floor(std::min(a.y, b.y)),
                          std::ceil(std::max(a.x, b.x)), std::ceil(std::max(a.y, b.y)));
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetTransform(nullptr);
    graphics->SetAntialias(0);
    // Intersected, not replaced, so the look stays within the page clip that _SetDrawClip has set
    // before.
    if (!shape.IsNull())
        graphics->SetClipPath(shape, YGS_CLIP_INTERSECT);
    graphics->SetAntialias(antialias);
    YDKPtr<YOSTransform> shifted;
    if ((look.dx != 0 || look.dy != 0) && g_oGeometryFactory->CreateTranslation(look.dx, look.dy, &shifted) &&
        !shifted.IsNull())
        shifted->Append(transform);
    graphics->SetTransform(!shifted.IsNull() ? shifted.Get() : transform);
    if (look.opacity != 255)
        graphics->SetOpacity(look.opacity);
}

void YSASinglePageWindow::_DrawPreviousPage(YGSGraphics* graphics, const YOSRECT& bounds)
{
    // A negative index means that there is no earlier page, and the new one appears over plain
    // white.
    if (m_nPreviousPage < 0)
    {
        graphics->FillRectangle(bounds.left, bounds.top, bounds.right, bounds.bottom, 0xFFFFFFFFu);
        return;
    }
    YDKPtr<YOMPage> previous;
    if (m_document.IsNull() || !m_document->GetPage(static_cast<uint32_t>(m_nPreviousPage), &previous) ||
        previous.IsNull() || static_cast<YOMObject*>(previous.Get()) == m_page.Get())
        return;
    YOSPOINT a{}, b{};
    float angle = 0;
    // Only a page with the same bounds is drawn beneath. One of another size would reach past the
    // new page or leave a part of its area open.
    if (!previous->GetGeometry(&a, &b, &angle) || std::fabs(a.x - bounds.left) > kPageViewTolerance ||
        std::fabs(a.y - bounds.top) > kPageViewTolerance || std::fabs(b.x - bounds.right) > kPageViewTolerance ||
        std::fabs(b.y - bounds.bottom) > kPageViewTolerance)
        return;
    previous->Draw(graphics, _DrawFlag() | YOM_DRAW_MULTIMEDIA_BY_VIEW);
}

// Builds the whole picture off screen and copies it in one go, so the old page is not seen alone
// before the new one covers it. On false nothing has been drawn, and OnWindowDraw paints directly
// instead.
bool YSASinglePageWindow::_PaintFrame(YGSGraphics* graphics, const YOSRECT& dirty)
{
    const float width = std::ceil(dirty.right - dirty.left), height = std::ceil(dirty.bottom - dirty.top);
    YDKPtr<YGSOffScreenGraphics> frame;
    if (g_oGraphicsFactory.IsNull() || !(width >= 1) || !(height >= 1) || width > 32767 || height > 32767 ||
        !g_oGraphicsFactory->CreateOffScreenGraphics(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                     &frame) ||
        frame.IsNull())
        return false;
    frame->BeginDraw();
    const float x = m_fOriginX, y = m_fOriginY;
    // The frame is only as large as the dirty area, so its pixel 0, 0 stands for that area's
    // corner. The copy at the end puts it back in its place.
    m_fOriginX = dirty.left;
    m_fOriginY = dirty.top;
    _PaintBase(frame, dirty, true);
    m_fOriginX = x;
    m_fOriginY = y;
    frame->EndDraw();
    frame->CopyFromGraphics(graphics, dirty.left, dirty.top);
    return true;
}

void YSASinglePageWindow::_DrawPageContent(YGSGraphics* graphics, const YOSRECT& pageRect, bool transition)
{
    graphics->SaveState();
    graphics->SetTransform(nullptr);
    _SetDrawClip(graphics, 3, pageRect);
    YDKPtr<YOSTransform> transform = _PaintTransform(3);
    graphics->SetTransform(transform);
    // The clip now also ends at the page, so objects that reach past its edge are cut off there.
    _SetDrawClip(graphics, 7, pageRect);
    if (!m_document.IsNull() && !m_page.IsNull())
    {
        graphics->SetAntialias(PageViewSetting(&YOMSettingsManagerImpl::GetAntialiasing, 1));
        // A running transition shows the page in its look over the page it
        // replaces.
        YOSPOINT first{}, second{};
        float angle = 0;
        YOM_TRANSITION_LOOK look{};
        const YOSRECT bounds = m_page->GetGeometry(&first, &second, &angle)
                                   ? YOSRECT{first.x, first.y, second.x, second.y}
                                   : YOSRECT{0, 0, 0, 0};
        const bool looks = transition && GetRunningTransitionLook(m_page, bounds, &look);
        if (looks)
        {
            _DrawPreviousPage(graphics, bounds);
            // The saved state confines the look's clip and shift to the page; the border and
            // device picture below are drawn without them.
            graphics->SaveState();
            _ApplyTransitionLook(graphics, transform, look);
        }
        m_page->Draw(graphics, _DrawFlag() | kPageViewCurrentPageFlags);
        if (looks)
            graphics->RestoreState();
        if (!m_bFullScreen && (m_nFlags & (YSA_VIEW_FLAG_PAGE_BORDER | YSA_VIEW_FLAG_PAGE_SHADOW)) != 0)
        {
            graphics->SetAntialias(0);
            // Border and shadow are placed in canvas pixels, so their lines keep their width at
            // each zoom. They lie on and outside the page's edge, where the page clip would cut
            // them, so the clip is lifted.
            graphics->SetTransform(_Origin());
            graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
            const float l = std::ceil(m_pageRect.left), t = std::ceil(m_pageRect.top);
            const float r = std::ceil(m_pageRect.right), b = std::ceil(m_pageRect.bottom);
            if ((m_nFlags & YSA_VIEW_FLAG_PAGE_BORDER) != 0)
                graphics->DrawRectangle(l, t, r, b, m_args.pageBorder, 1.0f, 0, YGS_LINE_JOIN_STYLE_ROUND);
            if ((m_nFlags & YSA_VIEW_FLAG_PAGE_SHADOW) != 0)
            {
                const YOSPOINT shadow[] = {{l + 3, b + 2}, {r + 2, b + 2}, {r + 2, t + 3}};
                graphics->DrawLines(shadow, 3, m_args.pageShadow, 2.0f, 0, YGS_LINE_CAP_STYLE_SQUARE,
                                    YGS_LINE_CAP_STYLE_SQUARE, YGS_LINE_JOIN_STYLE_MITER);
            }
        }
        // A connected interactive device draws its picture in its own units.
        YDKPtr<YCSDevice> device;
        if (m_pManager->GetInteractiveDevice(&device) && !device.IsNull() && device->IsConnected())
        {
            YDKPtr<YOSTransform> units;
            if (g_oGeometryFactory->CreateScaling(20.0, 20.0, &units) && !units.IsNull())
            {
                // The scale comes first and the page's transform second: device units turn into
                // page units and then into pixels.
                units->Append(transform);
                graphics->SetTransform(units);
                device->Draw(graphics, 0);
            }
        }
    }
    graphics->RestoreState();
}

// Each sample repaints only the segment it added, at once: the pen is on
// the board and the teacher watches the ink leave it.
void YSASinglePageWindow::DrawStrokeInProgress(YOMStrokeBuilder* builder)
{
    // The builder is held so that each later repaint can draw the whole stroke again; here only
    // its newest segment is marked. A null builder drops the stroke.
    m_deviceStroke = YDKPtr<YOMStrokeBuilder>(builder);
    if (builder == nullptr || !builder->IsOpen())
        return;
    const uint32_t count = builder->GetPointCount();
    const YOSPOINT* points = builder->GetPoints();
    if (count == 0 || points == nullptr)
        return;
    const YOSPOINT& last = points[count - 1];
    // With a single point both ends are the same, and the area is just the dot around it.
    const YOSPOINT& before = points[count >= 2 ? count - 2 : 0];
    const float reach = builder->GetWidth() / 2 + 2;
    AddDirtyRect({std::min(last.x, before.x) - reach, std::min(last.y, before.y) - reach,
                  std::max(last.x, before.x) + reach, std::max(last.y, before.y) + reach});
    UpdateDirtyRect(true);
}

void YSASinglePageWindow::_DrawDeviceStroke(YGSGraphics* graphics)
{
    // A stroke that is no longer open is let go at the next paint, which ends its drawing by this
    // view.
    if (m_deviceStroke.IsNull() || !m_deviceStroke->IsOpen())
    {
        m_deviceStroke.Release();
        return;
    }
    const uint32_t count = m_deviceStroke->GetPointCount();
    const YOSPOINT* points = m_deviceStroke->GetPoints();
    if (count == 0 || points == nullptr)
        return;
    const uint32_t alpha = m_deviceStroke->GetTransparency() & 0xFFu;
    // The colour's own top byte is replaced by the transparency, where 255 is opaque. Colour
    // 0x0000FF with 128 becomes 0x800000FF.
    const uint32_t color = (m_deviceStroke->GetColor() & 0x00FFFFFFu) | (alpha << 24);
    const float width = m_deviceStroke->GetWidth();
    if (count == 1)
    {
        // One point makes no line, so it is doubled: the round caps of a line without length form
        // a dot as wide as the pen.
        const YOSPOINT dot[] = {points[0], points[0]};
        graphics->DrawLines(dot, 2, color, width, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                            YGS_LINE_JOIN_STYLE_ROUND);
        return;
    }
    graphics->DrawLines(points, count, color, width, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                        YGS_LINE_JOIN_STYLE_ROUND);
}

void YSASinglePageWindow::_DrawOverlays(YGSGraphics* graphics, const YOSRECT& pageRect)
{
    graphics->SaveState();
    graphics->SetAntialias(PageViewSetting(&YOMSettingsManagerImpl::GetAntialiasing, 1));
    YDKPtr<YOSTransform> transform = _PaintTransform(3);
    graphics->SetTransform(transform);
    _SetDrawClip(graphics, 7, pageRect);
    if (!m_document.IsNull())
    {
        std::map<uint32_t, YOSRECT> painted;
        for (const YDKPtr<YOMObject>& selection : m_selections)
        {
            if (selection->GetChildCount() == 0)
                continue;
            // Noted as it is painted, so that a later change can wipe exactly this area.
            // _RecordShownSelections merges the notes after the loop.
            painted[selection->GetId()] = GetSelectionArea(selection);
            // Objects not (yet) on the page, such as those being inserted.
            for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
            {
                YDKPtr<YOMObject> child;
                if (selection->GetChild(i, &child) && !child.IsNull() &&
                    (m_container.IsNull() || m_container->IndexOfChild(child) < 0))
                    child->Draw(graphics, 0);
            }
            graphics->SaveState();
            // Handles may lie beyond the page's edge, where the page clip would cut them off.
            graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
            selection->Draw(graphics, 0);
            graphics->RestoreState();
        }
        _RecordShownSelections(painted, pageRect);
        _DrawDragOverlay(graphics, transform);
        if (!m_objectPen.IsNull())
            m_objectPen->Draw(graphics, 0);
        // The tablet's stroke is the live ink's; its pointer is drawn here.
        _DrawTabletCursor(graphics, transform);
        YDKPtr<YOSInterface> deviceInk;
        YDKPtr<YOMDeviceLiveInk> liveInk;
        if (m_pManager->GetLiveInk(&deviceInk) && !deviceInk.IsNull() &&
            !(liveInk = YOMAs<YOMDeviceLiveInk>(deviceInk)).IsNull())
            liveInk->Draw(graphics, 0);
        _DrawDeviceStroke(graphics);
        for (const auto& band : m_rubberBands)
        {
            YOSRECT r = band.second;
            // A band without width and height is a mere point and is skipped. With one of them
            // missing it is still a line and goes on.
            if (!PageViewFinite(r) ||
                (std::fabs(r.right - r.left) < kPageViewTolerance && std::fabs(r.bottom - r.top) < kPageViewTolerance))
                continue;
            NormalizeRect(r);
            YOSPOINT a = {r.left, r.top}, b = {r.right, r.bottom};
            transform->TransformPoint(a);
            transform->TransformPoint(b);
            // The band is cut to the page by calculation because the clip is lifted below. Its
            // frame thus runs along the page's edge instead of vanishing behind it.
            const float left = std::max(a.x, m_pageRect.left - m_fOriginX);
            const float top = std::max(a.y, m_pageRect.top - m_fOriginY);
            const float right = std::min(b.x, m_pageRect.right - m_fOriginX);
            const float bottom = std::min(b.y, m_pageRect.bottom - m_fOriginY);
            // The sides cross over when the band lies wholly outside the page.
            if (right < left || bottom < top)
                continue;
            graphics->SaveState();
            graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
            graphics->SetTransform(nullptr);
            if (right - left < 1 || bottom - top < 1)
            {
                // A band without width or height is its one line.
                const YOSPOINT line[] = {{left, top}, {right, bottom}};
                graphics->DrawLines(line, 2, m_args.rubberBandBorder, 0.0f, 0, YGS_LINE_CAP_STYLE_SQUARE,
                                    YGS_LINE_CAP_STYLE_SQUARE, YGS_LINE_JOIN_STYLE_ROUND);
            }
            else
            {
                graphics->FillRectangle(left, top, right, bottom, m_args.rubberBandFill);
                graphics->DrawRectangle(left, top, right, bottom, m_args.rubberBandBorder, 0.0f, 0,
                                        YGS_LINE_JOIN_STYLE_ROUND);
            }
            graphics->RestoreState();
        }
    }
    if ((m_nFlags & YSA_VIEW_FLAG_TRASHCAN) != 0 && !m_trashCan.IsNull() &&
        PageViewSetting(&YOMSettingsManagerImpl::GetTrashcan, 0))
    {
        const YOSRECT can = GetTrashCanRect();
        graphics->SaveState();
        graphics->SetTransform(_Origin());
        graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
        // The opacity is no part of the saved state.
        const uint8_t opacity = graphics->GetOpacity();
        // Opaque while something hovers over it.
        if (m_dropTrash.empty())
            graphics->SetOpacity(kPageViewTrashCanOpacity);
        graphics->DrawImage(m_trashCan, can.left, can.top);
        graphics->SetOpacity(opacity);
        graphics->RestoreState();
    }
    YDKPtr<YWSScrollBar> bar;
    if (m_bFullScreen && (m_nFlags & YSA_VIEW_FLAG_FULLSCREEN_FRAME) != 0 && m_pWindow != nullptr &&
        PageViewSetting(&YOMSettingsManagerImpl::GetFullscreenBorder, 1) &&
        !_ScrollBarVisible(YWS_SCROLL_BAR_HORIZONTAL, &bar) && !_ScrollBarVisible(YWS_SCROLL_BAR_VERTICAL, &bar))
    {
        // The visible area of the canvas: with no bar shown, its origin.
        float w = 0, h = 0;
        m_pWindow->GetClientSize(&w, &h);
        const float x = -m_fOriginX, y = -m_fOriginY;
        graphics->SaveState();
        graphics->SetTransform(nullptr);
        graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
        YDKPtr<YOSRectShape> inner = PageViewRectShape(x + kPageViewFullScreenBand, y + kPageViewFullScreenBand,
                                                       x + w - kPageViewFullScreenBand,
                                                       y + h - kPageViewFullScreenBand);
        // With the inner rectangle excluded, the fill reaches only the band along the edges and
        // leaves the page in the middle visible.
        if (!inner.IsNull())
            graphics->SetClipPath(inner, YGS_CLIP_EXCLUDE);
        graphics->FillRectangle(x, y, x + w, y + h, YSA_COLOR_FULLSCREEN_BAND);
        graphics->SetClipPath(nullptr, YGS_CLIP_REPLACE);
        graphics->DrawRectangle(x, y, x + w - 1, y + h - 1, YSA_COLOR_FULLSCREEN_FRAME, 2.0f, 0,
                                YGS_LINE_JOIN_STYLE_ROUND);
        graphics->RestoreState();
    }
    graphics->RestoreState();
}

void YSASinglePageWindow::_DrawTabletCursor(YGSGraphics* graphics, YOSTransform* transform)
{
    const auto record = m_inputRecords.find(YSA_INPUT_TABLET);
    float hot[2] = {0, 0};
    YGSImage* image = record != m_inputRecords.end() ? _TabletCursor(hot) : nullptr;
    if (image == nullptr)
        return;
    YOSPOINT at = record->second.current;
    transform->TransformPoint(at);
    const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
    graphics->SaveState();
    // Drawn in surface pixels, so the pointer keeps its size at each zoom. The hot spot is taken
    // off so that this point of the image, not its corner, marks the pen's position.
    graphics->SetTransform(nullptr);
    graphics->DrawImageScaled(image, at.x - hot[0], at.y - hot[1], at.x + w - hot[0], at.y + h - hot[1]);
    graphics->RestoreState();
}

void YSASinglePageWindow::OnObjectDraw(YOMObject* object, YGSGraphics* graphics, uint32_t flags, uint32_t pass)
{
    if (object == nullptr || graphics == nullptr || m_bDestroying)
        return;
    const uint32_t drawFlag = _DrawFlag();
    // The whole flag has to be present, which tells this view's kind of drawing from other uses of
    // the same page.
    const bool ours = (flags & drawFlag) == drawFlag;
    if (pass == YOM_DRAW_PASS_PAGE && ours && object == m_page.Get())
        _DrawGrid(graphics);
    else if (pass == YOM_DRAW_PASS_OBJECT)
    {
        if (m_regionManager)
            m_regionManager->DrawValidation(object, graphics);
        // Another thread drawing the page (a thumbnail) leaves the map and
        // the players alone.
        if (ours && std::this_thread::get_id() == m_viewThread)
        {
            // Remembered in canvas pixels, so that _ObjectChanged can repaint the place the object
            // leaves when it moves or goes away.
            const YOSRECT drawn = object->GetBoundsAt(m_transform);
            if (PageViewFinite(drawn))
                m_drawnBounds[object->GetId()] = drawn;
            if (object->GetType() == YOM_OBJECT_MULTIMEDIA && (flags & YOM_DRAW_MULTIMEDIA_BY_VIEW) != 0)
                _DrawMedium(object, graphics, flags);
        }
    }
}

void YSASinglePageWindow::_DrawMedium(YOMObject* object, YGSGraphics* graphics, uint32_t flags)
{
    YDKPtr<YMSMultimediaPlayer> player;
    if (!GetPlayerOf(object, &player) || player.IsNull())
    {
        // The model left the object to the view: without a player, its own look.
        object->Draw(graphics, 0);
    }
    else
    {
        float w = 0, h = 0;
        player->GetSize(&w, &h);
        // A player without a picture shows nothing, not even its mark.
        if (std::fabs(w) < kPageViewTolerance || std::fabs(h) < kPageViewTolerance)
            return;
        YDKPtr<YOSTransform> frame = _PlayerFrame(object, w, h, true);
        YDKPtr<YOSTransform> kept;
        graphics->GetTransform(&kept);
        if (frame.IsNull() || kept.IsNull())
            return;
        // The player's frame is put before the transform in force, so the picture is first fitted
        // to the object and then follows the page to the screen.
        frame->Append(kept);
        const uint8_t opacity = graphics->GetOpacity();
        graphics->SetTransform(frame);
        // Multiplies both values on the scale of 0 to 255, and the 127 rounds to the nearest.
        // Opacity 200 with 128 gives (25600 + 127) / 255 = 100. Capping at 255 keeps the result
        // within a byte.
        graphics->SetOpacity(static_cast<uint8_t>((opacity * std::min<uint32_t>(object->GetTransparency(), 255) + 127) /
                                                  255));
        player->Draw(graphics);
        graphics->SetOpacity(opacity);
        graphics->SetTransform(kept);
    }
    YOSRECT mark;
    float angle = 0;
    bool on = false;
    if (flags == 0 || IsObjectLocked(object) || !GetEditModeMark(object, &mark, &angle, &on) ||
        !(mark.right > mark.left && mark.bottom > mark.top))
        return;
    YGSBitmapImage* image = on ? m_editModeOn.Get() : m_editModeOff.Get();
    YOSPOINT a = {0, 0}, b = {0, 0};
    YDKPtr<YOSTransform> turn, kept;
    graphics->GetTransform(&kept);
    // The mark turns around the object's centre, so it stays at its place on a rotated object.
    if (image == nullptr || kept.IsNull() || !object->GetGeometry(&a, &b, nullptr) ||
        !g_oGeometryFactory->CreateRotationAt(angle, (a.x + b.x) / 2, (a.y + b.y) / 2, &turn) || turn.IsNull())
        return;
    turn->Append(kept);
    graphics->SetTransform(turn);
    graphics->DrawImageScaled(image, mark.left, mark.top, mark.right, mark.bottom);
    graphics->SetTransform(kept);
}

void YSASinglePageWindow::_DrawGrid(YGSGraphics* graphics)
{
    if (!m_pManager->GetDisplayGrid())
        return;
    // The manager's options and remote copies reach here unclamped.
    const float s = static_cast<float>(
        std::min(std::max(m_pManager->GetGridSpacing(), YSA_GRID_SPACING_MIN), YSA_GRID_SPACING_MAX));
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!m_page->GetBounds(&left, &top, &right, &bottom, nullptr) || !std::isfinite(right) ||
        !std::isfinite(bottom) || !std::isfinite(left) || !std::isfinite(top))
        return;
    // The distance of two grid lines on the screen, from the larger scale of the two axes.
    const double m = std::max(std::fabs(m_transform->GetM11()), std::fabs(m_transform->GetM22())) * s;
    if (!(std::isfinite(m) && m > 0))
        return;
    uint64_t u = 1, t = 5;
    // Lines closer than 5 pixels are thinned by doubling the step. At a distance of 1 pixel, u
    // goes 2, 4, 8 and t ends at 40, so each eighth line is drawn and 40, 80 and so on are strong.
    // As t stays 5 times u, each fifth drawn line is strong. The upper bound ends the loop for
    // tiny scales.
    while (m * static_cast<double>(u) < 5.0 && u < (uint64_t(1) << 40))
    {
        u *= 2;
        t *= 2;
    }
    const YOSBOOL antialias = graphics->GetAntialias();
    graphics->SetAntialias(PageViewSetting(&YOMSettingsManagerImpl::GetAntialiasing, 1));
    // Only every u-th line is drawn, so the walk steps by u.
    for (uint64_t n = 0;; n += u)
    {
        const double at = static_cast<double>(n) * s;
        // Both directions share one walk, and each drops out once past its edge. The loop ends
        // when both have, which the finite bounds tested above guarantee.
        const bool horizontal = at < bottom + 1, vertical = at < right + 1;
        if (!horizontal && !vertical)
            break;
        const uint32_t color = n % t == 0 ? YSA_COLOR_GRID_STRONG : YSA_COLOR_GRID_WEAK;
        const float v = static_cast<float>(at);
        if (horizontal)
        {
            const YOSPOINT line[] = {{left, v}, {right, v}};
            graphics->DrawLines(line, 2, color, 0.0f, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                                YGS_LINE_JOIN_STYLE_ROUND);
        }
        if (vertical)
        {
            const YOSPOINT line[] = {{v, top}, {v, bottom}};
            graphics->DrawLines(line, 2, color, 0.0f, 0, YGS_LINE_CAP_STYLE_ROUND, YGS_LINE_CAP_STYLE_ROUND,
                                YGS_LINE_JOIN_STYLE_ROUND);
        }
    }
    graphics->SetAntialias(antialias);
}

YOSBOOL YSASinglePageWindow::RenderPage(float width, float height, YGSGraphics** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Tested before the conversion to whole numbers, which is undefined for values out of range;
    // the negation rejects NaN as well.
    if (!(width >= 1 && height >= 1 && width <= YSA_CANVAS_LIMIT && height <= YSA_CANVAS_LIMIT) ||
        g_oGraphicsFactory.IsNull())
        return 0;
    YDKPtr<YOMView> hold(this);
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    YDKPtr<YGSOffScreenGraphics> graphics;
    if (!g_oGraphicsFactory->CreateOffScreenGraphics(w, h, &graphics) || graphics.IsNull())
        return 0;
    graphics->BeginDraw();
    m_fOriginX = m_fOriginY = 0;
    // Painted through the view's current transform, overlays included. The size given sets how
    // much of the canvas is shown from its corner; it does not scale the page to fit.
    _PaintPage(graphics, {0, 0, static_cast<float>(w), static_cast<float>(h)});
    graphics->EndDraw();
    *out = graphics.Detach();
    return 1;
}

void YSASinglePageWindow::OnEvent(YOSEvent* event)
{
    if (m_bDestroying || event == nullptr)
        return;
    // A posted call may hold the last reference, and a host may let go of
    // the view from inside a handler: the event manager outlives the call.
    YDKPtr<YOMView> hold(this);
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    // Multimedia and timer events are of types the kit does not dispatch.
    if (OnMultimediaEvent(event) || OnAnimationEvent(event))
        return;
    YDKWindow<YWSScrollWindow>::OnEvent(event);
}

void YSASinglePageWindow::OnWindowPositionChanging(YWSWindow* window, int32_t position)
{
    // The scroll window reports the position of the bar that moved.
    if (window == nullptr || window != m_pWindow || m_bDestroying || position < 0)
        return;
    YDKPtr<YOMView> hold(this);
    // The report gives a position without naming the bar, so the bar standing within half a pixel
    // of it is taken. Setting it again puts it on the whole number.
    for (uint32_t kind : {YWS_SCROLL_BAR_VERTICAL, YWS_SCROLL_BAR_HORIZONTAL})
    {
        YDKPtr<YWSScrollBar> bar;
        // A bar already past the report (it moved on since) is left alone.
        if (_ScrollBarVisible(kind, &bar) && std::fabs(bar->GetPosition() - static_cast<float>(position)) < 0.5f)
        {
            bar->SetPosition(static_cast<float>(position));
            return;
        }
    }
}

void YSASinglePageWindow::OnWindowDraw(YWSWindow* window, YGSGraphics* graphics, int32_t left, int32_t top,
                                       int32_t right, int32_t bottom)
{
    if (window == nullptr || graphics == nullptr || window != m_canvas.Get())
        return;
    const YOSRECT dirty = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                           static_cast<float>(bottom)};
    m_fOriginX = m_fOriginY = 0;
    // A timer stopped while the view was hidden.
    if (!m_animationTimer.IsNull() && !m_bAnimationTimerRunning)
        _StartAnimationTimer();
    YOSRECT area = _VisibleArea();
    float cw = 0, ch = 0;
    m_canvas->GetSize(&cw, &ch);
    area = {std::max(0.0f, area.left), std::max(0.0f, area.top), std::min(cw, area.right), std::min(ch, area.bottom)};
    // The ink keeps an image of the visible area only, so a dirty area that reaches outside it is
    // painted directly.
    const bool inside = !PageViewIsEmpty(area) && dirty.left >= area.left && dirty.top >= area.top &&
                        dirty.right <= area.right && dirty.bottom <= area.bottom;
    // A scroll moves the shown pixels and exposes only a strip; what stays
    // in place on the screen (the trash can, the full-screen frame) moved
    // with them, so the whole visible area is painted again.
    const bool scrolled = m_visiblePainted.left != area.left || m_visiblePainted.top != area.top;
    // Stored before the invalidation. The paint that follows then finds the same corner and does
    // not ask for yet another one.
    m_visiblePainted = area;
    if (scrolled && !PageViewIsEmpty(area))
        m_canvas->Invalidate(1, &area);
    // The kept image holds the page at rest, not in a transition's look.
    const bool transition = _TransitionRunning();
    // SetPage tells the ink which page, placement and area its image has to show. When it refuses,
    // or while a transition runs, the page is painted below without the image.
    if (inside && m_ink && !transition && m_ink->SetPage(m_page, m_transform, m_canvas, &area))
        m_ink->Paint(graphics, dirty);
    else if (!transition || !_PaintFrame(graphics, dirty))
        _PaintBase(graphics, dirty, true);
    // The overlays go on top in each paint and are not part of the kept image, so moving a
    // selection does not require the page to be drawn anew.
    graphics->SaveState();
    _DrawOverlays(graphics, _ToPage(dirty));
    graphics->RestoreState();
    if (m_bPicturesToDecode && !m_page.IsNull())
    {
        // Cleared first, so the pictures are gathered once for each document set. It comes after
        // the painting, so the page is on the canvas before the other pages are searched.
        m_bPicturesToDecode = false;
        _DecodePicturesInBackground();
    }
}

void YSASinglePageWindow::_DecodePicturesInBackground()
{
    YDKPtr<YOSList> images;
    if (m_document.IsNull() || g_oGraphicsFactory.IsNull() || !g_oObjectFactory->CreateList(&images) ||
        images.IsNull())
        return;
    // A named function object, because it calls itself. It goes down into pages, layers and groups
    // only. The references it captures are good for this call, and it is not kept beyond it.
    std::function<void(YOMObject*)> collect = [&](YOMObject* object) {
        const uint32_t kind = object->GetType();
        YDKPtr<YGSImage> image;
        if (kind == YOM_OBJECT_IMAGE && object->GetImage(&image) && !image.IsNull())
            images->AddTail(image);
        if (kind != YOM_OBJECT_PAGE && kind != YOM_OBJECT_LAYER && kind != YOM_OBJECT_GROUP)
            return;
        for (uint32_t i = 0, count = object->GetChildCount(); i < count; ++i)
        {
            YDKPtr<YOMObject> child;
            if (object->GetChild(i, &child) && !child.IsNull())
                collect(child);
        }
    };
    // The pages after the current one are the next to be shown.
    const uint32_t pages = m_document->GetPageCount();
    const int32_t current = m_document->GetCurrentPageIndex();
    const uint32_t first = current > 0 ? static_cast<uint32_t>(current) : 0;
    for (uint32_t n = 0; n < pages; ++n)
    {
        YDKPtr<YOMPage> page;
        // Goes once around the document from the current page. With five pages and index 3 the
        // order is 3, 4, 0, 1, 2. A page that cannot be had is passed over.
        if (!m_document->GetPage((first + n) % pages, &page) || page.IsNull())
            continue;
        YDKPtr<YOMObject> background;
        // The background picture is gathered by a call of its own, ahead of the page's children.
        if (page->GetBackgroundImage(&background) && !background.IsNull())
            collect(background);
        collect(page);
    }
    if (images->GetCount() > 0)
        g_oGraphicsFactory->DecodeInBackground(images);
}
