// Drag and drop of the page view: the source side, the drop target and the
// trash can.
//
// While a drag runs the dragged objects are not moved: the view keeps the
// shift the pointer gives them and a drop applies it, so leaving or
// cancelling a drag leaves the page as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>

#include "YDKFacilities.h"
#include "YDKEventManager.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManagerImpl.h"
#include "YOMCursorManager.h"
#include "YOMDocumentManager.h"
#include "YOMFileDialogs.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMPastePlacement.h"
#include "YSASinglePageWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSEvents.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Smallest pointer or shift distance, in page units, that counts as movement. Smaller differences
// are taken as no move, so float noise neither repaints nor offsets objects.
constexpr float kDragTolerance = 0.0001f;
// Button value which, when reported at drop enter, makes the drop ask for copy or move with a
// menu.
constexpr uint8_t kDragSecondaryButton = 148;
// Effects this view can carry out. What a source allows is masked with it before the clipboard
// manager picks one.
constexpr uint32_t kDragAllEffects = YWS_DROP_COPY | YWS_DROP_MOVE;
constexpr uint32_t kDragCopyKey = 79;
constexpr uint32_t kDragMenuFlags = 0x10001000;
constexpr int32_t kDragBackgroundMode = 17;
constexpr uint32_t kDragBackgroundFlags = 110;
constexpr uint32_t kDragMoveCursor = 3;

// The pointer is borrowed from the globals and may be null, so callers test it before use.
YOMClipboardManager* DragClipboard()
{
    return YOMGlobals().clipboardManager.Get();
}

// Keeps the order of the vector. The result is null when no list could be made; DragItems reads a
// null list as empty, so SetObjectsVisible and _DragSelectObjects then find no items.
YDKPtr<YOSList> DragList(const std::vector<YDKPtr<YOMObject>>& objects)
{
    YDKPtr<YOSList> list = YOMNewList();
    if (!list.IsNull())
        for (const YDKPtr<YOMObject>& object : objects)
            list->AddTail(object.Get());
    return list;
}

// Takes a snapshot of a collection, with a reference held on each item, so that callers can change
// the page or the collection while they loop. A null collection gives an empty result, and a
// failing GetNext ends the list with what was read so far.
std::vector<YDKPtr<YOSInterface>> DragItems(YOSCollection* items)
{
    std::vector<YDKPtr<YOSInterface>> out;
    YDKPtr<YOSEnumeration> each;
    if (items == nullptr || !items->CreateEnumeration(&each) || each.IsNull())
        return out;
    while (each->HasMore())
    {
        YOSInterface* item = nullptr; // lent by the collection
        if (!each->GetNext(&item))
            break;
        out.emplace_back(item);
    }
    return out;
}

// Encodes a path as UTF-8 for the POSIX calls, taking each wchar_t as one code point. U+00E9
// becomes C3 A9: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
std::string DragNarrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
    {
        const uint32_t u = static_cast<uint32_t>(c);
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u < 0x800)
        {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
        else if (u < 0x10000)
        {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// A dropped path worth importing: a regular file (a link followed), one we
// may read, with an extension a serializer reads. stat never opens the
// file, so a FIFO cannot block the drop.
bool DragImportable(const std::wstring& path, const wchar_t** why)
{
    struct stat info = {};
    const std::string narrow = DragNarrow(path);
    // An embedded NUL is refused because c_str() would end there and stat would look at a
    // different, shorter path than the one named.
    if (path.empty() || path.find(L'\0') != std::wstring::npos || stat(narrow.c_str(), &info) != 0)
    {
        *why = L"cannot be read";
        return false;
    }
    if (!S_ISREG(info.st_mode))
    {
        *why = S_ISDIR(info.st_mode) ? L"is a folder" : L"is not a regular file";
        return false;
    }
    if (access(narrow.c_str(), R_OK) != 0)
    {
        *why = L"cannot be read";
        return false;
    }
    const size_t slash = path.find_last_of(L'/');
    const size_t dot = path.find_last_of(L'.');
    // The dot must belong to the last path component and have text after it. In "/a.b/notes" the
    // dot at 2 lies before the slash at 4, so there is no extension; "notes." fails because
    // nothing follows the dot.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash) || dot + 1 >= path.size() ||
        !IsDocumentFileType(path.substr(dot + 1).c_str()))
    {
        *why = L"has no known extension";
        return false;
    }
    return true;
}
// Hears the drag-drop menu's command on the canvas while the menu is shown,
// beside whatever the view's own command handler does with it.
class DragMenuChoice final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override
    {
        // A null event gets id 0 here, but the null test comes first in the condition, so that id
        // is never examined.
        const YOS_EVENT_ID id = event != nullptr ? event->GetCode() : 0;
        if (event == nullptr || YOSEventTypeNumber(id) != g_nWindowEventType ||
            YOSEventGroup(id) != YWS_GROUP_PAINT || YOSEventCode(id) != YWS_EVENT_COMMAND)
            return;
        if (const YWS_EVENT_RECORD* record = YWSEventRecord(event))
            chosen = static_cast<uint16_t>(record->command.command & 0xFFFFu);
    }
    uint16_t chosen = 0;
};
} // namespace

// ---- visibility and the trash can

void YSASinglePageWindow::SetObjectsVisible(YOSList* objects, bool visible)
{
    for (const YDKPtr<YOSInterface>& item : DragItems(objects))
    {
        YDKPtr<YOMObject> object = YOMAs<YOMObject>(item.Get());
        if (object.IsNull())
            continue;
        object->SetVisible(visible ? 1 : 0);
        AddDirtyRect(object->GetBoundsAt(nullptr));
    }
}

