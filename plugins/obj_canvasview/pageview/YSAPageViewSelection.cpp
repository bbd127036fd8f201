// Selection bookkeeping of the page view: a selection object per selecting
// input, update brackets per editor tools, clearing and the queries the
// commands ask.
#include <algorithm>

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
constexpr uint32_t kSelectionTypeGroup = 256;
constexpr uint32_t kSelectionTypeMultimedia = 128;
constexpr uint32_t kSelectionTypeCollection = 8192;
constexpr uint32_t kSelectionTypeStroke = 64;
} // namespace

void YSASinglePageWindow::BeginUpdateSelection(uint32_t uid)
{
    ++m_updateCounts[uid].depth;
}

void YSASinglePageWindow::EndUpdateSelection(bool changed, uint32_t uid)
{
    const auto found = m_updateCounts.find(uid);
    if (found == m_updateCounts.end() || found->second.depth == 0)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"Error - Ending update selection for tools UID %08X before beggining update selection", uid);
        return;
    }
    SelectionCount& count = found->second;
    --count.depth;
    if (changed)
        ++count.changed;
    if (count.depth != 0)
        return;
    // The owning tools show the selection's properties once per change;
    // the properties themselves come with the object gestures.
    count = SelectionCount{};
    UpdateDirtyRect(false);
}

uint32_t YSASinglePageWindow::GetUpdateDepth(uint32_t uid) const
{
    const auto found = m_updateCounts.find(uid);
    return found != m_updateCounts.end() ? found->second.depth : 0;
}

bool YSASinglePageWindow::GetInputSelection(uint32_t input, YOMObject** out)
{
    *out = nullptr;
    const auto found = m_inputSelections.find(input);
    if (found == m_inputSelections.end() || found->second == nullptr)
        return false;
    found->second->Retain();
    *out = found->second;
    return true;
}

bool YSASinglePageWindow::GetFreeSelection(YOMObject** out)
{
    *out = nullptr;
    for (const YDKPtr<YOMObject>& selection : m_selections)
        if (m_attachedInputs.find(selection->GetId()) == m_attachedInputs.end())
        {
            *out = YDKPtr<YOMObject>(selection).Detach();
            return true;
        }
    YDKPtr<YOMObject> made;
    if (m_document.IsNull() || !_MakeSelection(&made))
        return false;
    m_selections.push_back(made);
    *out = made.Detach();
    return true;
}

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
    if (std::find(inputs.begin(), inputs.end(), input) == inputs.end())
        inputs.push_back(input);
    const uint32_t uid = GetInputToolsUid(input);
    if (uid != 0xFFFFFFFFu)
        m_ownerTools[id] = uid;
    m_ownerInputs[id] = input;
}

void YSASinglePageWindow::DetachInputFromSelection(uint32_t input, YOMObject* selection)
{
    m_inputSelections.erase(input);
    if (selection == nullptr)
        return;
    const uint32_t id = selection->GetId();
    const auto attached = m_attachedInputs.find(id);
    if (attached == m_attachedInputs.end())
        return;
    std::vector<uint32_t>& inputs = attached->second;
    inputs.erase(std::remove(inputs.begin(), inputs.end(), input), inputs.end());
    if (inputs.empty())
    {
        m_attachedInputs.erase(attached);
        m_selectionInputs.erase(id);
    }
}

void YSASinglePageWindow::DetachSelection(YOMObject* selection)
{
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
    for (const auto& record : m_inputRecords)
        if (record.first != excluded && (record.second.type == 2 || (record.second.type == 1 && record.second.down)))
            ++count;
    return count;
}

void YSASinglePageWindow::ClearCurrentSelections(bool force)
{
    if (force && AreInputsDown())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"ClearCurrentSelections called with force while inputs are down!");
        return;
    }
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
    for (uint32_t uid : uids)
        BeginUpdateSelection(uid);
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
    {
        const uint32_t id = selection->GetId();
        if (!force && m_attachedInputs.find(id) != m_attachedInputs.end())
            continue;
        m_ownerTools.erase(id);
        m_ownerInputs.erase(id);
        while (selection->GetChildCount() > 0)
            selection->RemoveChildAt(selection->GetChildCount() - 1);
        if (force)
            DetachSelection(selection);
        // The last selection object is kept, empty.
        if (m_selections.size() >= 2)
        {
            DetachSelection(selection);
            m_selections.erase(std::find(m_selections.begin(), m_selections.end(), selection));
        }
    }
    for (uint32_t uid : uids)
    {
        YDKPtr<YOMEditorTools> tools;
        const bool selecting = GetEditorToolsFromUID(uid, &tools) && tools->GetTool(nullptr) == YOM_TOOL_SELECTION;
        EndUpdateSelection(selecting, uid);
    }
}

void YSASinglePageWindow::DeselectAll()
{
    YDKPtr<YOMView> hold(this);
    for (const YDKPtr<YOMObject>& selection : m_selections)
        AddDirtyRect(selection->GetBoundsAt(nullptr));
    ClearCurrentSelections(true);
}

YOSBOOL YSASinglePageWindow::QuerySelection(uint32_t kind)
{
    // While text is edited only the edited text's selection counts.
    if (m_pCommandEditor != nullptr)
        return kind == 0 ? !m_pCommandEditor->HasSelectedText() : kind == 1 && m_pCommandEditor->HasSelectedText();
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
    case 8: return n > 0 && _QueryRecognition(kind);
    case 16: return _AnyObjectLocked();
    default: return 0; // 2
    }
}

void YSASinglePageWindow::SelectOnly(YOMObject* selection, YOMObject* object, uint32_t uid)
{
    if (selection == nullptr)
        return;
    BeginUpdateSelection(uid);
    selection->RemoveAllChildren();
    if (object != nullptr)
        selection->AddChild(object);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::AddToSelection(YOMObject* selection, YOMObject* object, uint32_t uid)
{
    if (selection == nullptr || object == nullptr)
        return;
    BeginUpdateSelection(uid);
    YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
    YDKPtr<YOMObject> candidate;
    int32_t at = -1;
    if (object->GetType() == kSelectionTypeStroke && factory != nullptr)
        for (uint32_t i = 0; i < selection->GetChildCount(); ++i)
        {
            YDKPtr<YOMObject> child;
            if (!selection->GetChild(i, &child) || child.IsNull())
                continue;
            float angle = 0;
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
    if (!candidate.IsNull() && CollectLeafObjects(candidate, &strokes) && !strokes.IsNull() &&
        strokes->GetCount() > 0)
    {
        selection->RemoveChildAt(static_cast<uint32_t>(at));
        strokes->AddTail(object);
        YDKPtr<YOMObject> layer(m_container);
        YDKPtr<YOSList> ordered;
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
