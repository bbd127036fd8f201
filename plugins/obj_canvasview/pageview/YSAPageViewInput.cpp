// Input routing of the page view: mouse, device pens, touch points and the
// tablet path, each to the tool of its own input; input ids and the tools
// remembered per input; finishing drawn objects.
#include <algorithm>
#include <cmath>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMPageObjects.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// The input info that touch points and the tablet use to reach their tools. Its id and device are
// both -1, the combination that GetInputId files under the mouse.
constexpr YWS_INPUT_INFO kPageInputDefault = {1, -1, -1, 1};
// A press and release closer than this is a click (page units).
constexpr float kPageInputClick = 4.0f;

// These are the tools that the tablet may draw with while a callback hears the input without local
// drawing, and the ones it can make a new tool object for in OnTabletDown.
bool PageInputIsPen(uint32_t code)
{
    return code == YOM_TOOL_PEN || code == YOM_TOOL_HIGHLIGHTER || code == YOM_TOOL_BRUSH ||
           code == YOM_TOOL_SHAPE_RECOGNITION;
}

// The categories are bit masks, so one shared bit is enough. The three single tools are compared
// as whole codes because their category bits are not relied on here. A true result sends the tool
// to the live ink in _ToolDown, _ToolMove and _ToolUp, so all three must agree on it.
bool PageInputIsDrawing(uint32_t code)
{
    return (code & (YOM_TOOL_CATEGORY_INK | YOM_TOOL_CATEGORY_LINE | YOM_TOOL_CATEGORY_SHAPE)) != 0 ||
           code == YOM_TOOL_TEXT || code == YOM_TOOL_SHAPE_RECOGNITION || code == YSA_TOOL_OBJECT_PEN;
}

// One NaN or infinity stored in a record would spread into distances, ink points and eraser paths,
// so handlers test points with this before they touch a record.
bool PageInputFinite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// All four fields take part, so two infos that differ only in flags are looked up separately in
// m_inputIds. They may still end at the same id, see m_noDeviceIds in GetInputId.
std::vector<int32_t> PageInputKey(const YWS_INPUT_INFO& info)
{
    return {info.kind, info.id, info.device, info.flags};
}

float PageInputDistance(const YOSPOINT& a, const YOSPOINT& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

// ---- input ids and tools per input

uint32_t YSASinglePageWindow::GetInputId(const YWS_INPUT_INFO& info)
{
    // Kinds outside 1 to 3 get no id, and the mouse handlers then drop the event. Kind 0 is thus
    // free for the keys that _InkKey builds.
    if (info.kind < 1 || info.kind > 3)
        return YSA_NO_INPUT;
    // The tools of an input may be made after its first event.
    const auto remember = [this, &info](uint32_t id) {
        // The UID is stored once and then kept. While there are no tools yet nothing is stored, so
        // the next event of the same input tries again.
        if (m_inputToolsUids.find(id) != m_inputToolsUids.end())
            return;
        YDKPtr<YOMEditorTools> tools;
        YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
        if (manager != nullptr && manager->GetEditorTools(info, &tools) && !tools.IsNull())
            m_inputToolsUids[id] = tools->GetUID();
    };
    const auto known = m_inputIds.find(PageInputKey(info));
    if (known != m_inputIds.end())
    {
        // Also tried for inputs already known, since the first event may have come before the
        // tools existed.
        remember(known->second);
        return known->second;
    }
    uint32_t id = YSA_NO_INPUT;
    const auto taken = [this](uint32_t c) {
        return m_inputInfos.count(c) != 0 || c == YSA_INPUT_MOUSE || c == YSA_INPUT_TABLET;
    };
    // Devices and inputs without a device share 48 to 0xFFF0; the search
    // keeps them off each other, the touch ids and the mouse and tablet.
    const auto search = [&taken](uint32_t from) {
        // The search starts at the wanted id, or at 48 if that is out of range, and wraps round at
        // the end, so the loop looks at each id of the range once before it gives up.
        uint32_t c = from < YSA_TOUCH_IDS || from > YSA_DEVICE_ID_LAST ? YSA_TOUCH_IDS : from;
        for (uint32_t n = YSA_TOUCH_IDS; n <= YSA_DEVICE_ID_LAST; ++n)
        {
            if (!taken(c))
                return c;
            c = c >= YSA_DEVICE_ID_LAST ? YSA_TOUCH_IDS : c + 1;
        }
        return YSA_NO_INPUT;
    };
    if (info.device != -1)
    {
        // A device keeps its own number where it can. Device 5 becomes 5 + 48 = 53; if device 53
        // comes later, it finds 53 taken and gets 54. A negative device other than -1 turns into a
        // huge unsigned number, and its search starts at 48.
        const uint32_t d = static_cast<uint32_t>(info.device);
        id = search(d < YSA_TOUCH_IDS ? d + YSA_TOUCH_IDS : d);
    }
    else if (info.id == -1)
        id = YSA_INPUT_MOUSE;
    else
    {
        // Without a device only info.id counts: infos with the same id but another kind or flags
        // share one view id, and so one input record.
        const auto shared = m_noDeviceIds.find(info.id);
        if (shared != m_noDeviceIds.end())
            id = shared->second;
        else if ((id = search(YSA_TOUCH_IDS)) != YSA_NO_INPUT)
            m_noDeviceIds[info.id] = id;
    }
    if (id == YSA_NO_INPUT)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"No free input id");
        return id;
    }
    m_inputIds[PageInputKey(info)] = id;
    // For a shared id this replaces the info of the earlier key. LookupInputTool uses the latest
    // one to find the current tool.
    m_inputInfos[id] = info;
    remember(id);
    return id;
}

// Maps the system's touch id to the lowest free slot. With no touches down, touch 900 gets 0 and
// touch 17 gets 1; once 900 has ended, the next new touch gets 0 again. Slots are given back in
// _TouchEnd, so a touch that ends must pass through there.
uint32_t YSASinglePageWindow::GetTouchInputId(int32_t touchId, bool assign)
{
    if (touchId == -1)
        return YSA_NO_INPUT;
    const auto found = m_touchSlots.find(touchId);
    if (found != m_touchSlots.end())
        return found->second;
    // Without assign an unknown touch stays unknown, so a move or release whose press was not seen
    // cannot start a record.
    if (!assign)
        return YSA_NO_INPUT;
    // Touch ids can be any number; the view's ids stay below 48 for the
    // life of the touch.
    std::vector<bool> used(YSA_TOUCH_IDS, false);
    for (const auto& slot : m_touchSlots)
        used[slot.second] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Touch %d ignored: %u touches are down", touchId,
                YSA_TOUCH_IDS);
        return YSA_NO_INPUT;
    }
    const uint32_t id = static_cast<uint32_t>(free - used.begin());
    m_touchSlots[touchId] = id;
    // Written on each assignment, because the slot may still carry the UID from an earlier touch.
    m_inputToolsUids[id] = m_nDefaultToolsUid;
    return id;
}

// Two values are reserved: 0xFFFFFFFE for the tablet, which has no entry of its own, and
// 0xFFFFFFFF for an input whose tools are not known.
uint32_t YSASinglePageWindow::GetInputToolsUid(uint32_t id) const
{
    if (id == YSA_INPUT_TABLET)
        return 0xFFFFFFFEu;
    const auto found = m_inputToolsUids.find(id);
    return found != m_inputToolsUids.end() ? found->second : 0xFFFFFFFFu;
}

