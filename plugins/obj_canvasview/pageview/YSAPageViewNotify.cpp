// Notifications of the page view: repaint of changed objects, page changes,
// remote mirroring, cursors, in-place text editing and focus.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMCursorManager.h"
#include "YOMDocumentManager.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMFacets.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr YWS_INPUT_INFO kNotifyDefaultInput = {1, -1, -1, 1};
constexpr uint32_t kNotifyTypeRegionA = 16;
constexpr uint32_t kNotifyTypeRegionB = 32;
constexpr uint32_t kNotifyTypeGroup = 256;
constexpr uint32_t kNotifyTypeLayer = 512;
constexpr uint32_t kNotifyTypeCollection = 8192;
// A remote peer cannot make the canvas grow without limit.
constexpr float kNotifyRemoteLimit = 1000000.0f;
constexpr float kNotifyTolerance = 0.0001f;
// The gestures' state while a handle is dragged.
constexpr uint32_t kNotifyHandleState = 4;

YSATextObjectEditorCreator g_pTextObjectEditorCreator = nullptr;

YOSRECT NotifyGrow(const YOSRECT& r, float by)
{
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

std::wstring NotifyIdText(YOMObject* object)
{
    YDKPtr<YOSString> text;
    if (object == nullptr || !object->GetIdText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}

// 8-4-4-4-12 hex digits, in braces or not.
bool NotifyIsGuidText(const std::wstring& text)
{
    std::wstring t = text;
    if (t.size() == 38 && t.front() == L'{' && t.back() == L'}')
        t = t.substr(1, 36);
    if (t.size() != 36)
        return false;
    for (size_t i = 0; i < t.size(); ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != L'-' : !std::iswxdigit(t[i]))
            return false;
    }
    return true;
}

std::wstring NotifyMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring() : std::wstring(text->GetBuffer());
}

uint32_t NotifyFeatureKind(const std::wstring& value, uint32_t none)
{
    if (value.empty())
        return none;
    if (value == L"HYPERLINK")
        return 18;
    if (value == L"CLONE")
        return 19;
    if (value == L"AUDIO")
        return 17;
    if (value == L"ANIMATION")
        return 16;
    return 4;
}

// The cursor of a handle of an object turned by its angle.
uint32_t NotifyHandleKind(const YOSPOINT& c1, const YOSPOINT& c2, float angle, uint32_t handle)
{
    if (handle == YOM_HANDLE_ROTATION)
        return 7;
    float a = angle;
    if ((c2.x - c1.x) * (c2.y - c1.y) < 0)
        a += 90;
    float m = a - 45 + 45 * static_cast<float>(handle);
    if (m >= 360)
        m -= 360;
    else if (m < 0)
        m += 360;
    if ((m >= 22.5f && m < 67.5f) || (m >= 202.5f && m < 247.5f))
        return 2;
    if ((m >= 67.5f && m < 112.5f) || (m >= 247.5f && m < 292.5f))
        return 5;
    if ((m >= 112.5f && m < 157.5f) || (m >= 292.5f && m < 337.5f))
        return 1;
    return 6;
}

// Opened and closed around every mirrored change: not recorded, not cast
// back to the peer.
class NotifyRemoteChange
{
public:
    explicit NotifyRemoteChange(YOMDocument* document) : m_document(document) { m_document->BeginRemoteChange(); }
    ~NotifyRemoteChange() { m_document->EndRemoteChange(); }
    NotifyRemoteChange(const NotifyRemoteChange&) = delete;
    NotifyRemoteChange& operator=(const NotifyRemoteChange&) = delete;

private:
    YDKPtr<YOMDocument> m_document;
};
} // namespace

void YSASetTextObjectEditorCreator(YSATextObjectEditorCreator creator)
{
    g_pTextObjectEditorCreator = creator;
}

YSATextObjectEditorCreator YSAGetTextObjectEditorCreator()
{
    return g_pTextObjectEditorCreator;
}

// ---- repaint collection

void YSASinglePageWindow::InvalidatePageRect(const YOSRECT& rect)
{
    if (!std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right) ||
        !std::isfinite(rect.bottom))
        return;
    YOSPOINT a = {rect.left, rect.top}, b = {rect.right, rect.bottom};
    if (!m_transform.IsNull())
    {
        m_transform->TransformPoint(a);
        m_transform->TransformPoint(b);
    }
    YOSPOINT c = {std::floor(std::min(a.x, b.x) - 2), std::floor(std::min(a.y, b.y) - 2)};
    YOSPOINT d = {std::ceil(std::max(a.x, b.x) + 2), std::ceil(std::max(a.y, b.y) + 2)};
    if (!m_transform.IsNull())
    {
        m_transform->InverseTransformPoint(c);
        m_transform->InverseTransformPoint(d);
    }
    AddDirtyRect({c.x, c.y, d.x, d.y});
}

void YSASinglePageWindow::RedrawTool(YOMToolObject* tool)
{
    if (tool == nullptr || m_bDestroying)
        return;
    AddDirtyRect(_ToPage(tool->GetBounds(m_transform)));
    UpdateDirtyRect(false);
}

// ---- object and page notifications

