/*
 * Shows a full-screen page, either a loaded markup or a snapshot of the desktop, and saves it
 * without asking. The constructor builds the window, document manager and page view; menu commands
 * then go through a map of item ids to the manager, which calls back through ExecuteCommand.
 * Closing the window leads by way of OnWindowClosed to the program's exit, whose last release runs
 * the destructor and so the final save. SaveMarkup is the one place that writes: it also tells the
 * gallery to import and loads the next file.
 */
#include "YSAMarkupWindow.h"

#include <sys/stat.h>

#include <string>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKPlatform.h"
#include "YDKResource.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YOSFileSystem.h"
#include "YOSResource.h"
#include "YSAMarkupFiles.h"
#include "YSAMarkupGlobals.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint32_t kNoCommand = 0xFFFFFFFFu;
constexpr uint32_t kScreenCapture = 0xA000;
// Borderless, as the full-screen switch makes it anyway.
constexpr uint32_t kMarkupStyle = 2048;
// The page view's host kind and flags: a full-screen host with its frame, and
// the context request handed to the markup's own menu.
constexpr uint32_t kViewHostKind = 2;
constexpr uint32_t kViewFlags = 0x1 | 0x400;

// Pairs a menu item's name with the manager's command code. Item ids are known only at run time
// from the window table, so _FillCommandMap turns the names into ids.
struct YSAMarkupCommand
{
    const wchar_t* item;
    uint32_t code;
};

const YSAMarkupCommand kMarkupCommands[] = {
    {L"MENU_ITEM_PRINT", 4},
    {L"MENU_ITEM_UNDO", 0x1005},
    {L"MENU_ITEM_REDO", 0x1006},
    {L"MENU_ITEM_CUT", 0x1001},
    {L"MENU_ITEM_COPY", 0x1000},
    {L"MENU_ITEM_PASTE", 0x1002},
    {L"MENU_ITEM_DELETE", 0x1003},
    {L"MENU_ITEM_SELECT_ALL", 0x1004},
    {L"MENU_ITEM_ZOOM_IN", 0x4000},
    {L"MENU_ITEM_ZOOM_OUT", 0x4001},
    {L"MENU_ITEM_ZOOM_FULL", 0x4002},
    {L"MENU_ITEM_RECOGNIZE_TEXT", 0x9003},
    {L"MENU_ITEM_RECOGNIZE_SHAPES", 0x9004},
};

uint16_t MarkupItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

// A key without a string is returned as its own text, so the caller never gets a null pointer.
std::wstring MarkupText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring(key);
}

// lstat does not follow links, so a dangling link counts as an existing file and its name is not
// reused. Any failure of lstat, not just a missing file, reads as "does not exist".
bool FileExists(const std::wstring& path)
{
    struct stat status{};
    return ::lstat(YDKToUTF8(path.c_str()).c_str(), &status) == 0;
}

YDKPtr<YOSApplication> FindApplication(const wchar_t* sysName)
{
    YDKPtr<YOSApplication> application;
    if (!g_oApplicationManager.IsNull())
        g_oApplicationManager->FindApplication(sysName, &application);
    return application;
}
} // namespace

