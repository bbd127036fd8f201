#include "YSANavigationWindow.h"

#include "YDKImage.h"
#include "YSAGalleryStorage.h"
#include "yws/YWSDataTransfer.h"

namespace
{
constexpr uint16_t kNoItem = 0xFFFF;
constexpr uint32_t kTreeStyle = 0x1000;
constexpr float kTreeSize = 200;
} // namespace

YSANavigationWindow::YSANavigationWindow(YWSWindow* parent)
{
    if (!g_oWindowTable.IsNull())
    {
        const struct
        {
            uint16_t* id;
            const wchar_t* name;
        } items[] = {{&m_nInstall, L"MENU_ITEM_INSTALL"},       {&m_nNewFolder, L"MENU_ITEM_NEW_FOLDER"},
                     {&m_nCopy, L"MENU_ITEM_COPY"},             {&m_nSave, L"MENU_ITEM_SAVE"},
                     {&m_nPrint, L"MENU_ITEM_PRINT"},           {&m_nPaste, L"MENU_ITEM_PASTE"},
                     {&m_nDelete, L"MENU_ITEM_DELETE"},         {&m_nRename, L"MENU_ITEM_RENAME"},
                     {&m_nSelectAll, L"MENU_ITEM_SELECT_ALL"},  {&m_nProperties, L"MENU_ITEM_PROPERTIES"},
                     {&m_nExport, L"MENU_ITEM_EXPORT"},         {&m_nEdit, L"MENU_ITEM_EDIT"}};
        for (const auto& item : items)
            *item.id = g_oWindowTable->GetItemId(item.name);
    }
    YDKGetImage(L"IMAGE_FOLDER_GALLERY", &m_oGalleryImage);
    YDKGetImage(L"IMAGE_FOLDER_LOCATION", &m_oLocationImage);
    if (g_oWindowFactory.IsNull() || parent == nullptr ||
        !g_oWindowFactory->CreateTreeWindow(L"GALLERY_NAVIGATION_TREE_WINDOW", 0, 0, kTreeSize, kTreeSize, kTreeStyle, 0, parent,
                                            &m_pWindow) ||
        m_pWindow == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The gallery's folder tree cannot be made");
        m_pWindow = nullptr;
        return;
    }
    if (!g_oWindowTable.IsNull())
        g_oWindowTable->AttachHotKeys(m_pWindow, L"HOT_KEY_GALLERY");
    // The main window keeps the tree's height.
    m_pWindow->SetSize(kTreeSize, kTreeSize);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
    m_pWindow->EnableDragDrop(1);
    m_pWindow->Show(1);
}

YSANavigationWindow::~YSANavigationWindow()
{
    m_oMenu.Release();
    YSAEndPaneWindow(m_pWindow, m_pListener);
    if (!g_oWindowSystem.IsNull())
        for (const auto& entry : m_oPathsById)
            g_oWindowSystem->ReleaseId(entry.first);
    m_oPathsById.clear();
    m_oIdsByPath.clear();
}

