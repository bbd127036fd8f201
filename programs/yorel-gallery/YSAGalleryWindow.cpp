#include "YSAGalleryWindow.h"

#include "YDKImage.h"
#include "YDKServices.h"
#include "ygs/YGSGraphics.h"
#include "YOSFileSystem.h"
#include "YOSObject.h"
#include "YSAContentWindow.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryStorage.h"
#include "YSANavigationWindow.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr float kWidth = 280;
constexpr float kMinimumWidth = 250;
constexpr float kMinimumHeight = 450;
constexpr float kGap = 6;
constexpr uint32_t kMainStyle = 0x30BA4;
constexpr uint32_t kChildStyle = 0x1002;
constexpr uint32_t kToolbarStyle = 0x1402;
constexpr uint32_t kAnimationMilliseconds = 200;
// The tick of the busy animation: its own type number, group 0, code 0.
const YOS_EVENT_ID kAnimationEvent = YOSMakeEventId(250, 0, 0);
// The help command; the table's help key sends its item's id.
constexpr uint16_t kHelpCommand = 4;
const wchar_t* const kHelpTopic = L"Suite Software/Introduction/About Gallery.htm";

constexpr YGSCOLOR kFrameGrey = 0xFFACA899;
constexpr YGSCOLOR kPaneEdge = 0xFFEAE9DC;
} // namespace

void YSALayOutPanes(float width, float height, std::vector<YSA_PANE_PLACE>& panes, std::vector<YSA_PANE_RECT>& rects)
{
    float fixed = 0;
    int32_t stretching = -1;
    for (size_t i = 0; i < panes.size(); ++i)
    {
        YSA_PANE_PLACE& pane = panes[i];
        if (!pane.hasFlags)
            continue;
        if ((pane.flags & YSA_PANE_STRETCH) == 0)
        {
            pane.width = width - 2 * kGap;
            fixed += pane.height;
        }
        else
            stretching = static_cast<int32_t>(i);
        fixed += kGap;
        if (i + 1 == panes.size())
            fixed += kGap;
    }
    if (stretching >= 0 && height > fixed)
    {
        panes[stretching].width = width - 2 * kGap;
        panes[stretching].height = height - fixed;
    }
    rects.clear();
    float y = 0;
    for (const YSA_PANE_PLACE& pane : panes)
    {
        YSA_PANE_RECT rect;
        rect.left = kGap;
        rect.top = y + kGap;
        rect.right = kGap + pane.width;
        rect.bottom = y + kGap + pane.height;
        rects.push_back(rect);
        y += pane.height + kGap;
    }
}

std::vector<std::wstring> YSACollectPackFiles(YWSDataObject* data)
{
    std::vector<std::wstring> packs;
    YDKPtr<YOSInterface> value;
    if (data == nullptr || !data->HasFormat(YWS_DATA_FILES) || !data->GetData(YWS_DATA_FILES, &value) ||
        value.IsNull())
        return packs;
    YDKPtr<YOSList> files;
    if (!value->QueryInterface(IID_YOSList, files.Receive()) || files.IsNull())
        return packs;
    YDKPtr<YOSFileSystem> system = YSAGetFileSystem();
    YDKPtr<YOSEnumeration> entries;
    if (!files->CreateEnumeration(&entries) || entries.IsNull())
        return packs;
    while (entries->HasMore())
    {
        // The enumeration lends its elements.
        YOSInterface* entry = nullptr;
        YDKPtr<YOSString> text;
        if (!entries->GetNext(&entry) || entry == nullptr ||
            !entry->QueryInterface(IID_YOSString, text.Receive()) || text.IsNull())
            continue;
        const std::wstring path(text->GetBuffer(), text->GetLength());
        std::wstring extension;
        YDKPtr<YOSString> split;
        if (!system.IsNull() && system->SplitPath(path.c_str(), &split) && !split.IsNull())
            extension.assign(split->GetBuffer(), split->GetLength());
        if (extension == L"ycf")
            packs.push_back(path);
    }
    return packs;
}

