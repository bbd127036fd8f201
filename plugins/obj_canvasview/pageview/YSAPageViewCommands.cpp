// Commands of the page view: the command table, command states and their
// refresh groups, context menus, the feature dialogs and recognition.
#include <cmath>
#include <cstring>
#include <string>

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
#include "YSASinglePageWindow.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
// Slack for float comparisons: a zoom within 0.0001 of the smallest or largest level counts as
// being at it, and a menu position within 0.0001 of (-1, -1) counts as a request from the
// keyboard.
constexpr float kCommandsTolerance = 0.0001f;
constexpr uint32_t kCommandsStrokeCollection = 0x2000;
constexpr uint32_t kCommandsMultimedia = 0x80;
constexpr uint32_t kCommandsManagerBackground = 0x2;
constexpr uint32_t kCommandsManagerTransitions = 0x200;
constexpr uint32_t kCommandsManagerFolder = 0x10;
// Takes the place of the mouse's input record when a context menu is asked for before one exists;
// the replayed click then looks up its tools and sends its events with these values.
const YWS_INPUT_INFO kCommandsDefaultInput = {1, -1, -1, 1};

// What a menu item gets before the menu shows.
enum CommandsItemState
{
    ITEM_AS_IS,       // as the resource has it
    ITEM_COMMAND,     // the state of its command
    ITEM_SELECTED,    // something is selected
    ITEM_SEVERAL,     // more than one object
    ITEM_SELECTION,   // selection menu only: the state of its command
    // The four stacking items share one query: BACK, FORWARD and BACKWARD are enabled by FRONT's
    // state, not by their own codes.
    ITEM_FRONT,       // selection menu only: the state of FRONT
    // The aspect ratio item uses this state too, and is then refreshed in any menu that has it,
    // not just in the selection menu.
    ITEM_CLONE,       // selection menu only: enabled and checked as CLONE
};

// One row serves both directions: before a menu shows it says how to set the item, and when the
// item is chosen it says which command to run.
struct CommandsMenuItem
{
    const wchar_t* name;
    uint32_t command; // 0xFFFFFFFF: not a command
    CommandsItemState state;
};

constexpr uint32_t kNoCommand = 0xFFFFFFFFu;

// Rows are matched by name, whose id is looked up at each use, so their order does not have to
// follow the menus. A row with kNoCommand is passed over when a choice is turned into a command;
// such items are handled before this table is searched.
const CommandsMenuItem kCommandsMenuItems[] = {
    {L"MENU_ITEM_UNDO", YOM_COMMAND_UNDO, ITEM_COMMAND},
    {L"MENU_ITEM_REDO", YOM_COMMAND_REDO, ITEM_COMMAND},
    {L"MENU_ITEM_COPY", YOM_COMMAND_COPY, ITEM_SELECTED},
    {L"MENU_ITEM_CUT", YOM_COMMAND_CUT, ITEM_SELECTED},
    {L"MENU_ITEM_PASTE", YOM_COMMAND_PASTE, ITEM_COMMAND},
    {L"MENU_ITEM_ALIGN_LEFT", YOM_COMMAND_ALIGN_LEFT, ITEM_SEVERAL},
    {L"MENU_ITEM_ALIGN_CENTER", YOM_COMMAND_ALIGN_CENTER, ITEM_SEVERAL},
    {L"MENU_ITEM_ALIGN_RIGHT", YOM_COMMAND_ALIGN_RIGHT, ITEM_SEVERAL},
    {L"MENU_ITEM_ALIGN_TOP", YOM_COMMAND_ALIGN_TOP, ITEM_SEVERAL},
    {L"MENU_ITEM_ALIGN_MIDDLE", YOM_COMMAND_ALIGN_MIDDLE, ITEM_SEVERAL},
    {L"MENU_ITEM_ALIGN_BOTTOM", YOM_COMMAND_ALIGN_BOTTOM, ITEM_SEVERAL},
    {L"MENU_ITEM_LOCK", YOM_COMMAND_LOCK, ITEM_SELECTED},
    {L"MENU_ITEM_UNLOCK_ALL", YOM_COMMAND_UNLOCK_ALL, ITEM_COMMAND},
    {L"MENU_ITEM_FIXED_ASPECT_RATIO", YOM_COMMAND_FIXED_ASPECT_RATIO, ITEM_CLONE},
    {L"MENU_ITEM_NEW_ACTIVITY", YOM_COMMAND_PAGE_NEW_ACTIVITY, ITEM_COMMAND},
    {L"MENU_ITEM_EDIT_ACTIVITY", 0x2003, ITEM_COMMAND},
    {L"MENU_ITEM_REFRESH_ACTIVITY", 0x2004, ITEM_COMMAND},
    {L"MENU_ITEM_SOLVE_ACTIVITY", kNoCommand, ITEM_AS_IS},
    {L"MENU_ITEM_CHECK_ACTIVITY", kNoCommand, ITEM_AS_IS},
    {L"MENU_ITEM_RESET_ACTIVITY", kNoCommand, ITEM_AS_IS},
    {L"MENU_ITEM_GROUP", YOM_COMMAND_GROUP, ITEM_SELECTION},
    {L"MENU_ITEM_UNGROUP", YOM_COMMAND_UNGROUP, ITEM_SELECTION},
    {L"MENU_ITEM_FRONT", YOM_COMMAND_FRONT, ITEM_FRONT},
    {L"MENU_ITEM_BACK", YOM_COMMAND_BACK, ITEM_FRONT},
    {L"MENU_ITEM_FORWARD", YOM_COMMAND_FORWARD, ITEM_FRONT},
    {L"MENU_ITEM_BACKWARD", YOM_COMMAND_BACKWARD, ITEM_FRONT},
    {L"MENU_ITEM_ACTIONS", YOM_COMMAND_ACTIONS, ITEM_SELECTION},
    {L"MENU_ITEM_HYPERLINK", YOM_COMMAND_HYPERLINK, ITEM_SELECTION},
    {L"MENU_ITEM_CLONE", YOM_COMMAND_CLONE, ITEM_CLONE},
    {L"MENU_ITEM_ANIMATION", YOM_COMMAND_ANIMATION, ITEM_SELECTION},
    {L"MENU_ITEM_RECOGNIZE_TEXT", YOM_COMMAND_RECOGNIZE_INK, ITEM_COMMAND},
    {L"MENU_ITEM_RECOGNIZE_SHAPES", YOM_COMMAND_RECOGNIZE_SHAPE, ITEM_COMMAND},
    {L"MENU_ITEM_SET_BACKGROUND", YOM_COMMAND_BACKGROUND_DIALOG, ITEM_AS_IS},
    {L"MENU_ITEM_PAGE_TRANSITION", YOM_COMMAND_PAGE_TRANSITION_DIALOG, ITEM_AS_IS},
    {L"MENU_ITEM_GRID", YOM_COMMAND_GRID_DIALOG, ITEM_AS_IS},
    {L"MENU_ITEM_CLOSE", YOM_COMMAND_FULLSCREEN, ITEM_AS_IS},
    {L"MENU_ITEM_DRAG_COPY", kNoCommand, ITEM_AS_IS},
    {L"MENU_ITEM_DRAG_MOVE", kNoCommand, ITEM_AS_IS},
    {L"MENU_ITEM_COLLABORATE", 0x2005, ITEM_AS_IS},
};