// Takes page coordinates and reports through over whether they lie on the trash can. The rest runs
// only when the answer changes: it marks the inputs, hides or shows the selection's members and
// repaints the canvas.
void YSASinglePageWindow::UpdateTrashHover(float x, float y, const std::vector<uint32_t>& inputs,
                                           YOMObject* selection, bool* over)
{
    // A point that is not finite counts as off the trash can and never reaches the coordinate
    // conversion.
    const bool answer = std::isfinite(x) && std::isfinite(y) && IsOverTrashCan(_ToCanvasPoint({x, y}), true);
    if (over != nullptr)
        *over = answer;
    if (inputs.empty())
        return;
    // The first input speaks for the whole gesture: its mark gives the previous answer, and all
    // inputs are then marked or unmarked together. StartDrag later reads m_transientInputs to
    // learn whether the drag ended over the trash.
    const bool was = m_transientInputs.count(inputs.front()) != 0;
    if (answer == was)
        return;
    for (uint32_t input : inputs)
    {
        if (answer)
        {
            m_dropTrash[input] = 1;
            m_transientInputs[input] = 1;
        }
        else
        {
            m_dropTrash.erase(input);
            m_transientInputs.erase(input);
        }
    }
    if (selection != nullptr)
    {
        std::vector<YDKPtr<YOMObject>> members;
        for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (selection->GetChild(i, &child) && !child.IsNull())
                members.push_back(child);
        }
        SetObjectsVisible(DragList(members), !answer);
    }
    if (!m_canvas.IsNull())
        m_canvas->Invalidate(2, nullptr);
}

// Turns the manager's flags into the kinds a drop may have. Objects are accepted whatever the
// flags; flags 6 add pages and page properties but not documents.
uint32_t YSASinglePageWindow::GetAcceptedDropKinds()
{
    const uint32_t flags = m_pManager->GetFlags();
    uint32_t kinds = YOM_PASTE_OBJECTS;
    if ((flags & 4) != 0)
        kinds |= YOM_PASTE_PAGES;
    if ((flags & 2) != 0)
        kinds |= YOM_PASTE_PAGE_PROPERTIES;
    if ((flags & 8) != 0)
        kinds |= YOM_PASTE_DOCUMENTS;
    return kinds;
}

// ---- the feedback state machine

void YSASinglePageWindow::_DragSelectObjects(YOMObject* selection, YOSList* objects)
{
    // The anchor keeps its place in the list that replaces the old one.
    const uint32_t input = m_nDragInput;
    // The anchor's position in the old list is looked up before that list is cleared. Without an
    // anchor, or with one not in the list, the index stays 0 and the first new object is taken.
    int32_t anchorIndex = 0;
    const auto anchor = m_dragAnchors.find(input);
    if (anchor != m_dragAnchors.end())
        for (size_t i = 0; i < m_dragSelected.size(); ++i)
            if (m_dragSelected[i].Get() == anchor->second.Get())
                anchorIndex = static_cast<int32_t>(i);
    m_dragSelected.clear();
    for (const YDKPtr<YOSInterface>& item : DragItems(objects))
    {
        YDKPtr<YOMObject> object = YOMAs<YOMObject>(item.Get());
        if (!object.IsNull())
            m_dragSelected.push_back(object);
    }
    if (selection != nullptr)
    {
        // The dirty rectangle is added while the old children are still in place, because
        // afterwards the selection no longer covers the area that must be repainted.
        BeginUpdateSelection(m_nDefaultToolsUid);
        AddSelectionDirtyRect(selection);
        selection->RemoveAllChildren();
        // Objects not on the page yet are shown by the view, not held.
        for (const YDKPtr<YOMObject>& object : m_dragSelected)
            selection->AddChild(object);
        EndUpdateSelection(true, m_nDefaultToolsUid);
    }
    // The index is clamped to the new list: an anchor at index 2 of three objects moves to index 1
    // when only two replace them. An empty list leaves the old anchor as it is.
    if (!m_dragSelected.empty() && (anchor != m_dragAnchors.end() || objects != nullptr))
        m_dragAnchors[input] =
            m_dragSelected[std::min(static_cast<size_t>(anchorIndex), m_dragSelected.size() - 1)];
}

// Empties the selection and the overlay list but leaves the objects on the page. The shift and the
// anchor are kept; callers that need the shift gone run _DragReset first.
void YSASinglePageWindow::_DragEmpty(YOMObject* selection)
{
    m_dragSelected.clear();
    if (selection == nullptr)
        return;
    BeginUpdateSelection(m_nDefaultToolsUid);
    AddSelectionDirtyRect(selection);
    selection->RemoveAllChildren();
    EndUpdateSelection(true, m_nDefaultToolsUid);
}

void YSASinglePageWindow::_DragReset(YOMObject* selection)
{
    // Must come before the shift is cleared, since _DragDirty uses the shift to find where the
    // objects were last drawn.
    _DragDirty();
    m_dragShift = {0, 0};
    if (selection != nullptr)
        AddSelectionDirtyRect(selection);
}

// Turns a pointer position in page units into m_dragShift. The shift is measured from m_dragOrigin
// each time rather than added up, so rounding does not build up over many moves. With same set, a
// pointer that has hardly moved since the last call is ignored.
void YSASinglePageWindow::_DragFollow(YOMObject* selection, float x, float y, bool same)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    if (same && std::fabs(x - m_dragLast.x) < kDragTolerance && std::fabs(y - m_dragLast.y) < kDragTolerance)
        return;
    if (std::fabs(x - m_dragOrigin.x) >= kDragTolerance || std::fabs(y - m_dragOrigin.y) >= kDragTolerance)
    {
        float dx = x - m_dragOrigin.x, dy = y - m_dragOrigin.y;
        const auto anchor = m_dragAnchors.find(m_nDragInput);
        const float grid = static_cast<float>(m_pManager->GetGridSpacing());
        // Snapping needs an anchor and a grid of at least 1, which also keeps the division below
        // away from zero.
        if (m_pManager->GetSnapToGrid() && grid >= 1 && anchor != m_dragAnchors.end() && !anchor->second.IsNull())
        {
            // The held object's corner lands on the grid.
            float l = 0, t = 0, r = 0, b = 0;
            if (anchor->second->GetBounds(&l, &t, &r, &b, nullptr))
            {
                const float left = std::min(l, r), top = std::min(t, b);
                // The shift is chosen so that the corner, not the pointer, falls on a grid line.
                // With left 13, dx 4 and grid 10, 17 rounds to 20, so dx becomes 7. All dragged
                // objects share this shift and keep their distances to each other.
                dx = std::round((left + dx) / grid) * grid - left;
                dy = std::round((top + dy) / grid) * grid - top;
            }
        }
        // Called on both sides of the change: first for the area the objects leave, then for the
        // area they reach.
        _DragDirty();
        m_dragShift = {dx, dy};
        _DragDirty();
        // While the selection is flagged as dragging, the shift is only shown. With the flag off,
        // as in the object branch of OnWindowDropDrop, the same call moves the objects for good.
        if (selection == nullptr || !selection->IsDragging())
            _DragCommitShift(selection);
    }
    m_dragLast = {x, y};
    if (selection != nullptr)
        AddSelectionDirtyRect(selection);
}

