// Object commands of the page view: delete, cut, copy and paste, select
// all, undo and redo, group and ungroup, lock and unlock, align, stacking
// order, fixed aspect ratio, the fill tool's press and the eraser's radius.
#include <algorithm>
#include <cmath>
#include <functional>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMCodes.h"
#include "YOMDocumentManager.h"
#include "YOMEditorToolsManagerImpl.h"
#include "YOMFileDialogs.h"
#include "YOMHyperlinks.h"
#include "YOMObjectsFromFiles.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMPastePlacement.h"
#include "YSASinglePageWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

// Carries out editing commands on the objects held by m_selections, where each selection is an
// object whose children are the selected items. A typical command checks its preconditions, takes
// a local reference to the view, gathers the objects in stacking order, changes the layer or the
// document, then refills or clears the selections and flushes the dirty rectangles. A stroke
// collection stands in for strokes that are themselves the layer's children, so it is expanded to
// those strokes before the layer is asked to remove, group or reorder anything. Selection contents
// change between BeginUpdateSelection and EndUpdateSelection, both given the UID of the tools that
// own the selection. Edits made of several document changes are put between BeginChangeGroup and
// EndChangeGroup, which must stay paired on every path.
YDKPtr<YOSData> YSACommandsOneByte();

namespace
{
// Type codes from here to kObjectCommandsDocument are compared with GetType() for equality.
// kObjectCommandsRecognitionBit is different: it is a mask tested against the value a tools object
// returns from GetTool.
constexpr uint32_t kObjectCommandsCollection = 0x2000;
constexpr uint32_t kObjectCommandsGroup = 0x100;
constexpr uint32_t kObjectCommandsStroke = 0x40;
constexpr uint32_t kObjectCommandsMultimedia = 0x80;
constexpr uint32_t kObjectCommandsPage = 0x400;
constexpr uint32_t kObjectCommandsDocument = 0x800;
constexpr uint32_t kObjectCommandsRecognitionBit = 0x800000;
// Document manager flags: paste kinds and inserts it allows.
constexpr uint32_t kObjectCommandsBackgrounds = 0x2;
// Not to be confused with kObjectCommandsPage and kObjectCommandsDocument above: those are object
// types, while these are bits of the manager's GetFlags() and are tested with a bitwise and.
constexpr uint32_t kObjectCommandsPages = 0x4;
constexpr uint32_t kObjectCommandsDocuments = 0x8;

// The container wins when there is one; otherwise the page's active child is used. The result is
// null when neither gives a layer, so callers that change the layer test it first.
YDKPtr<YOMObject> ObjectCommandsLayer(YOMObject* container, YOMObject* page)
{
    YDKPtr<YOMObject> layer(container);
    if (layer.IsNull() && page != nullptr)
        page->GetActiveChild(&layer);
    return layer;
}

// Only a collection is expanded. A group comes back whole as a single entry, and a collection
// whose strokes can't be collected comes back as itself.
std::vector<YDKPtr<YOMObject>> ObjectCommandsLeaves(YOMObject* object)
{
    YDKPtr<YOSList> leaves;
    if (object->GetType() == kObjectCommandsCollection && CollectLeafObjects(object, &leaves) && !leaves.IsNull())
        return YOMObjectsOf(leaves);
    return {YDKPtr<YOMObject>(object)};
}

// Sets or removes a one-byte key; a collection passes it to its strokes.
void ObjectCommandsSetByte(YOMObject* object, const wchar_t* key, bool on)
{
    for (const YDKPtr<YOMObject>& each : ObjectCommandsLeaves(object))
        each->SetMetadata(key, on ? YSACommandsOneByte().Get() : nullptr, 0);
}

// One NaN or infinite edge is enough to fail. AlignSelection relies on this, since a single such
// value would spoil the sum and the target for all the other objects.
bool ObjectCommandsFinite(const YOSRECT& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// A null object, a missing key, a value that isn't a string and a null buffer all give an empty
// string, so a caller can't tell "not set" from "set to nothing".
std::wstring ObjectCommandsText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring() : std::wstring(text->GetBuffer());
}

// Null when there is no root object or it doesn't hand out the interface; callers must test the
// result.
YDKPtr<YOMClipboardManager> ObjectCommandsClipboard()
{
    YDKPtr<YOMClipboardManager> clipboard;
    if (!g_oRoot.IsNull())
        g_oRoot->GetInterface(&clipboard);
    return clipboard;
}
} // namespace

// ---- order and selection helpers

int32_t YSASinglePageWindow::GetStackIndex(YOMObject* object, YOMObject* container)
{
    if (object == nullptr || container == nullptr)
        return -1;
    // An object found directly among the children is done here, and so is one that is missing but
    // is no collection, which gives -1.
    const int32_t index = container->IndexOfChild(object);
    if (index >= 0 || object->GetType() != kObjectCommandsCollection)
        return index;
    // A collection that isn't a child of the container takes the place of the first stroke in its
    // leaf list. If that stroke is at index 4, the whole collection counts as 4, wherever its
    // other strokes lie.
    YDKPtr<YOSList> leaves;
    YOSInterface* first = nullptr;
    if (!CollectLeafObjects(object, &leaves) || leaves.IsNull() || !leaves->GetHead(&first))
        return -1;
    YDKPtr<YOMObject> stroke = YOMAs<YOMObject>(first);
    return stroke.IsNull() ? -1 : container->IndexOfChild(stroke);
}

