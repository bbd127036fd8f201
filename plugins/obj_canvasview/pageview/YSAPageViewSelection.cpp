// Selection bookkeeping of the page view: a selection object per selecting
// input, update brackets per editor tools, clearing and the queries the
// commands ask.
#include <algorithm>
#include <cstring>

#include "YDKUtils.h"
#include "yom/YOMFacets.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMCodes.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMObjectModel.h"

namespace
{
// These type codes are compared whole with GetType(), not used as bit masks, although each is a
// single bit.
constexpr uint32_t kSelectionTypeGroup = 256;
constexpr uint32_t kSelectionTypeMultimedia = 128;
constexpr uint32_t kSelectionTypeCollection = 8192;
constexpr uint32_t kSelectionTypeStroke = 64;
} // namespace

void YSASinglePageWindow::BeginUpdateSelection(uint32_t uid)
{
    // The first bracket of a uid creates its record with a depth of zero, so no registration is
    // needed beforehand.
    ++m_updateCounts[uid].depth;
}

// Brackets nest per uid, and the work is left to the End that brings the depth back to 0. With
// Begin, Begin, End(true), End(false), the depth goes 2, 1, 0 and changed stays 1, so the last End
// still publishes the change although it was passed false itself.
void YSASinglePageWindow::EndUpdateSelection(bool changed, uint32_t uid)
{
    const auto found = m_updateCounts.find(uid);
    if (found == m_updateCounts.end() || found->second.depth == 0)
    {
        // An End without a Begin is logged and dropped; decrementing an unsigned depth of 0 would
        // wrap and the uid's brackets would no longer close.
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"Error - Ending update selection for tools UID %08X before beggining update selection", uid);
        return;
    }
    SelectionCount& count = found->second;
    --count.depth;
    // Counts the Ends that reported a change, not the objects changed; below it matters just
    // whether it is zero.
    if (changed)
        ++count.changed;
    if (count.depth != 0)
        return;
    // The change may have moved, emptied or dropped any selection.
    _AddShownSelectionsDirty();
    // The repaint is asked for at the end of each outermost bracket, even when no End reported a
    // change.
    UpdateDirtyRect(false);
    // The tablet's tool is the view's own; other tools are their tool set's.
    YDKPtr<YOMEditorTools> tools;
    // Stays 0 when no tool set answers to the uid; the test below then treats it like any other
    // tool that is not the selection tool.
    uint32_t tool = 0;
    if (uid == GetInputToolsUid(YSA_INPUT_TABLET))
        tool = m_nTabletToolCode;
    else if (GetEditorToolsFromUID(uid, &tools) && !tools.IsNull())
        tool = tools->GetTool(nullptr);
    // With the selection tool active the properties are pushed even without a change. With another
    // tool an unchanged bracket ends here, which keeps the push from switching that tool set to
    // the selection tool.
    if (tool != YOM_TOOL_SELECTION && count.changed == 0)
    {
        count = SelectionCount{};
        return;
    }
    // The editor's text has the tools' style while it is open: the change
    // waits for the next bracket.
    if (IsTextEditing())
        return;
    // The reset comes after the text editing test on purpose: returning there leaves changed as it
    // was, so a later bracket closed with false still publishes the postponed change.
    count = SelectionCount{};
    // The tools and the hosts' controls follow the selection once per bracket.
    _PushSelectionProperties(uid, tools);
    UpdateSelectionCommandStates();
}

// For the tablet's uid EndUpdateSelection hands over null tools, so the selection's properties are
// refreshed but no tool set is written.
void YSASinglePageWindow::_PushSelectionProperties(uint32_t uid, YOMEditorTools* tools)
{
    // Zeros are what the tools receive when there is no selection, its update fails or an input is
    // transient. The first two properties keep their low six bits, so 0x45 becomes 0x05; the
    // others pass unmasked.
    uint32_t values[YOM_SELECTION_PROPERTY_COUNT] = {};
    YDKPtr<YOMObject> selection;
    // A gesture's passing selection shows no style.
    if (m_transientInputs.empty() && _CmdToolsSelection(uid, &selection) &&
        selection->UpdateSelectionProperties(0))
        for (uint32_t i = 0; i < YOM_SELECTION_PROPERTY_COUNT; ++i)
            values[i] = selection->GetSelectionProperty(i) & (i < 2 ? 0x3Fu : 0xFFFFFFFFu);
    if (tools == nullptr)
        return;
    // A changed selection puts the tool set on the selection tool whatever it had before. Callers
    // that must leave another tool active have to close their bracket with false.
    tools->SetTool(YOM_TOOL_SELECTION);
    SetToolsSelectionProperties(tools, values);
}