// States 1, 2 and 5 are those in which objects follow the pointer over this view: own move, own
// copy and a drag from elsewhere.
bool YSASinglePageWindow::_DragShown() const
{
    return m_bDropActive && (m_nFeedbackState == 1 || m_nFeedbackState == 2 || m_nFeedbackState == 5) &&
           !m_dragSelected.empty();
}

void YSASinglePageWindow::_DragDirty()
{
    for (const YDKPtr<YOMObject>& object : m_dragSelected)
    {
        const YOSRECT r = object->GetBoundsAt(nullptr);
        // Antialiased edges reach a little past the bounds.
        AddDirtyRect({r.left + m_dragShift.x - 2, r.top + m_dragShift.y - 2, r.right + m_dragShift.x + 2,
                      r.bottom + m_dragShift.y + 2});
    }
}

// Draws the dragged objects at their shifted place without changing them.
void YSASinglePageWindow::_DrawDragOverlay(YGSGraphics* graphics, YOSTransform* view)
{
    if (!_DragShown() || view == nullptr || g_oGeometryFactory.IsNull())
        return;
    YDKPtr<YOSTransform> shifted;
    if (!g_oGeometryFactory->CreateTransform(&shifted) || shifted.IsNull())
        return;
    // The shift is in page units, so it is set first and the view's transform appended to it. At a
    // zoom of two, a shift of 10 page units shows as 20 on the canvas.
    shifted->SetTranslation(m_dragShift.x, m_dragShift.y);
    shifted->Append(view);
    graphics->SaveState();
    graphics->SetTransform(shifted);
    for (const YDKPtr<YOMObject>& object : m_dragSelected)
        object->Draw(graphics, 0);
    graphics->RestoreState();
}

// The one place where the shift is written into the objects. The old and new bounds are both
// marked dirty.
void YSASinglePageWindow::_DragCommitShift(YOMObject*)
{
    if (std::fabs(m_dragShift.x) < kDragTolerance && std::fabs(m_dragShift.y) < kDragTolerance)
        return;
    for (const YDKPtr<YOMObject>& object : m_dragSelected)
    {
        AddDirtyRect(object->GetBoundsAt(nullptr));
        object->Offset(m_dragShift.x, m_dragShift.y);
        AddDirtyRect(object->GetBoundsAt(nullptr));
    }
    // Cleared so that a second call moves nothing and the overlay does not add the shift to
    // objects that already have it.
    m_dragShift = {0, 0};
}

// Works out the new state from where the pointer is, who started the drag and the effect, then
// runs the steps for the change from the old state. The steps keep three things in line: which
// objects the selection holds, the shift, and whether the sources are visible on the page.
void YSASinglePageWindow::UpdateDragFeedback(YOMObject* selection, YWSDataObject*, float x, float y,
                                             uint32_t effect)
{
    const bool trash = m_dropTrash.count(m_nDragInput) != 0;
    // 0 is no feedback. Over this view an own drag gives 1 for move, 2 for copy and 3 on the trash
    // can, and a drag from elsewhere gives 5. Away from the view, 3 stands for a move and 4 for a
    // copy. State 3 thus means in both cases that the sources look gone.
    uint32_t state = 0;
    if (m_bDropActive && m_bOwnDrag)
        state = trash ? 3 : effect == YWS_DROP_COPY ? 2 : effect == YWS_DROP_MOVE ? 1 : 0;
    else if (m_bDropActive)
        state = effect != 0 ? 5 : 0;
    else
        state = effect == YWS_DROP_COPY ? 4 : effect == YWS_DROP_MOVE ? 3 : 0;
    const uint32_t old = m_nFeedbackState;
    m_nFeedbackState = state;
    const bool dragging = selection != nullptr && selection->IsDragging();
    YDKPtr<YOSList> sources = DragList(m_dragSources);
    YDKPtr<YOSList> dropped = DragList(m_droppedObjects);
    // Drops the shift with the dragging flag off, then puts the flag back as the caller had it.
    auto reset = [&] {
        if (selection != nullptr)
            selection->SetDragging(0);
        _DragReset(selection);
        if (selection != nullptr)
            selection->SetDragging(dragging ? 1 : 0);
    };
    // States stay below 10, so the old one forms the tens digit: 12 is a change from move to copy,
    // and 1 is from none to move. Pairs without a case, such as 33 or 44, change nothing.
    switch (old * 10 + state)
    {
    // A move shows the sources themselves. They are made visible again because state 3 may have
    // hidden them; state 4 leaves them visible, so that step is left out there.
    case 1: case 31: case 41:
        _DragSelectObjects(selection, sources);
        _DragFollow(selection, x, y, false);
        if (old != 4)
            SetObjectsVisible(sources, true);
        break;
    // A copy, or a drag from elsewhere, shows the pasted objects. Coming from state 3, the sources
    // reappear too, since a copy leaves them on the page.
    case 2: case 5: case 32: case 42:
        _DragSelectObjects(selection, dropped);
        _DragFollow(selection, x, y, false);
        if (old == 3)
            SetObjectsVisible(sources, true);
        break;
    // The sources are hidden, not removed, so that a return to the view or a cancelled drag can
    // bring them back.
    case 3: case 43:
        _DragEmpty(selection);
        SetObjectsVisible(sources, false);
        break;
    // The selection keeps its children here. OnWindowDropDrop relies on this when it deletes an
    // own selection on the trash can.
    case 10: reset(); break;
    case 11: case 22: case 55: _DragFollow(selection, x, y, true); break;
    case 12:
        reset();
        _DragSelectObjects(selection, dropped);
        _DragFollow(selection, x, y, false);
        break;
    case 13: case 23:
        reset();
        _DragEmpty(selection);
        SetObjectsVisible(sources, false);
        break;
    // The sources are selected again at their own place, with no shift, as the copy being made is
    // outside this view.
    case 14: case 40:
        reset();
        _DragSelectObjects(selection, sources);
        break;
    // The selection held pasted objects that are no longer wanted, so it is emptied.
    case 20: case 24: case 50:
        reset();
        _DragEmpty(selection);
        break;
    case 21:
        reset();
        _DragSelectObjects(selection, sources);
        _DragFollow(selection, x, y, false);
        break;
    // Undoes what state 3 did: the sources go back into the selection and become visible. A drag
    // that ends without effect, and a drop on the trash can, both pass through here.
    case 30:
        _DragSelectObjects(selection, sources);
        SetObjectsVisible(sources, true);
        break;
    case 34:
        _DragEmpty(selection);
        SetObjectsVisible(sources, true);
        break;
    default: break; // nothing
    }
    if (selection != nullptr)
        selection->SetDragging(dragging ? 1 : 0);
}