// Reports the tool that is current now, not the one a running stroke began with; LookupInputTool
// prefers the latter. A null out asks for the code alone. Where no tools can be found the answer
// is the selection tool without an object.
uint32_t YSASinglePageWindow::GetInputTool(const YWS_INPUT_INFO& info, YOMToolObject** out)
{
    if (out != nullptr)
        *out = nullptr;
    // The object pen overrides the tools of whichever input asks, here and in CreateInputTool.
    if (!m_objectPen.IsNull())
    {
        // Detach gives the caller a reference of its own, which the caller must release.
        if (out != nullptr)
            *out = YDKPtr<YOMToolObject>(m_objectPen.Get()).Detach();
        return YSA_TOOL_OBJECT_PEN;
    }
    YDKPtr<YOMEditorTools> tools;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (manager == nullptr || !manager->GetEditorTools(info, &tools) || tools.IsNull())
        return YOM_TOOL_SELECTION;
    // The current tool object is made only when asked for.
    return tools->GetTool(out);
}

// Unlike GetInputTool this asks for a new tool object, so that strokes running at the same time do
// not share one. It is called at a press and when _ToolMove splits a long stroke, and out must not
// be null.
uint32_t YSASinglePageWindow::CreateInputTool(const YWS_INPUT_INFO& info, YOMToolObject** out)
{
    *out = nullptr;
    if (!m_objectPen.IsNull())
    {
        *out = YDKPtr<YOMToolObject>(m_objectPen.Get()).Detach();
        return YSA_TOOL_OBJECT_PEN;
    }
    YDKPtr<YOMEditorTools> tools;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (manager == nullptr || !manager->GetEditorTools(info, &tools) || tools.IsNull())
        return YOM_TOOL_SELECTION;
    return tools->CreateToolObject(out);
}

// Both maps are written together, since LookupInputTool accepts an entry only if both have it. The
// tool may be null, as for a selection without an object; the code alone then steers the input.
void YSASinglePageWindow::RememberInputTool(uint32_t id, uint32_t code, YOMToolObject* tool)
{
    m_inputTools[id] = YDKPtr<YOMToolObject>(tool);
    m_inputToolCodes[id] = code;
}

// The tool remembered at the press wins, so changing the toolbar during a stroke does not change
// that stroke. With nothing remembered, as when hovering, the input's current tool is used through
// m_inputInfos. GetTouchInputId makes no entry there, so a touch depends on what _TouchDown
// remembered.
bool YSASinglePageWindow::LookupInputTool(uint32_t id, uint32_t* code, YOMToolObject** out)
{
    *code = 0;
    if (out != nullptr)
        *out = nullptr;
    const auto tool = m_inputTools.find(id);
    const auto known = m_inputToolCodes.find(id);
    if (tool != m_inputTools.end() && known != m_inputToolCodes.end())
    {
        *code = known->second;
        if (out != nullptr)
            *out = YDKPtr<YOMToolObject>(tool->second).Detach();
    }
    if (*code == 0)
    {
        const auto info = m_inputInfos.find(id);
        if (info != m_inputInfos.end())
            *code = GetInputTool(info->second, out);
    }
    return *code != 0;
}

void YSASinglePageWindow::ForgetInputTool(uint32_t id)
{
    m_inputTools.erase(id);
    m_inputToolCodes.erase(id);
}

// Walks all editor tools and gives the first match to the caller as an owned reference. If none
// matches, out stays null, an error is logged and the result is false.
bool YSASinglePageWindow::GetEditorToolsFromUID(uint32_t uid, YOMEditorTools** out)
{
    *out = nullptr;
    YDKPtr<YOSArray> all;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (manager != nullptr && manager->GetAllEditorTools(&all) && !all.IsNull())
        for (uint32_t i = 0; i < all->GetCount(); ++i)
        {
            // The array lends its elements.
            YOSInterface* item = nullptr;
            if (!all->GetAt(i, &item) || item == nullptr)
                continue;
            YDKPtr<YOMEditorTools> tools = YOMAs<YOMEditorTools>(item);
            if (!tools.IsNull() && tools->GetUID() == uid)
            {
                *out = tools.Detach();
                return true;
            }
        }
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Error - No editor tools with UID %08X found", uid);
    return false;
}

void YSASinglePageWindow::OnToolPropertiesChanged(YOMEditorTools* tools, uint32_t mask)
{
    if (m_document.IsNull() || tools == nullptr)
        return;
    // Holds a reference to the view for the whole call, so that it outlives whatever the calls
    // below set off. The input handlers do the same.
    YDKPtr<YOMView> hold(this);
    _ApplyToolProperties(tools, mask);
    // The repaint is due whatever the tool.
    UpdateDirtyRect(false);
}

// ---- points and the live ink

bool YSASinglePageWindow::_PrepareInk()
{
    if (!m_ink || m_canvas.IsNull() || m_page.IsNull())
        return false;
    YOSRECT area = _VisibleArea();
    float cw = 0, ch = 0;
    m_canvas->GetSize(&cw, &ch);
    // The visible area can reach past the canvas, for example when the page is smaller than the
    // window, so it is cut to the canvas before the ink gets it.
    area = {std::max(0.0f, area.left), std::max(0.0f, area.top), std::min(cw, area.right), std::min(ch, area.bottom)};
    // Written as a negated test so that NaN edges count as an empty area too.
    if (!(area.right > area.left && area.bottom > area.top))
        return false;
    return m_ink->SetPage(m_page, m_transform, m_canvas, &area);
}

// PenDown, PenMove and PenUp must all be given this same key, or a stroke would be continued or
// ended under another input's name.
YWS_INPUT_INFO YSASinglePageWindow::_InkKey(uint32_t id) const
{
    // Strokes run per input id: touch points share an input info.
    return {0, static_cast<int32_t>(id), 0, 0};
}

// Asked once, at the press: the snapping and the key state found then hold for the whole stroke.
// The grid is 0 unless bit 1 is set.
uint32_t YSASinglePageWindow::_DrawFlags(uint32_t code, float* grid)
{
    uint32_t flags = 0;
    *grid = 0;
    if ((code & 0xE0001) != 0 && m_pManager->GetSnapToGrid())
    {
        flags |= 1;
        *grid = static_cast<float>(m_pManager->GetGridSpacing());
    }
    if (!g_oWindowSystem.IsNull() && g_oWindowSystem->IsKeyDown(78) != 0)
        flags |= 4;
    return flags;
}

bool YSASinglePageWindow::_ToPagePoint(const YOSPOINT& canvas, YOSPOINT* page)
{
    *page = canvas;
    // Tested before the transform and again after it, because finite input can still give a result
    // that is not finite. On false the content of page must not be used.
    if (!PageInputFinite(canvas.x, canvas.y))
    {
        YDK_LOG(0, static_cast<YOMView*>(this), L"A point that is no number was dropped");
        return false;
    }
    m_transform->InverseTransformPoint(*page);
    return PageInputFinite(page->x, page->y);
}