bool YSASinglePageWindow::GetSelectedInStackOrder(YOSList** out)
{
    *out = nullptr;
    // Without a layer GetStackIndex gives -1 for each object, and the list then simply keeps the
    // order in which the selections hold them.
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    std::vector<std::pair<int32_t, YDKPtr<YOMObject>>> ordered;
    for (const YDKPtr<YOMObject>& selection : m_selections)
        for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
        {
            const int32_t index = GetStackIndex(child, layer);
            // Before the first listed object that lies higher.
            auto at = std::find_if(ordered.begin(), ordered.end(),
                                   [&](const std::pair<int32_t, YDKPtr<YOMObject>>& e) { return e.first > index; });
            // This is an insertion sort. The strict comparison puts an equal index behind those
            // already listed: into 2, 5 a 3 goes between them, while another 5 goes last.
            ordered.insert(at, {index, child});
        }
    std::vector<YDKPtr<YOMObject>> objects;
    for (const auto& entry : ordered)
        objects.push_back(entry.second);
    *out = YOMListOf(objects).Detach();
    // Detach has passed the reference to the caller, who must release it. An empty selection is
    // judged by the list's count and not by this return value, as CopySelection does.
    return *out != nullptr;
}

// Does for one selection what GetSelectedInStackOrder does for all of them. With flatten, strokes
// are split out before sorting, so they can mix with other objects: a collection with strokes at 1
// and 4 plus a shape at 3 gives 1, 3, 4. Without it, a collection stays one entry at its first
// stroke's index.
std::vector<YDKPtr<YOMObject>> YSASinglePageWindow::_CmdSelectionObjects(YOMObject* selection, bool flatten)
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    std::vector<std::pair<int32_t, YDKPtr<YOMObject>>> ordered;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
        for (const YDKPtr<YOMObject>& each :
             flatten ? ObjectCommandsLeaves(child) : std::vector<YDKPtr<YOMObject>>{child})
        {
            const int32_t index = GetStackIndex(each, layer);
            auto at = std::find_if(ordered.begin(), ordered.end(),
                                   [&](const std::pair<int32_t, YDKPtr<YOMObject>>& e) { return e.first > index; });
            ordered.insert(at, {index, each});
        }
    std::vector<YDKPtr<YOMObject>> objects;
    for (const auto& entry : ordered)
        objects.push_back(entry.second);
    return objects;
}

uint32_t YSASinglePageWindow::GetCommandToolsUid(uint32_t input)
{
    // 0xFFFFFFFF is also the default tools' own UID: the map decides.
    if (m_inputToolsUids.count(input) != 0 || input == YSA_INPUT_TABLET)
        return GetInputToolsUid(input);
    // For an input that isn't in the map yet, the tools are looked up from the input's last known
    // info. 0xFFFFFFFF is returned when there is no info, no manager or no tools, and in that case
    // nothing is stored.
    const auto info = m_inputInfos.find(input);
    YDKPtr<YOMEditorTools> tools;
    YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
    if (info == m_inputInfos.end() || manager == nullptr || !manager->GetEditorTools(info->second, &tools) ||
        tools.IsNull())
        return 0xFFFFFFFFu;
    // Storing the UID makes the next call for this input take the early return above. It also adds
    // the input to those that _CmdForEachInput serves.
    m_inputToolsUids[input] = tools->GetUID();
    return tools->GetUID();
}

// Finds the UID that must be passed to BeginUpdateSelection and EndUpdateSelection for this
// selection. When it returns false the selection has no recorded owner and *uid is left as it was.
// The selection must not be null.
bool YSASinglePageWindow::_CmdOwnerTools(YOMObject* selection, uint32_t* uid) const
{
    const uint32_t id = selection->GetId();
    const auto tools = m_ownerTools.find(id);
    if (tools != m_ownerTools.end())
    {
        *uid = tools->second;
        return true;
    }
    // The default tools' UID is not kept as an owner: the owner input tells.
    const auto input = m_ownerInputs.find(id);
    if (input == m_ownerInputs.end())
        return false;
    *uid = GetInputToolsUid(input->second);
    return true;
}

void YSASinglePageWindow::_CmdClearSelection(YOMObject* given, uint32_t uid)
{
    // Keeps the selection alive through the method, because its entry in m_selections may be
    // erased below.
    YDKPtr<YOMObject> selection(given);
    BeginUpdateSelection(uid);
    selection->RemoveAllChildren();
    bool changed = true;
    // The children are already gone at this point. While inputs are down, the owner records, the
    // attachment and the list entry are kept, so an input in the middle of a gesture doesn't lose
    // its selection object.
    if (AreInputsDown())
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOMView*>(this),
                L"ClearSelection called with force while inputs are down!");
    else
    {
        const uint32_t id = selection->GetId();
        m_ownerTools.erase(id);
        m_ownerInputs.erase(id);
        DetachSelection(selection);
        // The last selection stays in the list even when it is empty and has no owner, so this
        // method never leaves m_selections empty.
        if (m_selections.size() > 1)
        {
            const auto at = std::find(m_selections.begin(), m_selections.end(), selection);
            if (at != m_selections.end())
                m_selections.erase(at);
        }
    }
    YDKPtr<YOMEditorTools> tools;
    // The change is reported as false only if the tools are found and their current tool is
    // something other than the selection tool. If the lookup fails, it is reported as true.
    if (GetEditorToolsFromUID(uid, &tools) && tools->GetTool(nullptr) != YOM_TOOL_SELECTION)
        changed = false;
    EndUpdateSelection(changed, uid);
}