void YSASinglePageWindow::OnObjectChanged(YOMObject* object)
{
    if (object == nullptr || m_bDestroying || !_OnViewThread(POSTED_CHANGED, object, nullptr))
        return;
    if (object == m_page.Get())
    {
        // A new page size lays the view out again.
        Layout();
        Invalidate();
        return;
    }
    YDKPtr<YMSMultimediaPlayer> player;
    YOSPOINT a, b;
    float angle = 0, w = 0, h = 0;
    if (object->GetType() == YOM_OBJECT_MULTIMEDIA && GetPlayerOf(object, &player) &&
        object->GetGeometry(&a, &b, &angle) && player->GetSize(&w, &h))
    {
        // A resized medium plays at its new size.
        if (std::fabs(std::fabs(b.x - a.x) - w) > kNotifyTolerance ||
            std::fabs(std::fabs(b.y - a.y) - h) > kNotifyTolerance)
            player->SetSize(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
        // The last step of a resize by the mouse's handle (drag mode off)
        // leaves a preview of the new size.
        YDKPtr<YOMObject> selection;
        YDKPtr<YOMMultimediaObject> media = YOMAs<YOMMultimediaObject>(object);
        YDKPtr<YGSBitmapImage> preview;
        if (!media.IsNull() && FindSelectionOf(object, &selection) && !selection->IsDragging() &&
            GetSelectionState(YSA_INPUT_MOUSE) == kNotifyHandleState && !(preview = MakePreviewImage(player)).IsNull())
            media->SetPreviewImage(preview);
    }
    _ObjectChanged(object, nullptr);
}

void YSASinglePageWindow::OnObjectRedraw(YOMObject* object)
{
    if (object == nullptr || m_bDestroying || !_OnViewThread(POSTED_REDRAWN, object, nullptr))
        return;
    if (m_pWindow != nullptr && m_pWindow->IsVisible())
        for (const YDKPtr<YOMObject>& selection : m_selections)
            if (selection->IndexOfChild(object) >= 0)
            {
                AddSelectionDirtyRect(selection);
                break;
            }
    _ObjectChanged(object, nullptr);
}

void YSASinglePageWindow::OnObjectAdded(YOMObject* parent, YOMObject* object)
{
    if (object == nullptr || m_bDestroying || !_OnViewThread(POSTED_ADDED, object, parent))
        return;
    DeactivateMultimedia();
    _ObjectChanged(object, parent);
    // A hidden view makes no players; the page's entry prepares them.
    if (m_pWindow == nullptr || !m_pWindow->IsVisible())
        return;
    const uint32_t type = object->GetType();
    if (type == YOM_OBJECT_MULTIMEDIA)
        PrepareMediaObject(object);
    else if (type == YOM_OBJECT_GROUP)
        PrepareMediaObjects(object);
    else if ((type == kNotifyTypeRegionA || type == kNotifyTypeRegionB) && m_regionManager)
        m_regionManager->Refresh();
}

void YSASinglePageWindow::OnObjectRemoved(YOMObject* parent, YOMObject* object)
{
    if (object == nullptr || m_bDestroying || !_OnViewThread(POSTED_REMOVED, object, parent))
        return;
    DeactivateMultimedia();
    if (m_pWindow != nullptr && m_pWindow->IsVisible())
    {
        const uint32_t type = object->GetType();
        if (type == YOM_OBJECT_MULTIMEDIA)
            ForgetMediaObject(object);
        else if (type == YOM_OBJECT_GROUP)
            ForgetMediaObjects(object);
        else
        {
            if ((type == kNotifyTypeRegionA || type == kNotifyTypeRegionB) && m_regionManager)
                m_regionManager->Refresh();
            // A removed speaker falls silent; undo brings back the same player.
            const auto sound = m_soundPlayers.find(object->GetId());
            if (sound != m_soundPlayers.end())
                sound->second->Stop();
        }
    }
    _ObjectChanged(object, parent);
}

void YSASinglePageWindow::OnSelectionObjectChanged(YOMObject* selection)
{
    if (selection == nullptr || m_bDestroying || m_pWindow == nullptr || !m_pWindow->IsVisible())
        return;
    for (const YDKPtr<YOMObject>& each : m_selections)
        if (each.Get() == selection)
        {
            AddSelectionDirtyRect(selection);
            return;
        }
}

void YSASinglePageWindow::_ReleaseHeldPointers()
{
    std::vector<uint32_t> held;
    for (const auto& record : m_inputRecords)
        if (record.second.type == 1 && record.second.down)
            held.push_back(record.first);
    for (uint32_t id : held)
    {
        const auto found = m_inputRecords.find(id);
        if (found == m_inputRecords.end() || !found->second.down || m_canvas.IsNull())
            continue;
        // A primary release at the last point the record took; the tablet
        // has its own path, which a mouse release would not reach.
        if (id == YSA_INPUT_TABLET)
            OnTabletUp(found->second.previous, found->second.value, nullptr);
        else
        {
            const auto known = m_inputInfos.find(id);
            found->second.info = known != m_inputInfos.end() ? known->second : kNotifyDefaultInput;
            _ReplayRelease(found->second);
        }
    }
}

void YSASinglePageWindow::OnCurrentPageChanged(YOMDocument* document, YOMObject* page)
{
    if (!_OnViewThread(POSTED_PAGE, document, page))
        return;
    if (m_bDestroying || m_document.IsNull())
        return;
    // A host may let go of the view on an event of this sequence.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> next(page);
    m_pendingRecognition.clear();
    m_nPreviousPage = !m_page.IsNull() && page != nullptr && page != m_page.Get()
                          ? m_document->IndexOfPage(m_page)
                          : -1;
    if (page == m_page.Get())
        return;
    StopPageAnimations(YOM_ANIMATION_ALL, true);
    ClearRecognitionStrokes();
    if (!m_page.IsNull())
    {
        _ReleaseHeldPointers();
        DeactivateMultimedia();
        EndTextEditing(false);
        ClearCurrentSelections(true);
        ForgetMediaObjects(m_page);
        m_soundPlayers.clear();
        if (m_regionManager)
            m_regionManager->Reset();
        m_page.Release();
        m_container.Release();
    }
    m_drawnBounds.clear();
    m_shownSelections.clear();
    m_dirty = {0, 0, 0, 0};
    if (!next.IsNull() && !m_bDestroying)
    {
        m_page = next;
        YDKPtr<YOMObject> layer;
        next->GetActiveChild(&layer);
        OnActiveContainerChanged(next, layer);
        Layout();
        PrepareMediaObjects(next);
        // The new page comes in through its transition (its show steps
        // without one).
        PlayAnimation(next, YOM_ANIMATION_TRANSITION);
        if (m_regionManager)
            m_regionManager->Refresh();
    }
    Invalidate();
}

// ---- mirroring a remote copy

bool YSASinglePageWindow::_LocalOf(YOMObject* remote, YOMObject* layer, YOMObject** local)
{
    *local = nullptr;
    if (remote == nullptr || m_document.IsNull())
        return false;
    const std::wstring text = NotifyIdText(remote);
    if (!NotifyIsGuidText(text))
        return false;
    const uint32_t id = m_document->FindObjectByIdText(text.c_str());
    if (id == 0)
        return false;
    if (layer != nullptr)
        layer->FindChild(id, local);
    return true;
}

bool YSASinglePageWindow::_FindLocal(YOMObject* remote, YOSString** idText, YOMObject** local)
{
    *idText = nullptr;
    YDKPtr<YOMObject> layer;
    if (!m_page.IsNull())
        m_page->GetActiveChild(&layer);
    if (!_LocalOf(remote, layer, local))
        return false;
    remote->GetIdText(idText);
    return true;
}

bool YSASinglePageWindow::IsSoundRemoteGeometry(const YOSPOINT& first, const YOSPOINT& second, float angle)
{
    for (float v : {first.x, first.y, second.x, second.y})
        if (!std::isfinite(v) || std::fabs(v) > kNotifyRemoteLimit)
            return false;
    return std::isfinite(angle) && std::fabs(second.x - first.x) <= kNotifyRemoteLimit &&
           std::fabs(second.y - first.y) <= kNotifyRemoteLimit;
}

bool YSASinglePageWindow::_RemoteBoundsSound(YOMObject* remote)
{
    YOSPOINT a = {0, 0}, b = {0, 0};
    float angle = 0;
    if (remote->GetGeometry(&a, &b, &angle) && IsSoundRemoteGeometry(a, b, angle))
        return true;
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Remote object %u refused: its bounds are not sound",
            remote->GetId());
    return false;
}