YSAGalleryWindow::YSAGalleryWindow()
{
    if (g_oWindowFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    m_nImportGroupWorkMessage = g_oWindowSystem->RegisterMessage();
    m_nImportMarkupsMessage = g_oWindowSystem->RegisterMessage();
    if (!g_oWindowTable.IsNull())
    {
        m_nNewFolder = g_oWindowTable->GetItemId(L"MENU_ITEM_NEW_FOLDER");
        m_nInsertFile = g_oWindowTable->GetItemId(L"MENU_ITEM_INSERT_FILE");
        m_nCopy = g_oWindowTable->GetItemId(L"MENU_ITEM_COPY");
        m_nPaste = g_oWindowTable->GetItemId(L"MENU_ITEM_PASTE");
        m_nDelete = g_oWindowTable->GetItemId(L"MENU_ITEM_DELETE");
        m_nImport = g_oWindowTable->GetItemId(L"MENU_ITEM_IMPORT");
        m_nExport = g_oWindowTable->GetItemId(L"MENU_ITEM_EXPORT");
        m_nHelp = g_oWindowTable->GetItemId(L"MENU_ITEM_HELP");
    }

    YOSRECT area = {0, 0, 1024, 768};
    g_oWindowSystem->GetMonitorRect(YWS_MONITOR_WORK_AREA, YWS_AREA_CURRENT_MONITOR, &area);
    if (!g_oWindowFactory->CreateWindow(YSAModuleText(L"STR_GALLERY_NAME").c_str(), area.right - kWidth, area.top,
                                        kWidth, area.bottom - area.top, kMainStyle, 0, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery's main window cannot be made");
        m_pWindow = nullptr;
        return;
    }

    if (g_oWindowFactory->CreateWindow(L"TOOLBAR_GALLERY_HOST", 0, 0, 0, 30, kChildStyle, 0, m_pWindow,
                                       &m_oToolbarHost) &&
        !m_oToolbarHost.IsNull())
    {
        m_oToolbar = _CreateHostedToolbar(L"TOOLBAR_GALLERY", m_oToolbarHost);
        float width = 0, height = 0;
        if (!m_oToolbar.IsNull() && m_oToolbar->GetSize(&width, &height))
            m_oToolbarHost->SetSize(width, height);
    }

    m_pWindow->SetMinimumSize(kMinimumWidth, kMinimumHeight);
    {
        YDKPtr<YGSBitmapImage> icon;
        if (YDKGetImage(L"IMAGE_GALLERY", &icon) && !icon.IsNull())
            m_pWindow->SetIcon(icon);
    }
    if (!g_oWindowTable.IsNull())
        g_oWindowTable->AttachHotKeys(m_pWindow, L"HOT_KEY_GALLERY");

    m_pEventManager = new YDKEventManager(m_pWindow, m_pListener);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    // Packs dropped from a file manager.
    m_pWindow->EnableDragDrop(1);

    if (!g_oEventFactory.IsNull())
    {
        YOS_EVENT_RECORD record{};
        record.size = YOS_EVENT_RECORD_LONG_SIZE;
        record.id = kAnimationEvent;
        if (!g_oEventFactory->CreateEvent(&record, &m_oTimerEvent) || m_oTimerEvent.IsNull() ||
            !g_oEventFactory->CreateTimerEventSource(nullptr, kAnimationMilliseconds, 1, m_oTimerEvent,
                                                     &m_oTimer) ||
            m_oTimer.IsNull() || !m_pEventManager->AddListener(m_oTimer))
            m_oTimer.Release();
    }

    m_pWindow->Show(1);
    m_pWindow->SetFocus();
    m_pWindow->Redraw(1, nullptr);
    UpdateCommands();
    // The object view's window manager shares windows over the bus; it is
    // asked for, and the window simply stays unshared while it is absent.
}

YSAGalleryWindow::~YSAGalleryWindow()
{
    if (m_pWindow != nullptr)
    {
        if (!m_oTimer.IsNull())
        {
            m_oTimer->Stop();
            if (m_pEventManager != nullptr)
                m_pEventManager->RemoveListener(m_oTimer);
        }
        for (const YDKPtr<YWSWindow>& pane : m_panes)
            if (pane.Get() != m_oToolbarHost.Get() && m_pListener != nullptr)
                pane->RemoveCallback(m_pListener, 1);
        if (m_pListener != nullptr)
            m_pWindow->RemoveCallback(m_pListener, 1);
    }
    if (m_pEventManager != nullptr)
        m_pEventManager->Release();
    m_pEventManager = nullptr;
    if (m_pWindow != nullptr)
    {
        m_pWindow->Destroy();
        m_pWindow->Release();
    }
    m_pWindow = nullptr;
    if (!g_oWindowSystem.IsNull())
    {
        if (m_nImportGroupWorkMessage != 0xFFFF)
            g_oWindowSystem->UnregisterMessage(m_nImportGroupWorkMessage);
        if (m_nImportMarkupsMessage != 0xFFFF)
            g_oWindowSystem->UnregisterMessage(m_nImportMarkupsMessage);
    }
    m_nImportGroupWorkMessage = m_nImportMarkupsMessage = 0xFFFF;
    m_oTimer.Release();
    m_oTimerEvent.Release();
    m_oToolbar.Release();
    m_oToolbarHost.Release();
    m_panes.clear();
    m_paneFlags.clear();
    m_paneRects.clear();
}

// The window table's toolbars dock on their top-level; inside the host the
// bar is a toolbar of its own holding the table's items.
YDKPtr<YWSWindow> YSAGalleryWindow::_CreateHostedToolbar(const wchar_t* name, YWSWindow* host)
{
    YDKPtr<YWSWindow> source, bar;
    if (host == nullptr || g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateToolbar(name, YWS_TOOLBAR_ITEM_SOURCE, 0, 0, m_pWindow, &source) ||
        source.IsNull() || !g_oWindowFactory->CreateToolbar(name, kToolbarStyle, 0, 0, host, &bar) ||
        bar.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The toolbar %ls cannot be made", name);
        return bar;
    }
    const uint32_t count = source->GetSubItemCount(YWS_ID_ROOT);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t id = source->GetSubItemId(YWS_ID_ROOT, i);
        YDKPtr<YGSBitmapImage> image;
        YDKPtr<YOSString> text;
        source->GetItemImage(id, &image);
        source->GetItemText(id, &text);
        const std::wstring label = text.IsNull() ? std::wstring() : std::wstring(text->GetBuffer(), text->GetLength());
        if (label.empty() && image.IsNull())
            bar->AddItem(YWS_ID_NONE, nullptr, nullptr);
        else
            bar->AddItem(id, label.c_str(), image);
    }
    return bar;
}

void YSAGalleryWindow::AddPane(YWSWindow* pane, uint32_t flags)
{
    if (pane == nullptr || m_pWindow == nullptr)
        return;
    if ((flags & YSA_PANE_STRETCH) != 0)
        for (auto& entry : m_paneFlags)
            entry.second &= ~YSA_PANE_STRETCH;
    m_panes.push_back(YDKPtr<YWSWindow>(pane));
    m_paneFlags[pane] = flags;
    if (pane != m_oToolbarHost.Get() && m_pListener != nullptr)
        pane->AddCallback(m_pListener);
    _LayOut();
}

bool YSAGalleryWindow::RemovePane(YWSWindow* pane)
{
    for (auto it = m_panes.begin(); it != m_panes.end(); ++it)
        if (it->Get() == pane)
        {
            if (pane != m_oToolbarHost.Get() && m_pListener != nullptr)
                pane->RemoveCallback(m_pListener, 1);
            m_panes.erase(it);
            _LayOut();
            return true;
        }
    return false;
}

bool YSAGalleryWindow::GetPaneRect(YWSWindow* pane, YSA_PANE_RECT* out) const
{
    const auto it = m_paneRects.find(pane);
    if (it == m_paneRects.end() || out == nullptr)
        return false;
    *out = it->second;
    return true;
}

void YSAGalleryWindow::_LayOut()
{
    float width = 0, height = 0;
    if (m_pWindow == nullptr || !m_pWindow->GetClientSize(&width, &height))
        return;
    std::vector<YSA_PANE_PLACE> places;
    for (const YDKPtr<YWSWindow>& pane : m_panes)
    {
        YSA_PANE_PLACE place;
        pane->GetSize(&place.width, &place.height);
        const auto flags = m_paneFlags.find(pane.Get());
        place.hasFlags = flags != m_paneFlags.end();
        place.flags = place.hasFlags ? flags->second : 0;
        places.push_back(place);
    }
    std::vector<YSA_PANE_RECT> rects;
    YSALayOutPanes(width, height, places, rects);
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        YWSWindow* pane = m_panes[i].Get();
        pane->SetBounds(rects[i].left, rects[i].top, places[i].width, places[i].height);
        m_paneRects[pane] = rects[i];
    }
    m_pWindow->Redraw(1, nullptr);
}