void YSASinglePageWindow::_CmdReplaceSelection(YOMObject* selection, uint32_t uid,
                                               const std::vector<YDKPtr<YOMObject>>& objects)
{
    if (selection == nullptr)
        return;
    // The old children go first, so the given objects become the whole content. An empty list is
    // valid and leaves the selection empty.
    BeginUpdateSelection(uid);
    selection->RemoveAllChildren();
    if (!objects.empty())
        selection->AddChildren(YOMListOf(objects), 1);
    EndUpdateSelection(true, uid);
}

void YSASinglePageWindow::_CmdForEachInput(const std::function<void(YOMObject*, uint32_t)>& fill)
{
    // The keys are copied before the loop because its body can add to m_inputToolsUids, for
    // example through GetCommandToolsUid, and that must not disturb the iteration.
    std::vector<uint32_t> inputs;
    for (const auto& entry : m_inputToolsUids)
        if (entry.first != YSA_INPUT_TABLET)
            inputs.push_back(entry.first);
    // With no known input except perhaps the tablet, the mouse stands in, so a command such as
    // paste still ends with a selection.
    if (inputs.empty())
        inputs.push_back(YSA_INPUT_MOUSE);
    for (uint32_t input : inputs)
    {
        YDKPtr<YOMObject> selection;
        // Each input gets a selection of its own. When no free one can be had, the remaining
        // inputs are skipped.
        if (!GetFreeSelection(&selection))
            return;
        const uint32_t uid = GetCommandToolsUid(input);
        // The input is attached before fill runs, so the callback works on a selection that
        // already has its owner. The dirty rectangle is added afterwards, when the new content is
        // in place.
        AttachInputToSelection(input, selection);
        fill(selection, uid);
        AddSelectionDirtyRect(selection);
    }
}

void YSASinglePageWindow::_CmdSelectForInputs(const std::vector<YDKPtr<YOMObject>>& objects)
{
    // Every input served receives the same objects, so with two inputs the same object is a child
    // of two selections.
    _CmdForEachInput([&](YOMObject* selection, uint32_t uid) { _CmdReplaceSelection(selection, uid, objects); });
}

// ---- delete, cut, copy, paste

void YSASinglePageWindow::DeleteSelection(YOMObject* given)
{
    if (m_document.IsNull() || m_page.IsNull())
        return;
    // Local references keep the view, document and page alive until the end, whatever the calls
    // below release. They also make sure that the change group is closed on the same document that
    // opened it.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> selection(given);
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOMObject> page(m_page);
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    std::vector<YDKPtr<YOMObject>> objects;
    // A given selection limits the deletion to its own objects; null means the objects of all
    // selections.
    if (!selection.IsNull())
        objects = _CmdSelectionObjects(selection, true);
    else
    {
        YDKPtr<YOSList> all;
        if (GetSelectedInStackOrder(&all) && !all.IsNull())
            for (const YDKPtr<YOMObject>& object : YOMObjectsOf(all))
                for (const YDKPtr<YOMObject>& leaf : ObjectCommandsLeaves(object))
                    objects.push_back(leaf);
    }
    bool open = false;
    for (const YDKPtr<YOMObject>& object : objects)
    {
        // The change group is opened on the first object only, so deleting with nothing selected
        // opens none. The flag then tells whether there is one to close.
        if (!open)
        {
            document->BeginChangeGroup(0);
            open = true;
        }
        ClearObjectAnimation(object, page, true);
    }
    // The bounds are recorded before the removal, as these are the areas that have to be repainted
    // once the objects are gone.
    for (const YDKPtr<YOMObject>& object : objects)
        AddDirtyRect(object->GetBoundsAt(nullptr));
    if (!layer.IsNull() && !objects.empty())
        layer->RemoveObjects(YOMListOf(objects), 1);
    // The selections are emptied inside the change group, after the objects have left the layer.
    uint32_t owner = 0;
    if (!selection.IsNull() && _CmdOwnerTools(selection, &owner))
        _CmdClearSelection(selection, owner);
    else if (selection.IsNull())
        ClearCurrentSelections(true);
    if (open)
        document->EndChangeGroup(0);
    UpdateDirtyRect(false);
}

uint32_t YSASinglePageWindow::CutSelection()
{
    // The copy must come first: it reads the selections, which DeleteSelection empties.
    CopySelection();
    DeleteSelection(nullptr);
    return 1;
}

std::vector<YDKPtr<YOMObject>> YSASinglePageWindow::GetPageObjectsOf(YOMObject* object)
{
    return ObjectCommandsLeaves(object);
}