bool YSASinglePageWindow::MirrorObjectChanged(YOMObject* remote)
{
    if (m_document.IsNull() || remote == nullptr || m_bDestroying)
        return false;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOSString> idText;
    YDKPtr<YOMObject> local;
    if (!_FindLocal(remote, &idText, &local) || !_RemoteBoundsSound(remote))
        return false;
    if (local.IsNull() && remote->GetType() != kNotifyTypeCollection)
        return false;
    YOSPOINT a = {0, 0}, b = {0, 0};
    float angle = 0;
    remote->GetGeometry(&a, &b, &angle);
    NotifyRemoteChange change(m_document);
    YDKPtr<YOMObject> selection;
    const bool free = GetFreeSelection(&selection) && !selection.IsNull();
    bool selected = false;
    if (free && !local.IsNull())
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
            if (child->GetId() == local->GetId() ||
                (child->GetType() == kNotifyTypeCollection && child->IndexOfChildId(local->GetId()) >= 0))
                selected = true;
    if (!local.IsNull() && !selected)
    {
        const YOSRECT before = NotifyGrow(local->GetBoundingRect(), 10);
        local->SetBounds(a.x, a.y, b.x, b.y, angle);
        const YOSRECT after = NotifyGrow(local->GetBoundingRect(), 10);
        // The page image follows the change's own notification, which the
        // manager relays for quiet changes too.
        AddDirtyRect(before);
        AddDirtyRect(after);
    }
    else if (free)
    {
        AddSelectionDirtyRect(selection);
        const std::wstring text = idText.IsNull() ? std::wstring() : std::wstring(idText->GetBuffer());
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
        {
            if (NotifyIdText(child) != text)
                continue;
            float old = 0;
            child->GetGeometry(nullptr, nullptr, &old);
            child->SetBounds(a.x, a.y, b.x, b.y, angle);
            uint32_t flags = selection->GetChildFlags(child);
            flags = old != angle ? (flags | YOM_SELECTION_FOLLOW_ROTATION) : (flags & ~YOM_SELECTION_FOLLOW_ROTATION);
            selection->SetChildFlags(child, flags);
            break;
        }
        selection->RefreshSelection();
        AddSelectionDirtyRect(selection);
    }
    else
        return false;
    UpdateDirtyRect(false);
    return true;
}

