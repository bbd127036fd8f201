// The document manager's command entry point and command states: the active
// view first, then the host's controls, then the manager's own handlers.
#include <cmath>
#include <cstdio>
#include <vector>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKObject.h"
#include "YDKResource.h"
#include "YOMCanvasViewGlobals.h"
#include "YOMClipboardManager.h"
#include "YOMCodes.h"
#include "YOMDocumentManagerImpl.h"
#include "YOMMessageManager.h"
#include "YOMPageObjects.h"
#include "YOMPageOperations.h"
#include "YOMSettingsManagerImpl.h"
#include "dialogs/YSAPageDialogCommands.h"
#include "yms/YMSMultimedia.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

// Decides which commands are on, sends those states to the host's controls and carries commands
// out. GetCommandState starts from disabled, applies the manager's flags and the active view's
// answers, and lets the view change the result at the end. ExecuteCommand asks the same
// GetCommandState first, then offers the code to the active view, the controls, the page dialogs
// and lastly _OwnHandler. Both paths depend on m_activeView, without which nothing is enabled or
// run. The page operations at the end go through ExecuteCommand too, except SetPageSize, which
// resizes the template and a blank current page directly.
const uint32_t YOM_ALL_COMMAND_STATES[66] = {
    0x0,        0x1,        0x2,        0x3,        0x4,        0x1000,     0x1001,     0x1002,     0x1003,
    0x1004,     0x1005,     0x1006,     0x2000,     0x2001,     0x2002,     0x2003,     0x2004,     0x3000,
    0x3001,     0x3002,     0x3003,     0x4000,     0x4001,     0x4002,     0x4003,     0x5001,     0x5002,
    0x5003,     0x6001,     0x6002,     0x6003,     0x6004,     0x6005,     0x6006,     0xE000,     0xE001,
    0xE002,     0x7000,     0x7001,     0x8000,     0x8001,     0x8002,     0x8003,     0x9000,     0x9001,
    0x9002,     0x90005,    0x9003,     0x9004,     0xC000,     0xC001,     0xC002,     0xC003,     0xC004,
    0xC005,     0xA000,     0xB000,     0xD000,     0x80000000, 0x80000001, 0x80000002, 0x80000003, 0x80001000,
    0x80001001, 0x80001002, 0x80001003};

namespace
{
// Each of these two bases stands for four consecutive codes, and the offset from the base is the
// index into the list behind it: 0x80000002 is the recent file at index 2, 0x80001003 the device
// at index 3.
constexpr uint32_t kRecentFile = 0x80000000u;
constexpr uint32_t kConnectDevice = 0x80001000u;
constexpr uint32_t kEditActivity = 0x2003;
constexpr uint32_t kRefreshActivity = 0x2004;
constexpr uint32_t kInsertFromFile = 0xF000;
constexpr uint32_t kCollaborate = 0x2005;

// The CLONE metadata of the first selected object.
bool FirstSelectedIsClone(YOMView* view)
{
    YDKPtr<YOMObject> selection;
    if (!view->GetSelection(&selection) || selection.IsNull())
        return false;
    // A selection can exist and still hold no objects, so the list is tested before front() is
    // used. Only its first object counts; the others may differ from it.
    const std::vector<YDKPtr<YOMObject>> selected = YOMChildrenOf(selection);
    YDKPtr<YOSObject> value;
    if (selected.empty() || !selected.front()->GetMetadata(L"CLONE", &value) || value.IsNull())
        return false;
    uint32_t number = 0;
    // Metadata that cannot be read as a uint32_t still counts as a clone mark; only a stored
    // number 0 says no.
    return YDKObjectHandler<uint32_t>::GetValue(value, number) ? number != 0 : true;
}

bool IsDynamicCode(uint32_t code)
{
    // Covers the recent files and the connect commands, whose labels depend on what is there at
    // the moment; _SendStates asks for label text for these codes only.
    return code >= 0x80000000u && code <= 0x8000FFFFu;
}

std::wstring FileNameOfEntry(const std::wstring& entry)
{
    const size_t slash = entry.find_last_of(L"/\\");
    return slash == std::wstring::npos ? entry : entry.substr(slash + 1);
}
} // namespace