// Without a window table this gives YWS_ID_NONE, which the menu code tests for before it touches
// an item.
uint16_t CommandsItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// The creators are process-wide: the dialogs' plug-in share fills them.
YSAActionsDialogCreator& CommandsActionsCreator()
{
    // Made on first use, so it can be set at any point of start-up. Until then it tests as false,
    // and _RunFeatureDialog goes on without a dialog.
    static YSAActionsDialogCreator creator;
    return creator;
}

YSAAnimationDialogCreator& CommandsAnimationCreator()
{
    static YSAAnimationDialogCreator creator;
    return creator;
}

// A null object, a missing entry, an entry that is not a string and a null buffer all give the
// empty string, so callers can compare the result directly but cannot tell these cases apart.
std::wstring CommandsMetadataText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(key, &value) || value.IsNull())
        return std::wstring();
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring() : std::wstring(text->GetBuffer());
}

// The feature keys a click or drag action may name; any other word counts
// as no action (and names no entry to remove).
bool CommandsFeatureKey(const std::wstring& word)
{
    return word == L"HYPERLINK" || word == L"CLONE" || word == L"AUDIO" || word == L"ANIMATION";
}

// CLONE: a one-byte value; a text other than "1" or "0" counts as absent.
bool CommandsCloneOn(YOMObject* object)
{
    YDKPtr<YOSObject> value;
    if (object == nullptr || !object->GetMetadata(L"CLONE", &value) || value.IsNull())
        return false;
    // The byte form is tried first and decides alone when present: a first byte of 0 or an empty
    // block is off, any other first byte is on. The text form is read only when the value is not
    // data.
    YDKPtr<YOSData> data = YOMAs<YOSData>(value);
    if (!data.IsNull())
        return data->GetSize() > 0 && data->GetData()[0] != 0;
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return !text.IsNull() && text->GetBuffer() != nullptr && std::wcscmp(text->GetBuffer(), L"1") == 0;
}

// When the string cannot be made, the entry keeps its former value instead of being cleared.
void CommandsSetText(YOMObject* object, const wchar_t* key, const wchar_t* text)
{
    YDKPtr<YOSString> value;
    if (!g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(text, &value))
        object->SetMetadata(key, value, 0);
}
} // namespace

// The value written to switch CLONE on, in the one-byte form that CommandsCloneOn reads. Without
// an object factory the result is null, and a null value is what this code passes to SetMetadata
// to take an entry away.
YDKPtr<YOSData> YSACommandsOneByte()
{
    YDKPtr<YOSData> data;
    const uint8_t one = 1;
    if (!g_oObjectFactory.IsNull())
        g_oObjectFactory->CreateData(&one, 1, 0, &data);
    return data;
}

void YSASinglePageWindow::SetActionsDialogCreator(YSAActionsDialogCreator creator)
{
    // Replaces the creator for every page view in the process, not just for views made later.
    CommandsActionsCreator() = std::move(creator);
}

void YSASinglePageWindow::SetAnimationDialogCreator(YSAAnimationDialogCreator creator)
{
    CommandsAnimationCreator() = std::move(creator);
}

// ---- the command table

uint32_t YSASinglePageWindow::ExecuteCommand(uint32_t code, const wchar_t*)
{
    // A command can lead to the view being let go of; this reference keeps it until the method has
    // returned.
    YDKPtr<YOMView> hold(this);
    if (m_bDestroying)
        return 0;
    // An open text editor gets the command first. Codes it does not list drop through to the
    // page's own table, so zooming, for one, still works while text is edited.
    if (m_pCommandEditor != nullptr)
    {
        YSAPageViewTextCommands* editor = m_pCommandEditor;
        switch (code)
        {
        // Copy and cut change what the clipboard holds, so the state of PASTE is asked for again
        // at once.
        case YOM_COMMAND_COPY: editor->Copy(); UpdatePasteCommandState(); return 1;
        case YOM_COMMAND_CUT: editor->Cut(); UpdatePasteCommandState(); return 1;
        case YOM_COMMAND_PASTE: editor->Paste(); return 1;
        case YOM_COMMAND_DELETE: editor->Delete(); return 1;
        case YOM_COMMAND_SELECT_ALL: editor->SelectAll(); return 1;
        case YOM_COMMAND_UNDO: editor->Undo(); return 1;
        case YOM_COMMAND_REDO: editor->Redo(); return 1;
        // Edited text: left 0, centre 2, right 1.
        case YOM_COMMAND_PARAGRAPH_LEFT: editor->SetParagraphAlignment(0); return 1;
        case YOM_COMMAND_PARAGRAPH_CENTER: editor->SetParagraphAlignment(2); return 1;
        case YOM_COMMAND_PARAGRAPH_RIGHT: editor->SetParagraphAlignment(1); return 1;
        case YOM_COMMAND_FONT_DIALOG: editor->ShowFontDialog(); return 1;
        default: break;
        }
    }
    switch (code)
    {
    case YOM_COMMAND_COPY: return CopySelection();
    case YOM_COMMAND_CUT: return CutSelection();
    case YOM_COMMAND_PASTE: return PasteClipboard();
    case YOM_COMMAND_DELETE: DeleteSelection(nullptr); return 1;
    case YOM_COMMAND_SELECT_ALL: return SelectAll();
    case YOM_COMMAND_UNDO: return UndoCommand();
    case YOM_COMMAND_REDO: return RedoCommand();
    case YOM_COMMAND_ZOOM_IN: return ZoomIn();
    case YOM_COMMAND_ZOOM_OUT: return ZoomOut();
    case YOM_COMMAND_ZOOM_FULL: return ToggleFitToWindow();
    case YOM_COMMAND_GROUP: return GroupSelection();
    case YOM_COMMAND_UNGROUP: return UngroupSelection();
    // These three share an entry point: ACTIONS gives the dialog no key or value, HYPERLINK names
    // the event and the feature to edit, and CLONE opens no dialog because EditObjectFeature turns
    // it into a toggle.
    case YOM_COMMAND_ACTIONS: return EditObjectFeature(nullptr, nullptr);
    case YOM_COMMAND_HYPERLINK: return EditObjectFeature(L"ONCLICK", L"HYPERLINK");
    case YOM_COMMAND_CLONE: return EditObjectFeature(L"ONDRAG", L"CLONE");
    case YOM_COMMAND_RECOGNIZE_INK: return RecognizeSelection(0);
    case YOM_COMMAND_RECOGNIZE_SHAPE: return RecognizeSelection(1);
    case YOM_COMMAND_ANIMATION: return EditObjectAnimation();
    case YOM_COMMAND_LOCK: return LockSelection();
    case YOM_COMMAND_UNLOCK_ALL: return UnlockAll();
    case YOM_COMMAND_FIXED_ASPECT_RATIO: return ToggleFixedAspectRatio();
    // The editor's commands without an editor.
    case YOM_COMMAND_PARAGRAPH_LEFT:
    case YOM_COMMAND_PARAGRAPH_CENTER:
    case YOM_COMMAND_PARAGRAPH_RIGHT:
    case YOM_COMMAND_FONT_DIALOG: return 0;
    default: break;
    }
    // The upper bound takes in the edit (0x2003) and refresh (0x2004) activity items but not the
    // collaborate item, 0x2005.
    if (code >= YOM_COMMAND_PAGE_NEW && code <= 0x2004)
    {
        // The document manager runs the page commands itself.
        EndTextEditing(false);
        return 0;
    }
    // This test and the next rely on the alignment and the stacking codes each forming an unbroken
    // range; a new code placed inside one would be sent to that handler.
    if (code >= YOM_COMMAND_ALIGN_LEFT && code <= YOM_COMMAND_ALIGN_BOTTOM)
        return AlignSelection(code);
    if (code >= YOM_COMMAND_FRONT && code <= YOM_COMMAND_BACKWARD)
        return ChangeStackingOrder(code);
    return 0;
}

