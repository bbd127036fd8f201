// The content pane's actions: items opened into the notebook, the context
// menus whose commands the manager carries out, drags of the selection out
// of the pane and drops of objects from outside into the current folder.
#include <cstring>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMObjectView.h"
#include "YOSApplication.h"
#include "YSAContentWindow.h"
#include "YSAFileEntries.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryProgram.h"
#include "YSAGalleryStorage.h"
#include "YSAGalleryWindow.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSDataTransfer.h"

namespace
{
// The editor tools' commands that put a file's content on the current page:
// its objects, its first page as a markup, its first page as background.
constexpr int32_t kActionInsertObjects = 0xF000;
constexpr int32_t kActionInsertMarkup = 0xF001;
constexpr int32_t kActionInsertBackground = 0xF002;
// What the drop menu's answer starts as: no choice.
constexpr uint16_t kActionNoChoice = 2;
constexpr uint32_t kActionWhite = 0xFFFFFFFF;
constexpr int32_t kActionBackgroundMode = 17;

// Gets the editor tools that belong to the mouse. The result is null when there is no manager,
// when it lacks the interface, or when it has no tools, and OpenItem treats these cases alike.
YDKPtr<YOMEditorTools> DefaultEditorToolsForPane()
{
    YDKPtr<YOMEditorToolsManager> manager;
    YDKPtr<YOMEditorTools> tools;
    if (!g_pEditorToolsManager.IsNull() &&
        g_pEditorToolsManager->QueryInterface(IID_YOMEditorToolsManager, reinterpret_cast<void**>(manager.Receive())) &&
        !manager.IsNull())
        manager->GetEditorTools(YWS_INPUT_INFO_MOUSE, &tools);
    return tools;
}

// Returns a borrowed pointer without taking a reference. It is null when there is no gallery
// manager, so a caller that gets a clipboard also knows that the manager exists.
YOMClipboardManager* PaneClipboard()
{
    return g_pGalleryManager != nullptr ? g_pGalleryManager->GetClipboardManager() : nullptr;
}
} // namespace

void YSAContentWindow::_LookUpCommandIds()
{
    if (!g_oWindowTable.IsNull())
    {
        // Pairs each id member with its name in the window table, so that one loop fills them all.
        // OnCommand compares against these members, and a new menu command needs an entry here
        // before it can be recognised. Without a window table the members keep their values.
        const struct
        {
            uint16_t* id;
            const wchar_t* name;
        } items[] = {{&m_nInstall, L"MENU_ITEM_INSTALL"},
                     {&m_nSave, L"MENU_ITEM_SAVE"},
                     {&m_nInsertFile, L"MENU_ITEM_INSERT_FILE"},
                     {&m_nPrint, L"MENU_ITEM_PRINT"},
                     {&m_nCopy, L"MENU_ITEM_COPY"},
                     {&m_nPaste, L"MENU_ITEM_PASTE"},
                     {&m_nDelete, L"MENU_ITEM_DELETE"},
                     {&m_nSelectAll, L"MENU_ITEM_SELECT_ALL"},
                     {&m_nProperties, L"MENU_ITEM_PROPERTIES"},
                     {&m_nExport, L"MENU_ITEM_EXPORT"},
                     {&m_nEdit, L"MENU_ITEM_EDIT"},
                     {&m_nDragInsert, L"MENU_ITEM_DRAG_INSERT"},
                     {&m_nDragInsertAsBackground, L"MENU_ITEM_DRAG_INSERT_AS_BACKGROUND"}};
        for (const auto& item : items)
            *item.id = g_oWindowTable->GetItemId(item.name);
    }
    if (!g_oWindowSystem.IsNull())
    {
        // These two items are not in the menu resource but are inserted by _BuildOpenFolderMenu.
        // Their ids are made once and used again for each menu, which is why _ClearOpenFolderMenu
        // deletes the items without releasing these ids.
        m_nOpenFolderItem = g_oWindowSystem->CreateId();
        m_nOpenFolderSeparator = g_oWindowSystem->CreateId();
    }
}

// ---- opening