void YOMDocumentManagerImpl::RefreshCommandStates()
{
    // The count repeats the table's array size, so both change together when a code is added.
    UpdateCommandStates(YOM_ALL_COMMAND_STATES, 66);
}

void YOMDocumentManagerImpl::UpdateCommandStates(const uint32_t* codes, uint32_t count)
{
    _SendStates(m_controls, codes, count);
}

void YOMDocumentManagerImpl::_SendStates(const std::vector<YOMControl*>& controls, const uint32_t* codes,
                                         uint32_t count)
{
    if (controls.empty() || codes == nullptr || count == 0)
        return;
    // The states are worked out once and all controls get the same array. They are cleared only
    // after the last control has been called, because the labels in them are still in use until
    // then.
    std::vector<YOM_COMMAND_STATE> states(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        states[i] = YOM_COMMAND_STATE{};
        states[i].code = codes[i];
        states[i].wantsLabel = IsDynamicCode(codes[i]) ? 1 : 0;
        GetCommandState(&states[i]);
    }
    for (YOMControl* control : controls)
        control->OnCommandStates(states.data(), count);
    for (YOM_COMMAND_STATE& state : states)
        YOMClearCommandState(state);
}

bool YOMDocumentManagerImpl::_Policy(uint32_t kind, uint32_t id)
{
    if (m_activeView.IsNull())
        return false;
    // The view's answer for the kind comes first: always means yes, ask passes the question on to
    // the single command id, and any other answer means no.
    const uint32_t support = m_activeView->GetCommandAvailability(kind);
    if (support == YOM_SUPPORT_ALWAYS)
        return true;
    return support == YOM_SUPPORT_ASK && m_activeView->IsCommandEnabled(id);
}

uint32_t YOMDocumentManagerImpl::_PasteState()
{
    YDKPtr<YWSDataObject> data;
    if (g_oWindowSystem.IsNull() || !g_oWindowSystem->GetClipboard(&data) || data.IsNull())
        return 0;
    // The mask lists what may be pasted: objects to begin with, pages added if flag and view
    // allow, then objects taken out again if the view refuses them. With pages allowed and objects
    // refused, for instance, only YOM_PASTE_PAGES is left of the two.
    uint32_t mask = YOM_PASTE_OBJECTS;
    if ((m_nFlags & YOM_DM_PASTE_PAGES) && _Policy(2, 11))
        mask = YOM_PASTE_OBJECTS | YOM_PASTE_PAGES;
    if (!_Policy(1, 10))
        mask &= ~YOM_PASTE_OBJECTS;
    if ((m_nFlags & YOM_DM_PAGE_DATA) && _Policy(0, 9))
        mask |= YOM_PASTE_PAGE_PROPERTIES;
    if ((m_nFlags & YOM_DM_IMPORT) && _Policy(3, 12))
        mask |= YOM_PASTE_DOCUMENTS;
    // The object view's own data pastes whatever the mask.
    const uint32_t own = YOMGlobals().objectDataFormat;
    if (own != 0 && data->HasFormat(own))
        return 1;
    YDKPtr<YOMClipboardManager> clipboard;
    if (g_oRoot.IsNull() || !g_oRoot->GetInterface(&clipboard) || clipboard.IsNull())
        return 0;
    return clipboard->GetPasteKind(data, mask, nullptr) != 0 ? 1 : 0;
}