void YSASinglePageWindow::SetToolsSelectionProperties(YOMEditorTools* tools, const uint32_t* values)
{
    // Null values stand for a style of all zeros.
    static const uint32_t kNone[YOM_SELECTION_PROPERTY_COUNT] = {};
    const uint32_t* v = values != nullptr ? values : kNone;
    // Slot 2 carries the bit pattern of a float in a uint32_t, so it is copied bytewise:
    // 0x3F800000 gives a width of 1.0, where a numeric cast would give 1065353216.
    float width = 0;
    static_assert(sizeof(width) == sizeof(v[2]), "float of 32 bits");
    std::memcpy(&width, &v[2], sizeof(width));
    tools->SetStyle(v[0], v[1], width, v[3], v[4], v[5], v[6], static_cast<uint8_t>(v[7]));
}

uint32_t YSASinglePageWindow::GetUpdateDepth(uint32_t uid) const
{
    // Looks up with find, since operator[] would add a record for each uid that is merely asked
    // about.
    const auto found = m_updateCounts.find(uid);
    return found != m_updateCounts.end() ? found->second.depth : 0;
}

bool YSASinglePageWindow::GetInputSelection(uint32_t input, YOMObject** out)
{
    *out = nullptr;
    const auto found = m_inputSelections.find(input);
    if (found == m_inputSelections.end() || found->second == nullptr)
        return false;
    // The caller receives a reference of its own and has to release it; on false *out is null.
    found->second->Retain();
    *out = found->second;
    return true;
}

bool YSASinglePageWindow::GetFreeSelection(YOMObject** out)
{
    *out = nullptr;
    // Free means that no input is attached, not that it is empty: the selection returned may still
    // hold children.
    for (const YDKPtr<YOMObject>& selection : m_selections)
        if (m_attachedInputs.find(selection->GetId()) == m_attachedInputs.end())
        {
            *out = YDKPtr<YOMObject>(selection).Detach();
            return true;
        }
    YDKPtr<YOMObject> made;
    if (m_document.IsNull() || !_MakeSelection(&made))
        return false;
    // The list takes its own reference before Detach hands the other one to the caller.
    m_selections.push_back(made);
    *out = made.Detach();
    return true;
}

// Keeps the maps in step: m_inputSelections leads from input to selection, while m_attachedInputs,
// m_selectionInputs, m_ownerTools and m_ownerInputs are keyed by selection id. Several inputs may
// share one selection; the latest to attach becomes its owner.
void YSASinglePageWindow::AttachInputToSelection(uint32_t input, YOMObject* selection)
{
    if (selection == nullptr)
        return;
    // An input holds one selection at most.
    const auto held = m_inputSelections.find(input);
    if (held != m_inputSelections.end() && held->second != selection)
        DetachInputFromSelection(input, held->second);
    const uint32_t id = selection->GetId();
    m_inputSelections[input] = selection;
    m_selectionInputs[id] = input;
    std::vector<uint32_t>& inputs = m_attachedInputs[id];
    // Attaching the same pair again must not list the input twice.
    if (std::find(inputs.begin(), inputs.end(), input) == inputs.end())
        inputs.push_back(input);
    const uint32_t uid = GetInputToolsUid(input);
    // Without a tools uid for the input, an earlier owner tool set stays recorded.
    if (uid != 0xFFFFFFFFu)
        m_ownerTools[id] = uid;
    // The owner entries outlive the detaching of the input; they go when the selection is cleared.
    m_ownerInputs[id] = input;
}