uint32_t YSASinglePageWindow::CopySelection()
{
    YDKPtr<YOSList> list;
    // With nothing selected the clipboard keeps its present content; only the paste command's
    // state is refreshed at the end.
    if (GetSelectedInStackOrder(&list) && !list.IsNull() && list->GetCount() > 0 && !g_oWindowFactory.IsNull())
    {
        YDKPtr<YOMClipboardManager> clipboard = ObjectCommandsClipboard();
        YDKPtr<YWSDataObject> data;
        YDKPtr<YWSWindow> owner;
        m_pManager->GetParentWindow(&owner);
        if (!clipboard.IsNull() && g_oWindowFactory->CreateDataObject(&data) && !data.IsNull())
        {
            data->SetOwner(owner);
            data->OfferFormat(2, 0, owner);
            data->OfferFormat(3, 0, owner);
            // Zero means there is no format for the program's own objects, so none is offered.
            // PasteClipboard makes the same test before it asks for the format.
            if (YOMGlobals().objectDataFormat != 0)
                data->OfferFormat(YOMGlobals().objectDataFormat, 0, owner);
            // A collection is copied as its strokes: its own copy is no page
            // object and would be lost on the way.
            std::vector<YDKPtr<YOMObject>> objects;
            for (const YDKPtr<YOMObject>& object : YOMObjectsOf(list))
                for (const YDKPtr<YOMObject>& leaf : GetPageObjectsOf(object))
                    objects.push_back(leaf);
            // The data object is filled with the objects before it is handed to the system
            // clipboard below.
            clipboard->SetData(data->GetSource(), YOM_PASTE_OBJECTS, 0, YOMListOf(objects));
            YDKPtr<YWSDataObject> board;
            YDKPtr<YWSClipboard> target;
            if (!g_oWindowSystem.IsNull() && g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
                board->QueryInterface(YOSIdOf<YWSClipboard>(), target.Receive()) && !target.IsNull())
                target->SetDataObject(data);
        }
    }
    UpdatePasteCommandState();
    return 1;
}

int32_t YSASinglePageWindow::GetIndexAfterCurrentPage()
{
    if (m_document.IsNull() || m_page.IsNull())
        return 0;
    // For a current page at index 2 this gives 3, the position right behind it. Without a document
    // or page it gives 0.
    return m_document->IndexOfPage(m_page) + 1;
}

uint32_t YSASinglePageWindow::PasteClipboard()
{
    if (m_document.IsNull() || m_page.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    // Objects can always be pasted; the other kinds depend on the manager's flags. With flags 0x6,
    // pages and page properties are added, but not documents.
    const uint32_t flags = m_pManager->GetFlags();
    uint32_t accepted = YOM_PASTE_OBJECTS;
    if (flags & kObjectCommandsPages)
        accepted |= YOM_PASTE_PAGES;
    if (flags & kObjectCommandsBackgrounds)
        accepted |= YOM_PASTE_PAGE_PROPERTIES;
    if (flags & kObjectCommandsDocuments)
        accepted |= YOM_PASTE_DOCUMENTS;
    YDKPtr<YOSTransform> transform;
    GetViewTransform(3, &transform);
    YDKPtr<YOSList> made;
    YDKPtr<YOSString> fileType;
    YOSBOOL fromFiles = 0;
    // One paste is one undo step.
    document->BeginChangeGroup(0);
    const uint32_t kind =
        InsertObjectsAtPoint(document, YOMListOf({m_page}), static_cast<uint32_t>(GetIndexAfterCurrentPage()),
                             accepted, transform, &made, &fromFiles, &fileType);
    document->EndChangeGroup(0);
    // Failure alone shows no message. The user is told only when the clipboard offers the
    // program's own format or a kind accepted here, so pasting from an empty clipboard stays
    // silent.
    if (kind == YOM_PASTED_NOTHING)
    {
        // Data the clipboard claims to hold that could not be read.
        YDKPtr<YWSDataObject> board;
        YDKPtr<YOMClipboardManager> clipboard = ObjectCommandsClipboard();
        const uint32_t own = YOMGlobals().objectDataFormat;
        const bool offered = !clipboard.IsNull() && !g_oWindowSystem.IsNull() &&
                             g_oWindowSystem->GetClipboard(&board) && !board.IsNull() &&
                             ((own != 0 && board->HasFormat(own)) || clipboard->GetDataKind(board, accepted) != 0);
        if (offered)
        {
            YDKPtr<YWSWindow> parent;
            m_pManager->GetParentWindow(&parent);
            // A file type reported by the insertion selects the multimedia clip message, which
            // names that type. Otherwise the general invalid file message is used.
            const bool clip = !fileType.IsNull() && fileType->GetLength() > 0;
            const std::wstring text =
                clip ? YOMFormatModuleText(L"STR_INVALID_MULTIMEDIA_CLIP_MESSAGE", fileType->GetBuffer())
                     : std::wstring(YOMModuleText(L"STR_INVALID_FILE_MESSAGE"));
            YDKMessageBox(parent, text.c_str(), YOMModuleText(clip ? L"STR_INVALID_CLIP_TITLE" : L"STR_INVALID_FILE_TITLE"),
                          0x40001);
        }
    }
    else if (kind == YOM_PASTED_OBJECTS)
    {
        const std::vector<YDKPtr<YOMObject>> objects = YOMObjectsOf(made);
        // The pasted objects are selected only while the canvas is visible. The old selections are
        // cleared first, so that the selection afterwards consists of the pasted objects.
        if (!objects.empty() && !m_canvas.IsNull() && m_canvas->IsVisible())
        {
            ClearCurrentSelections(true);
            _CmdSelectForInputs(objects);
        }
    }
    else if (kind == YOM_PASTED_PAGES)
    {
        // Several pages may have been inserted; the first of them becomes the current page.
        const std::vector<YDKPtr<YOMObject>> pages = YOMObjectsOf(made);
        if (!pages.empty())
            document->SetCurrentPage(pages.front());
        Invalidate();
    }
    else if (kind == YOM_PASTED_PAGE_PROPERTIES)
        Invalidate();
    else if (kind == YOM_PASTED_DATA)
    {
        // Here the list holds strings and not objects. Each one is passed to the manager's import
        // as a path, and items that aren't strings are skipped.
        for (const YDKPtr<YOSInterface>& item : YOMItemsOf(made))
        {
            YDKPtr<YOSString> path = YOMAs<YOSString>(item);
            if (!path.IsNull())
                m_pManager->Import(path->GetBuffer(), 4);
        }
    }
    UpdateDirtyRect(false);
    return 1;
}

// ---- select all, undo, redo

uint32_t YSASinglePageWindow::SelectAll()
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (layer.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    // The old selections are cleared before the test for pressed inputs; while an input is down
    // nothing new is selected.
    ClearCurrentSelections(true);
    if (AreInputsDown())
        return 1;
    std::vector<YDKPtr<YOMObject>> strokes, others;
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layer))
        (child->GetType() == kObjectCommandsStroke ? strokes : others).push_back(child);
    // Two or more strokes are wrapped in one collection, so the selection handles them as a unit.
    // A single stroke is used directly, and if the collection can't be created the strokes are
    // added one by one.
    if (strokes.size() > 1)
    {
        YDKPtr<YOMObject> collection;
        YOMObjectFactory* factory = YOMGlobals().objectFactory.Get();
        if (factory != nullptr && factory->CreateStrokeCollection(nullptr, YOMListOf(strokes), &collection) &&
            !collection.IsNull())
            strokes = {collection};
    }
    _CmdForEachInput([&](YOMObject* selection, uint32_t uid) {
        BeginUpdateSelection(uid);
        for (const YDKPtr<YOMObject>& object : others)
            AddToSelection(selection, object, uid);
        // The collection is created once and shared by the selections of all inputs served. It is
        // attached to each selection before it is added as a child.
        for (const YDKPtr<YOMObject>& stroke : strokes)
        {
            if (stroke->GetType() == kObjectCommandsCollection)
                stroke->AttachToSelection(selection);
            selection->AddChild(stroke);
        }
        EndUpdateSelection(false, uid);
    });
    UpdateDirtyRect(false);
    return 1;
}