// The way back from _ToPagePoint. Records keep page units, while the live ink and the window
// handlers take canvas units.
YOSPOINT YSASinglePageWindow::_ToCanvasPoint(const YOSPOINT& page)
{
    YOSPOINT point = page;
    m_transform->TransformPoint(point);
    return point;
}

// A record alone does not mean a press: pointers keep theirs while they hover, so the down flag
// has to be asked.
bool YSASinglePageWindow::IsInputDown(uint32_t id) const
{
    const auto found = m_inputRecords.find(id);
    return found != m_inputRecords.end() && found->second.down;
}

YOSBOOL YSASinglePageWindow::IsInputHeld()
{
    for (const auto& record : m_inputRecords)
        if (record.second.down)
            return 1;
    return 0;
}

// Finds the record of a mouse, device pen or tablet (type 1; touches are type 2). An existing
// record is returned unchanged, and the caller moves its points on. The pointer leads into
// m_inputRecords and must not be used once that entry may have been erased.
YSASinglePageWindow::InputRecord* YSASinglePageWindow::_PointerRecord(uint32_t id, const YWS_INPUT_INFO& info,
                                                                      const YOSPOINT& point, uint8_t button,
                                                                      bool create, const wchar_t* handler)
{
    auto found = m_inputRecords.find(id);
    if (found == m_inputRecords.end())
    {
        if (!create)
            return nullptr;
        InputRecord record;
        record.type = 1;
        record.id = id;
        record.button = button;
        // All three points start equal, so the first move or erase measures from here and not from
        // the origin.
        record.start = record.previous = record.current = point;
        record.info = info;
        found = m_inputRecords.emplace(id, record).first;
        return &found->second;
    }
    if (found->second.type != 1)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"%ls: ERROR: Incorrect input type!", handler);
        return nullptr;
    }
    return &found->second;
}

// ---- tools

bool YSASinglePageWindow::_PenReported(uint32_t code) const
{
    // Without local drawing only pens draw while a callback hears the input.
    return m_pPenInputCallback == nullptr || m_bDrawLocally || code == YOM_TOOL_PEN ||
           code == YOM_TOOL_HIGHLIGHTER;
}

void YSASinglePageWindow::_ToolDown(InputRecord& record, uint32_t code, YOMToolObject* tool)
{
    // Stored in the record because _ToolMove and _ToolUp choose their branch by it. The three must
    // see the same tool even if the toolbar changes in between.
    record.code = code;
    if (code == YOM_TOOL_SELECTION)
        OnSelectionDown(record.id, _InputMode(record));
    else if (PageInputIsDrawing(code))
    {
        // Without a tool object or a visible page area no stroke starts. The drawing flag is not
        // set, and the later moves and the release leave the ink alone.
        if (tool == nullptr || !_PrepareInk())
            return;
        float grid = 0;
        const uint32_t flags = _DrawFlags(code, &grid);
        const YOSPOINT at = _ToCanvasPoint(record.current);
        // The live ink flushes the press's point before it returns.
        record.drawing = m_ink->PenDown(_InkKey(record.id), tool, code, at.x, at.y, record.value, flags, grid);
    }
    else if (code == YOM_TOOL_ERASER)
    {
        record.drawing = true;
        // Makes the first erase path a single spot at the press instead of a line from where the
        // pointer last hovered.
        record.previous = record.current;
        record.eraserRadius = GetEraserRadius(tool);
        if (!m_document.IsNull() && !record.erasing)
        {
            // The whole eraser gesture is one change group, opened here and closed in _EndErase.
            // The erasing flag records that it is open, so a second press without a release does
            // not open another.
            m_document->BeginChangeGroup(0);
            record.erasing = true;
        }
        _Erase(record);
    }
    else if ((code & YOM_TOOL_CATEGORY_FILL) != 0)
        FillAt(record.type == 2 ? YWS_BUTTON_LEFT : record.button, record.current.x, record.current.y, record.info);
    else if (code == YOM_TOOL_ZOOM_IN)
    {
        // The band starts with no extent at the press. Moves drag its right and bottom, and the
        // release zooms to it. Zooming out has no work at the press and acts only on release.
        const YOSRECT band = {record.current.x, record.current.y, record.current.x, record.current.y};
        SetRubberBand(record.id, &band);
    }
}

void YSASinglePageWindow::_ToolMove(InputRecord& record)
{
    if (record.code == YOM_TOOL_SELECTION)
        OnSelectionMove(record.id, _InputMode(record));
    else if (PageInputIsDrawing(record.code) && record.drawing)
    {
        const YOSPOINT at = _ToCanvasPoint(record.current);
        m_ink->PenMove(_InkKey(record.id), at.x, at.y, 1.0f, record.value);
        YDKPtr<YOMToolObject> tool;
        uint32_t code = 0;
        // One runaway device does not grow one object without bound.
        if (LookupInputTool(record.id, &code, &tool) && !tool.IsNull() &&
            tool->GetPointCount() >= YSA_STROKE_POINT_LIMIT)
        {
            // The full object is finished first, then a new one is started at the same
            // record.current, so the two pieces meet without a gap. The new object must be
            // remembered before _ToolDown, or the next move would look up the full one again and
            // split at once.
            _ToolUp(record);
            YDKPtr<YOMToolObject> next;
            // Touches take their tools from the default input, as they did at the press. The new
            // piece uses the tool that is current now.
            const YWS_INPUT_INFO info = record.type == 2 ? kPageInputDefault : record.info;
            const uint32_t nextCode = CreateInputTool(info, &next);
            RememberInputTool(record.id, nextCode, next);
            _ToolDown(record, nextCode, next);
        }
    }
    else if (record.code == YOM_TOOL_ERASER && record.drawing)
        _Erase(record);
    else if (record.code == YOM_TOOL_ZOOM_IN)
    {
        const auto band = m_rubberBands.find(record.id);
        if (band != m_rubberBands.end())
        {
            // Left and top stay at the press point. Dragging up or to the left gives an inverted
            // band, which _ZoomGesture puts in order at the end.
            YOSRECT r = band->second;
            r.right = record.current.x;
            r.bottom = record.current.y;
            SetRubberBand(record.id, &r);
        }
    }
}

void YSASinglePageWindow::_ToolUp(InputRecord& record)
{
    const uint32_t code = record.code;
    if (code == YOM_TOOL_SELECTION)
        OnSelectionUp(record.id, _InputMode(record));
    else if (PageInputIsDrawing(code))
    {
        if (!record.drawing)
            return;
        // Cleared before the ink and the document are called, so a release that arrives through
        // those calls does not finish the same stroke twice.
        record.drawing = false;
        const YOSPOINT at = _ToCanvasPoint(record.current);
        YDKPtr<YOMObject> made;
        m_ink->PenUp(_InkKey(record.id), at.x, at.y, 1.0f, record.value, &made);
        FinishDrawnObject(made, code);
    }
    else if (code == YOM_TOOL_ERASER)
    {
        // Erases the last stretch up to the release point. The group is closed afterwards even if
        // nothing was being erased.
        if (record.drawing)
            _Erase(record);
        _EndErase(record);
    }
    else if (code == YOM_TOOL_ZOOM_IN || code == YOM_TOOL_ZOOM_OUT)
    {
        if (code == YOM_TOOL_ZOOM_IN)
            _ZoomGesture(record.id);
        else
            ZoomOut();
        // At a zoom limit the tool shows it can go no further.
        UpdateCursor(record.current.x, record.current.y, record.type == 2 ? kPageInputDefault : record.info);
    }
}