void YSASinglePageWindow::DetachInputFromSelection(uint32_t input, YOMObject* selection)
{
    // The input loses whatever selection it holds, even when the selection passed is null or
    // another one.
    m_inputSelections.erase(input);
    if (selection == nullptr)
        return;
    const uint32_t id = selection->GetId();
    const auto attached = m_attachedInputs.find(id);
    if (attached == m_attachedInputs.end())
        return;
    std::vector<uint32_t>& inputs = attached->second;
    inputs.erase(std::remove(inputs.begin(), inputs.end(), input), inputs.end());
    // The per-selection entries go with the last input, and a missing m_attachedInputs entry is
    // what makes a selection free for GetFreeSelection. The inputs reference is dead once the
    // entry is erased.
    if (inputs.empty())
    {
        m_attachedInputs.erase(attached);
        m_selectionInputs.erase(id);
    }
}

void YSASinglePageWindow::DetachSelection(YOMObject* selection)
{
    // Collected first, because DetachInputFromSelection erases from the map that this loop walks.
    std::vector<uint32_t> inputs;
    for (const auto& entry : m_inputSelections)
        if (entry.second == selection)
            inputs.push_back(entry.first);
    for (uint32_t input : inputs)
        DetachInputFromSelection(input, selection);
}

uint32_t YSASinglePageWindow::GetNumberOfInputsDown(uint32_t excluded) const
{
    uint32_t count = 0;
    // Records of type 2 count whether or not they are down; those of type 1 count while down. The
    // excluded input lets a caller ask about the others.
    for (const auto& record : m_inputRecords)
        if (record.first != excluded && (record.second.type == 2 || (record.second.type == 1 && record.second.down)))
            ++count;
    return count;
}

// Without force, selections attached to an input are left alone. With force all of them are
// emptied and detached, which is refused while inputs are down because a running gesture would
// lose its selection.
void YSASinglePageWindow::ClearCurrentSelections(bool force)
{
    if (force && AreInputsDown())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"ClearCurrentSelections called with force while inputs are down!");
        return;
    }
    // The uids are copied so that the closing loop ends exactly the brackets opened here, even if
    // the set of editor tools changes in between.
    std::vector<uint32_t> uids;
    YDKPtr<YOSArray> all;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (manager != nullptr && manager->GetAllEditorTools(&all) && !all.IsNull())
        for (uint32_t i = 0; i < all->GetCount(); ++i)
        {
            YOSInterface* item = nullptr; // lent by the array
            YDKPtr<YOMEditorTools> tools = all->GetAt(i, &item) ? YOMAs<YOMEditorTools>(item) : nullptr;
            if (!tools.IsNull())
                uids.push_back(tools->GetUID());
        }
    // A bracket is opened for every tool set found before anything is removed, so each is told
    // once, after all selections are done.
    for (uint32_t uid : uids)
        BeginUpdateSelection(uid);
    // The loop erases from m_selections, so it walks a copy, whose references also keep the erased
    // objects alive until the end.
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
    {
        const uint32_t id = selection->GetId();
        if (!force && m_attachedInputs.find(id) != m_attachedInputs.end())
            continue;
        m_ownerTools.erase(id);
        m_ownerInputs.erase(id);
        // Its frame and handles go from the screen with it.
        if (selection->GetChildCount() > 0)
            AddSelectionDirtyRect(selection);
        // Removing from the end leaves the indexes of the remaining children unchanged.
        while (selection->GetChildCount() > 0)
            selection->RemoveChildAt(selection->GetChildCount() - 1);
        if (force)
            DetachSelection(selection);
        // The last selection object is kept, empty.
        if (m_selections.size() >= 2)
        {
            // With three selections and force, the list shrinks from 3 to 2 to 1 and the third
            // stays, emptied. Without force the one that stays may be an attached selection with
            // its children intact.
            DetachSelection(selection);
            m_selections.erase(std::find(m_selections.begin(), m_selections.end(), selection));
        }
    }
    for (uint32_t uid : uids)
    {
        YDKPtr<YOMEditorTools> tools;
        // Just the tool sets on the selection tool report a change. Reporting one for a pen tool,
        // say, would make the push switch it to the selection tool.
        const bool selecting = GetEditorToolsFromUID(uid, &tools) && tools->GetTool(nullptr) == YOM_TOOL_SELECTION;
        EndUpdateSelection(selecting, uid);
    }
}