uint32_t YSASinglePageWindow::UndoCommand()
{
    if (AreInputsDown() || m_document.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMEditorTools> tools;
    // When the default tools' tool has the recognition bit, the recognition stroke is undone
    // before the document. RedoCommand runs these two steps in the opposite order.
    if (GetEditorToolsFromUID(m_nDefaultToolsUid, &tools) &&
        (tools->GetTool(nullptr) & kObjectCommandsRecognitionBit) != 0)
        UndoRecognitionStroke();
    // The selections are cleared before the undo because it can remove or change the very objects
    // they hold.
    ClearCurrentSelections(true);
    YDKPtr<YOMDocument> document(m_document);
    document->Undo();
    Invalidate();
    UpdateUndoCommandStates();
    return 1;
}

uint32_t YSASinglePageWindow::RedoCommand()
{
    if (AreInputsDown() || m_document.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    // The selections are kept if the document has nothing to redo. The recognition stroke and the
    // command states are still handled below.
    if (document->CanRedo())
    {
        ClearCurrentSelections(true);
        document->Redo();
        Invalidate();
    }
    YDKPtr<YOMEditorTools> tools;
    if (GetEditorToolsFromUID(m_nDefaultToolsUid, &tools) &&
        (tools->GetTool(nullptr) & kObjectCommandsRecognitionBit) != 0)
        RedoRecognitionStroke();
    UpdateUndoCommandStates();
    return 1;
}

// ---- group, ungroup, lock, unlock

uint32_t YSASinglePageWindow::GroupSelection()
{
    if (!QuerySelection(3))
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (layer.IsNull() || m_document.IsNull())
        return 1;
    // The loop runs over a copy, so changes to m_selections made by the calls inside can't
    // invalidate it.
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
    {
        std::vector<YDKPtr<YOMObject>> objects;
        // Collections are replaced by their strokes, as the layer can only group its own children.
        // A lone child can therefore be enough: one collection of three strokes gives three
        // objects, while one plain shape gives one and is skipped by the test below.
        if (selection->GetChildCount() > 1)
            objects = _CmdSelectionObjects(selection, true);
        else if (selection->GetChildCount() == 1)
        {
            YDKPtr<YOMObject> child;
            selection->GetChild(0, &child);
            objects = ObjectCommandsLeaves(child);
        }
        if (objects.size() < 2)
            continue;
        YDKPtr<YOMObject> group;
        if (!layer->GroupObjects(YOMListOf(objects), 1, &group) || group.IsNull())
            continue;
        uint32_t owner = 0;
        // The new group takes the place of its members as the selected object, which needs the
        // owner's UID. Without an owner the group is still made, but the selection isn't switched
        // to it.
        if (_CmdOwnerTools(selection, &owner))
            SelectOnly(selection, group, owner);
        AddDirtyRect(group->GetBoundsAt(nullptr));
    }
    UpdateDirtyRect(false);
    return 1;
}

uint32_t YSASinglePageWindow::UngroupSelection()
{
    if (!QuerySelection(4))
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (layer.IsNull())
        return 1;
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
    {
        std::vector<YDKPtr<YOMObject>> result;
        // Not flattened, so collections pass through whole and stay selected as one unit.
        for (const YDKPtr<YOMObject>& object : _CmdSelectionObjects(selection, false))
        {
            if (object->GetType() != kObjectCommandsGroup)
            {
                result.push_back(object);
                continue;
            }
            YDKPtr<YOSList> released = YOMNewList();
            // The members released from the group take its place in the selection. A shape
            // selected with a group of three ends as four selected objects.
            if (layer->Ungroup(object, 1, released))
                for (const YDKPtr<YOMObject>& member : YOMObjectsOf(released))
                    result.push_back(member);
        }
        uint32_t owner = 0;
        if (_CmdOwnerTools(selection, &owner))
            _CmdReplaceSelection(selection, owner, result);
        AddSelectionDirtyRect(selection);
    }
    UpdateDirtyRect(false);
    return 1;
}

uint32_t YSASinglePageWindow::LockSelection()
{
    if (!QuerySelection(15) || m_document.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    // All objects of all selections are locked in one change group, so a single undo takes the
    // whole command back.
    document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& selection : std::vector<YDKPtr<YOMObject>>(m_selections))
        for (const YDKPtr<YOMObject>& object : YOMChildrenOf(selection))
            ObjectCommandsSetByte(object, L"LOCKED", true);
    document->EndChangeGroup(0);
    // The areas are recorded before ClearCurrentSelections, which leaves the selections with
    // nothing to measure.
    for (const YDKPtr<YOMObject>& selection : m_selections)
        AddSelectionDirtyRect(selection);
    ClearCurrentSelections(true);
    UpdateDirtyRect(false);
    return 1;
}

uint32_t YSASinglePageWindow::UnlockAll()
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (!QuerySelection(16) || layer.IsNull() || m_document.IsNull())
        return 0;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    // Goes through the layer's children and not the selections, so locked objects are found
    // without being selected.
    const std::vector<YDKPtr<YOMObject>> children = YOMChildrenOf(layer);
    std::vector<YDKPtr<YOMObject>> unlocked;
    if (!children.empty())
        document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& child : children)
        if (IsObjectLocked(child))
        {
            child->SetMetadata(L"LOCKED", nullptr, 0);
            unlocked.push_back(child);
        }
    if (!children.empty())
        document->EndChangeGroup(0);
    ClearCurrentSelections(true);
    // The objects just unlocked become the new selection, unless an input is down. If none was
    // locked, the selections end up empty.
    if (!AreInputsDown())
        _CmdSelectForInputs(unlocked);
    UpdateDirtyRect(false);
    return 1;
}