void YSAContentWindow::OpenItem(uint32_t index)
{
    if (index >= m_oViewItems.size() || g_pGalleryManager == nullptr)
        return;
    // Holds a reference of its own for the rest of the call, so the item stays valid even if
    // showing a folder changes m_oViewItems. Folders are dealt with before the editor tools are
    // looked up, since they need none.
    YDKPtr<YSAGalleryItem> item = m_oViewItems[index];
    const int32_t type = item->GetType();
    if (type == YSA_ITEM_FOLDER)
    {
        // A folder opens in the gallery itself, with or without a notebook.
        if (!item->GetFolders().empty())
            g_pGalleryManager->ShowFolder(*item->GetFolders().begin());
        return;
    }
    YDKPtr<YOMEditorTools> tools = DefaultEditorToolsForPane();
    if (tools.IsNull())
    {
        YDK_LOG(YOS_LOG_TRACE, nullptr, L"No editor tools take the gallery item \"%ls\"", item->GetName().c_str());
        return;
    }
    const std::wstring path = item->GetContentPath();
    switch (type)
    {
    case YSA_ITEM_IMAGE:
    case YSA_ITEM_MULTIMEDIA:
    case YSA_ITEM_VOTE: tools->SendCommand(kActionInsertObjects, path.c_str()); break;
    case YSA_ITEM_BACKGROUND: tools->SendCommand(kActionInsertBackground, path.c_str()); break;
    case YSA_ITEM_MARKUP: tools->SendCommand(kActionInsertMarkup, path.c_str()); break;
    case YSA_ITEM_LESSON:
    case YSA_ITEM_GROUP_WORK:
    {
        // A new notebook opens it untitled: the file stays the gallery's.
        YDKPtr<YOSApplication> notebook;
        if (g_oApplicationManager.IsNull() ||
            !g_oApplicationManager->FindApplication(L"bus:notebook", &notebook) || notebook.IsNull())
            return;
        const std::wstring commandLine = YSAOpenCommandLine(path) + L" \"<CLEAR_FILENAME>\"";
        // The instance is not kept: the pointer lets go of it at the end of this case, and nothing
        // here waits for the notebook.
        YDKPtr<YOSApplicationInstance> instance;
        notebook->Launch(commandLine.c_str(), &instance);
        break;
    }
    default: break;
    }
}

// ---- menus

void YSAContentWindow::_BuildOpenFolderMenu(YWSWindow* menu)
{
    YSAStringSet folders;
    g_pGalleryManager->GetCommonFolders(folders);
    menu->InsertItem(0, m_nOpenFolderItem, YSAModuleText(L"STR_MENU_OPEN_FOLDER").c_str(), nullptr);
    menu->InsertItem(1, m_nOpenFolderSeparator, nullptr, nullptr);
    // With a single folder the item itself is the command, so its own id maps to the path and
    // there is no submenu. With none the loop below adds nothing, and ShowContextMenu disables the
    // item.
    if (folders.size() == 1)
    {
        m_oOpenFolderIds[m_nOpenFolderItem] = *folders.begin();
        return;
    }
    uint32_t position = 0;
    for (const std::wstring& path : folders)
    {
        // Each folder takes an id from the window system, and the map records it both for
        // OnCommand and for its later release. When ids run out, the remaining folders are left
        // off the menu.
        const uint16_t id = g_oWindowSystem->CreateId();
        if (id == YWS_ID_NONE)
            break;
        menu->InsertSubItem(m_nOpenFolderItem, position++, id, path.c_str(), nullptr);
        m_oOpenFolderIds[id] = path;
    }
}

void YSAContentWindow::_ClearOpenFolderMenu(YWSWindow* menu)
{
    // The map is the sole record of the ids made for the submenu, so it is walked before it is
    // cleared. The fixed item's id is skipped because the next menu uses it again.
    for (const auto& entry : m_oOpenFolderIds)
        if (entry.first != m_nOpenFolderItem)
        {
            menu->DeleteItem(entry.first);
            g_oWindowSystem->ReleaseId(entry.first);
        }
    menu->DeleteItem(m_nOpenFolderItem);
    menu->DeleteItem(m_nOpenFolderSeparator);
    m_oOpenFolderIds.clear();
}