YWSWindow* YSAGalleryWindow::_TreeWindow() const
{
    return g_pNavigationWindow != nullptr ? g_pNavigationWindow->GetWindow() : nullptr;
}

YWSWindow* YSAGalleryWindow::_ContentWindow() const
{
    return g_pContentWindow != nullptr ? g_pContentWindow->GetWindow() : nullptr;
}

void YSAGalleryWindow::UpdateCommands()
{
    if (m_oToolbar.IsNull())
        return;
    YSAGalleryManager* manager = g_pGalleryManager;
    YWSWindow* tree = _TreeWindow();
    YWSWindow* content = _ContentWindow();
    const bool treeFocus = tree != nullptr && tree->HasFocus();
    const bool contentFocus = !treeFocus && content != nullptr && content->HasFocus();
    const bool focus = manager != nullptr && (treeFocus || contentFocus);
    bool copy = false, exportable = false, newFolder = false, deletable = false;
    if (manager != nullptr && treeFocus)
    {
        copy = manager->CanMoveFolder();
        exportable = manager->HasContent();
        newFolder = manager->CanAddContent();
        deletable = manager->CanChangeFolder();
    }
    else if (manager != nullptr && contentFocus)
    {
        copy = manager->HasSelection();
        exportable = manager->IsSelectionNonEmpty();
        deletable = manager->CanDeleteSelection();
    }
    m_oToolbar->EnableButton(m_nNewFolder, newFolder ? 1 : 0);
    m_oToolbar->EnableButton(m_nInsertFile, focus && manager->CanAddContent() ? 1 : 0);
    m_oToolbar->EnableButton(m_nPaste, focus && manager->CanPaste() ? 1 : 0);
    m_oToolbar->EnableButton(m_nDelete, deletable ? 1 : 0);
    m_oToolbar->EnableButton(m_nCopy, copy ? 1 : 0);
    m_oToolbar->EnableButton(m_nExport, exportable ? 1 : 0);
    m_oToolbar->EnableButton(m_nImport, focus ? 1 : 0);
}