uint32_t YSANavigationWindow::AddFolder(const std::wstring& path, uint32_t imageKind, bool sorted)
{
    const auto known = m_oIdsByPath.find(path);
    if (known != m_oIdsByPath.end())
        return known->second;
    if (m_pWindow == nullptr || g_oWindowSystem.IsNull())
        return kNoItem;
    const size_t split = path.rfind(L'\\');
    if (split == std::wstring::npos)
        return kNoItem;
    const std::wstring name = path.substr(split + 1);
    uint16_t parent = YWS_ID_ROOT;
    if (split > 0)
    {
        const std::wstring parentPath = path.substr(0, split);
        const auto found = m_oIdsByPath.find(parentPath);
        const uint32_t id = found != m_oIdsByPath.end() ? found->second : AddFolder(parentPath, imageKind, true);
        if (id == kNoItem)
            return kNoItem;
        parent = static_cast<uint16_t>(id);
    }
    const uint16_t id = g_oWindowSystem->CreateId();
    if (id == YWS_ID_NONE)
        return kNoItem;
    YGSBitmapImage* image = imageKind == 0 ? m_oLocationImage.Get() : imageKind == 1 ? m_oGalleryImage.Get() : nullptr;
    if (!m_pWindow->InsertItem(parent, sorted ? YWS_TREE_SORTED : YWS_TREE_APPEND, id, name.c_str(), image))
    {
        g_oWindowSystem->ReleaseId(id);
        return kNoItem;
    }
    const bool editable = g_pGalleryManager != nullptr && !g_pGalleryManager->IsFixedFolder(path) &&
                          !g_pGalleryManager->IsReadOnlyTree(path);
    m_pWindow->SetEditable(id, editable ? 1 : 0);
    m_oPathsById[id] = path;
    m_oIdsByPath[path] = id;
    if (m_pWindow->GetSelection() == YWS_ID_NONE)
        m_pWindow->SetSelection(id);
    return id;
}

void YSANavigationWindow::RemoveFolder(const std::wstring& path)
{
    const auto found = m_oIdsByPath.find(path);
    if (found == m_oIdsByPath.end() || m_pWindow == nullptr)
        return;
    const uint16_t id = found->second;
    while (m_pWindow->GetItemChildCount(id) > 0)
    {
        const uint16_t child = m_pWindow->GetItemChildId(id, 0);
        const auto childPath = m_oPathsById.find(child);
        if (childPath != m_oPathsById.end())
            RemoveFolder(std::wstring(childPath->second));
        else if (!m_pWindow->DeleteItem(child))
            break;
    }
    m_pWindow->DeleteItem(id);
    m_oIdsByPath.erase(path);
    m_oPathsById.erase(id);
    if (!g_oWindowSystem.IsNull())
        g_oWindowSystem->ReleaseId(id);
}

void YSANavigationWindow::SelectFolder(const std::wstring& path)
{
    const auto found = m_oIdsByPath.find(path);
    if (found != m_oIdsByPath.end() && m_pWindow != nullptr)
        m_pWindow->SetSelection(found->second);
}

void YSANavigationWindow::Enable(bool enable)
{
    if (m_pWindow != nullptr)
        m_pWindow->Enable(enable ? 1 : 0);
}

uint16_t YSANavigationWindow::GetFolderId(const std::wstring& path) const
{
    const auto found = m_oIdsByPath.find(path);
    return found != m_oIdsByPath.end() ? found->second : kNoItem;
}

std::wstring YSANavigationWindow::GetFolderPath(uint16_t id) const
{
    const auto found = m_oPathsById.find(id);
    return found != m_oPathsById.end() ? found->second : std::wstring();
}

std::wstring YSANavigationWindow::GetSelectedFolder()
{
    if (m_pWindow == nullptr)
        return std::wstring();
    return GetFolderPath(m_pWindow->GetSelection());
}

bool YSANavigationWindow::CanRenameSelectedFolder()
{
    const std::wstring path = GetSelectedFolder();
    return !path.empty() && g_pGalleryManager != nullptr && !g_pGalleryManager->IsFixedFolder(path) &&
           !g_pGalleryManager->IsReadOnlyTree(path);
}

void YSANavigationWindow::RenameSelectedFolder()
{
    if (m_pWindow != nullptr && CanRenameSelectedFolder())
        m_pWindow->EditLabel(m_pWindow->GetSelection());
}

void YSANavigationWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender != m_pWindow || g_pGalleryManager == nullptr)
        return;
    const std::wstring path = GetSelectedFolder();
    if (path.empty())
        return;
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The folder %ls is chosen", path.c_str());
    g_pGalleryManager->ShowFolder(path);
}