// ---- align

float YSASinglePageWindow::GetAlignmentEdge(YOMObject* object, uint32_t code)
{
    // Centers are the near edge plus half the extent: left 10 and right 30 give 20. An object
    // without bounds gives 0, which looks like a real edge, so AlignSelection leaves such objects
    // out before calling this.
    float l = 0, t = 0, r = 0, b = 0;
    if (object == nullptr || !object->GetBounds(&l, &t, &r, &b, nullptr))
        return 0;
    switch (code)
    {
    case YOM_COMMAND_ALIGN_LEFT: return l;
    case YOM_COMMAND_ALIGN_CENTER: return l + (r - l) * 0.5f;
    case YOM_COMMAND_ALIGN_RIGHT: return r;
    case YOM_COMMAND_ALIGN_TOP: return t;
    case YOM_COMMAND_ALIGN_MIDDLE: return t + (b - t) * 0.5f;
    case YOM_COMMAND_ALIGN_BOTTOM: return b;
    default: return 0;
    }
}

uint32_t YSASinglePageWindow::AlignSelection(uint32_t code)
{
    if (!QuerySelection(19) || m_document.IsNull())
        return 0;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    // Depends on the order of the command codes: the left, center and right codes must not exceed
    // YOM_COMMAND_ALIGN_RIGHT, and the top, middle and bottom codes must lie above it.
    const bool horizontal = code <= YOM_COMMAND_ALIGN_RIGHT;
    const bool mean = code == YOM_COMMAND_ALIGN_CENTER || code == YOM_COMMAND_ALIGN_MIDDLE;
    const bool smallest = code == YOM_COMMAND_ALIGN_LEFT || code == YOM_COMMAND_ALIGN_TOP;
    for (const YDKPtr<YOMObject>& selection : std::vector<YDKPtr<YOMObject>>(m_selections))
    {
        const std::vector<YDKPtr<YOMObject>> children = YOMChildrenOf(selection);
        if (children.empty())
            continue;
        // Each selection with children is aligned on its own, with its own target and its own
        // change group.
        document->BeginChangeGroup(0);
        // Objects without finite bounds keep their place.
        std::vector<std::pair<YDKPtr<YOMObject>, float>> moved;
        for (const YDKPtr<YOMObject>& child : children)
        {
            float l = 0, t = 0, r = 0, b = 0;
            if (!child->GetBounds(&l, &t, &r, &b, nullptr) || !ObjectCommandsFinite({l, t, r, b}))
                continue;
            moved.push_back({child, GetAlignmentEdge(child, code)});
        }
        float target = 0;
        if (!moved.empty())
        {
            // Left and top use the smallest edge, right and bottom the largest. Left edges 10, 40
            // and 25 give the target 10 and moves of 0, -30 and -15.
            target = moved.front().second;
            double sum = 0;
            for (const auto& entry : moved)
            {
                sum += entry.second;
                target = smallest ? std::min(target, entry.second) : std::max(target, entry.second);
            }
            // For center and middle the average replaces the value found in the loop: centers 10,
            // 20 and 60 give 30, so the objects move by 20, 10 and -30.
            if (mean)
                target = static_cast<float>(sum / static_cast<double>(moved.size()));
        }
        // The area is added once before the move and again after it, so both the old and the new
        // place are repainted.
        AddSelectionDirtyRect(selection);
        selection->RemoveAllChildren();
        for (const auto& entry : moved)
        {
            const float delta = target - entry.second;
            if (horizontal)
                entry.first->Offset(delta, 0);
            else
                entry.first->Offset(0, delta);
        }
        // The full list of children goes back, including those that were not moved, so the
        // selection keeps its content. The region manager is told only after this, when the
        // selection is complete again.
        selection->AddChildren(YOMListOf(children), 1);
        if (m_regionManager)
            m_regionManager->ObjectMoved(selection);
        AddSelectionDirtyRect(selection);
        document->EndChangeGroup(0);
    }
    UpdateDirtyRect(false);
    return 0;
}