// Works in the view's own container if one is set, otherwise in the active child of the page.
// Without a container, or with a radius that is not above 0, nothing is erased.
void YSASinglePageWindow::_Erase(InputRecord& record)
{
    YDKPtr<YOMObject> container(m_container);
    if (container.IsNull() && !m_page.IsNull())
        m_page->GetActiveChild(&container);
    if (container.IsNull() || !(record.eraserRadius > 0))
        return;
    // The eraser follows the line from the previous point to the current one, so a fast move with
    // few events leaves no untouched gaps.
    const YOSPOINT path[] = {record.previous, record.current};
    container->EraseAlong(path, 2, record.eraserRadius);
    if (!m_canvas.IsNull())
        m_canvas->Update();
}

// May run more than once for a gesture: the erasing flag lets only the first call close the group,
// which keeps the begin and end calls paired.
void YSASinglePageWindow::_EndErase(InputRecord& record)
{
    record.drawing = false;
    if (record.erasing && !m_document.IsNull())
        m_document->EndChangeGroup(0);
    record.erasing = false;
}

void YSASinglePageWindow::_ZoomGesture(uint32_t id)
{
    YOSRECT band = {0, 0, 0, 0};
    const auto found = m_rubberBands.find(id);
    if (found != m_rubberBands.end())
        band = found->second;
    // The band is copied above and then reset before any of the early returns, so it does not stay
    // on the page when no zoom follows.
    SetRubberBand(id, nullptr);
    NormalizeRect(band);
    // Takes the last level as the highest, and the click search below takes the first larger one
    // as the next step. Both need YSA_ZOOM_LEVELS in ascending order.
    const float highest = YSA_ZOOM_LEVELS[YSA_ZOOM_LEVEL_COUNT - 1];
    if (std::fabs(m_fZoom - highest) < 0.0001f || m_nUsableLevels == 0)
        return;
    float zoom = 0;
    // The diagonal decides. A band of 2 by 3 units measures about 3.6 and is a click; one of 3 by
    // 4 measures 5 and is a drag.
    if (PageInputDistance({band.left, band.top}, {band.right, band.bottom}) < kPageInputClick)
    {
        // The small margin keeps a level equal to the current zoom, apart from rounding, from
        // being taken as the next one.
        for (float level : YSA_ZOOM_LEVELS)
            if (level > m_fZoom + 0.0001f)
            {
                zoom = level;
                break;
            }
    }
    else
    {
        float w = 0, h = 0;
        if (!_PageSize(&w, &h))
            return;
        const YOSRECT clipped = {std::max(band.left, 0.0f), std::max(band.top, 0.0f), std::min(band.right, w),
                                 std::min(band.bottom, h)};
        // A band wholly beside the page has a width or height of zero or less after clipping.
        // Leaving here also keeps the divisions below from using it.
        if (clipped.right - clipped.left < 0.0001f || clipped.bottom - clipped.top < 0.0001f)
            return;
        float cw = 0, ch = 0;
        if (m_pWindow != nullptr)
            m_pWindow->GetClientSize(&cw, &ch);
        // The smaller ratio lets the whole band fit. A client area of 800 by 600 and a band of 200
        // by 100 give 4 and 6, so the zoom is 4, unless the highest level is lower.
        zoom = std::min(std::min(cw / (clipped.right - clipped.left), ch / (clipped.bottom - clipped.top)), highest);
        band = clipped;
    }
    // Zoom is still 0 if no higher level was found or the client size is 0; the view then stays as
    // it was.
    if (!(zoom > 0))
        return;
    // The canvas stays hidden until layout and scrolling are both done, so the new zoom is not
    // seen at the old position. Layout comes before ScrollToCenter because the scroll position
    // depends on the zoomed size.
    m_canvas->Show(0);
    m_bFit = false;
    m_fZoom = zoom;
    Layout();
    ScrollToCenter({(band.left + band.right) * 0.5f, (band.top + band.bottom) * 0.5f});
    m_canvas->Show(1);
    Invalidate();
    const uint32_t commands[] = {0x4000, 0x4001, 0x4002};
    m_pManager->UpdateCommandStates(commands, 3);
}

// Decides what becomes of the object the live ink made: text goes into editing, recognised shapes
// into the waiting list, the rest into the container, and some is only wiped from the image. A
// null object means that the stroke produced nothing.
void YSASinglePageWindow::FinishDrawnObject(YOMObject* made, uint32_t code)
{
    if (made == nullptr)
        return;
    YDKPtr<YOMObject> object(made);
    if (code == YOM_TOOL_TEXT)
    {
        // Edited at once; it joins the page when the edit ends with text.
        Invalidate();
        BeginTextEditing(made);
        UpdateDirtyRect(false);
        return;
    }
    bool add = !m_document.IsNull() && !m_page.IsNull();
    if (m_pPenInputCallback != nullptr && !m_bDrawLocally)
        add = false; // reported to the callback, drawn, not added
    if ((code & YOM_TOOL_CATEGORY_LINE) != 0)
    {
        float l = 0, t = 0, r = 0, b = 0;
        if (made->GetBounds(&l, &t, &r, &b, nullptr) && std::fabs(r - l) < 0.0001f && std::fabs(b - t) < 0.0001f)
            add = false; // a line of no extent
    }
    if (add && code == YOM_TOOL_SHAPE_RECOGNITION)
    {
        // Waits for the recogniser, which draws or adds it.
        m_pendingRecognition.push_back(object);
        RecognizeShapes();
        add = false;
    }
    if (!add)
    {
        // The live ink left its pixels in the page image.
        Invalidate();
        return;
    }
    YDKPtr<YOMObject> container(m_container);
    if (container.IsNull())
        m_page->GetActiveChild(&container);
    if (container.IsNull())
    {
        Invalidate();
        return;
    }
    // A reference of its own makes sure that the group is ended on the same document it was begun
    // on, even if m_document changes while the child is appended.
    YDKPtr<YOMDocument> document(m_document);
    document->BeginChangeGroup(0);
    container->AppendChild(made);
    document->EndChangeGroup(0);
    UpdateDirtyRect(false);
}

// ---- the mouse

void YSASinglePageWindow::_ReplayRelease(InputRecord& record)
{
    // When a new press has found the old one still held, record.current is already the new point,
    // so previous is the last place known for the old press. It goes back to canvas units because
    // the window handler expects them.
    const YOSPOINT at = _ToCanvasPoint(record.previous);
    const bool replaying = m_bReplaying;
    // The earlier value is restored afterwards instead of false, since a replay can run inside
    // another one.
    m_bReplaying = true;
    const YWS_INPUT_INFO info = record.info;
    // The left button is right whichever button the event had, because only left presses set the
    // down flag.
    OnWindowMouseUp(m_canvas, YWS_BUTTON_LEFT, at.x, at.y, info.kind, info.id, info.device, info.flags,
                    record.value);
    m_bReplaying = replaying;
}