void YSAContentWindow::ShowContextMenu(float x, float y)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    // A menu still held in m_oMenu means one is being shown, so a second request is dropped.
    if (m_pWindow == nullptr || manager == nullptr || g_oWindowTable.IsNull() || g_oWindowSystem.IsNull() ||
        !m_oMenu.IsNull())
        return;
    // A match at position 0 means that the current path begins with the markups folder's path, so
    // folders below it get the markups menu as well.
    const bool markups = manager->GetCurrentPath().find(manager->GetMarkupsFolderPath()) == 0;
    YDKPtr<YWSWindow> menu;
    if (!g_oWindowTable->CreateMenu(markups ? L"MENU_GALLERY_MARKUPS" : L"MENU_GALLERY_CONTENT", YWS_MENU_POPUP,
                                    m_pWindow, &menu) ||
        menu.IsNull())
        return;
    const bool selection = manager->HasSelection();
    if (!markups)
    {
        // Must come before the EnableItem calls, because the open folder item does not exist in
        // the menu until it is inserted here.
        _BuildOpenFolderMenu(menu);
        if (!manager->CanMoveSelectionToGallery())
            YSARemoveMenuItemAndSeparator(menu, m_nInstall);
        menu->EnableItem(m_nOpenFolderItem, manager->HasCommonFolders() ? 1 : 0);
        menu->EnableItem(m_nInsertFile, manager->CanAddContent() ? 1 : 0);
    }
    else
    {
        const bool pages = manager->IsPageSelection();
        menu->EnableItem(m_nSave, pages ? 1 : 0);
        menu->EnableItem(m_nPrint, pages ? 1 : 0);
        menu->EnableItem(m_nEdit, manager->CanOpenMarkup() ? 1 : 0);
    }
    menu->EnableItem(m_nCopy, selection ? 1 : 0);
    menu->EnableItem(m_nPaste, manager->CanPaste() ? 1 : 0);
    menu->EnableItem(m_nDelete, manager->CanDeleteSelection() ? 1 : 0);
    menu->EnableItem(m_nSelectAll, 1);
    menu->EnableItem(m_nProperties, manager->CanEditProperties() ? 1 : 0);
    menu->EnableItem(m_nExport, manager->IsSelectionNonEmpty() ? 1 : 0);

    // Set before tracking because OnWindowCommand recognises the menu's commands by comparing the
    // sender with it. The Retain that follows keeps this object alive should a command run from
    // the menu release it.
    m_oMenu = menu;
    Retain();
    m_pWindow->TrackPopupMenu(menu, x, y);
    // The folder ids must stay mapped while the menu can still send commands, so they are taken
    // away after tracking has returned.
    if (!markups)
        _ClearOpenFolderMenu(menu);
    m_oMenu.Release();
    Release();
}

void YSAContentWindow::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr)
        return;
    // The shared m_oMenu serves two purposes, told apart by m_pDropChoice. While it is null the
    // menu's commands are carried out. While ConfirmDrop has it set, the id is just stored as the
    // answer. Commands from the pane's own window are carried out in both cases.
    if (sender == m_pWindow || (sender == m_oMenu.Get() && m_pDropChoice == nullptr))
        OnCommand(id);
    else if (sender == m_oMenu.Get() && m_pDropChoice != nullptr)
        *m_pDropChoice = id;
}

void YSAContentWindow::OnCommand(uint16_t id)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    // Empty ids are refused first, as they would match any id member that still holds such a value
    // and set off its command.
    if (manager == nullptr || id == 0 || id == YWS_ID_NONE)
        return;
    if (id == m_nSave)
        manager->SaveSelectionAsLesson();
    else if (id == m_nInstall)
        manager->InstallSelection();
    else if (id == m_nInsertFile)
        manager->InsertFile();
    else if (id == m_nPrint)
        manager->PrintSelection();
    else if (id == m_nCopy)
        manager->Copy();
    else if (id == m_nPaste)
        manager->Paste();
    else if (id == m_nDelete)
        manager->DeleteSelection();
    else if (id == m_nSelectAll)
        manager->SelectAll();
    else if (id == m_nProperties)
        manager->EditSelectionProperties();
    else if (id == m_nExport)
        manager->ExportSelection();
    else if (id == m_nEdit)
        manager->OpenSelectedMarkup();
    else
    {
        // Folder ids are in the map just while their menu is up. An id found nowhere does nothing.
        const auto found = m_oOpenFolderIds.find(id);
        if (found != m_oOpenFolderIds.end())
        {
            // The map goes with the menu; the path is shown after.
            const std::wstring path = found->second;
            manager->ShowFolder(path);
        }
    }
}

// ---- dragging out

uint32_t YSAContentWindow::BeginDrag(YWSDataObject* data)
{
    if (g_pGalleryManager == nullptr)
        return 0;
    // Clears what an earlier drag may have left, so that EndDrag finishes a move just when this
    // drag made one. If nothing may be dragged, allowed is 0 and m_bDragging stays false.
    g_pGalleryManager->SetItemsMoved(false);
    const uint32_t allowed = g_pGalleryManager->PutSelectionOnDataObject(data);
    m_bDragging = allowed != 0;
    return allowed;
}