// ---- the drop target

bool YSASinglePageWindow::_DragSelection(const wchar_t* message, YOMObject** out)
{
    if (GetInputSelection(m_nDragInput, out))
        return true;
    YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), message, m_nDragInput);
    return false;
}

// Decides what the data is and pastes it once at enter, so that later moves can show real objects.
// Fills m_droppedObjects, m_droppedPaths and m_nDropKind; effect must not be null.
bool YSASinglePageWindow::_DropKindAndObjects(YWSDataObject* data, uint32_t allowed, uint32_t* effect)
{
    *effect = 0;
    m_droppedObjects.clear();
    m_droppedPaths.clear();
    YOMClipboardManager* clipboard = DragClipboard();
    const uint32_t accepted = GetAcceptedDropKinds();
    uint32_t kind = clipboard != nullptr && data != nullptr ? clipboard->GetDataKind(data, accepted) : 0;
    kind &= accepted;
    YDKPtr<YWSWindow> source;
    // Pages of this program's own drags (the sorter's) only over the trash.
    if (kind == YOM_PASTE_PAGES && m_pManager->GetDragSource(&source) && !source.IsNull() && !m_bPageDropOverride)
        kind = 0;
    if (kind != 0)
    {
        *effect = clipboard->GetDropEffect(allowed & kDragAllEffects);
        // With no possible effect nothing is pasted, yet the kind is still kept and reported.
        if (*effect != 0)
        {
            YDKPtr<YOSList> made;
            YOSBOOL fromFiles = 0;
            // After a failed paste the list is dropped, so that a partly filled one is not used.
            if (!clipboard->Paste(data, m_page, accepted, YOM_PASTE_SIZE_DROP, &made, &fromFiles, nullptr))
                made.Release();
            for (const YDKPtr<YOSInterface>& item : DragItems(made))
            {
                // A pasted item is either an object or a string naming a file. Each goes to its
                // own list, and anything else is left out.
                YDKPtr<YOMObject> object = YOMAs<YOMObject>(item.Get());
                YDKPtr<YOSString> path = YOMAs<YOSString>(item.Get());
                if (!object.IsNull())
                    m_droppedObjects.push_back(object);
                else if (!path.IsNull() && path->GetBuffer() != nullptr)
                    m_droppedPaths.emplace_back(path->GetBuffer());
            }
            // Data of a known kind that yields nothing usable is treated as not accepted.
            if (m_droppedObjects.empty() && m_droppedPaths.empty())
                kind = *effect = 0;
        }
    }
    m_nDropKind = kind;
    return kind != 0;
}

void YSASinglePageWindow::OnWindowDropEnter(YWSWindow*, uint8_t button, float x, float y, YWSDataObject* data,
                                            uint32_t allowed, uint32_t* effect)
{
    if (effect != nullptr)
        *effect = 0;
    if (m_bDestroying || m_document.IsNull())
        return;
    // Keeps the view alive until the handler returns, even if a call below releases the last other
    // reference.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection;
    // An own drag already has its selection under the input StartDrag stored. A drag from
    // elsewhere has none, so a free one is attached under the mouse input and detached again at
    // the drop.
    if (!GetInputSelection(m_nDragInput, &selection))
    {
        if (!GetFreeSelection(&selection) || selection.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"ERROR: Cannot retrieve selection object!");
            return;
        }
        m_nDragInput = YSA_INPUT_MOUSE;
        AttachInputToSelection(m_nDragInput, selection);
    }
    _BecomeActiveView();
    m_bDropActive = true;
    m_nDragButton = button;
    if (m_regionManager)
        m_regionManager->BeginDrop();
    m_droppedObjects.clear();
    // From here on _DragFollow shows the shift and does not move the objects.
    selection->SetDragging(1);
    YOSPOINT point = {0, 0};
    uint32_t chosen = 0;
    // A position that cannot be placed on the page leaves the drag without a kind, so later moves
    // offer no effect until a new enter.
    const bool finite = std::isfinite(x) && std::isfinite(y) && _ToPagePoint({x, y}, &point);
    if (finite)
        _DropKindAndObjects(data, allowed, &chosen);
    else
        m_nDropKind = 0;
    if (effect != nullptr)
        *effect = chosen;
    if (m_nDropKind == YOM_PASTE_OBJECTS)
    {
        if (m_bOwnDrag)
        {
            // An own drag coming back is in state 3 or 4. The update with effect 0 puts the
            // sources back into the selection, and the state is then set to 1 by hand, so the next
            // move continues as an ordinary move or changes to copy.
            if (m_nFeedbackState != 1)
            {
                UpdateDragFeedback(selection, data, point.x, point.y, 0);
                m_nFeedbackState = 1;
            }
            if (m_dragAnchors.count(m_nDragInput) == 0 && !m_dragSources.empty())
                m_dragAnchors[m_nDragInput] = m_dragSources.front();
        }
        else
        {
            // The union of the objects' boxes, each first ordered with min and max because bounds
            // may come with their sides swapped. Objects without bounds are passed over.
            YOSRECT bounds = {0, 0, 0, 0};
            bool first = true;
            for (const YDKPtr<YOMObject>& object : m_droppedObjects)
            {
                float l = 0, t = 0, r = 0, b = 0;
                if (!object->GetBounds(&l, &t, &r, &b, nullptr))
                    continue;
                const YOSRECT box = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
                bounds = first ? box
                               : YOSRECT{std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                                         std::max(bounds.right, box.right), std::max(bounds.bottom, box.bottom)};
                first = false;
            }
            selection->SetDragging(0);
            _DragSelectObjects(selection, DragList(m_droppedObjects));
            if (!m_droppedObjects.empty())
                m_dragAnchors[m_nDragInput] = m_droppedObjects.front();
            selection->SetDragging(1);
            // Taking the centre as the origin brings the objects centred under the pointer. Bounds
            // from (0, 0) to (100, 40) give (50, 20); a pointer at (300, 200) then yields a shift
            // of (250, 180) before snapping.
            m_dragOrigin = m_dragLast = {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
            m_dragShift = {0, 0};
            // Set by hand because the objects are already selected. The update below then runs as
            // 55 and only follows the pointer, or as 50 when no effect was chosen.
            m_nFeedbackState = 5;
            UpdateDragFeedback(selection, data, point.x, point.y, chosen);
        }
    }
    PauseAnimations();
    UpdateDirtyRect(false);
}