// Takes a press through a fixed order: find the input and its record, clear up a press still held,
// treat a right press apart, then make the tool, remember it, tell the callback and start the
// tool.
void YSASinglePageWindow::OnWindowMouseDown(YWSWindow* window, uint8_t button, float x, float y, int32_t kind,
                                            int32_t id, int32_t device, int32_t flags, uint32_t value)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    const YWS_INPUT_INFO info = {kind, id, device, flags};
    YOSPOINT point;
    const uint32_t input = GetInputId(info);
    if (input == YSA_NO_INPUT || !_ToPagePoint({x, y}, &point))
        return;
    InputRecord* record = _PointerRecord(input, info, point, button, true, L"OnWindowMouseDown");
    if (record == nullptr)
        return;
    record->button = button;
    record->start = point;
    record->previous = record->current;
    record->current = point;
    m_canvas->SetFocus();
    // The canvas may have kept the focus while another view took the active
    // role (a drop on the page sorter): the press gives it back, so that
    // the commands and keys that follow act on the page.
    if (!m_bReplaying)
        _BecomeActiveView();
    if (record->down)
    {
        // The release of the earlier press was lost.
        _ReplayRelease(*record);
        // Fetched again because the replay ran the complete release handler, which may have
        // removed the record.
        record = _PointerRecord(input, info, point, button, false, L"OnWindowMouseDown");
        if (record == nullptr)
            return;
    }
    if (button == YWS_BUTTON_RIGHT)
    {
        m_nContextMenuInput = input;
        DeactivateMultimedia();
        YDKPtr<YOMEditorTools> tools;
        YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
        // On a selection the menu is the selection's: nothing changes.
        YDKPtr<YOMObject> hitSelection;
        uint32_t hit = 0;
        // A right press beside the selection switches the input to the selection tool and replays
        // a left click there, so the object under the pointer is selected before the menu is used.
        // With the object pen set, the tool is left alone.
        if (!_SelectionHitAt(point, input, &hitSelection, &hit) && m_objectPen.IsNull() && manager != nullptr &&
            manager->GetEditorTools(info, &tools) && !tools.IsNull())
        {
            tools->SetTool(YOM_TOOL_SELECTION);
            SetToolsSelectionProperties(tools, nullptr);
            const bool replaying = m_bReplaying;
            m_bReplaying = true;
            OnWindowMouseDown(window, YWS_BUTTON_LEFT, x, y, kind, id, device, flags, value);
            OnWindowMouseUp(window, YWS_BUTTON_LEFT, x, y, kind, id, device, flags, value);
            m_bReplaying = replaying;
        }
        m_lastPress = point;
        UpdateDirtyRect(true);
        return;
    }
    if (button != YWS_BUTTON_LEFT)
        return;
    // An edit still open is ended before the new tool object is made, so the press does not act
    // while the text is unfinished.
    EndTextEditing(false);
    record->down = true;
    record->value = value;
    YDKPtr<YOMToolObject> tool;
    const uint32_t code = CreateInputTool(info, &tool);
    // From here to the release the moves use this object and code, whatever the toolbar shows.
    RememberInputTool(input, code, tool);
    if (m_pPenInputCallback != nullptr)
    {
        YOMToolObject* t = tool.Get();
        m_pPenInputCallback->OnPenInputDown(button, point.x, point.y, code, t ? t->GetLineWidth() : 0.0f,
                                            t ? t->GetLineColor() : 0xFF000000u, t ? t->GetLineStyle() : 0, 0,
                                            t ? t->GetFillColor() : 0xFF000000u, t ? t->GetTransparency() : 0);
        if (!_PenReported(code))
        {
            // Kept although no tool starts: ReleaseHeldInputs asks _PenReported with this code and
            // then leaves the tool out at the end as well.
            record->code = code;
            return;
        }
    }
    if (code == YOM_TOOL_SELECTION)
        m_lastPress = point;
    _ToolDown(*record, code, tool);
}

void YSASinglePageWindow::OnWindowMouseMove(YWSWindow* window, uint8_t button, float x, float y, int32_t kind,
                                            int32_t id, int32_t device, int32_t flags, uint32_t value)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    const YWS_INPUT_INFO info = {kind, id, device, flags};
    YOSPOINT point;
    const uint32_t input = GetInputId(info);
    if (input == YSA_NO_INPUT || !_ToPagePoint({x, y}, &point))
        return;
    // No record is made for a move, so hovering has no effect until the pointer has had a first
    // press or release.
    InputRecord* record = _PointerRecord(input, info, point, button, false, L"OnWindowMouseMove");
    if (record == nullptr)
        return;
    // While a button is held, an event that names another one is dropped before it changes the
    // points of the stroke.
    if (record->down && record->button != button)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"byKeyCode: %d", static_cast<int>(button));
        return;
    }
    record->button = button;
    record->previous = record->current;
    record->current = point;
    uint32_t code = 0;
    // When hovering nothing is remembered, and this yields the input's current tool, which the
    // cursor update below relies on.
    if (!LookupInputTool(input, &code, nullptr))
        return;
    if (m_pPenInputCallback != nullptr)
    {
        // The callback hears hovering as well as dragging; whether the view's own tool follows is
        // decided after it.
        m_pPenInputCallback->OnPenInputMove(button, point.x, point.y);
        if (!_PenReported(code))
            return;
    }
    if (button != YWS_BUTTON_LEFT || !record->down)
    {
        if (code == YOM_TOOL_ZOOM_IN || code == YOM_TOOL_ZOOM_OUT)
            UpdateCursor(point.x, point.y, info);
        return;
    }
    record->value = value;
    _ToolMove(*record);
}

void YSASinglePageWindow::OnWindowMouseUp(YWSWindow* window, uint8_t button, float x, float y, int32_t kind,
                                          int32_t id, int32_t device, int32_t flags, uint32_t value)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    const YWS_INPUT_INFO info = {kind, id, device, flags};
    YOSPOINT point;
    const uint32_t input = GetInputId(info);
    if (input == YSA_NO_INPUT || !_ToPagePoint({x, y}, &point))
        return;
    InputRecord* record = _PointerRecord(input, info, point, button, true, L"OnWindowMouseUp");
    if (record == nullptr)
        return;
    record->previous = record->current;
    record->current = point;
    // Told before the button and the down flag are looked at, so the callback also hears the
    // release of other buttons and releases without a press.
    if (m_pPenInputCallback != nullptr)
        m_pPenInputCallback->OnPenInputUp(button, point.x, point.y);
    if (button == YWS_BUTTON_RIGHT)
    {
        // A right release while a left press is held ends that left press first, through the
        // normal path.
        if (record->down)
            _ReplayRelease(*record);
        return;
    }
    if (button != YWS_BUTTON_LEFT || !record->down)
        return;
    record->value = value;
    uint32_t code = 0;
    if (!LookupInputTool(input, &code, nullptr))
    {
        record->down = false;
        return;
    }
    // Has to come before _ToolUp, which would put the short stroke on the page. If it returns
    // true, the press is completely dealt with and the record needs no more work.
    if (record->drawing && PageInputIsDrawing(code) && _ClickThroughDrawing(*record))
        return;
    if (_PenReported(code))
        _ToolUp(*record);
    // Only after _ToolUp, which may still need the remembered tool. Later hover moves then follow
    // the toolbar again.
    ForgetInputTool(input);
    record->down = false;
    record->drawing = false;
}