void YOMDocumentManagerImpl::GetCommandState(YOM_COMMAND_STATE* state)
{
    if (state == nullptr)
        return;
    // Both fields start at 0 so that a case that leaves the switch without a decision, such as a
    // device number past the end of the list, reports a disabled command.
    state->enabled = 0;
    state->checked = 0;
    if (m_activeView.IsNull())
        return;
    YDKPtr<YOMView> view = m_activeView;
    const uint32_t code = state->code;
    const int32_t pageCount = m_document.IsNull() ? 0 : static_cast<int32_t>(m_document->GetPageCount());
    // Without a document the index is -1 and the count 0, which switches all four page moves off
    // by their own tests.
    const int32_t current = m_document.IsNull() ? -1 : m_document->GetCurrentPageIndex();
    auto enable = [&](bool on) { state->enabled = on ? 1 : 0; };
    switch (code)
    {
    case YOM_COMMAND_OPEN:
    case YOM_COMMAND_SAVE:
    case YOM_COMMAND_SAVE_AS:
    case YOM_COMMAND_PRINT:
    case kCollaborate:
    case YOM_COMMAND_GRID_DIALOG:
    case YOM_COMMAND_PAGE_SETTINGS_DIALOG:
    case YOM_COMMAND_ACTIVE_PAGE: enable(true); break;
    case YOM_COMMAND_IMPORT: enable(_Policy(3, 12)); break;
    case YOM_COMMAND_COPY:
    case YOM_COMMAND_CUT:
    case YOM_COMMAND_DELETE: enable(view->IsCommandEnabled(1) != 0); break;
    case YOM_COMMAND_PASTE: enable(_PasteState() != 0); break;
    case YOM_COMMAND_SELECT_ALL: enable(view->IsCommandEnabled(2) == 0); break;
    case YOM_COMMAND_UNDO: enable(!m_document.IsNull() && m_document->CanUndo()); break;
    case YOM_COMMAND_REDO: enable(!m_document.IsNull() && m_document->CanRedo()); break;
    case YOM_COMMAND_PAGE_NEW: enable(_Policy(2, 11)); break;
    // Activities need the wizard.
    case YOM_COMMAND_PAGE_NEW_ACTIVITY: enable(!YOMGlobals().wizardFactory.IsNull() && _Policy(2, 11)); break;
    case kEditActivity:
    case kRefreshActivity:
    {
        if (YOMGlobals().wizardFactory.IsNull())
            break;
        const uint32_t support = view->GetCommandAvailability(code == kEditActivity ? 7 : 8);
        if (support == YOM_SUPPORT_ALWAYS)
            enable(true);
        else if (support == YOM_SUPPORT_ASK && !m_document.IsNull())
        {
            // When the view leaves the answer open, the current page decides: the command is on
            // only if the page carries SAVED_ACTIVITY_DATA metadata.
            YDKPtr<YOMPage> page;
            YDKPtr<YOSObject> data;
            enable(m_document->GetCurrentPage(&page) && !page.IsNull() &&
                   page->GetMetadata(L"SAVED_ACTIVITY_DATA", &data) && !data.IsNull());
        }
        break;
    }
    // A copy has to pass the test for new pages as well, because it ends in the insertion of a
    // page; a view that refuses (2, 11) switches off both.
    case YOM_COMMAND_PAGE_COPY: enable(_Policy(4, 13) && _Policy(2, 11)); break;
    case YOM_COMMAND_PAGE_FORWARD:
    // With 3 pages the indices run from 0 to 2, so at index 2 the test 2 < 2 fails and both
    // forward moves are off.
    case YOM_COMMAND_PAGE_END: enable(pageCount > 1 && current >= 0 && current < pageCount - 1); break;
    case YOM_COMMAND_PAGE_BACK:
    case YOM_COMMAND_PAGE_HOME: enable(pageCount > 1 && current > 0); break;
    case YOM_COMMAND_FULLSCREEN:
        enable(true);
        state->checked = _HostFullScreen() ? 1 : 0;
        break;
    case YOM_COMMAND_GROUP: enable(view->IsCommandEnabled(3) != 0); break;
    case YOM_COMMAND_UNGROUP: enable(view->IsCommandEnabled(4) != 0); break;
    case YOM_COMMAND_ACTIONS:
    case YOM_COMMAND_HYPERLINK: enable(view->IsCommandEnabled(6) != 0); break;
    case YOM_COMMAND_CLONE:
        enable(view->IsCommandEnabled(6) != 0);
        if (state->enabled)
            state->checked = FirstSelectedIsClone(view) ? 1 : 0;
        break;
    case YOM_COMMAND_RECOGNIZE_INK: enable(view->IsCommandEnabled(7) != 0); break;
    case YOM_COMMAND_RECOGNIZE_SHAPE: enable(view->IsCommandEnabled(8) != 0); break;
    case YOM_COMMAND_ANIMATION: enable(view->IsCommandEnabled(20) != 0); break;
    case YOM_COMMAND_SCREEN_CAPTURE: enable((m_nFlags & YOM_DM_SCREEN_CAPTURE) != 0); break;
    case YOM_COMMAND_BACKGROUND_DIALOG: enable((m_nFlags & YOM_DM_PAGE_DATA) != 0 && _Policy(0, 9)); break;
    case YOM_COMMAND_INSERT_FILE_DIALOG: enable(_Policy(1, 10)); break;
    case YOM_COMMAND_PAGE_TRANSITION_DIALOG:
        enable((m_nFlags & YOM_DM_PAGE_TRANSITIONS) != 0 && _Policy(6, 18));
        break;
    case YOM_COMMAND_LOCK: enable(view->IsCommandEnabled(15) != 0); break;
    case YOM_COMMAND_UNLOCK_ALL: enable(view->IsCommandEnabled(16) != 0); break;
    case YOM_COMMAND_DOWNLOAD_INK: _DeviceCommandState(state); break;
    case YOM_COMMAND_FIXED_ASPECT_RATIO:
        enable(view->IsCommandEnabled(17) != 0);
        {
            YDKPtr<YOMObject> selection;
            if (view->GetSelection(&selection) && !selection.IsNull())
                state->checked = AreAllFixedAspectRatio(YOMListOf(YOMChildrenOf(selection))) ? 1 : 0;
        }
        break;
    default:
        if ((code >= YOM_COMMAND_ALIGN_LEFT && code <= YOM_COMMAND_ALIGN_BOTTOM))
            enable(view->IsCommandEnabled(19) != 0);
        else if (code >= YOM_COMMAND_FRONT && code <= YOM_COMMAND_BACKWARD)
            enable(view->IsCommandEnabled(5) != 0);
        else if (code >= 0xF000 && code <= 0xF003)
            enable(true);
        else if (code >= kRecentFile && code < kRecentFile + 4 && (m_nFlags & YOM_DM_RECENT_FILES) != 0)
        {
            YDKPtr<YOMMessageManager> messages = YOMGetMessageManager();
            const std::vector<std::wstring> recent =
                messages.IsNull() ? std::vector<std::wstring>() : messages->GetRecentFiles();
            const uint32_t n = code - kRecentFile;
            // The list can be shorter than the four codes; a code past its end stays disabled.
            if (n < recent.size())
            {
                enable(true);
                state->hasLabel = 1;
                if (state->wantsLabel && !g_oObjectFactory.IsNull())
                {
                    wchar_t prefix[16];
                    std::swprintf(prefix, 16, L"&%u ", n + 1);
                    // Whatever label the state already holds is cleared before a new string is
                    // written over it. At index 0 the entry work/unit1 becomes "&1 unit1".
                    YOMClearCommandState(*state);
                    const std::wstring label = prefix + FileNameOfEntry(recent[n]);
                    g_oObjectFactory->CreateString(label.c_str(), &state->label);
                }
            }
        }
        else if (code >= kConnectDevice && code < kConnectDevice + 4)
            _DeviceCommandState(state);
        break;
    }
    // The view has the last word.
    view->GetCommandState(state);
}