bool YSASinglePageWindow::MirrorMetadataChanged(YOMObject* remote, const wchar_t* key)
{
    if (m_document.IsNull() || remote == nullptr || key == nullptr || m_bDestroying)
        return false;
    YDKPtr<YOSString> idText;
    YDKPtr<YOMObject> local;
    if (!_FindLocal(remote, &idText, &local) || local.IsNull())
        return false;
    YDKPtr<YOSObject> value;
    remote->GetMetadata(key, &value);
    {
        NotifyRemoteChange change(m_document);
        local->SetMetadata(key, value, 0);
    }
    AddDirtyRect(local->GetBoundingRect());
    UpdateDirtyRect(false);
    return true;
}

bool YSASinglePageWindow::MirrorObjectAdded(YOMObject* parent, YOMObject* remote, uint32_t index)
{
    if (m_document.IsNull() || parent == nullptr || remote == nullptr || m_bDestroying ||
        parent->GetType() != kNotifyTypeLayer || m_page.IsNull())
        return false;
    YDKPtr<YOMObject> layer;
    if (!m_page->GetActiveChild(&layer) || layer.IsNull() || !_RemoteBoundsSound(remote))
        return false;
    const std::wstring text = NotifyIdText(remote);
    if (!NotifyIsGuidText(text))
        return false;
    if (m_document->FindObjectByIdText(text.c_str()) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Remote object %ls is already on the page", text.c_str());
        return false;
    }
    // The peer keeps its object: the page takes a copy of the same id text.
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMObject> local;
    if (!remote->Clone(&copy) || copy.IsNull() || (local = YOMAs<YOMObject>(copy)).IsNull() ||
        !local->SetIdText(text.c_str()))
        return false;
    const uint32_t at = std::min(index, layer->GetChildCount());
    {
        NotifyRemoteChange change(m_document);
        if (!layer->InsertChild(local, at))
            return false;
    }
    AddDirtyRect(NotifyGrow(local->GetBoundingRect(), 2));
    UpdateDirtyRect(false);
    return true;
}

bool YSASinglePageWindow::MirrorObjectRemoved(YOMObject* parent, YOMObject* remote)
{
    if (m_document.IsNull() || parent == nullptr || remote == nullptr || m_bDestroying ||
        parent->GetType() != kNotifyTypeLayer || m_page.IsNull())
        return false;
    YDKPtr<YOSString> idText;
    YDKPtr<YOMObject> local;
    YDKPtr<YOMObject> layer;
    if (!_FindLocal(remote, &idText, &local) || local.IsNull() || !m_page->GetActiveChild(&layer) || layer.IsNull())
        return false;
    AddDirtyRect(NotifyGrow(local->GetBoundingRect(), 2));
    // Selections let go of it first: they hold what they show.
    for (const YDKPtr<YOMObject>& selection : m_selections)
        if (selection->IndexOfChild(local) >= 0)
            selection->RemoveChild(local);
    {
        NotifyRemoteChange change(m_document);
        if (!layer->RemoveChildById(local->GetId()))
            return false;
    }
    UpdateDirtyRect(false);
    return true;
}

void YSASinglePageWindow::ApplyRemoteSelection(YOSList* container, uint32_t state)
{
    MirrorSelection(YOMAs<YOMObject>(container), state);
}

bool YSASinglePageWindow::MirrorSelection(YOMObject* container, uint32_t state)
{
    if (m_document.IsNull() || m_bDestroying)
        return false;
    SetNotifySelectionState(YSA_INPUT_MOUSE, state);
    YDKPtr<YOMObject> layer;
    if (container == nullptr || container->GetType() != kNotifyTypeGroup || m_page.IsNull() ||
        !m_page->GetActiveChild(&layer) || layer.IsNull())
        return false;
    YDKPtr<YOMObject> selection;
    if (!GetFreeSelection(&selection) || selection.IsNull())
        return false;
    AddSelectionDirtyRect(selection);
    selection->RemoveAllChildren();
    if (SelectRemoteObjects(selection, layer, container) > 0)
        AddSelectionDirtyRect(selection);
    UpdateDirtyRect(false);
    return true;
}

uint32_t YSASinglePageWindow::SelectRemoteObjects(YOMObject* selection, YOMObject* layer, YOMObject* container)
{
    if (selection == nullptr || layer == nullptr || container == nullptr || m_document.IsNull())
        return 0;
    YDKPtr<YOSList> found = YOMNewList();
    if (found.IsNull())
        return 0;
    uint32_t count = 0;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(container))
    {
        YDKPtr<YOMObject> local;
        if (!_LocalOf(child, layer, &local))
            continue;
        if (!local.IsNull())
        {
            found->AddTail(local);
            ++count;
            continue;
        }
        if (child->GetType() != kNotifyTypeGroup)
            continue;
        // Strokes the peer selected as one group are a stroke collection here.
        std::vector<YDKPtr<YOMObject>> members;
        for (const YDKPtr<YOMObject>& member : YOMChildrenOf(child))
        {
            YDKPtr<YOMObject> mine;
            if (_LocalOf(member, layer, &mine) && !mine.IsNull())
                members.push_back(mine);
        }
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        YDKPtr<YOMObject> collection;
        const std::wstring text = NotifyIdText(child);
        if (members.empty() || factory == nullptr ||
            !factory->CreateStrokeCollection(text.c_str(), YOMListOf(members), &collection) || collection.IsNull())
            continue;
        collection->AttachToSelection(selection);
        found->AddTail(collection);
        ++count;
    }
    if (count > 0)
        selection->AddChildren(found, 1);
    return count;
}