// Returns 1 only for codes the view answers itself. For others it returns 0 and leaves the state
// as it came, so the result has to be checked before the fields are used. While text is edited,
// the editor's answers for paste, undo and redo come first.
YOSBOOL YSASinglePageWindow::GetCommandState(YOM_COMMAND_STATE* state)
{
    if (state == nullptr)
        return 0;
    if (m_pCommandEditor != nullptr)
    {
        YSAPageViewTextCommands* editor = m_pCommandEditor;
        const uint32_t alignment = editor->GetParagraphAlignment();
        auto set = [&](bool enabled, bool checked) {
            state->enabled = enabled ? 1 : 0;
            state->checked = checked ? 1 : 0;
            return 1;
        };
        switch (state->code)
        {
        case YOM_COMMAND_PARAGRAPH_LEFT: return set(alignment == 0, alignment == 0);
        case YOM_COMMAND_PARAGRAPH_CENTER: return set(alignment == 2, alignment == 2);
        case YOM_COMMAND_PARAGRAPH_RIGHT: return set(alignment == 1, alignment == 1);
        case YOM_COMMAND_FONT_DIALOG: return set(true, false);
        case YOM_COMMAND_PASTE: return set(editor->CanPaste(), false);
        case YOM_COMMAND_UNDO: return set(editor->CanUndo(), false);
        case YOM_COMMAND_REDO: return set(editor->CanRedo(), false);
        default: break;
        }
    }
    const bool document = !m_document.IsNull() && !m_page.IsNull();
    switch (state->code)
    {
    case YOM_COMMAND_ZOOM_IN:
        // With a largest usable level of 4 and a zoom of 3.99995, the test 3.99995 < 3.9999 fails,
        // so zooming in is disabled although the floats are not equal. With no usable level both
        // zoom directions are disabled.
        state->enabled = document && m_nUsableLevels > 0 && m_fZoom < _LargestUsableLevel() - kCommandsTolerance;
        state->checked = 0;
        return 1;
    case YOM_COMMAND_ZOOM_OUT:
        state->enabled = document && m_nUsableLevels > 0 && m_fZoom > YSA_ZOOM_LEVELS[0] + kCommandsTolerance;
        state->checked = 0;
        return 1;
    case YOM_COMMAND_ZOOM_FULL:
        state->enabled = document && m_nUsableLevels > 0;
        state->checked = m_bFit ? 1 : 0;
        return 1;
    default: return 0;
    }
}

uint32_t YSASinglePageWindow::ToggleFitToWindow()
{
    // With no usable level fit is the only mode.
    m_bFit = m_nUsableLevels == 0 ? true : !m_bFit;
    // The zoom states read m_bFit and m_fZoom, so they are refreshed only after the mode has been
    // switched and laid out.
    Layout();
    UpdateZoomCommandStates();
    return 1;
}

// ---- refresh groups

void YSASinglePageWindow::UpdateZoomCommandStates()
{
    _RefreshZoomStates();
}

void YSASinglePageWindow::UpdateUndoCommandStates()
{
    const uint32_t codes[] = {YOM_COMMAND_UNDO, YOM_COMMAND_REDO};
    // During destruction the manager is no longer called; the other refresh methods here keep the
    // same rule. The number passed is the length of the list and has to change with it.
    if (!m_bDestroying)
        m_pManager->UpdateCommandStates(codes, 2);
}

void YSASinglePageWindow::UpdateTextCommandStates()
{
    // GetCommandState answers these codes only while an editor is set, so their states change when
    // text editing begins or ends as well as when the alignment changes.
    const uint32_t codes[] = {YOM_COMMAND_FONT_DIALOG, YOM_COMMAND_PARAGRAPH_LEFT, YOM_COMMAND_PARAGRAPH_CENTER,
                              YOM_COMMAND_PARAGRAPH_RIGHT};
    if (!m_bDestroying)
        m_pManager->UpdateCommandStates(codes, 4);
}

void YSASinglePageWindow::UpdatePasteCommandState()
{
    const uint32_t codes[] = {YOM_COMMAND_PASTE};
    if (!m_bDestroying)
        m_pManager->UpdateCommandStates(codes, 1);
}