void YSASinglePageWindow::DeselectAll()
{
    // Keeps the view alive until the method returns, whatever the calls below release.
    YDKPtr<YOMView> hold(this);
    // Marked while the selections still have their children. If inputs are down, the forced clear
    // refuses and this repaint request is all that happens.
    for (const YDKPtr<YOMObject>& selection : m_selections)
        AddSelectionDirtyRect(selection);
    ClearCurrentSelections(true);
}

// Answers by the number of the question; kind 2 and unknown kinds give 0. During a text edit kinds
// 0 and 1 ask about the selected text and every other kind is false.
YOSBOOL YSASinglePageWindow::QuerySelection(uint32_t kind)
{
    // While text is edited only the edited text's selection counts.
    if (m_pCommandEditor != nullptr)
        return kind == 0 ? !m_pCommandEditor->HasSelectedText() : kind == 1 && m_pCommandEditor->HasSelectedText();
    // The largest child count of a single selection, not the sum. Two selections of one object
    // each give n = 1, so kind 19 is false, and kinds 6 and 20 are false too because they need
    // exactly one selection.
    uint32_t n = 0;
    bool group = false, several = false;
    for (const YDKPtr<YOMObject>& selection : m_selections)
    {
        n = std::max(n, selection->GetChildCount());
        for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (!selection->GetChild(i, &child) || child.IsNull())
                continue;
            group = group || child->GetType() == kSelectionTypeGroup;
            // Looks at the first child alone: a single collection of four children counts as
            // several, so kind 3 is true for it with n = 1.
            if (i == 0 && child->GetType() == kSelectionTypeCollection && child->GetChildCount() > 1)
                several = true;
        }
    }
    const bool one = m_selections.size() == 1 && n == 1;
    switch (kind)
    {
    case 0: return n == 0;
    case 1:
    case 5:
    case 15:
    case 17: return n > 0;
    case 3: return n >= 2 || (n == 1 && several);
    case 4: return n > 0 && group;
    case 6:
    {
        YDKPtr<YOMObject> child;
        return one && m_selections[0]->GetChild(0, &child) && child->GetType() != kSelectionTypeMultimedia;
    }
    case 19: return n > 1;
    case 20:
    {
        YDKPtr<YOMObject> child;
        return one && m_selections[0]->GetChild(0, &child) && !child.IsNull();
    }
    case 7:
    // The recognition query is skipped when nothing is selected.
    case 8: return n > 0 && _QueryRecognition(kind);
    case 16: return _AnyObjectLocked();
    default: return 0; // 2
    }
}

// A null, locked or animating object still empties the selection, so this can also serve to
// deselect.
void YSASinglePageWindow::SelectOnly(YOMObject* selection, YOMObject* object, uint32_t uid)
{
    if (selection == nullptr)
        return;
    BeginUpdateSelection(uid);
    selection->RemoveAllChildren();
    if (object != nullptr && IsSelectable(object))
        selection->AddChild(object);
    EndUpdateSelection(true, uid);
}