uint32_t YSASinglePageWindow::GetNotifySelectionState(uint32_t input) const
{
    const auto found = m_notifySelectionStates.find(input);
    return found != m_notifySelectionStates.end() ? found->second : 0;
}

void YSASinglePageWindow::SetNotifySelectionState(uint32_t input, uint32_t state)
{
    m_notifySelectionStates[input] = state;
}

// ---- cursors

YGSImage* YSASinglePageWindow::_TabletCursor(float* hot)
{
    // The pen, eraser and pointer pictures; other tools show none.
    uint32_t kind = 0;
    switch (m_nTabletToolCode)
    {
    case YOM_TOOL_PEN:
    case YOM_TOOL_HIGHLIGHTER: kind = 9; break;
    case YOM_TOOL_ERASER: kind = 11; break;
    case YOM_TOOL_SELECTION: kind = 4; break;
    default: return nullptr;
    }
    YOMCursorManager* cursors = YOMGlobals().cursorManager.Get();
    return cursors != nullptr ? cursors->GetCursor(kind, hot) : nullptr;
}

void YSASinglePageWindow::InvalidateTabletCursor()
{
    const auto record = m_inputRecords.find(YSA_INPUT_TABLET);
    float hot[2] = {0, 0};
    YGSImage* image = record != m_inputRecords.end() ? _TabletCursor(hot) : nullptr;
    if (image == nullptr)
        return;
    const float w = static_cast<float>(image->GetWidth()), h = static_cast<float>(image->GetHeight());
    YOSRECT area = {0, 0, 0, 0};
    bool first = true;
    for (const YOSPOINT& point : {record->second.previous, record->second.current})
    {
        const YOSPOINT at = _ToCanvasPoint(point);
        const YOSRECT placed = {at.x - hot[0], at.y - hot[1], at.x - hot[0] + w, at.y - hot[1] + h};
        area = first ? placed
                     : YOSRECT{std::min(area.left, placed.left), std::min(area.top, placed.top),
                               std::max(area.right, placed.right), std::max(area.bottom, placed.bottom)};
        first = false;
    }
    AddDirtyRect(_ToPage(area));
}

void YSASinglePageWindow::_SetCursorKind(uint32_t kind)
{
    YOMCursorManager* cursors = YOMGlobals().cursorManager.Get();
    float hot[2] = {0, 0};
    YGSImage* image = cursors != nullptr ? cursors->GetCursor(kind, hot) : nullptr;
    if (image == nullptr || m_canvas.IsNull())
        return;
    // The manager's pictures are bitmaps of its image table.
    m_canvas->SetCursor(static_cast<YGSBitmapImage*>(image), hot[0], hot[1]);
    m_nShownCursorKind = kind;
}

void YSASinglePageWindow::OnEditorToolChanged(YOMEditorTools* changed)
{
    if (m_bDestroying)
        return;
    ShapesToolChanged(changed);
    YDKPtr<YOMView> hold(this);
    if (m_document.IsNull())
    {
        // At construction: the default input's cursor.
        UpdateCursor(0, 0, kNotifyDefaultInput);
        return;
    }
    EndTextEditing(false);
    YDKPtr<YOMEditorTools> tools(changed);
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (tools.IsNull() && manager != nullptr)
        manager->GetEditorTools(kNotifyDefaultInput, &tools);
    if (tools.IsNull())
        return;
    const uint32_t uid = tools->GetUID();
    const uint32_t code = tools->GetTool(nullptr);
    const bool zoom = code == YOM_TOOL_ZOOM_IN || code == YOM_TOOL_ZOOM_OUT;
    if (code != YOM_TOOL_SELECTION && !zoom)
    {
        for (const auto& input : m_inputInfos)
            if (GetInputToolsUid(input.first) == uid)
                UpdateCursor(0, 0, input.second);
        // The mouse shows the default tools' cursor before its first event.
        if (uid == m_nDefaultToolsUid && m_inputInfos.find(YSA_INPUT_MOUSE) == m_inputInfos.end())
            UpdateCursor(0, 0, kNotifyDefaultInput);
    }
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
    {
        // The mouse's selections are known by their owner input.
        uint32_t owner = 0;
        if (!_CmdOwnerTools(selection, &owner) || owner != uid)
            continue;
        if (code == YOM_TOOL_SELECTION)
            selection->SetSelectionMode(YOM_SELECTION_MODE_HANDLES);
        else if (zoom)
            selection->SetSelectionMode(YOM_SELECTION_MODE_FRAME);
        if (code != YOM_TOOL_SELECTION && !AreInputsDown() && selection->GetChildCount() > 0)
        {
            AddSelectionDirtyRect(selection);
            BeginUpdateSelection(uid);
            selection->RemoveAllChildren();
            // As a clearing under a tool that does not select: the tools keep
            // the tool just chosen.
            EndUpdateSelection(false, uid);
        }
    }
    if ((code & YOM_TOOL_CATEGORY_RECOGNITION) == 0)
        m_pendingRecognition.clear();
    UpdateDirtyRect(false);
}