void YSAContentWindow::EndDrag(YWSDataObject*)
{
    // The drag objects stay the clipboard manager's: a target in another
    // process may read them after the drop. Items a drop into the tree
    // moved leave their source folder now.
    m_bDragging = false;
    // The flag is lowered before FinishMove, so one drop is finished once. Without a move the
    // selection stays in its folder.
    if (g_pGalleryManager != nullptr && g_pGalleryManager->AreItemsMoved())
    {
        g_pGalleryManager->SetItemsMoved(false);
        g_pGalleryManager->FinishMove(g_pGalleryManager->GetCurrentPath());
    }
}

// Unlike EndDrag this does not call FinishMove: the cut marks and the moved flag are dropped, and
// the items stay in their folder.
void YSAContentWindow::CancelDrag()
{
    m_bDragging = false;
    if (g_pGalleryManager == nullptr)
        return;
    g_pGalleryManager->ClearCutItems();
    g_pGalleryManager->SetItemsMoved(false);
}

// Despite its name this ends no drag and leaves m_bDragging alone. It has the clipboard manager
// render the data in the format asked for, and just for requests that come from this pane's
// window.
void YSAContentWindow::OnWindowDragEnd(YWSWindow* sender, YWSDataObject* data, uint32_t format)
{
    YOMClipboardManager* clipboard = PaneClipboard();
    if (sender != m_pWindow || data == nullptr || clipboard == nullptr)
        return;
    clipboard->RenderData(data, format, 0xFFFFFFFFu);
}

// ---- drops from outside

uint32_t YSAContentWindow::GetDropFormats()
{
    return GetAcceptedDataKinds();
}

bool YSAContentWindow::ConfirmDrop(YWSDataObject* data, float x, float y)
{
    if (m_pWindow == nullptr || g_oWindowTable.IsNull() || !m_oMenu.IsNull())
        return false;
    YDKPtr<YWSWindow> menu;
    if (!g_oWindowTable->CreateMenu(L"MENU_DRAG_DROP_CONTENT", YWS_MENU_POPUP, m_pWindow, &menu) || menu.IsNull())
        return false;
    uint16_t choice = kActionNoChoice;
    // Points at a local, which OnWindowCommand fills while the menu is tracked. It must be null
    // again before this method returns, or a later menu command would be written to a dead
    // variable instead of being carried out.
    m_pDropChoice = &choice;
    // Only what renders as objects can become a background.
    YOMClipboardManager* clipboard = PaneClipboard();
    // Without a clipboard or data the kinds are 0, so the background choice is removed in that
    // case too.
    const uint32_t kinds = clipboard != nullptr && data != nullptr ? clipboard->GetDataKind(data, GetDropFormats()) : 0;
    if ((kinds & YOM_PASTE_OBJECTS) == 0)
        menu->DeleteItem(m_nDragInsertAsBackground);
    m_oMenu = menu;
    Retain();
    m_pWindow->TrackPopupMenu(menu, x, y);
    m_oMenu.Release();
    m_pDropChoice = nullptr;
    Release();
    if (choice == m_nDragInsertAsBackground)
        m_bInsertAsBackground = true;
    // Closing the menu without a choice leaves the starting value, which matches neither id, and
    // the drop counts as refused.
    return choice == m_nDragInsert || choice == m_nDragInsertAsBackground;
}

int32_t YSAContentWindow::ChooseDropEffect(YWSDataObject* data, uint32_t, float x, float y)
{
    if (m_bDragging)
        return 0;
    // The user is asked here, before the drop. The answer is remembered so that DropItems does not
    // show the menu a second time.
    m_bDropConfirmed = ConfirmDrop(data, x, y);
    return m_bDropConfirmed ? 1 : 0;
}

void YSAContentWindow::DropItems(uint32_t, YOSBOOL, float x, float y, YWSDataObject* data, YOSList* objects,
                                 uint32_t format, uint32_t, uint8_t pasteFlag)
{
    // Taken and cleared before any early return, so that a confirmation cannot carry over to the
    // next drop. If no effect was chosen beforehand, ConfirmDrop is called below instead.
    const bool confirmed = m_bDropConfirmed;
    m_bDropConfirmed = false;
    // The pane's own items stay where they are.
    if (m_bDragging || objects == nullptr || g_pGalleryManager == nullptr)
        return;
    if (!confirmed && !ConfirmDrop(data, x, y))
        return;
    YOMClipboardManager* clipboard = PaneClipboard();
    // A markup's or group work's pages keep their kind (the data's tag).
    const uint32_t flags = clipboard != nullptr && data != nullptr ? clipboard->GetSubKind(data, GetDropFormats()) : 0;
    DropObjects(objects, format & GetDropFormats(), flags, pasteFlag != 0);
}