// ---- stacking order and aspect ratio

uint32_t YSASinglePageWindow::ChangeStackingOrder(uint32_t code)
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (!QuerySelection(5) || layer.IsNull())
        return 1;
    YDKPtr<YOMView> hold(this);
    // The list runs from the lowest object to the highest, so the layer receives the objects in
    // their present stacking order.
    YDKPtr<YOSList> list;
    if (!GetSelectedInStackOrder(&list) || list.IsNull())
        return 1;
    // Collections stand for their strokes, which are the layer's children.
    std::vector<YDKPtr<YOMObject>> objects;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(list))
        for (const YDKPtr<YOMObject>& leaf : ObjectCommandsLeaves(object))
            objects.push_back(leaf);
    YDKPtr<YOSList> children = YOMListOf(objects);
    switch (code)
    {
    case YOM_COMMAND_FRONT: layer->BringToFront(children, 1); break;
    case YOM_COMMAND_BACK: layer->SendToBack(children, 1); break;
    case YOM_COMMAND_FORWARD: layer->BringForward(children, 1); break;
    // Any code other than the three above sends the objects backward.
    default: layer->SendBackward(children, 1); break;
    }
    for (const YDKPtr<YOMObject>& object : objects)
        AddDirtyRect(object->GetBoundsAt(nullptr));
    UpdateDirtyRect(false);
    return 1;
}

uint32_t YSASinglePageWindow::ToggleFixedAspectRatio()
{
    if (!QuerySelection(17) || m_document.IsNull())
        return 0;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOSList> list;
    if (!GetSelectedInStackOrder(&list) || list.IsNull())
        return 0;
    document->BeginChangeGroup(0);
    // A collection counts by its strokes, which carry the key.
    std::vector<YDKPtr<YOMObject>> leaves;
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(list))
        for (const YDKPtr<YOMObject>& leaf : ObjectCommandsLeaves(object))
            leaves.push_back(leaf);
    // A mixed selection is made uniform first: if two of three objects have the key, all three get
    // it. Only when every one has it does the command remove it from all.
    const bool on = !AreAllFixedAspectRatio(YOMListOf(leaves));
    for (const YDKPtr<YOMObject>& object : YOMObjectsOf(list))
        ObjectCommandsSetByte(object, L"FIXED_ASPECT_RATIO", on);
    document->EndChangeGroup(0);
    UpdateSelectionCommandStates();
    return 1;
}

// ---- fill and eraser

float YSASinglePageWindow::GetEraserRadius(YOMToolObject* tool)
{
    // The line width is taken as a diameter: a width of 12 gives a radius of 6. Without a tool the
    // radius is 0.
    return tool != nullptr ? tool->GetLineWidth() * 0.5f : 0.0f;
}