uint32_t YSASinglePageWindow::_CursorFeatureKind(const YOSPOINT& point, uint32_t input, bool* drag)
{
    *drag = false;
    const auto record = m_inputRecords.find(input);
    YDKPtr<YOMObject> layer;
    if (record == m_inputRecords.end() || record->second.type != 1 || m_page.IsNull() ||
        !m_page->GetActiveChild(&layer) || layer.IsNull())
        return 4;
    const YOSPOINT start = record->second.start;
    YDKPtr<YOMObject> first, second;
    layer->GetObjectAt(start.x, start.y, 0, m_transform, &first);
    layer->GetObjectAt(point.x, point.y, 0, m_transform, &second);
    const bool same = !first.IsNull() && !second.IsNull() && first->GetId() == second->GetId();
    const std::wstring click = same ? NotifyMetadataText(first, L"ONCLICK") : std::wstring();
    const std::wstring dragged = same ? NotifyMetadataText(first, L"ONDRAG") : std::wstring();
    std::wstring value;
    if (!click.empty())
    {
        if (!dragged.empty() && dragged != click)
            return 20;
        value = click;
    }
    else if (!dragged.empty())
    {
        value = dragged;
        *drag = value != L"CLONE";
    }
    else
        value = NotifyMetadataText(first, L"ONDRAG");
    return NotifyFeatureKind(value, 14);
}

uint32_t YSASinglePageWindow::_CursorHoverKind(const YOSPOINT& point)
{
    // The selections hit-tested at the point, but the mouse's own.
    uint32_t hit = YOM_HIT_NONE;
    YOMObject* hitSelection = nullptr;
    const auto mine = m_inputSelections.find(YSA_INPUT_MOUSE);
    for (const YDKPtr<YOMObject>& selection : m_selections)
    {
        if (mine != m_inputSelections.end() && mine->second == selection.Get())
            continue;
        const uint32_t code = selection->HitTest(point.x, point.y, 0, m_transform);
        const uint32_t kind = YOMHitKind(code);
        if (kind == YOM_HIT_INSIDE || kind == YOM_HIT_HANDLE)
        {
            hit = code;
            hitSelection = selection.Get();
        }
    }
    if (YOMHitKind(hit) == YOM_HIT_HANDLE && hitSelection != nullptr)
    {
        const uint32_t index = hit >> 16;
        YDKPtr<YOMObject> object;
        if (index == YOM_HIT_CHILD_BY_POINT || index == YOM_HIT_CONTAINER)
            hitSelection->GetSelectedObjectAt(point.x, point.y, 0, m_transform, &object);
        else
            hitSelection->GetChild(index, &object);
        // A frame's handle may lie off its one member's ink.
        if (object.IsNull() && hitSelection->GetChildCount() == 1)
            hitSelection->GetChild(0, &object);
        YOSPOINT c1 = {0, 0}, c2 = {0, 0};
        float angle = 0;
        if (!object.IsNull())
            object->GetGeometry(&c1, &c2, &angle);
        return NotifyHandleKind(c1, c2, angle, (hit >> 8) & 0xFF);
    }
    YDKPtr<YOMObject> layer;
    YDKPtr<YOMObject> under;
    if (!m_page.IsNull() && m_page->GetActiveChild(&layer) && !layer.IsNull())
        layer->GetObjectAt(point.x, point.y, 0, m_transform, &under);
    const std::wstring click = NotifyMetadataText(under, L"ONCLICK");
    const std::wstring dragged = NotifyMetadataText(under, L"ONDRAG");
    if (!click.empty() || !dragged.empty())
    {
        if (!click.empty() && !dragged.empty() && dragged != click)
            return 20;
        return NotifyFeatureKind(click.empty() ? dragged : click, 15);
    }
    if (YOMHitKind(hit) == YOM_HIT_INSIDE)
        return 3;
    return under.IsNull() ? 4 : 3;
}