// ---- the tablet

void YSASinglePageWindow::OnTabletDown(const YOSPOINT& point, uint32_t value, void*)
{
    // Tablet points arrive in page units and go into the record as they are. They skip
    // _ToPagePoint, which would transform them a second time, so only the number test is needed.
    if (m_bDestroying || !PageInputFinite(point.x, point.y))
        return;
    YDKPtr<YOMView> hold(this);
    if (m_pPenInputCallback != nullptr && !m_bDrawLocally && !PageInputIsPen(m_nTabletToolCode))
        return;
    InputRecord* record =
        _PointerRecord(YSA_INPUT_TABLET, kPageInputDefault, point, YWS_BUTTON_LEFT, true, L"OnTabletDown");
    if (record == nullptr)
        return;
    // A press while a stroke still runs means its release did not arrive. The old stroke is
    // finished at its last point, before the new point is stored.
    if (record->down && record->drawing)
        _ToolUp(*record);
    record->button = YWS_BUTTON_LEFT;
    record->down = true;
    record->start = point;
    record->previous = record->current;
    record->current = point;
    record->value = value;
    const uint32_t code = m_objectPen.IsNull() ? m_nTabletToolCode : YSA_TOOL_OBJECT_PEN;
    YDKPtr<YOMToolObject> tool;
    if (code == YSA_TOOL_OBJECT_PEN)
        tool = YDKPtr<YOMToolObject>(m_objectPen.Get());
    else if (PageInputIsPen(code))
    {
        // A fresh tool object per stroke, of the tablet tool's kind.
        YDKPtr<YOMEditorTools> tools;
        YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
        if (m_tabletTool.IsNull() && manager != nullptr && manager->GetEditorTools(kPageInputDefault, &tools) &&
            !tools.IsNull())
        {
            // The editor tools belong to the default input and are only borrowed: switched to the
            // tablet's code, used to make one object, and switched back, so the tool chosen there
            // stays. A tablet tool that is already set is used as it is.
            const uint32_t kept = tools->GetTool(nullptr);
            tools->SetTool(code);
            tools->CreateToolObject(&tool);
            tools->SetTool(kept);
        }
        else
            tool = m_tabletTool;
    }
    else
        tool = m_tabletTool;
    // Remembered before the tool starts, so _ToolMove can look up the object and count its points.
    RememberInputTool(YSA_INPUT_TABLET, code, tool);
    // The tablet draws BRUSH like PEN.
    if (PageInputIsPen(code) || code == YSA_TOOL_OBJECT_PEN || code == YOM_TOOL_ERASER || code == YOM_TOOL_SELECTION)
        _ToolDown(*record, code, tool);
    _TabletEnd();
}

void YSASinglePageWindow::_TabletEnd()
{
    // The pen's pointer follows it, pressed or not.
    InvalidateTabletCursor();
    UpdateDirtyRect(false);
}

void YSASinglePageWindow::OnTabletMove(const YOSPOINT& point, uint32_t value, void*, uint32_t touching)
{
    if (m_bDestroying || !PageInputFinite(point.x, point.y))
        return;
    YDKPtr<YOMView> hold(this);
    InputRecord* record =
        _PointerRecord(YSA_INPUT_TABLET, kPageInputDefault, point, YWS_BUTTON_LEFT, true, L"OnTabletMove");
    if (record == nullptr)
        return;
    record->previous = record->current;
    record->current = point;
    // The touching argument decides, not an earlier press, because the same handler also gets the
    // pen hovering over the page.
    record->down = touching != 0;
    record->value = value;
    // A hovering eraser must not erase. For drawing tools the record's drawing flag does the same
    // job inside _ToolMove.
    if (record->code != YOM_TOOL_ERASER || touching)
        _ToolMove(*record);
    _TabletEnd();
}

void YSASinglePageWindow::OnTabletUp(const YOSPOINT& point, uint32_t value, void*)
{
    if (m_bDestroying || !PageInputFinite(point.x, point.y))
        return;
    YDKPtr<YOMView> hold(this);
    if (m_inputRecords.find(YSA_INPUT_TABLET) == m_inputRecords.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnTabletUp: ERROR: No valid input data!");
        return;
    }
    InputRecord* record =
        _PointerRecord(YSA_INPUT_TABLET, kPageInputDefault, point, YWS_BUTTON_LEFT, false, L"OnTabletUp");
    if (record == nullptr)
        return;
    record->button = YWS_BUTTON_LEFT;
    // Cleared before the tool ends, so whatever _ToolUp sets off already sees the pen as lifted.
    record->down = false;
    record->previous = record->current;
    record->current = point;
    record->value = value;
    _ToolUp(*record);
    ForgetInputTool(YSA_INPUT_TABLET);
    m_transientInputs.erase(YSA_INPUT_TABLET);
    _TabletEnd();
}

// ---- touch

void YSASinglePageWindow::_TouchDown(InputRecord& record, uint32_t code, YOMToolObject* tool)
{
    EndTextEditing(false);
    _BecomeActiveView();
    RememberInputTool(record.id, code, tool);
    record.down = true;
    if (m_pPenInputCallback != nullptr)
    {
        m_pPenInputCallback->OnPenInputDown(YWS_BUTTON_LEFT, record.current.x, record.current.y, code,
                                            tool ? tool->GetLineWidth() : 0.0f,
                                            tool ? tool->GetLineColor() : 0xFF000000u, tool ? tool->GetLineStyle() : 0,
                                            0, tool ? tool->GetFillColor() : 0xFF000000u,
                                            tool ? tool->GetTransparency() : 0);
        if (!_PenReported(code))
        {
            record.code = code;
            return;
        }
    }
    _ToolDown(record, code, tool);
}

// Ends everything kept for a touch. The record is erased and the slot may go to the next finger at
// once, so callers must not use their record reference afterwards.
void YSASinglePageWindow::_TouchEnd(uint32_t id)
{
    ForgetInputTool(id);
    m_inputRecords.erase(id);
    for (auto slot = m_touchSlots.begin(); slot != m_touchSlots.end(); ++slot)
        if (slot->second == id)
        {
            m_touchSlots.erase(slot);
            break;
        }
}

void YSASinglePageWindow::OnWindowTouchBegin(YWSWindow* window, uint32_t, uint8_t, uint32_t count,
                                             const YWS_TOUCH_POINT* points, uint32_t value)
{
    _Touch(window, count, points, value, true);
}

void YSASinglePageWindow::OnWindowTouchUpdate(YWSWindow* window, uint32_t, uint8_t, uint32_t count,
                                              const YWS_TOUCH_POINT* points, uint32_t value)
{
    _Touch(window, count, points, value, false);
}