// A stroke is merged with a stroke or unrotated collection already selected, so that strokes end
// up in one collection; other objects are simply appended. With S1 selected, adding S2 removes S1
// and adds a collection of both.
void YSASinglePageWindow::AddToSelection(YOMObject* selection, YOMObject* object, uint32_t uid)
{
    if (selection == nullptr || object == nullptr || !IsSelectable(object))
        return;
    BeginUpdateSelection(uid);
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    YDKPtr<YOMObject> candidate;
    // There is no break in the search, so the last suitable child wins, and its index is kept for
    // putting it back.
    int32_t at = -1;
    if (object->GetType() == kSelectionTypeStroke && factory != nullptr)
        for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (!selection->GetChild(i, &child) || child.IsNull())
                continue;
            float angle = 0;
            // The new collection is built from the strokes alone and is given no angle, so a
            // rotated one is not taken apart. The tolerance of 0.0001 absorbs rounding; a failed
            // geometry query counts as rotated.
            const bool unrotated = child->GetType() == kSelectionTypeCollection &&
                                   child->GetGeometry(nullptr, nullptr, &angle) && angle > -0.0001f &&
                                   angle < 0.0001f;
            if (child->GetType() == kSelectionTypeStroke || unrotated)
            {
                candidate = child;
                at = static_cast<int32_t>(i);
            }
        }
    YDKPtr<YOSList> strokes;
    // The candidate is set just for a stroke with a factory at hand, so factory needs no second
    // test inside this branch.
    if (!candidate.IsNull() && CollectLeafObjects(candidate, &strokes) && !strokes.IsNull() &&
        strokes->GetCount() > 0)
    {
        selection->RemoveChildAt(static_cast<uint32_t>(at));
        strokes->AddTail(object);
        YDKPtr<YOMObject> layer(m_container);
        YDKPtr<YOSList> ordered;
        // The layer's order replaces the order of selecting, but a result of a different length is
        // ignored, as it would drop or add strokes.
        if (!layer.IsNull() && GetSelectedChildrenInOrder(layer, strokes, &ordered) && !ordered.IsNull() &&
            ordered->GetCount() == strokes->GetCount())
            strokes = ordered;
        YDKPtr<YOMObject> collection;
        if (factory->CreateStrokeCollection(nullptr, strokes, &collection) && !collection.IsNull())
        {
            collection->AttachToSelection(selection);
            selection->AddChild(collection);
        }
        else
        {
            // No collection: the strokes stay selected one by one.
            selection->InsertChild(candidate, static_cast<uint32_t>(at));
            selection->AddChild(object);
        }
    }
    else
        selection->AddChild(object);
    EndUpdateSelection(true, uid);
}

namespace
{
// Same test as in AddToSelection; null and unreadable geometry give false.
bool SelectionUnrotatedCollection(YOMObject* object)
{
    float angle = 0;
    return object != nullptr && object->GetType() == kSelectionTypeCollection &&
           object->GetGeometry(nullptr, nullptr, &angle) && angle > -0.0001f && angle < 0.0001f;
}

// The selectable objects of a list, in a new list.
YDKPtr<YOSList> SelectionSelectable(YSASinglePageWindow* view, YOSList* objects)
{
    // Filters into a new list, so the caller's list is not altered. Null input gives an empty
    // list, and callers also check for a null result.
    YDKPtr<YOSList> kept = YOMNewList();
    if (objects == nullptr || kept.IsNull())
        return kept;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
        if (view->IsSelectable(object))
            kept->AddTail(object);
    return kept;
}
} // namespace

bool YSASinglePageWindow::IsObjectAnimating(YOMObject* object)
{
    // While this flag is set every object counts as animating, so nothing can be newly selected
    // through IsSelectable.
    if (m_bAnimationPending)
        return true;
    YDKPtr<YOMAnimation> animation = YOMAs<YOMAnimation>(object);
    return !animation.IsNull() && animation->IsRunning(0xFFFFFFFFu) != 0;
}

// Guards adding, not removing: an object locked after it was selected can still be taken out.
bool YSASinglePageWindow::IsSelectable(YOMObject* object)
{
    return object != nullptr && !IsObjectAnimating(object) && !IsObjectLocked(object);
}

bool YSASinglePageWindow::IsInSelection(YOMObject* selection, YOMObject* object)
{
    if (selection == nullptr || object == nullptr)
        return false;
    YDKPtr<YOMObject> found;
    if (selection->FindChild(object->GetId(), &found) && !found.IsNull())
        return true;
    // Strokes merged into a collection are no longer direct children, so each child collection is
    // searched too. Children of other types, such as groups, are not searched here.
    for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (selection->GetChild(i, &child) && !child.IsNull() && child->GetType() == kSelectionTypeCollection &&
            child->FindChild(object->GetId(), &found) && !found.IsNull())
            return true;
    }
    return false;
}

bool YSASinglePageWindow::FindSelectionOf(YOMObject* object, YOMObject** out)
{
    *out = nullptr;
    // The first match wins and is returned with a reference for the caller. A null object matches
    // nothing.
    for (const YDKPtr<YOMObject>& selection : m_selections)
        if (IsInSelection(selection, object))
        {
            *out = YDKPtr<YOMObject>(selection).Detach();
            return true;
        }
    return false;
}