void YOMDocumentManagerImpl::ExecuteCommand(uint32_t code, const wchar_t* data)
{
    // Commands may run nested loops in which the host lets go of us.
    YDKPtr<YOMDocumentManagerImpl> self(this);
    // Codes from 0x40000000 to 0x4000FFFF go on without a state check. Every other code must be
    // enabled at this moment, so a command sent from a button with an outdated state is dropped
    // here.
    if (code < 0x40000000u || code > 0x4000FFFFu)
    {
        YOM_COMMAND_STATE state{};
        state.code = code;
        GetCommandState(&state);
        // The enabled field is read after the clear, so YOMClearCommandState has to leave it as it
        // is.
        YOMClearCommandState(state);
        if (!state.enabled)
            return;
    }
    if (m_activeView.IsNull())
        return;
    YDKPtr<YOMView> view = m_activeView;
    // A nonzero answer means the view has dealt with the command and ends the search; the steps
    // after it run only for what the earlier ones leave.
    if (view->ExecuteCommand(code, data) != 0)
        return;
    // Looped over as a copy, because a control's handler may lead to m_controls being changed.
    const std::vector<YOMControl*> controls = m_controls;
    for (YOMControl* control : controls)
        if (control->ExecuteCommand(code))
            return;
    if (YSAPageDialogCommands::Execute(*this, code))
        return;
    _OwnHandler(code, data);
}