bool YSAGalleryWindow::IsAnimating() const
{
    return !m_oTimer.IsNull() && m_oTimer->IsRunning();
}

void YSAGalleryWindow::StartProgressAnimation(const std::wstring& text)
{
    if (g_pContentWindow != nullptr)
        g_pContentWindow->SetMessage(text);
    if (!m_oTimer.IsNull())
        m_oTimer->Start();
}

void YSAGalleryWindow::StopProgressAnimation()
{
    if (!m_oTimer.IsNull())
        m_oTimer->Stop();
    if (g_pContentWindow != nullptr)
        g_pContentWindow->SetMessage(std::wstring());
}

void YSAGalleryWindow::SetWorkState(uint32_t state)
{
    if (m_pWindow != nullptr)
        m_pWindow->SetBusy(state == YSA_WORK_STATE_BUSY ? 1 : 0, 0);
}

int32_t YSAGalleryWindow::PostCall(YDK_PROCESS_FUNCTION function, void* data)
{
    return m_pEventManager != nullptr ? m_pEventManager->PostCall(function, data) : -1;
}

int32_t YSAGalleryWindow::WaitForCall(int32_t callId)
{
    return m_pEventManager != nullptr ? m_pEventManager->WaitForCall(callId) : 0;
}

uint32_t YSAGalleryWindow::GetShowState()
{
    return m_pWindow != nullptr ? m_pWindow->GetShowState() : YWS_SHOW_NORMAL;
}