void YSASinglePageWindow::OnWindowDropOver(YWSWindow* window, uint8_t button, float x, float y, YWSDataObject* data,
                                           uint32_t allowed, uint32_t* effect)
{
    if (effect != nullptr)
        *effect = 0;
    if (m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection;
    if (!_DragSelection(L"ERROR: No selection object found!", &selection))
        return;
    YOSPOINT point = {0, 0};
    if (!std::isfinite(x) || !std::isfinite(y) || !_ToPagePoint({x, y}, &point))
        return;
    YOMClipboardManager* clipboard = DragClipboard();
    if (m_nDropKind != 0 && clipboard != nullptr)
    {
        // Asked again on each move, so the answer can change between copy and move during one
        // drag.
        const uint32_t chosen = clipboard->GetDropEffect(allowed & kDragAllEffects);
        if (effect != nullptr)
            *effect = chosen;
        if (m_nDropKind == YOM_PASTE_OBJECTS && chosen != 0)
        {
            UpdateDragFeedback(selection, data, point.x, point.y, chosen);
            AnimationTick(true);
            UpdateDirtyRect(false);
        }
    }
    const bool trash = IsOverTrashCan({x, y}, false);
    // The remaining work is for crossing the edge of the trash can; while the pointer stays on one
    // side the handler ends here.
    if (trash == (m_dropTrash.count(m_nDragInput) != 0))
        return;
    if (trash)
        m_dropTrash[m_nDragInput] = 1;
    else
        m_dropTrash.erase(m_nDragInput);
    YDKPtr<YWSWindow> source;
    if (m_pManager->GetDragSource(&source) && !source.IsNull())
    {
        uint32_t again = 0;
        // Nothing was accepted so far, which is the case for pages dragged within the program. A
        // leave followed by an enter evaluates the data again, this time with pages let through.
        if (m_nDropKind == 0)
        {
            m_bPageDropOverride = true;
            OnWindowDropLeave(window, button, x, y, data, allowed, &again);
            OnWindowDropEnter(window, button, x, y, data, allowed, &again);
            m_bPageDropOverride = false;
        }
        else if (m_nDropKind == YOM_PASTE_PAGES)
        {
            OnWindowDropLeave(window, button, x, y, data, allowed, &again);
            OnWindowDropEnter(window, button, x, y, data, allowed, &again);
        }
        if (effect != nullptr)
            *effect = again;
    }
    if (!m_canvas.IsNull())
        m_canvas->Invalidate(2, nullptr);
}

// Ends the hover but not the drag: an own drag can come back through OnWindowDropEnter.
void YSASinglePageWindow::OnWindowDropLeave(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data, uint32_t,
                                            uint32_t* effect)
{
    if (effect != nullptr)
        *effect = 0;
    if (m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection;
    if (!_DragSelection(L"ERROR: No selection object found!", &selection))
        return;
    // Cleared before the feedback update, which then picks the states for a pointer outside the
    // view.
    m_bDropActive = false;
    m_droppedObjects.clear();
    m_droppedPaths.clear();
    uint32_t chosen = 0;
    // For an own drag the copy key decides: held gives state 4 with the sources visible, otherwise
    // state 3 hides them as if already moved. A drag from elsewhere keeps 0, and its objects are
    // taken out of the selection.
    if (m_bOwnDrag)
        chosen = g_oWindowSystem != nullptr && (g_oWindowSystem->IsKeyDown(kDragCopyKey) & YWS_KEY_HELD) != 0
                     ? YWS_DROP_COPY
                     : YWS_DROP_MOVE;
    // The last known point stands in when the leave event carries no usable position.
    YOSPOINT point = m_dragLast;
    if (std::isfinite(x) && std::isfinite(y))
        _ToPagePoint({x, y}, &point);
    UpdateDragFeedback(selection, data, point.x, point.y, chosen);
    UpdateDirtyRect(false);
    selection->SetDragging(0);
    m_dragAnchors.erase(m_nDragInput);
    if (YOMClipboardManager* clipboard = DragClipboard())
        clipboard->ClearDragData(1);
    // Pairs with the PauseAnimations of the enter.
    ResumeAnimations();
}

void YSASinglePageWindow::_DropDeleteSelection(YOMObject* selection)
{
    if (selection == nullptr || m_document.IsNull())
        return;
    // Collected first, because _DragEmpty removes the children from the selection before the
    // objects are taken off the page.
    std::vector<YDKPtr<YOMObject>> members;
    for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (selection->GetChild(i, &child) && !child.IsNull())
            members.push_back(child);
    }
    _DragEmpty(selection);
    YDKPtr<YOMDocument> document(m_document);
    // One change group makes the removals a single change of the document. Objects without a
    // parent, such as pasted ones not yet on a page, are passed over.
    document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& object : members)
    {
        YDKPtr<YOMObject> parent;
        if (object->GetParent(&parent) && !parent.IsNull())
            parent->RemoveChild(object);
    }
    document->EndChangeGroup(0);
}