// What happens to a stroke's collection depends on the rest: taking S2 from {S1, S2, S3} leaves a
// new collection of S1 and S3, taking it from {S1, S2} leaves S1 as a plain child, and an empty
// rest adds nothing.
void YSASinglePageWindow::RemoveFromSelection(YOMObject* selection, YOMObject* object, uint32_t uid)
{
    if (selection == nullptr || object == nullptr)
        return;
    BeginUpdateSelection(uid);
    if (object->GetType() == kSelectionTypeStroke)
    {
        // A stroke leaves the collection that holds it; the rest stay
        // selected, as one collection while there are several.
        for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            YDKPtr<YOSList> leaves;
            // Rotated collections are passed over, as rebuilding them would lose their angle.
            if (!selection->GetChild(i, &child) || !SelectionUnrotatedCollection(child) ||
                !CollectLeafObjects(child, &leaves) || leaves.IsNull())
                continue;
            YDKPtr<YOSList> rest = YOMNewList();
            bool held = false;
            for (const YDKPtr<YOMObject>& leaf : YOMObjectsOf(leaves))
            {
                if (leaf->GetId() == object->GetId())
                    held = true;
                else
                    rest->AddTail(leaf);
            }
            if (!held)
                continue;
            // Shifts the later children, which is harmless to the loop because every path from
            // here returns.
            selection->RemoveChildAt(i);
            if (rest->GetCount() == 1)
                selection->AddChild(YOMObjectsOf(rest)[0]);
            else if (rest->GetCount() > 1)
            {
                YDKPtr<YOSList> ordered;
                YDKPtr<YOMObject> collection;
                YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
                if (!m_container.IsNull() && GetSelectedChildrenInOrder(m_container, rest, &ordered) &&
                    !ordered.IsNull() && ordered->GetCount() == rest->GetCount())
                    rest = ordered;
                if (factory != nullptr && factory->CreateStrokeCollection(nullptr, rest, &collection) &&
                    !collection.IsNull())
                {
                    collection->AttachToSelection(selection);
                    selection->AddChild(collection);
                }
                else
                    selection->AddChildren(rest, 1);
            }
            EndUpdateSelection(true, uid);
            return;
        }
    }
    // Reached by objects other than strokes, and by strokes that no unrotated collection holds,
    // such as one selected by itself.
    selection->RemoveChild(object);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::AddListToSelection(YOMObject* selection, YOSList* objects, uint32_t uid)
{
    if (selection == nullptr)
        return;
    BeginUpdateSelection(uid);
    YDKPtr<YOSList> kept = SelectionSelectable(this, objects);
    // Strokes are added as they come, without the merging that AddToSelection does.
    if (!kept.IsNull() && kept->GetCount() > 0)
        selection->AddChildren(kept, 1);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::ReplaceSelection(YOMObject* selection, uint32_t uid, YOSList* objects)
{
    if (selection == nullptr)
        return;
    BeginUpdateSelection(uid);
    // The old children go first, and a null or fully filtered list leaves the selection empty.
    selection->RemoveAllChildren();
    YDKPtr<YOSList> kept = SelectionSelectable(this, objects);
    if (objects != nullptr && !kept.IsNull() && kept->GetCount() > 0)
        selection->AddChildren(kept, 1);
    EndUpdateSelection(true, uid);
}

// Toggles against the stored snapshot, not the current selection. An object in the snapshot is
// removed and another is added, so repeating the call for the same object during a gesture does
// not flip it back.
void YSASinglePageWindow::ToggleWithPrevious(uint32_t input, YOMObject* selection, YOMObject* object)
{
    const uint32_t uid = GetInputToolsUid(input);
    if (!_HasToolsUid(input) || selection == nullptr || object == nullptr)
        return;
    BeginUpdateSelection(uid);
    if (WasPreviouslySelected(input, object))
        RemoveFromSelection(selection, object, uid);
    else if (IsSelectable(object))
        selection->AddChild(object);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::ToggleListWithPrevious(uint32_t input, YOMObject* selection, YOSList* objects)
{
    const uint32_t uid = GetInputToolsUid(input);
    if (!_HasToolsUid(input) || selection == nullptr || objects == nullptr)
        return;
    // The outer bracket covers the whole list: each object opens and closes nested ones of the
    // same uid, and the tools are updated once at the end.
    BeginUpdateSelection(uid);
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(objects))
        ToggleWithPrevious(input, selection, object);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::StorePreviousSelection(uint32_t input)
{
    YDKPtr<YOMObject> selection;
    if (!GetInputSelection(input, &selection))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"StorePreviousSelection: ERROR: No selection object found!");
        return;
    }
    // The snapshot holds references to the children, so they outlive their removal from the
    // selection. A collection is stored as one entry, and a new snapshot replaces the input's old
    // one.
    std::vector<YDKPtr<YOMObject>>& stored = m_previousSelections[input];
    stored.clear();
    for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (selection->GetChild(i, &child) && !child.IsNull())
            stored.push_back(child);
    }
}