void YSASinglePageWindow::UpdateCursor(float x, float y, const YWS_INPUT_INFO& info)
{
    if (m_canvas.IsNull() || m_bDestroying)
        return;
    YDKPtr<YOSArray> all;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (manager != nullptr && manager->GetAllEditorTools(&all) && !all.IsNull() && all->GetCount() >= 2)
    {
        // Several devices share the canvas: no tool's cursor fits them all.
        _SetCursorKind(4);
        return;
    }
    const uint32_t code = GetInputTool(info, nullptr);
    uint32_t kind = 4;
    bool drag = false;
    if (code == YOM_TOOL_PEN || code == YOM_TOOL_SHAPE_RECOGNITION)
        kind = 9;
    else if (code == YOM_TOOL_HIGHLIGHTER)
        kind = 10;
    else if (code == YOM_TOOL_BRUSH)
        kind = 22;
    else if ((code & YOM_TOOL_CATEGORY_LINE) != 0 || (code & YOM_TOOL_CATEGORY_SHAPE) != 0 || code == YOM_TOOL_TEXT)
        kind = 8;
    else if (code == YOM_TOOL_ERASER)
        kind = 11;
    else if (code == YOM_TOOL_ZOOM_IN)
        kind = std::fabs(m_fZoom - _LargestUsableLevel()) < kNotifyTolerance ? 14 : 12;
    else if (code == YOM_TOOL_ZOOM_OUT)
        kind = std::fabs(m_fZoom - YSA_ZOOM_LEVELS[0]) < kNotifyTolerance ? 14 : 13;
    else if (code == YOM_TOOL_FILL)
        kind = 21;
    else if (code == YSA_TOOL_OBJECT_PEN)
    {
        if (!m_objectPenCursor.IsNull())
        {
            if (m_nCursorKind != 0)
            {
                m_canvas->SetCursor(m_objectPenCursor, m_penHotSpot.x, m_penHotSpot.y);
                m_nCursorKind = 0;
                m_nShownCursorKind = 0;
            }
            return;
        }
    }
    else if (code == YOM_TOOL_SELECTION && !m_document.IsNull())
    {
        const YOSPOINT point = {x, y};
        const uint32_t input = GetInputId(info);
        const uint32_t state = GetNotifySelectionState(input);
        if (state == 3)
            kind = 7;
        else if (state == 1)
            kind = 3;
        else if (state == 5 || state == 7)
            kind = 15;
        else if (state == 6)
            kind = _CursorFeatureKind(point, input, &drag);
        else if (state == 0 || state == 4)
            kind = _CursorHoverKind(point);
    }
    if (kind != m_nCursorKind || drag != m_bCursorDragFeature)
    {
        _SetCursorKind(kind);
        m_nCursorKind = kind;
        m_bCursorDragFeature = drag;
    }
}

// ---- in-place text editing

void YSASinglePageWindow::_SetVisibleQuietly(YOMObject* object, bool visible)
{
    // Hidden only while edited: an undo must not hide the text, nor a peer
    // see it go.
    YDKPtr<YOMDocument> document(m_document);
    if (!document.IsNull())
        document->BeginRemoteChange();
    object->SetVisible(visible ? 1 : 0);
    if (!document.IsNull())
        document->EndRemoteChange();
}

bool YSASinglePageWindow::GetTextEditor(YSATextObjectEditorWindow** out)
{
    *out = nullptr;
    if (m_textEditor.IsNull())
        return false;
    *out = YDKPtr<YSATextObjectEditorWindow>(m_textEditor).Detach();
    return true;
}

// The page's text commands reach the open in-place editor through this.
class YSAEditorTextCommands final : public YSAPageViewTextCommands
{
public:
    explicit YSAEditorTextCommands(YSATextObjectEditorWindow* editor) : m_editor(editor) {}
    void Copy() override { m_editor->Copy(); }
    void Cut() override { m_editor->Cut(); }
    void Paste() override { m_editor->Paste(); }
    void Delete() override { m_editor->Clear(); }
    void SelectAll() override { m_editor->SelectAll(); }
    void Undo() override { m_editor->Undo(); }
    void Redo() override { m_editor->Redo(); }
    bool CanPaste() override { return m_editor->CanPaste() != 0; }
    bool CanUndo() override { return m_editor->CanUndo() != 0; }
    bool CanRedo() override { return m_editor->CanRedo() != 0; }
    bool HasSelectedText() override { return m_editor->HasSelectionRange() != 0; }
    // A mixed selection answers none of the three.
    uint32_t GetParagraphAlignment() override { return static_cast<uint32_t>(m_editor->GetParagraphAlignment()); }
    void SetParagraphAlignment(uint32_t alignment) override
    {
        m_editor->SetParagraphAlignment(static_cast<int32_t>(alignment));
    }
    void ShowFontDialog() override
    {
        // Ending the edit from the dialog's loop lets go of these commands.
        YDKPtr<YSATextObjectEditorWindow> editor(m_editor);
        editor->ShowFontDialog();
    }

private:
    YDKPtr<YSATextObjectEditorWindow> m_editor;
};

void YSASinglePageWindow::BeginTextEditing(YOMObject* text)
{
    if (text == nullptr || m_bDestroying || m_canvas.IsNull())
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> object(text);
    EndTextEditing(false);
    const YSATextObjectEditorCreator creator = YSAGetTextObjectEditorCreator();
    if (creator == nullptr)
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOMView*>(this), L"No in-place text editor: text object %u not edited",
                object->GetId());
        return;
    }
    _SetVisibleQuietly(object, false);
    InvalidatePageRect(object->GetBoundingRect());
    ClearCurrentSelections(true);
    UpdateDirtyRect(false);
    YDKPtr<YSATextObjectEditorWindow> editor;
    editor.Attach(creator(object, m_canvas, m_args.selectionLine, m_args.handle, this, m_pManager));
    YDKPtr<YWSWindow> frame;
    if (editor.IsNull() || !editor->GetFrame(&frame) || frame.IsNull())
    {
        // No editor: the object stays as it was.
        _SetVisibleQuietly(object, true);
        InvalidatePageRect(object->GetBoundingRect());
        UpdateDirtyRect(false);
        return;
    }
    m_textEditor = editor;
    m_editorCommands.reset(new YSAEditorTextCommands(editor));
    SetCommandTextEditor(m_editorCommands.get());
    YOSPOINT a = {0, 0}, b = {0, 0};
    object->GetGeometry(&a, &b, nullptr);
    const YOSPOINT centre = _ToCanvasPoint({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f});
    float w = 0, h = 0;
    frame->GetSize(&w, &h);
    const float x = centre.x - w * 0.5f, y = centre.y - h * 0.5f;
    frame->SetPosition(x, y);
    // Scrolled to first: the formatting bar goes where the frame shows.
    ScrollToShowRect({x, y, x + w, y + h});
    frame->Show(1);
    frame->SetFocus();
    OnTextEditorChanged();
}