// Asks with a popup menu and returns the effect picked. 0 means the menu could not be made or was
// closed without a choice, and the drop then does nothing to objects or pages.
uint32_t YSASinglePageWindow::_DropMenuEffect(float x, float y, uint32_t allowed, uint32_t proposed)
{
    YDKPtr<YWSWindow> menu;
    if (g_oWindowTable.IsNull() || m_canvas.IsNull() ||
        !g_oWindowTable->CreateMenu(L"MENU_DRAG_DROP", kDragMenuFlags, m_canvas, &menu) || menu.IsNull())
        return 0;
    const uint16_t copy = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_COPY");
    const uint16_t move = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_MOVE");
    menu->EnableItem(move, (allowed & YWS_DROP_MOVE) != 0 ? 1 : 0);
    ClearDragMenuChoice();
    // The menu runs its own event loop, in which the view or its canvas may be closed, so both are
    // held until it returns.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YWSWindow> canvas(m_canvas);
    // Declared before the listener that points to it, and the listener is removed from the canvas
    // right after the menu closes, so no event reaches a dead callback.
    DragMenuChoice heard;
    YDKPtr<YOSEventListener> listener;
    if (!g_oEventFactory.IsNull() && g_oEventFactory->CreateEventListener(&heard, 0, &listener) &&
        !listener.IsNull())
        canvas->AddCallback(listener);
    const bool chosen = canvas->TrackPopupMenu(menu, x, y) != 0;
    if (!listener.IsNull())
        canvas->RemoveCallback(listener, 1);
    menu->Destroy();
    // 0xFFFF means the view's own command handler stored nothing; the id heard by the listener
    // then fills in.
    if (m_nDragMenuChoice == 0xFFFF && heard.chosen != 0)
        m_nDragMenuChoice = static_cast<uint16_t>(heard.chosen);
    if (!chosen || m_nDragMenuChoice == 0xFFFF)
        return 0;
    if (m_nDragMenuChoice == copy)
        return YWS_DROP_COPY;
    // The move item is disabled when the source does not allow moves, and the same test here keeps
    // a move from being returned in that case.
    if (m_nDragMenuChoice == move)
        return (allowed & YWS_DROP_MOVE) != 0 ? YWS_DROP_MOVE : 0;
    return proposed;
}

void YSASinglePageWindow::_DropPages()
{
    if (m_document.IsNull() || m_droppedObjects.empty())
        return;
    const int32_t current = m_document->GetCurrentPageIndex();
    // The pages go in after the current one: index 2 gives 3. With no current page the index is -1
    // and they go in at 0.
    const uint32_t at = static_cast<uint32_t>(std::max(current, -1) + 1);
    if (m_document->InsertPages(at, DragList(m_droppedObjects), 1))
        m_document->SetCurrentPageIndex(at);
    Invalidate();
}

void YSASinglePageWindow::_DropBackground()
{
    if (!m_droppedObjects.empty())
        _ApplyBackground(m_droppedObjects.front());
}

// A page gives its properties to this page, while any other object becomes the background itself.
void YSASinglePageWindow::_ApplyBackground(YOMObject* source)
{
    if (source == nullptr || m_page.IsNull())
        return;
    if (source->GetType() == YOM_OBJECT_PAGE)
        CopyPageProperties(m_page, source, kDragBackgroundFlags);
    else if (YDKPtr<YOMPage> page = YOMAs<YOMPage>(m_page.Get()))
        page->SetBackground(source, kDragBackgroundMode);
    Invalidate();
}

// Checks and imports the dropped paths in order. Skipped files do not count towards the limit, but
// each file handed to Import does, whatever comes of it.
void YSASinglePageWindow::_DropFiles()
{
    // An import may run dialogs and nested loops: the list is ours.
    const std::vector<std::wstring> paths = m_droppedPaths;
    uint32_t imported = 0;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        const std::wstring& path = paths[i];
        if (imported >= kMaxDroppedFiles)
        {
            // One line for the rest: a drop may name any number of files.
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                    L"Dropped files: %u from %ls on skipped, one drop imports %u at most",
                    static_cast<unsigned>(paths.size() - i), path.c_str(),
                    static_cast<unsigned>(kMaxDroppedFiles));
            break;
        }
        const wchar_t* why = nullptr;
        if (!DragImportable(path, &why))
        {
            YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"Dropped file %ls %ls: skipped", path.c_str(), why);
            continue;
        }
        m_pManager->Import(path.c_str(), YOM_IMPORT_DOCUMENT_FILE);
        ++imported;
    }
}