void YSASinglePageWindow::UpdateSelectionCommandStates()
{
    static const uint32_t codes[] = {
        YOM_COMMAND_COPY,        YOM_COMMAND_CUT,          YOM_COMMAND_DELETE,        YOM_COMMAND_SELECT_ALL,
        YOM_COMMAND_ALIGN_LEFT,  YOM_COMMAND_ALIGN_CENTER, YOM_COMMAND_ALIGN_RIGHT,   YOM_COMMAND_ALIGN_TOP,
        YOM_COMMAND_ALIGN_MIDDLE, YOM_COMMAND_ALIGN_BOTTOM, YOM_COMMAND_LOCK,         YOM_COMMAND_UNLOCK_ALL,
        YOM_COMMAND_FIXED_ASPECT_RATIO, YOM_COMMAND_GROUP, YOM_COMMAND_UNGROUP,       YOM_COMMAND_FRONT,
        YOM_COMMAND_BACK,        YOM_COMMAND_FORWARD,      YOM_COMMAND_BACKWARD,      YOM_COMMAND_PAGE_NEW,
        YOM_COMMAND_PAGE_COPY,   YOM_COMMAND_PAGE_NEW_ACTIVITY, 0x2003,               0x2004,
        YOM_COMMAND_ACTIONS,     YOM_COMMAND_HYPERLINK,    YOM_COMMAND_CLONE,         YOM_COMMAND_ANIMATION,
        YOM_COMMAND_RECOGNIZE_INK, YOM_COMMAND_RECOGNIZE_SHAPE};
    // The count is passed as a plain number below; adding or removing a code without changing both
    // numbers fails to compile here.
    static_assert(sizeof(codes) / sizeof(codes[0]) == 30, "thirty selection codes");
    if (!m_bDestroying)
        m_pManager->UpdateCommandStates(codes, 30);
}

// ---- selection queries the commands add

bool YSASinglePageWindow::_QueryRecognition(uint32_t kind)
{
    // Kind 7 asks about handwriting and any other value about shapes. RecognizeSelection numbers
    // its kinds differently: there handwriting is 0. One selection with objects that the
    // recognizer accepts is enough for true, while a missing manager or a recognizer id of -1
    // gives false.
    YDKPtr<YOMRecognizerManager> manager = YOMGlobals().recognizerManager;
    if (manager.IsNull())
        return false;
    const int32_t id = GetRecognizerId(kind == 7 ? YOM_RECOGNIZER_HANDWRITING : YOM_RECOGNIZER_SHAPE);
    if (id == -1)
        return false;
    for (const YDKPtr<YOMObject>& selection : m_selections)
        if (selection->GetChildCount() > 0 && manager->CanRecognize(id, selection))
            return true;
    return false;
}

bool YSASinglePageWindow::_AnyObjectLocked()
{
    // The view's own container is used when it has one, otherwise the page's active child. Only
    // direct children of that layer are tested.
    YDKPtr<YOMObject> layer(m_container);
    if (layer.IsNull() && !m_page.IsNull())
        m_page->GetActiveChild(&layer);
    for (const YDKPtr<YOMObject>& child : YOMChildrenOf(layer))
        if (IsObjectLocked(child))
            return true;
    return false;
}

// ---- context menus