bool YOMDocumentManagerImpl::_OwnHandler(uint32_t code, const wchar_t* data)
{
    // The return value says whether the code is known here, not whether anything happened. These
    // commands come before the document test, so they are also reached without a document.
    switch (code)
    {
    case YOM_COMMAND_OPEN: OpenOrImport(nullptr, 1, false); return true;
    case YOM_COMMAND_SAVE: SaveFlow(false, false); return true;
    case YOM_COMMAND_SAVE_AS: SaveFlow(true, false); return true;
    case YOM_COMMAND_IMPORT: OpenOrImport(nullptr, 2, true); return true;
    case YOM_COMMAND_PRINT: Print(); return true;
    case YOM_COMMAND_INSERT_FILE_DIALOG: _InsertFileDialog(); return true;
    case kCollaborate: OnCollaborate(); return true;
    default: break;
    }
    if (code >= kInsertFromFile && code <= kInsertFromFile + 3)
    {
        _InsertFromFile(code - kInsertFromFile, data);
        return true;
    }
    if (code >= kRecentFile && code < kRecentFile + 4)
    {
        _OpenRecentFile(code - kRecentFile);
        return true;
    }
    if (_DeviceCommand(code) || _ActivityCommand(code))
        return true;
    // From here on a document is needed; without one the codes below, screen capture included, are
    // reported as not handled.
    if (m_document.IsNull())
        return false;
    YDKPtr<YOMDocument> document = m_document;
    const int32_t count = static_cast<int32_t>(document->GetPageCount());
    const int32_t current = document->GetCurrentPageIndex();
    // The limits are tested again although GetCommandState has tested them, because the view may
    // have changed that state. With 3 pages, a forward move from index 2 goes nowhere, and an
    // index of -1 never moves.
    switch (code)
    {
    case YOM_COMMAND_UNDO:
        if (document->CanUndo())
            document->Undo();
        return true;
    case YOM_COMMAND_REDO:
        if (document->CanRedo())
            document->Redo();
        return true;
    case YOM_COMMAND_PAGE_FORWARD:
        if (count > 1 && current >= 0 && current < count - 1)
            document->SetCurrentPageIndex(static_cast<uint32_t>(current + 1));
        return true;
    case YOM_COMMAND_PAGE_END:
        if (count > 1 && current >= 0 && current < count - 1)
            document->SetCurrentPageIndex(static_cast<uint32_t>(count - 1));
        return true;
    case YOM_COMMAND_PAGE_BACK:
        if (count > 1 && current > 0)
            document->SetCurrentPageIndex(static_cast<uint32_t>(current - 1));
        return true;
    case YOM_COMMAND_PAGE_HOME:
        if (count > 1 && current > 0)
            document->SetCurrentPageIndex(0);
        return true;
    case YOM_COMMAND_PAGE_NEW:
    case YOM_COMMAND_PAGE_COPY:
    {
        // A page of the template, or a copy of the current one; the active
        // view puts it in (after the current page) and makes it current.
        YDKPtr<YOMPage> source;
        if (code == YOM_COMMAND_PAGE_NEW)
            source = m_pageTemplate;
        else
            document->GetCurrentPage(&source);
        YDKPtr<YOSObject> copy;
        // If the source, the view or the clone is missing, nothing is inserted and the command
        // still counts as handled.
        if (!source.IsNull() && !m_activeView.IsNull() && source->Clone(&copy) && !copy.IsNull())
        {
            YDKPtr<YOMView> view = m_activeView;
            view->Insert(copy, YOM_INSERT_OBJECTS);
        }
        return true;
    }
    case YOM_COMMAND_FULLSCREEN:
    {
        if (m_host.IsNull())
            return true;
        m_host->SetFullScreen(m_host->IsFullScreen() ? 0 : 1, YWS_AREA_WINDOW_MONITOR);
        const uint32_t codes[] = {YOM_COMMAND_FULLSCREEN};
        UpdateCommandStates(codes, 1);
        return true;
    }
    default: return _CaptureCommand(code);
    }
}