void YSAGalleryWindow::SetShowState(uint32_t state)
{
    if (m_pWindow == nullptr)
        return;
    if (state == YWS_SHOW_MINIMIZED)
        m_pWindow->Minimize();
    else
    {
        m_pWindow->SetShowState(YWS_SHOW_RESTORE);
        m_pWindow->Activate();
    }
}

void YSAGalleryWindow::OnEvent(YOSEvent* event)
{
    if (event == nullptr)
        return;
    if (m_pEventManager != nullptr && m_pEventManager->DispatchEvent(event))
        return;
    if (event->GetCode() == kAnimationEvent)
    {
        if (g_pContentWindow != nullptr)
            g_pContentWindow->NextProcessingFrame();
        return;
    }
    Retain();
    YDKWindow<YWSWindow>::OnEvent(event);
    Release();
}

void YSAGalleryWindow::OnWindowGroup160Code2(YWSWindow* sender)
{
    if (sender == nullptr || !sender->HasFocus())
        return;
    YWSWindow* tree = _TreeWindow();
    YWSWindow* content = _ContentWindow();
    if (sender == tree && tree != nullptr)
    {
        m_nActivePane = 1;
        UpdateCommands();
    }
    else if (sender == content && content != nullptr)
    {
        m_nActivePane = 0;
        UpdateCommands();
    }
    else if (sender == m_pWindow)
    {
        YWSWindow* target = m_nActivePane == 1 ? tree : content;
        if (target != nullptr)
            target->SetFocus();
    }
}

void YSAGalleryWindow::OnWindowSize(YWSWindow* sender)
{
    if (sender == m_pWindow && m_pWindow != nullptr)
        _LayOut();
}

void YSAGalleryWindow::OnWindowClose(YWSWindow* sender, uint8_t* answer)
{
    (void)answer; // the gallery never keeps its window
    if (sender != m_pWindow || m_pWindow == nullptr || g_oWindowSystem.IsNull())
        return;
    // The clipboard's data rendered by this window must not outlive it.
    YDKPtr<YWSDataObject> clipboard;
    YDKPtr<YWSClipboard> owner;
    if (g_oWindowSystem->GetClipboard(&clipboard) && !clipboard.IsNull() &&
        clipboard->QueryInterface(IID_YWSClipboard, owner.Receive()) && !owner.IsNull())
        owner->ReleaseOwner(m_pWindow);
}

void YSAGalleryWindow::OnWindowClosed(YWSWindow* sender)
{
    if (sender != m_pWindow || g_oSystem.IsNull())
        return;
    g_oSystem->Shutdown(0);
}

void YSAGalleryWindow::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t)
{
    float width = 0, height = 0;
    if (sender != m_pWindow || graphics == nullptr || !m_pWindow->GetClientSize(&width, &height))
        return;
    graphics->FillRectangle(0, 0, width, height, kFrameGrey);
    for (const auto& entry : m_paneRects)
    {
        const YSA_PANE_RECT& r = entry.second;
        graphics->DrawRectangle(r.left - 3, r.top - 3, r.right + 2, r.bottom + 2, kPaneEdge, 4, 0, 0);
        graphics->DrawRectangle(r.left - 1, r.top - 1, r.right, r.bottom, kFrameGrey, 1, 0, 0);
    }
}

void YSAGalleryWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (sender == nullptr || manager == nullptr)
        return;
    if (sender == m_oToolbar.Get())
    {
        if (id == m_nNewFolder)
            manager->NewFolder();
        else if (id == m_nInsertFile)
            manager->InsertFile();
        else if (id == m_nImport)
            manager->ImportContentPack();
        else if (id == m_nPaste)
            manager->Paste();
        // Copy, delete and export act on the folder while the tree has the
        // focus, on the selection while the content pane has it.
        YWSWindow* tree = _TreeWindow();
        YWSWindow* content = _ContentWindow();
        if (id != m_nCopy && id != m_nExport && id != m_nDelete)
            return;
        if (tree != nullptr && tree->HasFocus())
        {
            if (id == m_nCopy)
                manager->CopyFolder();
            else if (id == m_nDelete)
                manager->DeleteCurrentFolder();
            else
                manager->ExportCurrentFolder();
        }
        else if (content != nullptr && content->HasFocus())
        {
            if (id == m_nCopy)
                manager->Copy();
            else if (id == m_nDelete)
                manager->DeleteSelection();
            else
                manager->ExportSelection();
        }
        UpdateCommands();
        return;
    }
    if (sender != m_pWindow)
        return;
    if (id == kHelpCommand || (id == m_nHelp && m_nHelp != YWS_ID_NONE))
        YDKShowHelp(kHelpTopic);
    else if (id == m_nImportMarkupsMessage)
    {
        manager->ImportInkFolder(manager->GetMarkupsStorageFolder(), YSA_INK_MARKUPS);
        manager->ShowFolder(manager->GetMarkupsFolderPath());
    }
    else if (id == m_nImportGroupWorkMessage)
    {
        manager->ImportInkFolder(manager->GetGroupWorkStorageFolder(), YSA_INK_GROUP_WORK);
        manager->ShowFolder(manager->GetGroupWorkFolderPath());
    }
}

// Packs dropped on the frame or on the folder tree are imported alike.
bool YSAGalleryWindow::_IsDropTarget(YWSWindow* sender) const
{
    return sender != nullptr && (sender == m_pWindow || sender == _TreeWindow());
}

uint32_t YSAGalleryWindow::_DragEffect(YWSDataObject* data, uint32_t allowed)
{
    // Gallery data dropped here waits for the paste of the content pane.
    if (!YSACollectPackFiles(data).empty() && (allowed & YWS_DROP_COPY) != 0)
        return YWS_DROP_COPY;
    return YWS_DROP_NONE;
}

void YSAGalleryWindow::OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data,
                                         uint32_t allowed, uint32_t* effect)
{
    OnWindowDropOver(sender, 0, 0, 0, data, allowed, effect);
}

void YSAGalleryWindow::OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data,
                                        uint32_t allowed, uint32_t* effect)
{
    if (effect == nullptr || !_IsDropTarget(sender))
        return;
    const uint32_t chosen = _DragEffect(data, allowed);
    // Over the tree, what is no pack stays the tree's to answer.
    if (sender == m_pWindow || chosen != YWS_DROP_NONE)
        *effect = chosen;
}

void YSAGalleryWindow::OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject*, uint32_t,
                                         uint32_t* effect)
{
    if (sender == m_pWindow && effect != nullptr)
        *effect = YWS_DROP_NONE;
}

void YSAGalleryWindow::OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data,
                                        uint32_t allowed, uint32_t* effect)
{
    if (!_IsDropTarget(sender))
        return;
    const uint32_t done = DropData(data, allowed);
    if (effect != nullptr && (sender == m_pWindow || done != YWS_DROP_NONE))
        *effect = done;
}

uint32_t YSAGalleryWindow::DropData(YWSDataObject* data, uint32_t allowed)
{
    const std::vector<std::wstring> packs = YSACollectPackFiles(data);
    if (packs.empty() || (allowed & YWS_DROP_COPY) == 0 || g_pGalleryManager == nullptr)
        return YWS_DROP_NONE;
    g_pGalleryManager->ImportFiles(packs, false);
    return YWS_DROP_COPY;
}