void YSANavigationWindow::OnWindowGroup179Code1(YWSWindow* sender, uint16_t item, const wchar_t* text, uint8_t* accept)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (sender != m_pWindow || accept == nullptr)
        return;
    // The store renames the folder and puts the new item in the tree: the
    // edited label itself keeps its text.
    *accept = 0;
    const std::wstring path = GetFolderPath(item);
    if (manager == nullptr || text == nullptr || path.empty() || manager->IsFixedFolder(path) ||
        manager->IsReadOnlyTree(path))
        return;
    if (manager->GetCurrentPath() != path)
        manager->ShowFolder(path);
    Retain();
    manager->RenameFolder(text);
    Release();
}

void YSANavigationWindow::OnWindowContextMenu(YWSWindow* sender, float x, float y)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (sender != m_pWindow || m_pWindow == nullptr || manager == nullptr || g_oWindowTable.IsNull() ||
        !m_oMenu.IsNull())
        return;
    if (!g_oWindowTable->CreateMenu(L"MENU_GALLERY_FOLDER", YWS_MENU_POPUP, m_pWindow, &m_oMenu) ||
        m_oMenu.IsNull())
        return;
    if (!manager->CanMoveImportsToGallery())
        YSARemoveMenuItemAndSeparator(m_oMenu, m_nInstall);
    m_oMenu->EnableItem(m_nNewFolder, manager->CanAddContent() ? 1 : 0);
    m_oMenu->EnableItem(m_nCopy, manager->CanMoveFolder() ? 1 : 0);
    m_oMenu->EnableItem(m_nPaste, manager->CanPaste() ? 1 : 0);
    m_oMenu->EnableItem(m_nDelete, manager->CanChangeFolder() ? 1 : 0);
    m_oMenu->EnableItem(m_nRename, CanRenameSelectedFolder() ? 1 : 0);
    m_oMenu->EnableItem(m_nProperties, manager->CanChangeFolder() ? 1 : 0);
    m_oMenu->EnableItem(m_nExport, manager->HasContent() ? 1 : 0);
    YDKPtr<YWSWindow> menu = m_oMenu;
    Retain();
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_oMenu.Release();
    Release();
}

void YSANavigationWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (sender == nullptr || manager == nullptr)
        return;
    if (sender != m_pWindow && sender != m_oMenu.Get())
    {
        if (m_pDropChoice != nullptr)
            *m_pDropChoice = id;
        return;
    }
    if (m_pDropChoice != nullptr)
    {
        *m_pDropChoice = id;
        return;
    }
    Retain();
    if (id == m_nInstall)
        manager->InstallImports();
    else if (id == m_nNewFolder)
        manager->NewFolder();
    else if (id == m_nCopy)
        manager->CopyFolder();
    else if (id == m_nPaste)
        manager->Paste();
    else if (id == m_nDelete)
        manager->DeleteCurrentFolder();
    else if (id == m_nRename)
        RenameSelectedFolder();
    else if (id == m_nProperties)
        manager->EditFolderProperties();
    else if (id == m_nExport)
        manager->ExportCurrentFolder();
    Release();
}

void YSANavigationWindow::OnWindowGroup179Code2(YWSWindow* sender, uint16_t)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (sender != m_pWindow || m_pWindow == nullptr || manager == nullptr || g_oWindowFactory.IsNull())
        return;
    const std::wstring path = GetSelectedFolder();
    YDKPtr<YWSDataObject> data;
    if (path.empty() || !manager->CanModifyFolder(path) ||
        !g_oWindowFactory->CreateDataObject(YWS_DATA_KIND_DRAG, &data) || data.IsNull())
        return;
    const uint32_t allowed = manager->SetFolderDragData(data, path);
    Retain();
    if (m_pWindow->DoDragDrop(data, allowed) == YWS_DROP_MOVE)
        manager->DeleteFolder(path);
    Release();
}