void YSAContentWindow::DropObjects(YOSList* objects, uint32_t kind, uint32_t flags, bool separate)
{
    YSAGalleryManager* manager = g_pGalleryManager;
    if (manager != nullptr && objects != nullptr)
    {
        if (!m_bInsertAsBackground)
            manager->AddObjects(manager->GetCurrentPath(), objects, kind, flags);
        else
            _AddBackgrounds(objects, separate);
    }
    // Cleared even when nothing could be added. Otherwise the next plain drop would be turned into
    // backgrounds.
    m_bInsertAsBackground = false;
}

// Works in two stages: the objects are first rendered to pictures, then each picture becomes the
// background of a new page. A picture or page that fails is left out and the others go on.
void YSAContentWindow::_AddBackgrounds(YOSList* objects, bool separate)
{
    YOMClipboardManager* clipboard = PaneClipboard();
    YDKPtr<YOMObjectFactory> factory = YSAGetObjectFactory();
    YDKPtr<YOSList> pages;
    if (clipboard == nullptr || factory.IsNull() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateList(&pages))
        return;
    struct Picture
    {
        YDKPtr<YGSImage> image;
        std::wstring source;
    };
    std::vector<Picture> pictures;
    // Decides how many pages result: three dropped objects give one page with all of them in a
    // single picture, or three pages when separate is set.
    if (!separate)
    {
        Picture all;
        if (clipboard->RenderImage(objects, kActionWhite, &all.image) && !all.image.IsNull())
            pictures.push_back(all);
    }
    else
        for (const YDKPtr<YOSInterface>& element : YSAElementsOf(objects))
        {
            YDKPtr<YOMObject> object;
            YDKPtr<YOSList> one;
            if (element.IsNull() ||
                !element->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(object.Receive())) ||
                !g_oObjectFactory->CreateList(&one))
                continue;
            // RenderImage takes a list, so a single object is wrapped in a list of its own.
            one->AddTail(object);
            Picture picture;
            // Recorded for separate pictures only, since a joint picture can come from several
            // files.
            picture.source = YSAGetMetadataText(object, L"SOURCE_FILE");
            if (clipboard->RenderImage(one, kActionWhite, &picture.image) && !picture.image.IsNull())
                pictures.push_back(picture);
        }
    for (const Picture& picture : pictures)
    {
        const float width = static_cast<float>(picture.image->GetWidth());
        const float height = static_cast<float>(picture.image->GetHeight());
        YDKPtr<YOMObject> layer;
        YDKPtr<YOSList> layers;
        YDKPtr<YOMPage> page;
        YDKPtr<YOMObject> image;
        // The chain below runs in order: the layer goes into the page's list, the page is made in
        // the picture's size (800 by 600 gives an 800 by 600 page), and only then can its data and
        // background be set. Any failure skips this picture.
        if (!factory->CreatePageData(nullptr, nullptr, &layer) || layer.IsNull() ||
            !g_oObjectFactory->CreateList(&layers))
            continue;
        layers->AddTail(layer);
        if (!factory->CreatePage(nullptr, width, height, kActionWhite, layers, &page) || page.IsNull() ||
            !page->SetPageData(layer) || !factory->CreateImageObject(nullptr, 0, 0, picture.image, &image) ||
            image.IsNull() || !page->SetBackgroundImage(image, kActionBackgroundMode))
            continue;
        YDKPtr<YOMObject> pageObject;
        if (!page->QueryInterface(IID_YOMObject, reinterpret_cast<void**>(pageObject.Receive())))
            continue;
        if (!picture.source.empty())
            YSASetMetadataText(pageObject, L"SOURCE_FILE", picture.source);
        pages->AddTail(pageObject);
    }
    // With no finished page nothing is added to the folder. The manager needs no check of its own
    // here, because the clipboard tested at the start came from it.
    if (pages->GetCount() > 0)
        g_pGalleryManager->AddObjects(g_pGalleryManager->GetCurrentPath(), pages, YOM_PASTE_PAGE_PROPERTIES, 0);
}