// An early return leaves m_pWindow or m_oManager null, and the other methods test for that before
// they use them. The object itself still exists and is released in the usual way.
YSAMarkupWindow::YSAMarkupWindow(const wchar_t* path)
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull() || state.viewFactory.IsNull())
        return;
    const std::wstring name = MarkupText(L"STR_MARKUP_NAME");
    // These values stand if the window system does not fill in the rectangle, as the call's result
    // is not checked.
    YOSRECT monitor = {0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_FULL, YWS_AREA_CURRENT_MONITOR, &monitor);
    const float width = monitor.right - monitor.left, height = monitor.bottom - monitor.top;
    g_oWindowFactory->CreateWindow(name.c_str(), monitor.left, monitor.top, width, height, kMarkupStyle, 0, nullptr,
                                   &m_pWindow);
    if (m_pWindow == nullptr)
        return;
    YDKPtr<YGSBitmapImage> icon;
    if (YDKGetImage(L"IMAGE_MARKUP", &icon))
        m_pWindow->SetIcon(icon);
    // Needs the window table only, and runs before the callback is added, so the first command
    // already finds its id.
    _FillCommandMap();

    // The markup saves itself whenever it ends: the manager asks nothing.
    state.viewFactory->CreateDocumentManager(m_pWindow, name.c_str(), YOM_DM_NEVER_ASK_SAVE, &m_oManager);
    if (!m_oManager.IsNull())
    {
        m_oManager->AddUserValue(kScreenCapture);
        m_oManager->AddControl(this);
        m_bControlAdded = true;
        state.viewFactory->CreateSinglePageView(m_oManager, nullptr, kViewHostKind, kViewFlags, 0xFF000000,
                                                0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0, 16.0f, 0xFFFFFFFF,
                                                0xFF00FF00, 0x280000FF, 0xFF0000FF, 0x285C5C5C, 0xFF5C5C5C,
                                                &m_oPageView);
        if (!m_oPageView.IsNull())
        {
            m_oManager->AddView(m_oPageView);
            m_oManager->SetActiveView(m_oPageView);
            YDKPtr<YWSWindow> view;
            if (m_oPageView->GetWindow(&view) && !view.IsNull())
                view->SetSize(width, height);
        }
    }
    YDKAttachHotKeysRecursively(m_pWindow, L"HOT_KEY_MARKUP");
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);

    if (path != nullptr && path[0] != L'\0')
    {
        // Set even if the load fails: SaveMarkup then gives this markup no new dated name and
        // writes only to a path the manager reports.
        m_bOpenedOnFile = true;
        if (!m_oManager.IsNull() && !m_oManager->LoadDocument(path))
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The markup %ls did not load: the page stays empty", path);
    }
    else
        _TakeSnapshot(monitor);

    // Full screen and shown only after the snapshot, or the window would cover the desktop it has
    // to capture.
    m_pWindow->SetFullScreen(1, g_oWindowSystem->GetCurrentMonitor());
    m_pWindow->Show(1);
    m_pWindow->BringToFront();
    m_pWindow->SetFocus();
    if (!m_oManager.IsNull())
        m_oManager->Open(nullptr, 0, nullptr);
}

YSAMarkupWindow::~YSAMarkupWindow()
{
    // The save comes first because it needs the manager and its document, which are let go below.
    SaveMarkup(nullptr);
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
    if (m_pWindow != nullptr && m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    if (!m_oManager.IsNull())
    {
        // Taken back before this object is gone, so that the manager does not call a deleted
        // control.
        if (m_bControlAdded)
            m_oManager->RemoveControl(this);
        m_oManager->SetActiveView(nullptr);
        if (!m_oPageView.IsNull())
            m_oManager->RemoveView(m_oPageView);
    }
    // The view goes before its manager, and the window that hosts both goes last.
    m_oPageView.Release();
    m_oManager.Release();
    m_oMenu.Release();
    if (m_pWindow != nullptr)
        m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSAMarkupWindow::Retain()
{
    return m_nRefCount.fetch_add(1) + 1;
}

// The count is kept in a local because no member may be read after the delete. With two holders
// the first call returns 1 and the second returns 0 and destroys the object.
int32_t YSAMarkupWindow::Release()
{
    const int32_t count = m_nRefCount.fetch_sub(1) - 1;
    if (count <= 0)
        delete this;
    return count;
}

void YSAMarkupWindow::_FillCommandMap()
{
    for (const YSAMarkupCommand& entry : kMarkupCommands)
    {
        const uint16_t id = MarkupItemId(entry.item);
        // A name the table lacks is left out; otherwise all such names would share the key
        // YWS_ID_NONE and a command without an id would run one of them.
        if (id != YWS_ID_NONE)
            m_commands[id] = entry.code;
    }
    m_nToolsItem = MarkupItemId(L"MENU_ITEM_EDIT_TOOLS");
}

// The reverse of the command map, by linear search: 0x1005 gives the id of MENU_ITEM_UNDO. The
// codes in the table are all different, so at most one item matches, and a code without an item
// gives YWS_ID_NONE.
uint16_t YSAMarkupWindow::GetItemForCode(uint32_t code) const
{
    for (const auto& entry : m_commands)
        if (entry.second == code)
            return entry.first;
    return YWS_ID_NONE;
}

// Plays only if the settings allow audio feedback and there is a player. A missing clip is logged
// and does not hold up the snapshot.
void YSAMarkupWindow::_PlayEnterSound()
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    if (state.settingsManager.IsNull() || !state.settingsManager->GetAudioFeedback() || g_pAudioPlayer.IsNull())
        return;
    YDKPtr<YMSAudioClip> clip;
    if (!YDKGetTableItem<&YMSAudioClipTable::GetClip>(L"AUDIO_ENTER_MARKUP", g_pAudioClipTable, &clip))
    {
        // As shipped no serializer reads the archive's WAV files.
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"No clip of AUDIO_ENTER_MARKUP could be made: the markup starts silent");
        return;
    }
    if (g_pAudioPlayer->Play(clip, 0))
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"The markup's sound AUDIO_ENTER_MARKUP went to the audio player");
}