// ---- page operations of the capture devices' buttons

void YOMDocumentManagerImpl::PlayCue(const wchar_t* key)
{
    YOMSettingsManagerImpl* settings = YOMGlobals().settingsManager.Get();
    if (key == nullptr || settings == nullptr || !settings->GetAudioFeedback() ||
        (!g_oSystem.IsNull() && g_oSystem->IsShuttingDown()))
        return;
    if (g_pAudioPlayer.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOMDocumentManager*>(this), L"Audio cue %ls skipped: no audio player",
                key);
        return;
    }
    YDKPtr<YMSAudioClip> clip;
    if (YDKGetAudioClip(key, &clip) && !clip.IsNull())
        g_pAudioPlayer->Play(clip, 0);
}

void YOMDocumentManagerImpl::NewPage(bool cue)
{
    if (cue)
        PlayCue(L"AUDIO_NEW_PAGE");
    ExecuteCommand(YOM_COMMAND_PAGE_NEW, nullptr);
}

void YOMDocumentManagerImpl::CopyPage(bool cue)
{
    if (cue)
        PlayCue(L"AUDIO_NEW_PAGE");
    ExecuteCommand(YOM_COMMAND_PAGE_COPY, nullptr);
}

void YOMDocumentManagerImpl::SetPageSize(float width, float height)
{
    // Written as !(width > 0) so that a value that is not a number fails too; the isfinite tests
    // then turn away infinity.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    // The first corner stays and the second is set from it: an object starting at (10, 20) and
    // given 800 by 600 ends at (810, 620).
    const auto resize = [&](YOMObject* object) {
        YOSPOINT first{}, second{};
        float angle = 0;
        if (object != nullptr && object->GetGeometry(&first, &second, &angle))
            ResizeObjectTo(object, first.x + width, first.y + height);
    };
    // The template is resized even when there is no document, so that pages made from it later
    // have the new size.
    resize(m_pageTemplate);
    if (m_document.IsNull())
        return;
    YDKPtr<YOMDocument> document = m_document;
    YDKPtr<YOMPage> current;
    // A page being drawn on is not blank: resized under the pen, the points
    // drawn so far would no longer lie where the pen went.
    const bool drawing = _InputHeld();
    if (!drawing && document->GetCurrentPage(&current) && IsBlankPage(current))
        resize(current);
    // A new lesson that only took the device's size is still new.
    if (!drawing && IsUntouchedDocument(document))
    {
        document->ResetUndo();
        document->ResetModified();
        SetModified(false);
    }
}