// Handles begin, update and, one point at a time, end events. Each point first updates its record;
// presses and releases act at once, moves wait until all points are read, and the two-finger
// gesture is judged last, from the records.
void YSASinglePageWindow::_Touch(YWSWindow* window, uint32_t count, const YWS_TOUCH_POINT* points, uint32_t value,
                                 bool beginning)
{
    if (window == nullptr || window != m_canvas.Get() || points == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    if (beginning)
        m_canvas->SetFocus();
    std::vector<uint32_t> moved;
    for (uint32_t i = 0; i < std::min(count, YWS_TOUCH_POINT_MAX); ++i)
    {
        const YWS_TOUCH_POINT point = points[i];
        const int32_t touchId = static_cast<int32_t>(point.id);
        // Touch id -1 marks no touch. A begin event may list fingers that were already down, and
        // only the pressed ones are taken from it.
        if (touchId == -1 || (beginning && (point.state & YWS_TOUCH_PRESSED) == 0))
            continue;
        YOSPOINT start, previous, current;
        if (!_ToPagePoint(point.canvasStart, &start) || !_ToPagePoint(point.canvasLast, &previous) ||
            !_ToPagePoint(point.canvasCurrent, &current))
            continue;
        // Only a press may take a slot, so points of a touch whose press was refused or ignored
        // are passed over here.
        const uint32_t id = GetTouchInputId(touchId, point.state == YWS_TOUCH_PRESSED);
        if (id == YSA_NO_INPUT)
            continue;
        auto found = m_inputRecords.find(id);
        if (found != m_inputRecords.end() && found->second.type != 2)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnWindowTouchUpdate: ERROR: Incorrect input type!");
            return;
        }
        // A resting finger keeps its record untouched, so its last positions still serve the
        // gesture below.
        if (found != m_inputRecords.end() && point.state == YWS_TOUCH_STATIONARY)
            continue;
        if (found == m_inputRecords.end())
        {
            InputRecord fresh;
            fresh.type = 2;
            fresh.id = id;
            found = m_inputRecords.emplace(id, fresh).first;
        }
        InputRecord& record = found->second;
        record.button = YWS_BUTTON_LEFT;
        record.flags = point.state;
        record.start = start;
        record.previous = previous;
        record.current = current;
        record.screen[0] = point.screenStart;
        record.screen[1] = point.screenLast;
        record.screen[2] = point.screenCurrent;
        // The gestures measure in canvas units, since page units of the same finger position
        // change when the page zooms or scrolls under it. Index 0 is the start, 1 the last and 2
        // the current position.
        record.canvas[0] = point.canvasStart;
        record.canvas[1] = point.canvasLast;
        record.canvas[2] = point.canvasCurrent;
        record.value = value;
        if (point.state == YWS_TOUCH_PRESSED)
        {
            // The default input's tools; each point draws its own stroke,
            // so each gets a tool object of its own.
            YDKPtr<YOMToolObject> tool;
            const uint32_t code = CreateInputTool(kPageInputDefault, &tool);
            _TouchDown(record, code, tool);
        }
        else if (point.state == YWS_TOUCH_MOVED)
        {
            uint32_t code = 0;
            if (!LookupInputTool(id, &code, nullptr))
                continue;
            if (m_pPenInputCallback != nullptr)
                m_pPenInputCallback->OnPenInputMove(YWS_BUTTON_LEFT, current.x, current.y);
            // The tools move once every point of the event is in: two
            // fingers on one object are judged together.
            if (_PenReported(code))
                moved.push_back(id);
        }
        else if (point.state == YWS_TOUCH_RELEASED)
        {
            uint32_t code = 0;
            if (LookupInputTool(id, &code, nullptr))
            {
                if (m_pPenInputCallback != nullptr)
                    m_pPenInputCallback->OnPenInputUp(YWS_BUTTON_LEFT, current.x, current.y);
                if (_PenReported(code))
                    _ToolUp(record);
            }
            // Runs even if no tool was found or the tool was not reported, otherwise the slot
            // would stay taken.
            _TouchEnd(id);
        }
    }
    for (uint32_t id : moved)
    {
        // Looked up again for each id, because moving one tool can change the records.
        const auto record = m_inputRecords.find(id);
        if (record != m_inputRecords.end() && record->second.type == 2)
            _ToolMove(record->second);
    }
    // Two fingers of the selection tool pan and pinch the page.
    std::vector<uint32_t> touches;
    bool selecting = true;
    for (const auto& record : m_inputRecords)
        if (record.second.type == 2)
        {
            touches.push_back(record.first);
            // Touches on objects move the objects, not the page.
            const uint32_t state = GetSelectionState(record.first);
            // One finger with another tool, or with a selection state other than these three,
            // turns the page gesture off for all.
            selecting = selecting && record.second.code == YOM_TOOL_SELECTION && (state == 0 || state == 2 || state == 9);
        }
    // Exactly two touches make a gesture. With fewer, the states are forgotten and the next pair
    // must pass the thresholds again; with three or more, nothing moves and the states stay.
    if (touches.size() == 2 && selecting)
        TrackTwoFingerGesture(touches, false);
    else if (touches.size() < 2)
        m_gestureStates.clear();
}

void YSASinglePageWindow::PinchZoom(uint32_t state, uint32_t first, uint32_t second)
{
    const auto a = m_inputRecords.find(first), b = m_inputRecords.find(second);
    if (a == m_inputRecords.end() || b == m_inputRecords.end() || m_nUsableLevels == 0)
        return;
    // Bit 2 is set by TrackTwoFingerGesture only after the first call, so the starting zoom is
    // taken once per pinch.
    if ((state & 2) == 0)
        m_fPinchStartZoom = m_fZoom;
    const float started = PageInputDistance(a->second.canvas[0], b->second.canvas[0]);
    const float now = PageInputDistance(a->second.canvas[2], b->second.canvas[2]);
    // Both values are divided by below; fingers that started on the same spot cannot define a
    // ratio.
    if (!(started > 0) || !(m_fZoom > 0))
        return;
    // Always computed from the start of the pinch, so rounding does not add up. Fingers going from
    // 100 to 150 apart, begun at zoom 1, ask for 1.5, which is then held between the lowest level
    // and the largest usable one.
    const float z = std::max(std::min(now / started * m_fPinchStartZoom, _LargestUsableLevel()), YSA_ZOOM_LEVELS[0]);
    if (std::fabs(z - m_fZoom) < 0.0001f)
        return;
    const YOSRECT visible = _VisibleArea();
    YOSPOINT c = {(visible.left + visible.right) / 2, (visible.top + visible.bottom) / 2};
    YOSPOINT m = {(a->second.canvas[2].x + b->second.canvas[2].x) / 2,
                  (a->second.canvas[2].y + b->second.canvas[2].y) / 2};
    // Both points must be turned into page units before Layout, while the transform still belongs
    // to the old zoom.
    m_transform->InverseTransformPoint(c);
    m_transform->InverseTransformPoint(m);
    const float ratio = z / m_fZoom;
    // The point between the fingers stays in place.
    const YOSPOINT centre = {m.x + (c.x - m.x) / ratio, m.y + (c.y - m.y) / ratio};
    m_bFit = false;
    m_fZoom = z;
    Layout();
    ScrollToCenter(centre);
    Invalidate();
    _RefreshZoomStates();
}