// Puts an image of the monitor on the document's first page. The returns before the capture leave
// m_snapshotTime unset, and _NewMarkupPath then takes the time of the first save.
void YSAMarkupWindow::_TakeSnapshot(const YOSRECT& monitor)
{
    YSA_MARKUP_STATE& state = YSAMarkupState();
    _PlayEnterSound();
    YDKPtr<YOMDocument> document;
    YDKPtr<YOMPage> page;
    if (m_oManager.IsNull() || !m_oManager->GetDocument(&document) || document.IsNull() ||
        !document->GetPage(0, &page) || page.IsNull())
        return;
    // The monitor's place on the desktop matters for the capture alone; the page starts at 0, 0. A
    // monitor from 1920 to 3840 across and 0 to 1080 down gives a 1920 by 1080 page, captured from
    // x 1920.
    const float width = monitor.right - monitor.left, height = monitor.bottom - monitor.top;
    // One page pixel for each screen pixel: the strokes keep their places.
    page->SetBounds(0, 0, width, height, 0);
    YDKPtr<YOMEditorTools> tools;
    if (state.editorToolsManager.IsNull() ||
        !state.editorToolsManager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools) || tools.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"No editor tools of the default input: the markup takes no snapshot");
        document->ResetUndo();
        document->ResetModified();
        return;
    }
    // The window is not shown yet: the snapshot is the desktop's.
    YDKPtr<YGSBitmapImage> image;
    YDKPtr<YOMObject> object;
    YDKPtr<YOMObject> layer;
    // Each step needs the result of the one before, so the first failure skips the rest. The
    // bounds are set once the object is on the layer.
    if (g_oWindowSystem->CaptureScreen(monitor.left, monitor.top, width, height, &image) && !image.IsNull() &&
        !state.objectFactory.IsNull() && state.objectFactory->CreateImageObject(nullptr, 0, 0, image, &object) &&
        !object.IsNull() && page->GetObjectLayer(&layer) && !layer.IsNull() && layer->AddObject(object))
        object->SetBounds(0, 0, width, height, 0);
    else
        YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The desktop could not be captured: the page stays empty");
    // The snapshot is the starting state, not an edit: it is neither an undo step nor a change to
    // the document.
    document->ResetUndo();
    document->ResetModified();
    // Set even when the capture failed, so the file name carries the time of the attempt.
    m_snapshotTime = YSAMarkupNow();
    const YOS_SYSTEM_TIME& t = m_snapshotTime;
    YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"Markup snapshot taken at %04u-%02u-%02u %02u:%02u:%02u", t.year, t.month,
            t.day, t.hour, t.minute, t.second);
}

// Finds a free file name in the user's markups folder and returns false, with path untouched, if
// the folder cannot be entered or no name is free. The file itself is not created here.
bool YSAMarkupWindow::_NewMarkupPath(std::wstring* path)
{
    // No snapshot time: the time of the first save stands in, so that such
    // markups do not all share one all-zero name.
    if (!YSAIsTimeSet(m_snapshotTime))
        m_snapshotTime = YSAMarkupNow();
    YDKPtr<YOSFileSystem> files;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_USER))
        return false;
    // The result is ignored because the folder may already be there; entering it is the test that
    // counts.
    files->CreateDirectory(L"markups");
    if (!files->SetCurrentDirectory(L"markups"))
        return false;
    // A new markup never replaces an earlier one of the same second.
    for (uint32_t copy = 1; copy < 10000; ++copy)
    {
        YDKPtr<YOSString> full;
        if (!files->GetFullPath(YSAMarkupFileName(m_snapshotTime, copy).c_str(), &full) || full.IsNull())
            return false;
        if (!FileExists(full->GetBuffer()))
        {
            *path = full->GetBuffer();
            return true;
        }
    }
    return false;
}

// Saves the page, to its own path or else a new dated one, then loads next if it is given. Null or
// empty next means save only, as in the destructor.
void YSAMarkupWindow::SaveMarkup(const wchar_t* next)
{
    // A call that arrives while another is still saving or loading returns at once, and its next
    // path is not opened.
    if (m_oManager.IsNull() || m_bSaving)
        return;
    m_bSaving = true;
    YDKPtr<YOSString> current;
    std::wstring path;
    if (m_oManager->GetFilePath(&current) && !current.IsNull() && current->GetBuffer() != nullptr)
        path = current->GetBuffer();
    bool attempted = false;
    // The manager's own path comes first. A new name is made only for a markup that did not start
    // from or move on to a file.
    if (!path.empty() || (!m_bOpenedOnFile && _NewMarkupPath(&path)))
    {
        // A failed save is not reported: the gallery imports what is there.
        if (!m_oManager->Save(path.c_str()))
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The markup could not be saved to %ls", path.c_str());
        else
            YDK_LOG(YOS_LOG_STATUS, m_pWindow, L"Markup saved to %ls", path.c_str());
        attempted = true;
    }
    if (attempted)
        ImportMarkupsIntoGallery();
    if (next != nullptr && next[0] != L'\0')
    {
        // From here on the page belongs to a file, so a later save without a path makes no new
        // dated markup.
        if (m_oManager->LoadDocument(next))
            m_bOpenedOnFile = true;
        else
            YDK_LOG(YOS_LOG_ERROR, m_pWindow, L"The markup %ls did not load: the page stays", next);
    }
    m_bSaving = false;
}