void YSASinglePageWindow::EndTextEditing(bool select)
{
    if (m_textEditor.IsNull())
        return;
    // The destructor ends an edit too: no reference is taken then.
    YDKPtr<YOMView> hold(m_bDestroying ? nullptr : static_cast<YOMView*>(this));
    YDKPtr<YSATextObjectEditorWindow> editor = m_textEditor;
    m_textEditor.Release();
    if (GetCommandTextEditor() == m_editorCommands.get())
        SetCommandTextEditor(nullptr);
    m_editorCommands.reset();
    YDKPtr<YWSWindow> frame;
    editor->GetFrame(&frame);
    if (!frame.IsNull())
        frame->Show(0);
    YDKPtr<YOMObject> object;
    // The written text, or a new text joining the page, is one undo step;
    // the editor's own group nests in it.
    YDKPtr<YOMDocument> document(m_document);
    if (!document.IsNull())
        document->BeginChangeGroup(0);
    editor->CommitText(1, &object);
    bool selecting = select;
    if (!object.IsNull())
    {
        YDKPtr<YOMObject> parent;
        object->GetParent(&parent);
        if (editor->IsEmpty())
            selecting = false;
        else if (parent.IsNull() && !m_page.IsNull() && !document.IsNull())
        {
            YDKPtr<YOMObject> layer;
            if (m_page->GetActiveChild(&layer) && !layer.IsNull())
                layer->AppendChild(object);
        }
    }
    if (!document.IsNull())
        document->EndChangeGroup(0);
    if (!object.IsNull())
        _SetVisibleQuietly(object, true);
    if (!frame.IsNull())
    {
        float x = 0, y = 0, w = 0, h = 0;
        frame->GetPosition(&x, &y);
        frame->GetSize(&w, &h);
        AddDirtyRect(_ToPage({std::floor(x - 2), std::floor(y - 2), std::ceil(x + w + 2), std::ceil(y + h + 2)}));
    }
    editor.Release();
    frame.Release();
    if (!object.IsNull())
        InvalidatePageRect(object->GetBoundingRect());
    UpdateDirtyRect(false);
    if (!m_bDestroying)
        _RefreshEditingCommandStates();
    if (selecting && !object.IsNull() && !m_bDestroying)
    {
        YDKPtr<YOMObject> layer;
        YDKPtr<YOMObject> parent;
        object->GetParent(&parent);
        YDKPtr<YOMObject> selection;
        if (!parent.IsNull() && GetFreeSelection(&selection))
            SelectOnly(selection, object, m_nDefaultToolsUid);
    }
}

uint32_t YSASinglePageWindow::OnTextEditorChanged()
{
    if (!m_textEditor.IsNull() && !m_bDestroying)
        _RefreshEditingCommandStates();
    return 0;
}

void YSASinglePageWindow::_RefreshEditingCommandStates()
{
    UpdateSelectionCommandStates();
    UpdatePasteCommandState();
    UpdateUndoCommandStates();
    UpdateTextCommandStates();
}

void YSASinglePageWindow::OnTextEditorDone()
{
    EndTextEditing(true);
}

void YSASinglePageWindow::OnTextEditorFramePressed(uint32_t, float, float)
{
    EndTextEditing(true);
}

void YSASinglePageWindow::OnTextEditorHandlePressed(uint32_t, uint32_t, float, float)
{
    EndTextEditing(true);
}

// ---- focus and visibility

void YSASinglePageWindow::OnWindowShow(YWSWindow* window)
{
    if (window == nullptr || m_bDestroying || (window != m_pWindow && window != m_canvas.Get()))
        return;
    if (!window->IsVisible())
        EndTextEditing(false);
}

void YSASinglePageWindow::OnWindowFocusChanged(YWSWindow* window)
{
    if (window == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    if (window == m_pWindow)
    {
        if (window->HasFocus() && !m_canvas.IsNull())
            m_canvas->SetFocus();
        return;
    }
    if (window != m_canvas.Get())
        return;
    if (!window->HasFocus())
    {
        // Held buttons end where they were last seen; touch points go on.
        if (!m_bHandingKeyboardToPlayer)
            _ReleaseHeldPointers();
        return;
    }
    YDKPtr<YOSArray> all;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    std::vector<uint32_t> uids;
    if (manager != nullptr && manager->GetAllEditorTools(&all) && !all.IsNull())
        for (uint32_t i = 0; i < all->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // lent by the array
            YDKPtr<YOMEditorTools> tools = all->GetAt(i, &item) ? YOMAs<YOMEditorTools>(item) : nullptr;
            if (!tools.IsNull() && tools->GetTool(nullptr) == YOM_TOOL_SELECTION)
                uids.push_back(tools->GetUID());
        }
    for (uint32_t uid : uids)
    {
        BeginUpdateSelection(uid);
        EndUpdateSelection(true, uid);
    }
}