void YSASinglePageWindow::RestorePreviousSelection(uint32_t input)
{
    const auto stored = m_previousSelections.find(input);
    if (stored == m_previousSelections.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"RestorePreviousSelection: ERROR: No previous selection found!");
        return;
    }
    YDKPtr<YOMObject> selection;
    if (!GetInputSelection(input, &selection))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this), L"RestorePreviousSelection: ERROR: No selection object found!");
        return;
    }
    const uint32_t uid = GetInputToolsUid(input);
    if (!_HasToolsUid(input))
        return;
    // Copied so that the loop does not depend on the map entry while the selection changes. The
    // snapshot itself stays stored until it is replaced or cleared.
    const std::vector<YDKPtr<YOMObject>> objects = stored->second;
    BeginUpdateSelection(uid);
    ReplaceSelection(selection, uid, nullptr);
    // Going through AddToSelection applies today's rules: objects locked or animating by now do
    // not come back, and two strokes stored separately may return as one collection.
    for (const YDKPtr<YOMObject>& object : objects)
        AddToSelection(selection, object, uid);
    EndUpdateSelection(true, uid);
}

bool YSASinglePageWindow::WasPreviouslySelected(uint32_t input, YOMObject* object)
{
    const auto stored = m_previousSelections.find(input);
    if (stored == m_previousSelections.end() || object == nullptr)
        return false;
    const uint32_t id = object->GetId();
    for (const YDKPtr<YOMObject>& each : stored->second)
    {
        YDKPtr<YOMObject> found;
        // Also looks inside stored collections, because a stroke may have been selected as part of
        // one.
        if (each->GetId() == id ||
            (each->GetType() == kSelectionTypeCollection && each->FindChild(id, &found) && !found.IsNull()))
            return true;
    }
    return false;
}

void YSASinglePageWindow::ClearPreviousSelection(uint32_t input)
{
    m_previousSelections.erase(input);
}

// The children are removed in any case, but the selection object is detached and dropped just when
// no input is down, since an active input may still be using it.
void YSASinglePageWindow::ClearSelection(YOMObject* selection, uint32_t uid)
{
    if (selection == nullptr)
        return;
    // Detaching and erasing below may release the other references, and the pointer is used until
    // then.
    YDKPtr<YOMObject> keep(selection);
    BeginUpdateSelection(uid);
    // Must come before the children are removed, while the area they cover can still be
    // determined.
    AddSelectionDirtyRect(selection);
    selection->RemoveAllChildren();
    if (AreInputsDown())
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"ClearSelection: ClearSelection called with force while inputs are down!");
    else
    {
        const uint32_t id = selection->GetId();
        m_ownerTools.erase(id);
        m_ownerInputs.erase(id);
        DetachSelection(selection);
        const auto found = std::find(m_selections.begin(), m_selections.end(), keep);
        // One selection object stays in the list, as in ClearCurrentSelections.
        if (m_selections.size() > 1 && found != m_selections.end())
            m_selections.erase(found);
    }
    YDKPtr<YOMEditorTools> tools;
    // A tool set on another tool gets false, so that the push does not switch it to the selection
    // tool. An unknown uid counts as changed.
    const bool other = GetEditorToolsFromUID(uid, &tools) && tools->GetTool(nullptr) != YOM_TOOL_SELECTION;
    EndUpdateSelection(!other, uid);
}