uint32_t YSANavigationWindow::DropEffect(YWSDataObject* data, uint32_t allowed, const std::wstring& target)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (data == nullptr || manager == nullptr)
        return YWS_DROP_NONE;
    const bool gallery = (g_nGalleryItemFormat != 0 && data->HasFormat(g_nGalleryItemFormat)) ||
                         (g_nGalleryFolderFormat != 0 && data->HasFormat(g_nGalleryFolderFormat));
    if (!gallery)
        allowed &= ~YWS_DROP_MOVE;
    uint32_t effect = YWS_DROP_NONE;
    if ((allowed & YWS_DROP_MOVE) != 0)
    {
        const bool copyKey = (allowed & YWS_DROP_COPY) != 0 && !g_oWindowSystem.IsNull() &&
                             (g_oWindowSystem->IsKeyDown(YOM_COPY_KEY) & YWS_KEY_HELD) != 0;
        effect = copyKey ? YWS_DROP_COPY : YWS_DROP_MOVE;
    }
    else if ((allowed & YWS_DROP_COPY) != 0)
        effect = YWS_DROP_COPY;
    if (effect != YWS_DROP_NONE && !manager->CanPasteData(data, target))
        effect = YWS_DROP_NONE;
    return effect;
}

std::wstring YSANavigationWindow::FolderAt(float x, float y)
{
    if (m_pWindow == nullptr)
        return std::wstring();
    return GetFolderPath(m_pWindow->GetItemAt(x, y));
}

void YSANavigationWindow::OnWindowDropEnter(YWSWindow* sender, uint8_t button, float x, float y, YWSDataObject* data,
                                            uint32_t allowed, uint32_t* effect)
{
    m_nDragButton = button;
    OnWindowDropOver(sender, button, x, y, data, allowed, effect);
}

void YSANavigationWindow::OnWindowDropOver(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data,
                                           uint32_t allowed, uint32_t* effect)
{
    if (effect != nullptr)
        *effect = DropEffect(data, allowed, FolderAt(x, y));
}

void YSANavigationWindow::OnWindowDropLeave(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t,
                                            uint32_t* effect)
{
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
}

void YSANavigationWindow::OnWindowDropDrop(YWSWindow*, uint8_t, float x, float y, YWSDataObject* data,
                                           uint32_t allowed, uint32_t* effect)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
    const std::wstring target = FolderAt(x, y);
    uint32_t chosen = DropEffect(data, allowed, target);
    if (chosen == YWS_DROP_NONE || manager == nullptr || m_pWindow == nullptr)
        return;
    Retain();
    if (m_nDragButton == kDropMenuButton && !g_oWindowTable.IsNull())
        chosen = ChooseDropEffect(data, x, y);
    if (chosen != YWS_DROP_NONE)
    {
        // The folder dropped on becomes the tree's and the store's current one.
        SelectFolder(target);
        if (manager->GetCurrentPath() != target)
            manager->ShowFolder(target);
        chosen = manager->PasteData(data, chosen, target);
        if (chosen == YWS_DROP_MOVE)
            manager->SetItemsMoved(true);
        if (effect != nullptr)
            *effect = chosen;
    }
    Release();
}

uint32_t YSANavigationWindow::ChooseDropEffect(YWSDataObject* data, float x, float y)
{
    YDKPtr<YWSWindow> menu;
    if (!g_oWindowTable->CreateMenu(L"MENU_DRAG_DROP_NAVIGATION", YWS_MENU_POPUP, m_pWindow, &menu) || menu.IsNull())
        return YWS_DROP_NONE;
    const uint16_t copy = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_COPY");
    const uint16_t move = g_oWindowTable->GetItemId(L"MENU_ITEM_DRAG_MOVE");
    const bool gallery = (g_nGalleryItemFormat != 0 && data->HasFormat(g_nGalleryItemFormat)) ||
                         (g_nGalleryFolderFormat != 0 && data->HasFormat(g_nGalleryFolderFormat));
    if (!gallery)
        menu->DeleteItem(move);
    uint16_t choice = kNoItem;
    m_pDropChoice = &choice;
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_pDropChoice = nullptr;
    if (choice == copy)
        return YWS_DROP_COPY;
    if (choice == move && gallery)
        return YWS_DROP_MOVE;
    return YWS_DROP_NONE;
}