void YSASinglePageWindow::TrackTwoFingerGesture(const std::vector<uint32_t>& touches, bool end)
{
    if (touches.size() != 2)
        return;
    const auto a = m_inputRecords.find(touches[0]), b = m_inputRecords.find(touches[1]);
    if (a == m_inputRecords.end() || b == m_inputRecords.end() || a->second.type != 2 || b->second.type != 2)
        return;
    // The smaller id names the pair, so the order in which the touches are listed does not matter.
    // A pair without an entry starts with state 0.
    const uint32_t key = std::min(touches[0], touches[1]);
    uint32_t state = m_gestureStates[key];
    const InputRecord& p = a->second;
    const InputRecord& q = b->second;
    const YOSPOINT startMid = {(p.canvas[0].x + q.canvas[0].x) / 2, (p.canvas[0].y + q.canvas[0].y) / 2};
    const YOSPOINT nowMid = {(p.canvas[2].x + q.canvas[2].x) / 2, (p.canvas[2].y + q.canvas[2].y) / 2};
    // Panning starts when the midpoint has moved more than 15 canvas units. Bit 1 then keeps it
    // on, even if the fingers come back. PanByTouches gets the state from before the bit is set.
    if ((state & 1) != 0 || PageInputDistance(startMid, nowMid) > 15)
    {
        PanByTouches(state, {p.canvas[0], p.canvas[1], p.canvas[2]}, {q.canvas[0], q.canvas[1], q.canvas[2]});
        state |= 1;
    }
    // Compares the finger distance now with that at the start: from 100 to 108 is still no pinch,
    // from 100 to 111 is one. Pan and pinch can both run in one event.
    const float change = std::fabs(PageInputDistance(p.canvas[2], q.canvas[2]) - PageInputDistance(p.canvas[0], q.canvas[0]));
    if ((state & 2) != 0 || change > 10)
    {
        PinchZoom(state, touches[0], touches[1]);
        state |= 2;
    }
    m_gestureStates[key] = end ? 0 : state;
}

void YSASinglePageWindow::OnWindowTouchEnd(YWSWindow* window, uint32_t, uint8_t, uint32_t count,
                                           const YWS_TOUCH_POINT* points, uint32_t value)
{
    if (window == nullptr || window != m_canvas.Get() || points == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    for (uint32_t i = 0; i < std::min(count, YWS_TOUCH_POINT_MAX); ++i)
    {
        const YWS_TOUCH_POINT point = points[i];
        if (static_cast<int32_t>(point.id) == -1)
            continue;
        // Without assigning: a release must belong to a touch that is already known.
        const uint32_t id = GetTouchInputId(static_cast<int32_t>(point.id), false);
        const auto found = m_inputRecords.find(id);
        if (id == YSA_NO_INPUT || found == m_inputRecords.end())
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnWindowTouchEnd: ERROR: No valid input data!");
            return;
        }
        if (found->second.type != 2)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"OnWindowTouchEnd: ERROR: Incorrect input type!");
            return;
        }
        if (point.state != YWS_TOUCH_RELEASED)
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                    L"TOUCH_END: Got a touch point other than RELEASED! Flags=%d", static_cast<int>(point.state));
            continue;
        }
        // Each release goes through _Touch alone, so the tool ends, the slot is freed and the
        // gesture is judged again with the remaining fingers before the next one.
        _Touch(window, 1, &point, value, false);
    }
}

// ---- pointers held when the view goes away

void YSASinglePageWindow::ReleaseHeldInputs()
{
    YDKPtr<YOMView> hold(this);
    // The ids are collected first because _TouchEnd erases records, which must not happen while
    // the map is being walked.
    std::vector<uint32_t> held;
    for (const auto& record : m_inputRecords)
        if (record.second.down)
            held.push_back(record.first);
    for (uint32_t id : held)
    {
        const auto found = m_inputRecords.find(id);
        if (found == m_inputRecords.end())
            continue;
        InputRecord& record = found->second;
        // The input ends where it was last seen. An eraser's final path then has no length and
        // wipes no further stretch.
        record.previous = record.current;
        if (_PenReported(record.code))
            _ToolUp(record);
        ForgetInputTool(id);
        // A touch is gone for good and gives back its slot, while a pointer keeps its record for
        // later hovering.
        if (record.type == 2)
            _TouchEnd(id);
        else
            record.down = false;
    }
}

void YSASinglePageWindow::_DropInputs()
{
    // The view goes: open eraser groups close, strokes are not finished.
    for (auto& record : m_inputRecords)
        if (record.second.erasing)
            _EndErase(record.second);
    // The input ids and their infos are left in place, so an input that is known keeps its number.
    m_inputRecords.clear();
    m_inputTools.clear();
    m_inputToolCodes.clear();
    m_touchSlots.clear();
}

void YSASinglePageWindow::SetActive(YOSBOOL active)
{
    if (!active)
    {
        // The order matters: releasing a held text tool opens a text edit in FinishDrawnObject,
        // and the next call closes it.
        ReleaseHeldInputs();
        EndTextEditing(false);
    }
}

bool YSASinglePageWindow::_ClickThroughDrawing(InputRecord& record)
{
    // A short pen click on a player or on an object animated by a click is
    // a click on that object: it goes to the selection tool, not the page.
    YDKPtr<YOMObject> media;
    YDKPtr<YMSMultimediaPlayer> player;
    YOSPOINT inPlayer;
    // Measured from the press to the last point before the release. The distance is tested first,
    // so the page is searched for players only after a short stroke.
    if (PageInputDistance(record.start, record.previous) >= kPageInputClick ||
        (!FindMultimediaAt(record.start, &media, &player, &inPlayer) && !HasClickAnimationAt(record.start)))
        return false;
    YDKPtr<YOMEditorTools> tools;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    // Returning false here leaves the stroke untouched, and the caller finishes it as a normal
    // drawing.
    if (manager == nullptr || !manager->GetEditorTools(record.info, &tools) || tools.IsNull())
        return false;
    record.drawing = false;
    YDKPtr<YOMObject> dropped;
    const YOSPOINT at = _ToCanvasPoint(record.current);
    // The live stroke has to be ended or the ink would keep it open. The object it hands back is
    // not passed to FinishDrawnObject, so it does not reach the page, and the repaint removes its
    // traces.
    m_ink->PenUp(_InkKey(record.id), at.x, at.y, 1.0f, record.value, &dropped);
    Invalidate();
    // Both must be cleared before the replay: with down still set, the replayed press would take
    // this one for a lost release and release it first.
    ForgetInputTool(record.id);
    record.down = false;
    tools->SetTool(YOM_TOOL_SELECTION);
    const YOSPOINT start = _ToCanvasPoint(record.start);
    // Copied before the replayed press, which rewrites the fields of this same record.
    const YWS_INPUT_INFO info = record.info;
    const uint32_t value = record.value;
    const bool replaying = m_bReplaying;
    m_bReplaying = true;
    // The input now has the selection tool, so the replayed click selects or triggers the object.
    // The drawing flag is off, so the inner release does not come back into this method.
    OnWindowMouseDown(m_canvas, YWS_BUTTON_LEFT, start.x, start.y, info.kind, info.id, info.device, info.flags, value);
    OnWindowMouseUp(m_canvas, YWS_BUTTON_LEFT, start.x, start.y, info.kind, info.id, info.device, info.flags, value);
    m_bReplaying = replaying;
    return true;
}