void YSASinglePageWindow::FillAt(uint32_t button, float x, float y, const YWS_INPUT_INFO& info)
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    // Other buttons, or a view without layer or page, change nothing and only flush the dirty
    // rectangle.
    if (button == YWS_BUTTON_LEFT && !layer.IsNull() && !m_page.IsNull())
    {
        YDKPtr<YOMView> hold(this);
        YDKPtr<YOSTransform> transform;
        GetViewTransform(3, &transform);
        // The fill's area: a click inside a hollow shape fills the shape.
        const uint32_t hit = layer->HitTest(x, y, YOM_HIT_MODE_AREA, transform);
        YDKPtr<YOMEditorTools> tools;
        YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
        if (manager == nullptr || !manager->GetEditorTools(info, &tools) || tools.IsNull())
        {
            UpdateDirtyRect(false);
            return;
        }
        uint32_t color = 0xFF000000u;
        // hasFill guards both fills below, so the starting value of color is not applied when the
        // tools report no fill color.
        const bool hasFill = tools->GetCurrentFillColor(&color) != 0;
        const uint32_t kind = YOMHitKind(hit);
        const YOMCanvasViewGlobals& globals = YOMGlobals();
        if (kind == globals.hitKind1 || kind == globals.hitKind2)
            return;
        if (kind == YOM_HIT_INSIDE)
        {
            YDKPtr<YOMObject> object;
            // The hit value carries both a kind and a child index. If the index doesn't belong to
            // a child of the layer, the object is looked up again by position.
            const uint32_t child = YOMHitChild(hit);
            if (child < layer->GetChildCount())
                layer->GetChild(child, &object);
            else
                layer->GetObjectAt(x, y, YOM_HIT_MODE_AREA, transform, &object);
            if (object.IsNull())
                return;
            // Objects with an action or a clip keep their look.
            if (object->GetType() == kObjectCommandsMultimedia || !ObjectCommandsText(object, L"ONCLICK").empty() ||
                !ObjectCommandsText(object, L"ONDRAG").empty())
                return;
            // Locked objects are left alone, and so are objects that already have this color,
            // which avoids a change without effect.
            if (hasFill && !IsObjectLocked(object) && object->GetFillColor() != color)
                object->SetFillColor(color);
        }
        else if (kind == YOM_HIT_NONE)
        {
            // A click that hits no object fills the page itself, again only if the color differs.
            if (hasFill && m_page->GetFillColor() != color)
                m_page->SetFillColor(color);
        }
    }
    UpdateDirtyRect(false);
}

// ---- inserting from outside

void YSASinglePageWindow::_CmdInsertAndSelect(YOMObject* object)
{
    YDKPtr<YOMObject> layer = ObjectCommandsLayer(m_container, m_page);
    if (layer.IsNull())
        return;
    FilterVoteQuestionObject(layer, object);
    // The previous selections go first. While an input is down, the new object is left unselected.
    ClearCurrentSelections(true);
    if (!AreInputsDown())
        _CmdSelectForInputs({YDKPtr<YOMObject>(object)});
    AddDirtyRect(object->GetBoundsAt(nullptr));
    YDKPtr<YWSWindow> parent;
    // When the parent window exists but is hidden, the whole view is invalidated instead of
    // updating just the dirty rectangle.
    if (m_pManager->GetParentWindow(&parent) && !parent.IsNull() && !parent->IsVisible())
        Invalidate();
    else
        UpdateDirtyRect(true);
}

void YSASinglePageWindow::InsertObject(YOSInterface* item, uint32_t flags)
{
    YDKPtr<YOMObject> object = YOMAs<YOMObject>(item);
    if (object.IsNull() || m_document.IsNull() || m_page.IsNull())
        return;
    YDKPtr<YOMView> hold(this);
    // Text editing is ended before anything else, as the steps below may change the page or the
    // selections under it.
    EndTextEditing(false);
    YDKPtr<YOMDocument> document(m_document);
    const uint32_t managerFlags = m_pManager->GetFlags();
    // Bit 0x1 asks for the object to be used as a background. The method ends here in any case, so
    // an object sent this way is never inserted as a normal one.
    if ((flags & 0x1) != 0)
    {
        if ((managerFlags & kObjectCommandsBackgrounds) != 0)
            _ApplyBackground(object);
        return;
    }
    const uint32_t type = object->GetType();
    if (type == kObjectCommandsPage)
    {
        if ((managerFlags & kObjectCommandsPages) == 0)
            return;
        // Keeps the present page at hand, as m_page may change during the insertion. The target
        // index is also worked out before any page is added or removed.
        YDKPtr<YOMObject> blank(m_page);
        const uint32_t at = static_cast<uint32_t>(GetIndexAfterCurrentPage());
        // Bit 0x2 lets the new page replace a blank current page. The blank one is removed only
        // after the insertion has succeeded, so a failure doesn't cost the document a page.
        if ((flags & 0x2) != 0 && IsBlankPage(blank))
        {
            document->BeginChangeGroup(0);
            if (document->InsertPage(object, at))
                document->RemoveChild(blank);
            document->EndChangeGroup(0);
        }
        else
            document->InsertPage(object, at);
        document->SetCurrentPage(object);
        return;
    }
    if (type == kObjectCommandsDocument)
    {
        if ((managerFlags & kObjectCommandsDocuments) == 0 || object->GetChildCount() == 0)
            return;
        // The pages are copied to a list of their own because the loop removes them from the
        // source document as it goes.
        const std::vector<YDKPtr<YOMObject>> pages = YOMChildrenOf(object);
        uint32_t at = static_cast<uint32_t>(GetIndexAfterCurrentPage());
        document->BeginChangeGroup(0);
        YDKPtr<YOMObject> first;
        for (const YDKPtr<YOMObject>& page : pages)
        {
            object->RemoveChild(page);
            // The index moves on only after a success, so the pages stay in order without gaps.
            // Starting at 3 with pages A, B and C, if B is refused then A lands at 3 and C at 4.
            if (document->InsertPage(page, at))
            {
                ++at;
                if (first.IsNull())
                    first = page;
            }
        }
        if (!first.IsNull())
            document->SetCurrentPage(first);
        MergeAttachments(document, object);
        document->EndChangeGroup(0);
        return;
    }
    // Fitting comes before selecting, so the selection and the repainted area use the object's
    // final bounds.
    FitObjectToPage(m_page, object, true);
    _CmdInsertAndSelect(object);
}