// Sends the word to the first instance of the gallery only. If the gallery is not running, nothing
// is sent and it is not started.
void YSAMarkupWindow::ImportMarkupsIntoGallery()
{
    YDKPtr<YOSApplication> gallery = FindApplication(L"bus:gallery");
    YDKPtr<YOSList> instances;
    YOSInterface* head = nullptr;
    if (gallery.IsNull() || !gallery->GetInstances(&instances) || instances.IsNull() || !instances->PopHead(&head) ||
        head == nullptr)
        return;
    YDKPtr<YOSInterface> first;
    // The popped head is handed to a YDKPtr so that the early return below lets go of it too.
    first.Attach(head);
    YDKPtr<YOSApplicationInstance> instance;
    if (!first->QueryInterface(IID_YOSApplicationInstance, instance.Receive()) || instance.IsNull())
        return;
    instance->SendCommandLine(L"IMPORT_MARKUPS");
}

void YSAMarkupWindow::CloseWindow()
{
    if (m_pWindow != nullptr && !m_pWindow->IsDestroyed())
        m_pWindow->Close();
}

void YSAMarkupWindow::_ToggleTools()
{
    YDKPtr<YOSApplication> tools = FindApplication(L"bus:tools");
    YDKPtr<YOSApplicationInstance> instance;
    // A running tools program hears the word; a new one shows its toolboxes.
    if (!tools.IsNull())
        tools->Launch(L"<TOGGLE>", &instance);
}

// The full-screen command means leaving the markup, since the window is never anything but full
// screen. Other codes return 0, as not handled here.
YOSBOOL YSAMarkupWindow::ExecuteCommand(uint32_t code)
{
    if (code != YSA_MARKUP_FULLSCREEN)
        return 0;
    CloseWindow();
    return 1;
}

// Gives the same answer to every request: mode 0 and success, whatever the path.
YOSBOOL YSAMarkupWindow::OnOpenRequest(const wchar_t*, uint32_t, YOSBOOL, uint32_t* mode)
{
    if (mode != nullptr)
        *mode = 0;
    return 1;
}

// Passes the focus on to the page view when the markup window itself is active, so that keys reach
// the page. Other windows are told apart by their id.
void YSAMarkupWindow::OnWindowGroup160Code2(YWSWindow* window)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId() || !m_pWindow->IsActive() ||
        m_oPageView.IsNull())
        return;
    YDKPtr<YWSWindow> view;
    if (m_oPageView->GetWindow(&view) && !view.IsNull())
        view->SetFocus();
}

// The window is not released here, as this handler runs on it: the exit does that later, and the
// page is saved then.
void YSAMarkupWindow::OnWindowClosed(YWSWindow* window)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId())
        return;
    YSAShutdownMarkup();
}

void YSAMarkupWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    const auto found = m_commands.find(id);
    if (found != m_commands.end() && found->second != kNoCommand)
    {
        // The command may close the window: the manager lives until it returns.
        YDKPtr<YOMDocumentManager> manager = m_oManager;
        if (!manager.IsNull())
            manager->ExecuteCommand(found->second, nullptr);
        return;
    }
    // Without the id test, a missing tools item, stored as YWS_ID_NONE, would match a command that
    // has no id.
    if (id == m_nToolsItem && id != YWS_ID_NONE)
        _ToggleTools();
}

void YSAMarkupWindow::OnWindowContextMenu(YWSWindow* window, float x, float y)
{
    if (window == nullptr || m_pWindow == nullptr || window->GetId() != m_pWindow->GetId() || g_oWindowTable.IsNull())
        return;
    // The menu is made on the first request and kept until the destructor. A failed attempt leaves
    // m_oMenu null, so the next request tries again.
    if (m_oMenu.IsNull() && !g_oWindowTable->CreateMenu(L"MENU_MARKUP", YWS_MENU_POPUP, m_pWindow, &m_oMenu))
        return;
    // A second reference keeps the menu alive during tracking even if m_oMenu is released
    // meanwhile.
    YDKPtr<YWSWindow> menu = m_oMenu;
    m_pWindow->TrackPopupMenu(menu, x, y);
}