bool YSASinglePageWindow::_MenusReady()
{
    // The three page menus are made once, on first need, and then reused, so changes made to them
    // last from one opening to the next. While there is no window table nothing is recorded, and
    // the next request tries again.
    if (m_bMenusMade)
        return true;
    if (g_oWindowTable.IsNull())
        return false;
    m_bMenusMade = true;
    g_oWindowTable->CreateMenu(L"MENU_SINGLE_PAGE_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuSelection);
    g_oWindowTable->CreateMenu(L"MENU_SINGLE_PAGE_NO_SELECTION", YWS_MENU_POPUP, nullptr, &m_menuNoSelection);
    g_oWindowTable->CreateMenu(L"MENU_SINGLE_PAGE_SIMPLE", YWS_MENU_POPUP, nullptr, &m_menuSimple);
    if (!m_menuNoSelection.IsNull())
    {
        const uint32_t flags = m_pManager->GetFlags();
        // Without this flag in the manager the background item goes, together with the item
        // directly above it.
        if ((flags & kCommandsManagerBackground) == 0)
        {
            const uint16_t id = CommandsItemId(L"MENU_ITEM_SET_BACKGROUND");
            const uint32_t at = m_menuNoSelection->FindItem(id);
            if (at != YWS_NO_INDEX)
            {
                // The neighbour's id is read before the deletion, while the index still fits the
                // menu. For an item at index 5 the neighbour is at 4; an item at index 0 has none,
                // and a neighbour without an id cannot be deleted by id and stays.
                const uint16_t before = at > 0 ? m_menuNoSelection->GetItemIdAt(at - 1) : YWS_ID_NONE;
                m_menuNoSelection->DeleteItem(id);
                if (at > 0 && before != YWS_ID_NONE)
                    m_menuNoSelection->DeleteItem(before);
            }
        }
        if ((flags & kCommandsManagerTransitions) == 0)
        {
            const uint16_t id = CommandsItemId(L"MENU_ITEM_PAGE_TRANSITION");
            if (m_menuNoSelection->FindItem(id) != YWS_NO_INDEX)
                m_menuNoSelection->DeleteItem(id);
        }
        // The deletions above can leave separators side by side or at an end of the menu, so this
        // has to come after them.
        _PruneSeparators(m_menuNoSelection);
    }
    return true;
}

// Removes separators that open the menu, follow another separator or close the menu. In separator,
// Copy, separator, separator, Paste, separator, the first and third separators go in the loop and
// the last one after it, which leaves Copy, separator, Paste.
void YSASinglePageWindow::_PruneSeparators(YWSWindow* menu)
{
    // An item counts as a separator when it has no text or an empty one; there is no check of an
    // item type.
    auto separator = [&](uint16_t id) {
        YDKPtr<YOSString> text;
        return !menu->GetItemText(id, &text) || text.IsNull() || text->GetLength() == 0;
    };
    bool previous = true; // at the start
    for (uint32_t i = 0; i < menu->GetItemCount();)
    {
        const uint16_t id = menu->GetItemIdAt(i);
        const bool is = separator(id);
        // A separator without a name cannot be told from the others.
        if (is && previous && id != YWS_ID_NONE)
        {
            // The index is not advanced after a deletion, because the next item has moved into
            // this place. Advancing would skip it.
            menu->DeleteItem(id);
            continue;
        }
        previous = is;
        ++i;
    }
    // The count is read again because the loop has shortened the menu. Runs of separators with ids
    // are already down to one, so a single deletion is enough here.
    const uint32_t count = menu->GetItemCount();
    if (count > 0 && menu->GetItemIdAt(count - 1) != YWS_ID_NONE && separator(menu->GetItemIdAt(count - 1)))
        menu->DeleteItem(menu->GetItemIdAt(count - 1));
}

// The simple menu flag wins over the selection. The pointer is lent: the view's members own the
// menus, and the result is null when they could not be made.
YWSWindow* YSASinglePageWindow::GetContextMenu(bool selection)
{
    if (!_MenusReady())
        return nullptr;
    if ((m_nFlags & YSA_VIEW_FLAG_SIMPLE_MENU) != 0)
        return m_menuSimple.Get();
    return selection ? m_menuSelection.Get() : m_menuNoSelection.Get();
}

// Works on a menu that is kept between openings, so each item it governs is set again from current
// state. In the no-selection and simple menus the selection-only rows are left as they stand.
void YSASinglePageWindow::_PrepareContextMenu(YWSWindow* menu, bool selected)
{
    const bool selectionMenu = menu == m_menuSelection.Get();
    const bool several = QuerySelection(19) != 0;
    for (const CommandsMenuItem& item : kCommandsMenuItems)
    {
        const uint16_t id = CommandsItemId(item.name);
        if (id == YWS_ID_NONE || menu->FindItem(id) == YWS_NO_INDEX)
        {
            // Items of sub-menus are reached by id as well.
            YDKPtr<YOSString> text;
            if (id == YWS_ID_NONE || !menu->GetItemText(id, &text))
                continue;
        }
        YOM_COMMAND_STATE state{};
        // The code is swapped before the query, so BACK, for example, asks for the state of FRONT.
        state.code = item.state == ITEM_FRONT ? YOM_COMMAND_FRONT : item.command;
        switch (item.state)
        {
        case ITEM_AS_IS: break;
        case ITEM_SELECTED: menu->EnableItem(id, selected ? 1 : 0); break;
        case ITEM_SEVERAL: menu->EnableItem(id, several ? 1 : 0); break;
        case ITEM_COMMAND:
            // The question goes to the manager and not to this view's GetCommandState, which
            // answers just a few codes. The state starts zeroed, so if nothing fills it in, the
            // item is disabled.
            m_pManager->GetCommandState(&state);
            menu->EnableItem(id, state.enabled ? 1 : 0);
            break;
        case ITEM_SELECTION:
        case ITEM_FRONT:
            if (!selectionMenu)
                break;
            m_pManager->GetCommandState(&state);
            menu->EnableItem(id, state.enabled ? 1 : 0);
            break;
        case ITEM_CLONE:
            // The selection menu limit applies to CLONE only; FIXED_ASPECT_RATIO goes on and gets
            // its enabled and checked marks in any menu.
            if (item.command == YOM_COMMAND_CLONE && !selectionMenu)
                break;
            m_pManager->GetCommandState(&state);
            menu->EnableItem(id, state.enabled ? 1 : 0);
            menu->CheckItem(id, state.checked ? 1 : 0);
            break;
        }
        YOMClearCommandState(state);
    }
    // The close item of full screen, after a separator.
    const uint16_t close = CommandsItemId(L"MENU_ITEM_CLOSE");
    // Since the menu is reused, the close item may be there from an earlier opening. Looking for
    // it first keeps it from being added twice in full screen and lets it be taken out once full
    // screen has ended.
    const uint32_t at = menu->FindItem(close);
    if (m_bFullScreen && at == YWS_NO_INDEX && close != YWS_ID_NONE)
    {
        YDKPtr<YOSString> text;
        // The label comes from the macro table; the plain word below is used when no text comes
        // back.
        if (!g_oObjectFactory.IsNull())
            g_oObjectFactory->GetMacroValue(L"%CLOSE%", &text);
        YDKPtr<YGSBitmapImage> image;
        YDKGetImage(L"IMAGE_CLOSE", &image);
        // The separator goes in directly before the close item, because the removal branch finds
        // it only as the item just above.
        menu->AppendItem(CommandsItemId(L"MENU_ITEM_CLOSE_SEPARATOR"), nullptr, nullptr);
        menu->AppendItem(close, text.IsNull() ? L"Close" : text->GetBuffer(), image);
    }
    else if (!m_bFullScreen && at != YWS_NO_INDEX)
    {
        // If the close item is at index 9, its separator is at 8. The separator's id is read
        // first, then both are deleted by id, so the shift of positions does no harm.
        const uint16_t before = at > 0 ? menu->GetItemIdAt(at - 1) : YWS_ID_NONE;
        menu->DeleteItem(close);
        if (at > 0 && before != YWS_ID_NONE)
            menu->DeleteItem(before);
    }
}

// Settles the input, then the selection, then picks a menu. A button still down is released, a
// click outside the selection is replayed with the selection tool, an activity clip under the
// point gets its own handling, and only then is a page menu prepared and shown. Later steps depend
// on what the replay selected.
void YSASinglePageWindow::OnWindowContextMenu(YWSWindow* window, float x, float y)
{
    if (window == nullptr || window != m_canvas.Get() || m_bDestroying ||
        (m_nFlags & YSA_VIEW_FLAG_NO_CONTEXT_MENU) != 0)
        return;
    // A menu command may close the host: the view lives until the end.
    YDKPtr<YOMView> hold(this);
    YDKPtr<YWSWindow> canvas(m_canvas);
    _BecomeActiveView();
    // A button recorded as down is released before the menu opens, so that the press does not stay
    // unfinished while the menu takes the input.
    const auto mouse = m_inputRecords.find(YSA_INPUT_MOUSE);
    if (mouse != m_inputRecords.end() && mouse->second.down)
        _ReplayRelease(mouse->second);
    const bool keyboard = std::fabs(x + 1) < kCommandsTolerance && std::fabs(y + 1) < kCommandsTolerance;
    YOSPOINT page = {0, 0};
    const bool onPage = !keyboard && _ToPagePoint({x, y}, &page);
    // Called before and after the replayed click, since that click can change m_selections. A
    // keyboard request or a point off the page gives null, and where selections overlap, the last
    // match wins.
    auto hitSelection = [&]() -> YDKPtr<YOMObject> {
        YDKPtr<YOMObject> hit;
        if (!onPage)
            return hit;
        YDKPtr<YOSTransform> transform;
        GetViewTransform(3, &transform);
        for (const YDKPtr<YOMObject>& selection : m_selections)
        {
            // Only the low byte of the hit result is compared; the codes 1 and 2 count as a hit,
            // and selections without objects are passed over.
            const uint32_t code = selection->HitTest(page.x, page.y, 0, transform) & 0xFF;
            if (selection->GetChildCount() > 0 && (code == 1 || code == 2))
                hit = selection;
        }
        return hit;
    };
    YDKPtr<YOMObject> found = hitSelection();
    const YWS_INPUT_INFO info = mouse != m_inputRecords.end() ? mouse->second.info : kCommandsDefaultInput;
    // Imitates a left click at the menu's position with the selection tool, so that the object
    // under the pointer is selected before the menu opens. Off the page the tool still changes,
    // but no click is sent.
    auto replay = [&]() {
        YDKPtr<YOMEditorTools> tools;
        YOMEditorToolsManagerImpl* manager = YOMGlobals().editorToolsManager.Get();
        if (manager == nullptr || !manager->GetEditorTools(info, &tools) || tools.IsNull())
            return;
        // The tool has to change before the click is sent; otherwise the press would be handled by
        // whatever tool is active.
        tools->SetTool(YOM_TOOL_SELECTION);
        SetToolsSelectionProperties(tools, nullptr);
        if (!onPage)
            return;
        // The former value is put back instead of false, so a replay that runs inside another does
        // not end the outer one's mark.
        const bool replaying = m_bReplaying;
        m_bReplaying = true;
        OnWindowMouseDown(m_canvas, YWS_BUTTON_LEFT, x, y, info.kind, info.id, info.device, info.flags, 0);
        OnWindowMouseUp(m_canvas, YWS_BUTTON_LEFT, x, y, info.kind, info.id, info.device, info.flags, 0);
        m_bReplaying = replaying;
    };
    // When the point is already on a selection nothing is replayed, so a menu opened over several
    // selected objects leaves them all selected.
    if (found.IsNull() && !keyboard)
    {
        replay();
        found = hitSelection();
    }
    // The replayed press and release run the view's ordinary mouse handlers, after which the view
    // may be in destruction or its canvas gone.
    if (m_bDestroying || m_canvas.IsNull())
        return;
    // On an activity page's clip the activity's menu shows, not the page's.
    YDKPtr<YOMObject> media;
    YDKPtr<YMSMultimediaPlayer> player;
    YOSPOINT inPlayer = {0, 0};
    YDKPtr<YOSObject> settings;
    // A selection under the point takes precedence: when a clip is part of it, the page's
    // selection menu shows instead of the activity's.
    if (!keyboard && onPage && found.IsNull() && FindMultimediaAt(page, &media, &player, &inPlayer))
    {
        if (IsActivityClip(media))
        {
            // Pending redraws are carried out before the menu is shown, because the menu holds
            // this method up until it closes.
            UpdateDirtyRect(true);
            ShowActivityMenuAt(media);
            return;
        }
        if (media->GetMetadata(L"YM_ACTIVITY_SETTINGS", &settings) && !settings.IsNull())
        {
            // A clip with the activity's settings shows the menu itself.
            PlaceActivityMenuAt(media);
            // The press is given in the player's own coordinates from FindMultimediaAt, not in
            // those of the canvas, and only if the clip could be activated.
            if (ActivateMultimedia(media, player))
                player->OnMouseDown(YWS_BUTTON_LEFT, inPlayer.x, inPlayer.y);
            UpdateDirtyRect(true);
            return;
        }
    }
    YOSPOINT at = {x, y};
    if (keyboard)
    {
        at = {0, 0};
        // From the keyboard no hit test was made, so the first selection with objects is used and
        // the menu opens at the top left corner of its objects. With nothing selected it opens at
        // (0, 0).
        YDKPtr<YOMObject> selection = found;
        for (const YDKPtr<YOMObject>& each : m_selections)
            if (selection.IsNull() && each->GetChildCount() > 0)
                selection = each;
        if (!selection.IsNull())
        {
            const YOSRECT bounds = GetObjectsBounds(YOMListOf(YOMChildrenOf(selection)));
            at = _ToCanvasPoint({bounds.left, bounds.top});
        }
    }
    UpdateDirtyRect(true);
    if (!_MenusReady())
        return;
    const bool selected = QuerySelection(1) != 0;
    YWSWindow* menu = GetContextMenu(selected);
    if (menu == nullptr)
        return;
    // OnWindowCommand accepts a choice from this menu by comparing the sender with m_openMenu, so
    // the member is set before tracking starts and released afterwards.
    m_openMenu = YDKPtr<YWSWindow>(menu);
    _PrepareContextMenu(menu, selected);
    // The local references keep the view and the canvas alive while the menu is open, even if the
    // view drops its own canvas meanwhile.
    canvas->TrackPopupMenu(menu, at.x, at.y);
    m_openMenu.Release();
}

// Sorts a menu choice in a fixed order: the drag menu's answers, a check of the sender, the
// activity items, then the table's commands. Ids that match none of these are ignored.
void YSASinglePageWindow::OnWindowCommand(YWSWindow* menu, uint16_t id)
{
    if (menu == nullptr || m_bDestroying)
        return;
    YDKPtr<YOMView> hold(this);
    // The drag and drop's menu: its choice is read when the menu returns.
    if (id == CommandsItemId(L"MENU_ITEM_DRAG_COPY") || id == CommandsItemId(L"MENU_ITEM_DRAG_MOVE"))
    {
        // Taken before the sender is checked, because the drag menu is not among the windows
        // compared below. No command runs here; only the choice is stored.
        m_nDragMenuChoice = id;
        return;
    }
    const uint32_t sender = menu->GetId();
    // A choice counts only if it comes from the view's window, its canvas or one of the two menus
    // it may have open. Each member can be null, hence the separate tests.
    const bool ours = (m_pWindow != nullptr && sender == m_pWindow->GetId()) ||
                      (!m_canvas.IsNull() && sender == m_canvas->GetId()) ||
                      (!m_openMenu.IsNull() && sender == m_openMenu->GetId()) ||
                      (!m_activityMenu.IsNull() && sender == m_activityMenu->GetId());
    if (!ours)
        return;
    // Solve, check and reset have no command code, so they have to be dealt with before the table,
    // which passes over such rows.
    if (_RunActivityItem(id))
        return;
    for (const CommandsMenuItem& item : kCommandsMenuItems)
        if (item.command != kNoCommand && id == CommandsItemId(item.name))
        {
            // The command goes through the manager, not straight to ExecuteCommand, because the
            // page commands are left to the manager.
            m_pManager->ExecuteCommand(item.command, nullptr);
            return;
        }
}

// The position must have been stored by PlaceActivityMenuAt first. It is in the scroll window's
// coordinates, so m_pWindow tracks this menu, whereas page menus are tracked by the canvas.
void YSASinglePageWindow::ShowActivityMenu()
{
    if (g_oWindowTable.IsNull() || m_pWindow == nullptr)
        return;
    YDKPtr<YOMView> hold(this);
    if (!g_oWindowTable->CreateMenu(L"MENU_ACTIVITY", YWS_MENU_POPUP, m_pWindow, &m_activityMenu) ||
        m_activityMenu.IsNull())
        return;
    // m_activityMenu stays set while the menu is open, so that RefreshActivityMenu can update it
    // and OnWindowCommand can recognise it. The local reference keeps the menu alive even if the
    // member is released during tracking.
    YDKPtr<YWSWindow> menu(m_activityMenu);
    _PrepareActivityMenu(menu);
    m_pWindow->TrackPopupMenu(menu, m_activityMenuPoint.x, m_activityMenuPoint.y);
    m_activityMenu.Release();
}

// Can run again on a menu that is already open. It removes items and sets the check item but adds
// nothing, so an item taken out comes back only when the menu is next created.
void YSASinglePageWindow::_PrepareActivityMenu(YWSWindow* activityMenu)
{
    YDKPtr<YWSWindow> menu(activityMenu);
    const uint16_t edit = CommandsItemId(L"MENU_ITEM_EDIT_ACTIVITY");
    const uint16_t refresh = CommandsItemId(L"MENU_ITEM_REFRESH_ACTIVITY");
    const uint16_t check = CommandsItemId(L"MENU_ITEM_CHECK_ACTIVITY");
    // Leaving early when the item is missing matters on a second run: without it, a repeated call
    // could take away a neighbour that should stay.
    auto removeWithPrevious = [&](uint16_t id) {
        const uint32_t at = menu->FindItem(id);
        if (at == YWS_NO_INDEX)
            return;
        const uint16_t before = at > 0 ? menu->GetItemIdAt(at - 1) : YWS_ID_NONE;
        menu->DeleteItem(id);
        if (at > 0 && before != YWS_ID_NONE)
            menu->DeleteItem(before);
    };
    auto remove = [&](uint16_t id) {
        if (menu->FindItem(id) != YWS_NO_INDEX)
            menu->DeleteItem(id);
    };
    YDKPtr<YOSObject> data;
    const bool saved = !m_page.IsNull() && m_page->GetMetadata(L"SAVED_ACTIVITY_DATA", &data) && !data.IsNull();
    if (!saved)
    {
        removeWithPrevious(edit);
        remove(refresh);
        menu->EnableItem(check, 0);
    }
    else
    {
        // Checking on request only makes sense for delayed feedback.
        YDKPtr<YOMObject> activity = YOMAs<YOMObject>(data);
        // Any other feedback text, or none at all, leaves the check item disabled.
        menu->EnableItem(check, CommandsMetadataText(activity, L"FEEDBACK") == L"DELAYED" ? 1 : 0);
        const bool noEdit = (m_nFlags & YSA_VIEW_FLAG_NO_ACTIVITY_EDIT) != 0;
        const bool noRefresh = (m_nFlags & YSA_VIEW_FLAG_NO_ACTIVITY_REFRESH) != 0;
        if (noEdit && noRefresh)
        {
            // The item above goes only when edit and refresh both go; if one of the two remains,
            // it still needs that item above it.
            removeWithPrevious(edit);
            remove(refresh);
        }
        else if (noEdit)
            remove(edit);
        else if (noRefresh)
            remove(refresh);
    }
}

// ---- feature dialogs and clones

uint32_t YSASinglePageWindow::EditObjectFeature(const wchar_t* key, const wchar_t* value)
{
    // ACTIONS passes null for both arguments, so they are tested before the comparison. A value of
    // CLONE leads to the toggle whatever the key is.
    const bool clone = key != nullptr && value != nullptr && std::wcscmp(value, L"CLONE") == 0;
    return clone ? _ToggleClone() : _RunFeatureDialog(0, key, value);
}

uint32_t YSASinglePageWindow::EditObjectAnimation()
{
    return _RunFeatureDialog(1, nullptr, nullptr);
}

// A result of true means that a change group is open on the document, and the caller must close it
// on every way out. False means nothing was opened or changed.
bool YSASinglePageWindow::_BeginFeature(YDKPtr<YOMObject>& selection, YDKPtr<YOMObject>& target, bool* grouped)
{
    *grouped = false;
    // There has to be exactly one selection, with something in it; with two selections neither is
    // chosen.
    if (m_selections.size() != 1 || m_selections[0]->GetChildCount() == 0 || m_document.IsNull())
        return false;
    selection = m_selections[0];
    // The first object is the one that gets the feature, also when the selection holds more.
    selection->GetChild(0, &target);
    // Opened before the strokes are grouped, so that the grouping belongs to the same undo step as
    // the feature.
    m_document->BeginChangeGroup(0);
    // Features belong to one object: a stroke collection becomes a group.
    YDKPtr<YOSList> strokes;
    YDKPtr<YOMObject> layer(m_container);
    YDKPtr<YOMObject> group;
    if (target->GetType() != kCommandsStrokeCollection || layer.IsNull() || !CollectLeafObjects(target, &strokes) ||
        strokes.IsNull() || !layer->GroupObjects(strokes, 1, &group) || group.IsNull())
        return true;
    target = group;
    *grouped = true;
    // The strokes now sit inside the new group, so the selection is changed to hold that group in
    // their place.
    SelectOnly(selection, group, GetCommandToolsUid(YSA_INPUT_MOUSE));
    return true;
}

uint32_t YSASinglePageWindow::_RunFeatureDialog(int kind, const wchar_t* key, const wchar_t* value)
{
    // The dialog runs a nested loop in which the host may let go of us.
    YDKPtr<YOMView> hold(this);
    // A reference of its own, because m_document may be empty by the time the dialog returns, and
    // the change group has to be ended on the document it was opened on.
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOMObject> selection, target;
    bool grouped = false;
    if (!_BeginFeature(selection, target, &grouped))
        return 1;
    std::unique_ptr<YSAFeatureDialog> dialog;
    if (kind == 0 && CommandsActionsCreator())
    {
        std::wstring folder;
        YDKPtr<YOSString> path;
        if ((m_pManager->GetFlags() & kCommandsManagerFolder) != 0 && m_pManager->GetDocumentFolder(&path) &&
            !path.IsNull() && path->GetBuffer() != nullptr)
            folder = path->GetBuffer();
        dialog = CommandsActionsCreator()(document, folder.empty() ? nullptr : folder.c_str(), target, key, value);
    }
    else if (kind == 1 && CommandsAnimationCreator())
        dialog = CommandsAnimationCreator()(target, m_page);
    // Only 1 means the dialog was accepted. Starting from 2 makes a missing creator, or one that
    // returns no dialog, count the same as a refusal.
    uint32_t answer = 2;
    if (dialog)
    {
        YDKPtr<YWSWindow> parent;
        m_pManager->GetParentWindow(&parent);
        answer = dialog->DoModal(parent);
        // The dialog is destroyed before the change group is closed, so anything its destructor
        // still does falls inside the group.
        dialog.reset();
    }
    // Closed on every path, also when the view lost its document meanwhile.
    document->EndChangeGroup(answer == 1 ? 0 : 1);
    // The change group is closed by now, so the method can leave here without touching the
    // selections or the canvas of a view in destruction.
    if (m_bDestroying)
        return 1;
    if (answer != 1 && grouped && !m_selections.empty())
    {
        YDKPtr<YOMObject> kept;
        if (GetInputSelection(YSA_INPUT_MOUSE, &kept) || GetFreeSelection(&kept))
        {
            AttachInputToSelection(YSA_INPUT_MOUSE, kept);
            SelectOnly(kept, target, GetCommandToolsUid(YSA_INPUT_MOUSE));
        }
    }
    if (!m_canvas.IsNull())
    {
        Invalidate();
        m_canvas->SetFocus();
    }
    UpdateSelectionCommandStates();
    return 1;
}

// ONCLICK and ONDRAG name the feature an event runs, while CLONE holds whether cloning is on. If
// neither event names CLONE, it is put on dragging and switched on; if one does and it is on, the
// event's entry and the clone data go; if one does but it is off, only the byte is set.
uint32_t YSASinglePageWindow::_ToggleClone()
{
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMDocument> document(m_document);
    YDKPtr<YOMObject> selection, target;
    bool grouped = false;
    if (!_BeginFeature(selection, target, &grouped))
        return 1;
    std::wstring onClick = CommandsMetadataText(target, L"ONCLICK");
    std::wstring onDrag = CommandsMetadataText(target, L"ONDRAG");
    // An unknown word is dropped here because the drag word is later used as the key of an entry
    // to remove; left in, it could delete unrelated metadata.
    if (!CommandsFeatureKey(onClick))
        onClick.clear();
    if (!CommandsFeatureKey(onDrag))
        onDrag.clear();
    const bool on = CommandsCloneOn(target);
    auto switchOff = [&](const wchar_t* key) {
        if (key != nullptr)
            target->SetMetadata(key, nullptr, 0);
        target->SetMetadata(L"CLONE", nullptr, 0);
        target->SetMetadata(L"CLONE_Z_ORDER", nullptr, 0);
    };
    const bool clickClone = onClick == L"CLONE", dragClone = onDrag == L"CLONE";
    if (clickClone || dragClone)
    {
        if (on)
        {
            if (clickClone && dragClone)
            {
                // The helper clears one event key at a time, so when both events clone, the click
                // entry is removed separately.
                target->SetMetadata(L"ONCLICK", nullptr, 0);
                switchOff(L"ONDRAG");
            }
            else
                switchOff(dragClone ? L"ONDRAG" : L"ONCLICK");
        }
        else
            target->SetMetadata(L"CLONE", YSACommandsOneByte(), 0);
    }
    else
    {
        // The old drag feature's own data goes with it.
        if (!onDrag.empty())
            target->SetMetadata(onDrag.c_str(), nullptr, 0);
        // With ONDRAG at HYPERLINK, the HYPERLINK entry is removed first, then ONDRAG becomes
        // CLONE and the CLONE byte is set.
        CommandsSetText(target, L"ONDRAG", L"CLONE");
        target->SetMetadata(L"CLONE", YSACommandsOneByte(), 0);
    }
    document->EndChangeGroup(0);
    Invalidate();
    UpdateSelectionCommandStates();
    return 1;
}

// ---- recognition

uint32_t YSASinglePageWindow::RecognizeSelection(uint32_t kind)
{
    // Returns 1 even when there is no manager, document or recognizer: the command counts as
    // handled.
    YDKPtr<YOMRecognizerManager> manager = YOMGlobals().recognizerManager;
    if (manager.IsNull() || m_document.IsNull())
        return 1;
    const int32_t mode = GetRecognizerId(kind == 0 ? YOM_RECOGNIZER_HANDWRITING : YOM_RECOGNIZER_SHAPE);
    if (mode == -1)
        return 1;
    YDKPtr<YOMView> hold(this);
    YDKPtr<YOMObject> layer(m_container);
    // The loop runs over a copy, because recognition may replace objects and so change
    // m_selections while it is being walked.
    const std::vector<YDKPtr<YOMObject>> selections = m_selections;
    for (const YDKPtr<YOMObject>& selection : selections)
        manager->Recognize(mode, selection, layer, m_document, 0, 1);
    Invalidate();
    return 1;
}

// ---- tool properties to the selection

bool YSASinglePageWindow::_CmdToolsSelection(uint32_t uid, YOMObject** out)
{
    *out = nullptr;
    // Collects the objects of all selections that belong to the given tools and puts them in one
    // new selection made for this call. The view's own selections stay as they are. On success the
    // caller owns the reference in the result; otherwise it is null.
    std::vector<YDKPtr<YOMObject>> objects;
    for (const YDKPtr<YOMObject>& selection : m_selections)
    {
        uint32_t owner = 0;
        // A selection with no known owner is skipped, so one user's tools do not restyle what
        // another's have selected.
        if (_CmdOwnerTools(selection, &owner) && owner == uid)
            for (const YDKPtr<YOMObject>& child : YOMChildrenOf(selection))
                objects.push_back(child);
    }
    YDKPtr<YOMObject> combined;
    if (objects.empty() || !_MakeSelection(&combined))
        return false;
    for (const YDKPtr<YOMObject>& object : objects)
        combined->AddChild(object);
    *out = combined.Detach();
    return true;
}

void YSASinglePageWindow::_ApplyToolProperties(YOMEditorTools* given, uint32_t mask)
{
    YDKPtr<YOMEditorTools> tools;
    // The tools are looked up again by their UID and that object is used from here on; tools the
    // view cannot find are ignored.
    if (given == nullptr || !GetEditorToolsFromUID(given->GetUID(), &tools) || tools.IsNull())
        return;
    // With another tool active, a changed colour or width leaves the selected objects alone.
    if (tools->GetTool(nullptr) != YOM_TOOL_SELECTION)
        return;
    YDKPtr<YOMObject> selection;
    if (!_CmdToolsSelection(tools->GetUID(), &selection) || m_document.IsNull())
        return;
    // The values the tools hold for their selection: pushed by the view or
    // set one at a time by a tool bar.
    const uint32_t held = mask & (tools->GetStyleMask() | tools->GetStyleFlags());
    // With a mask of 0x3F and tools that hold only 0x1 and 0x2, the result is 0x3, so width and
    // line colour are applied and the rest stays untouched. If none of the six low bits is left,
    // the method stops before opening a change group.
    if ((held & 0x3F) == 0)
        return;
    // Selection objects keep no style: each selected object takes it, as
    // one undo step.
    YDKPtr<YOMDocument> document(m_document);
    document->BeginChangeGroup(0);
    for (const YDKPtr<YOMObject>& object : YOMChildrenOf(selection))
    {
        if (held & YOM_TOOL_PROPERTY_FILL_COLOR)
            object->SetFillColor(tools->GetStyleFillColor());
        if (held & 0x8)
            object->SetLineEnds(tools->GetStyleArrowStyle());
        if (held & 0x2)
            object->SetLineColor(tools->GetStyleLineColor());
        if (held & 0x4)
            object->SetLineStyle(tools->GetStyleLineStyle());
        if (held & 0x1)
            object->SetLineWidth(tools->GetStyleLineWidth());
        if (held & 0x20)
            object->SetAlpha(tools->GetStyleTransparency());
        // Marked after the setters have run, so the area to redraw comes from the object's bounds
        // with its new style.
        AddDirtyRect(object->GetBoundsAt(nullptr));
    }
    document->EndChangeGroup(0);
}