void YSASinglePageWindow::OnWindowDropDrop(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data,
                                           uint32_t allowed, uint32_t* effect)
{
    // Read before the zero is written, since the same variable carries the proposed effect in and
    // the final one out.
    const uint32_t proposed = effect != nullptr ? *effect : 0;
    if (effect != nullptr)
        *effect = 0;
    if (m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection;
    if (!_DragSelection(L"ERROR: No selection object found!", &selection))
        return;
    YOSPOINT point = m_dragLast;
    const bool finite = std::isfinite(x) && std::isfinite(y) && _ToPagePoint({x, y}, &point);
    const bool trash = finite && IsOverTrashCan({x, y}, false);
    // The mark is removed after the trash test and before any feedback update, so an own drop is
    // treated by its effect and no longer as state 3.
    m_dropTrash.erase(m_nDragInput);
    YDKPtr<YWSWindow> source;
    const bool programDrag = m_pManager->GetDragSource(&source) && !source.IsNull();
    const bool foreignSource = programDrag && source.Get() != m_canvas.Get();
    // Taken now, since the menu and file imports below can run nested loops before it is used
    // again.
    const bool fromElsewhere = !m_bOwnDrag;
    uint32_t chosen = 0;
    bool deleted = false, dropped = false;
    YOMClipboardManager* clipboard = DragClipboard();
    if (m_nDropKind != 0 && finite && clipboard != nullptr)
    {
        if (trash)
        {
            if (foreignSource)
                chosen = YWS_DROP_MOVE; // the source removes what it gave
            else
            {
                // Must come before the deletion. If the hover had reached state 3, the selection
                // is empty, and the change to 0 puts the sources back so that there is something
                // to delete. chosen stays 0, so StartDrag does not remove anything a second time.
                UpdateDragFeedback(selection, data, point.x, point.y, 0);
                selection->SetDragging(0);
                _DropDeleteSelection(selection);
                deleted = true;
            }
        }
        else if (m_nDragButton == kDragSecondaryButton)
            chosen = _DropMenuEffect(x, y, allowed, proposed);
        else
            chosen = clipboard->GetDropEffect(allowed & kDragAllEffects);
        switch (m_nDropKind)
        {
        case YOM_PASTE_PAGES:
            if (chosen != 0 && !foreignSource)
                _DropPages();
            break;
        case YOM_PASTE_PAGE_PROPERTIES:
            if (chosen != 0)
                _DropBackground();
            break;
        case YOM_PASTE_OBJECTS:
            // On the trash can objects go, never onto the page.
            if (deleted || trash)
            {
                UpdateDragFeedback(selection, data, point.x, point.y, 0);
                break;
            }
            // First everything goes back to its start with effect 0, then the flag is turned off.
            // The update with the chosen effect below therefore starts from state 0, selects the
            // right objects and commits their shift.
            UpdateDragFeedback(selection, data, point.x, point.y, 0);
            selection->SetDragging(0);
            if (chosen == 0)
                break;
            if (!m_document.IsNull())
            {
                YDKPtr<YOMDocument> document(m_document);
                document->BeginChangeGroup(0);
                // Inside the change group, because this call moves the objects. With origin (100,
                // 100), a drop at (130, 90) and no grid, each object is offset by (30, -10) and
                // the shift returns to zero.
                UpdateDragFeedback(selection, data, point.x, point.y, chosen);
                if ((m_nFeedbackState == 2 || m_nFeedbackState == 5) && !m_container.IsNull())
                {
                    YDKPtr<YOMObject> layer(m_container);
                    // One vote question at most on a page.
                    for (const YDKPtr<YOMObject>& object : m_droppedObjects)
                        FilterVoteQuestionObject(layer, object);
                    // The filter may keep an object off the page, so the drop counts when at least
                    // one pasted object is found in the layer.
                    for (const YDKPtr<YOMObject>& object : m_droppedObjects)
                        dropped = dropped || layer->IndexOfChild(object) >= 0;
                    _DragSelectObjects(selection, DragList(m_droppedObjects));
                }
                else
                    dropped = m_nFeedbackState == 1;
                if (m_regionManager)
                    m_regionManager->DropObjects(selection, point);
                if (!m_container.IsNull())
                    AddDirtyRect(m_container->GetBoundsAt(nullptr));
                document->EndChangeGroup(0);
            }
            break;
        case YOM_PASTE_DOCUMENTS:
            // Imported whatever the effect; the paths were checked first.
            _DropFiles();
            break;
        default: break;
        }
        // The host window comes to the front only after a drop that had an effect; for objects,
        // something must also have landed.
        if (chosen != 0 && (m_nDropKind != YOM_PASTE_OBJECTS || dropped))
        {
            YDKPtr<YWSWindow> host;
            if (m_pManager->GetParentWindow(&host) && !host.IsNull())
                host->Activate();
        }
    }
    m_dragAnchors.erase(m_nDragInput);
    m_droppedObjects.clear();
    m_droppedPaths.clear();
    selection->SetDragging(0);
    m_nFeedbackState = 0;
    m_dragShift = {0, 0};
    // For an own drag m_bDropActive stays set. StartDrag reads it after the loop to learn that the
    // drop landed here and that the moved objects must not be removed. It also detaches the
    // selection itself.
    if (fromElsewhere)
    {
        m_bDropActive = false;
        DetachInputFromSelection(m_nDragInput, selection);
    }
    // An own drop that deleted nothing is repainted by StartDrag once the loop ends.
    if ((fromElsewhere && m_nDropKind == YOM_PASTE_OBJECTS) || deleted)
    {
        UpdateDirtyRect(false);
        if (deleted)
            Invalidate();
    }
    if (clipboard != nullptr)
        clipboard->ClearDragData(0);
    m_nDropKind = 0;
    // No input owns a drag any more, so stray drop events find no selection. StartDrag keeps its
    // own copy of the input.
    m_nDragInput = 0xFFFF;
    ResumeAnimations();
    if (effect != nullptr)
        *effect = chosen;
}

void YSASinglePageWindow::OnWindowDropFeedback(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data,
                                               uint32_t effect, uint32_t* flag)
{
    if (m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection;
    if (!_DragSelection(L"ERROR: No selection object found for input id %08X!", &selection))
        return;
    // Outside the view the feedback follows the effect the other target reports: a move hides the
    // sources here and a copy shows them again.
    if (!m_bDropActive)
    {
        YOSPOINT point = m_dragLast;
        if (std::isfinite(x) && std::isfinite(y))
            _ToPagePoint({x, y}, &point);
        UpdateDragFeedback(selection, data, point.x, point.y, effect);
        UpdateDirtyRect(false);
    }
    else if (effect == YWS_DROP_MOVE)
    {
        float hot[2] = {0, 0};
        YOMCursorManager* cursors = YOMGlobals().cursorManager.Get();
        YGSImage* image = cursors != nullptr ? cursors->GetCursor(kDragMoveCursor, hot) : nullptr;
        YDKPtr<YGSBitmapImage> bitmap = image != nullptr ? YOMAs<YGSBitmapImage>(image) : YDKPtr<YGSBitmapImage>();
        if (!bitmap.IsNull() && !m_canvas.IsNull())
            m_canvas->SetCursor(bitmap, hot[0], hot[1]);
        // Set even when no cursor image could be found.
        if (flag != nullptr)
            *flag = 2;
    }
}

// ---- the source side

void YSASinglePageWindow::StartDrag(uint32_t input, float x, float y, YOMObject* selection)
{
    if (m_bOwnDrag || selection == nullptr || m_document.IsNull() || m_canvas.IsNull() ||
        g_oWindowFactory.IsNull())
        return;
    // A drop on another notebook may close this one inside the drag loop.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> held(selection);
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOMObject> layer(m_container);
    YDKPtr<YWSWindow> canvas(m_canvas);
    YDKPtr<YWSDataObject> data;
    if (!g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data) || data.IsNull())
        return;
    m_bOwnDrag = true;
    m_nDragInput = input;
    // The selection's objects in their stacking order on the page.
    m_dragSources.clear();
    for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (selection->GetChild(i, &child) && !child.IsNull())
            m_dragSources.push_back(child);
    }
    // Stacking order decides how the objects overlap in the overlay and in the offered data. The
    // stable sort leaves objects of equal index in the order of the selection.
    if (!layer.IsNull())
        std::stable_sort(m_dragSources.begin(), m_dragSources.end(),
                         [&](const YDKPtr<YOMObject>& a, const YDKPtr<YOMObject>& b) {
                             // A collection stands at its first stroke's place.
                             return GetStackIndex(a, layer) < GetStackIndex(b, layer);
                         });
    m_dragSelected = m_dragSources;
    m_dragOrigin = m_dragLast = {x, y};
    m_dragShift = {0, 0};
    // An anchor set before the drag is kept; otherwise the lowest object in the stack becomes the
    // one that snaps to the grid.
    if (m_dragAnchors.count(input) == 0 && !m_dragSources.empty())
        m_dragAnchors[input] = m_dragSources.front();
    YDKPtr<YWSWindow> owner;
    m_pManager->GetParentWindow(&owner);
    data->OfferFormat(YWS_DATA_BITMAP, 0, owner);
    data->OfferFormat(YWS_DATA_PICTURE, 0, owner);
    if (YOMGlobals().objectDataFormat != 0)
        data->OfferFormat(YOMGlobals().objectDataFormat, 0, owner);
    YOMClipboardManager* clipboard = DragClipboard();
    if (clipboard != nullptr)
    {
        // A collection travels as its strokes, as a copy does.
        std::vector<YDKPtr<YOMObject>> offered;
        for (const YDKPtr<YOMObject>& source : m_dragSources)
            for (const YDKPtr<YOMObject>& leaf : GetPageObjectsOf(source))
                offered.push_back(leaf);
        clipboard->SetData(data->GetSource(), YOM_PASTE_OBJECTS, 0, DragList(offered));
    }
    // The drag starts as a move over this view, which matches the selection already holding the
    // sources.
    m_nFeedbackState = 1;
    PauseAnimations();
    // Opened before the loop and closed near the end, so the drop's own group and the removal of
    // the sources fall into one outer change.
    document->BeginChangeGroup(0);
    if (m_regionManager)
        m_regionManager->ClearValidation(selection);

    // Returns when the drag is over. Members may have changed meanwhile, so the code below works
    // from the locals and tests the document before touching the page.
    const uint32_t effect = m_pManager->DoDragDrop(canvas, data, kDragAllEffects);

    const auto gesture = m_gestureUndoGroups.find(input);
    // If the gesture that led to the drag still has a change group open, it is closed here, and
    // its entry goes either way.
    if (gesture != m_gestureUndoGroups.end())
    {
        if (gesture->second)
            document->EndChangeGroup(0);
        m_gestureUndoGroups.erase(gesture);
    }
    ResumeAnimations();
    m_bOwnDrag = false;
    const bool overTrash = m_transientInputs.erase(input) != 0;
    // True when the drag ended on this view: a leave clears the flag, while an own drop leaves it
    // set.
    const bool dropActive = m_bDropActive;
    m_bDropActive = false;
    // The document may have gone with the view's host meanwhile.
    const bool sameDocument = !m_bDestroying && m_document.Get() == document.Get();
    // The drag ended elsewhere or was cancelled. Effect 0 brings back sources hidden by state 3;
    // the input is set for the call because the feedback looks up its trash mark and anchor by it.
    if (!dropActive && sameDocument)
    {
        const uint32_t saved = m_nDragInput;
        m_nDragInput = input;
        UpdateDragFeedback(selection, data, m_dragLast.x, m_dragLast.y, 0);
        m_nDragInput = saved;
    }
    // A move to another target has to take the sources off this page. When the drop landed here,
    // OnWindowDropDrop has already moved them, so they stay. A copy changes nothing.
    if (effect == YWS_DROP_MOVE && sameDocument)
    {
        if (!dropActive)
        {
            _DragEmpty(selection);
            std::vector<YDKPtr<YOMObject>> moved;
            for (const YDKPtr<YOMObject>& source : m_dragSources)
                for (const YDKPtr<YOMObject>& object : GetPageObjectsOf(source))
                    if (!layer.IsNull() && layer->IndexOfChild(object) >= 0)
                        moved.push_back(object);
            if (!moved.empty())
                layer->RemoveObjects(DragList(moved), 1);
        }
        else if (overTrash)
            _DragEmpty(selection);
    }
    if (clipboard != nullptr)
        clipboard->ClearDragData(0);
    data.Release();
    if (input == YSA_INPUT_MOUSE || input == YSA_INPUT_TABLET)
        m_gestureStates.erase(input);
    m_dragSources.clear();
    m_dragSelected.clear();
    m_dragAnchors.erase(input);
    m_nFeedbackState = 0;
    m_dragShift = {0, 0};
    // Called through the local reference even when the view has lost its document, so the group
    // opened before the loop is closed on the same document.
    document->EndChangeGroup(0);
    if (sameDocument)
    {
        UpdateDirtyRect(false);
        Invalidate();
        DetachInputFromSelection(input, selection);
    }
    m_nDragInput = 0xFFFF;
}
