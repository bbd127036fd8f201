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

void YSANavigationWindow::OnWindowGroup179Code1(YWSWindow* sender, uint16_t, const wchar_t*, uint8_t* accept)
{
    // The store cannot rename a folder yet: the label keeps its text.
    if (sender == m_pWindow && accept != nullptr)
        *accept = 0;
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
    // New folder, paste, rename and properties come with the store's
    // editing; until then they stay off, as does delete, which asks the
    // teacher first.
    for (uint16_t id : {m_nNewFolder, m_nPaste, m_nDelete, m_nRename, m_nProperties})
        m_oMenu->EnableItem(id, 0);
    m_oMenu->EnableItem(m_nCopy, manager->CanMoveFolder() ? 1 : 0);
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
    if (sender == nullptr || manager == nullptr || (sender != m_pWindow && sender != m_oMenu.Get()))
        return;
    if (id == m_nInstall)
        manager->InstallImports();
    else if (id == m_nCopy)
        manager->CopyFolder();
    else if (id == m_nRename)
        RenameSelectedFolder();
    else if (id == m_nExport)
        manager->ExportCurrentFolder();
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

// Folder and item drops come with the store's paste: the tree takes none yet.
void YSANavigationWindow::OnWindowDropEnter(YWSWindow*, uint8_t button, float, float, YWSDataObject*, uint32_t,
                                            uint32_t* effect)
{
    m_nDragButton = button;
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
}

void YSANavigationWindow::OnWindowDropOver(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t,
                                           uint32_t* effect)
{
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
}

void YSANavigationWindow::OnWindowDropLeave(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t,
                                            uint32_t* effect)
{
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
}

void YSANavigationWindow::OnWindowDropDrop(YWSWindow*, uint8_t, float, float, YWSDataObject*, uint32_t,
                                           uint32_t* effect)
{
    if (effect != nullptr)
        *effect = YWS_DROP_NONE;
}
