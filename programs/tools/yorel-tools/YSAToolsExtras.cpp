// The main toolbox's extras: the menu of the installed applications that
// ask for a place in it, the gallery button, the interactive system's two
// buttons and the pair that switches between the mouse on the desktop and
// the markup program drawing on it. Check marks follow the interactive
// system's and the markup program's events, never a click.
#include <algorithm>
#include <map>
#include <vector>

#include "YDKApplicationMenu.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YOSApplication.h"
#include "YSAToolsDialogs.h"
#include "YSAToolsGlobals.h"
#include "YSAToolsWindow.h"
#include "ygs/YGSGraphics.h"
#include "yis/YISManager.h"

namespace
{
// Applications of this level and above go into the "more tools" submenu instead of the main menu.
constexpr uint8_t kMoreToolsLevel = 3;
constexpr uint32_t kIconMaxBytes = 1024 * 1024;
constexpr uint32_t kIconMaxSide = 256;
constexpr uint32_t kErrorBoxFlags = 0x40001;

// Without a window table the id is YWS_ID_NONE, which _OnExtrasCommand turns away before it
// compares any item.
uint16_t ExtrasItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

std::wstring ExtrasText(YOSString* text)
{
    return text != nullptr && text->GetBuffer() != nullptr ? text->GetBuffer() : L"";
}

std::wstring ExtrasString(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? text : L"";
}

// The image scaled to fit kIconMaxSide both ways, keeping its proportions.
YDKPtr<YGSBitmapImage> ExtrasFitIcon(YGSBitmapImage* image)
{
    YDKPtr<YGSBitmapImage> fitted(image);
    const uint32_t width = image->GetWidth();
    const uint32_t height = image->GetHeight();
    // An image within the limit, or one that cannot be redrawn for lack of a graphics factory, is
    // returned as it came.
    if ((width <= kIconMaxSide && height <= kIconMaxSide) || g_oGraphicsFactory.IsNull())
        return fitted;
    // The longer side decides: 1024 by 512 gives a scale of 0.25 and 256 by 128. For a very flat
    // picture such as 2000 by 1 the height would truncate to 0, so both sides are held at 1 or
    // more.
    const float scale = static_cast<float>(kIconMaxSide) / static_cast<float>(std::max(width, height));
    const uint32_t w = std::max(1u, static_cast<uint32_t>(static_cast<float>(width) * scale));
    const uint32_t h = std::max(1u, static_cast<uint32_t>(static_cast<float>(height) * scale));
    YDKPtr<YGSGraphics> graphics;
    YGSBitmapImage* scaled = nullptr;
    if (!g_oGraphicsFactory->CreateBitmapImage(w, h, &graphics) || graphics.IsNull())
        return nullptr;
    graphics->DrawImageScaled(image, 0, 0, static_cast<float>(w), static_cast<float>(h));
    if (!graphics->GetImage(&scaled) || scaled == nullptr)
        return nullptr;
    fitted.Assign(scaled);
    return fitted;
}
// Starts the application's program with the command line; the manager
// takes no launch without a place for the instance it answers.
bool ExtrasLaunch(YOSApplication* application, const wchar_t* commandLine)
{
    YDKPtr<YOSApplicationInstance> instance;
    return application->Launch(commandLine, &instance) != 0;
}
} // namespace

// The application's ICON element names an entry inside its archive, and GetParameters gives the
// archive's path. Any missing piece yields null, and the menu item is then inserted without a
// picture.
YDKPtr<YGSBitmapImage> YSALoadApplicationIcon(YOSApplication* application)
{
    YDKPtr<YOSXMLElement> parameter;
    YDKPtr<YOSString> archive;
    if (application == nullptr || !application->FindFileType(L"ICON", &parameter) || parameter.IsNull() ||
        !application->GetParameters(&archive) || ExtrasText(archive).empty())
        return nullptr;
    const std::wstring entry = YSAElementCharacters(parameter);
    YDKPtr<YOSZipFileIO> zip;
    if (entry.empty() || g_oIOFactory.IsNull() || g_oGraphicsFactory.IsNull() || !g_oIOFactory->CreateZipFileIO(&zip) ||
        zip.IsNull() || !zip->Open(archive->GetBuffer(), YOS_IO_READ))
        return nullptr;
    YDKPtr<YGSBitmapImage> icon;
    // The entry's size is checked before LoadImage is called, so an entry over the limit is never
    // decoded.
    uint32_t size = 0;
    // One archive cannot make the toolbox hold a huge picture.
    if (zip->OpenEntry(entry.c_str()) && zip->GetSize(&size) && size <= kIconMaxBytes &&
        !g_oGraphicsFactory->LoadImage(zip, L"image/png", &icon))
        icon.Release();
    zip->Close();
    // The byte limit does not bound the picture's dimensions, since a small PNG can unpack to a
    // very large image, so the sides are limited here as well.
    return icon.IsNull() ? icon : ExtrasFitIcon(icon);
}

// ---- construction

void YSAToolsWindow::_FillExtrasTables()
{
    // _BuildApplicationsMenu and _OnExtrasCommand work with these ids, so they have to be filled
    // in before either runs.
    m_nGalleryItem = ExtrasItemId(L"TOOLBAR_ITEM_GALLERY_BROWSER");
    m_nApplicationsItem = ExtrasItemId(L"TOOLBAR_ITEM_APPLICATIONS");
    m_nRightClickItem = ExtrasItemId(L"TOOLBAR_ITEM_RIGHT_CLICK");
    m_nInteractiveItem = ExtrasItemId(L"TOOLBAR_ITEM_INTERACTIVE");
    m_nScreenMouseItem = ExtrasItemId(L"TOOLBAR_ITEM_SCREEN_MOUSE");
    m_nScreenMarkupItem = ExtrasItemId(L"TOOLBAR_ITEM_SCREEN_MARKUP");
}

// Works in two passes: it first sorts the applications into levels, then inserts them level by
// level, lowest first. The map gives the order of levels, and inside a level the manager's own
// order is kept. It takes the last entry of m_rows as its toolbar, so it must run before a later
// area adds rows.
void YSAToolsWindow::_BuildApplicationsMenu()
{
    // The area's last row toolbar is the last of the rows, unless the area
    // has no toolbar.
    const bool empty = m_oApplicationsArea.IsNull() ||
                       std::find(m_emptyAreas.begin(), m_emptyAreas.end(), m_oApplicationsArea->GetId()) !=
                           m_emptyAreas.end();
    YWSWindow* bar = m_rows.empty() || empty ? nullptr : m_rows.back().Get();
    if (bar == nullptr || bar->GetKind() != YWS_KIND_TOOLBAR)
        return;
    struct Collected
    {
        std::wstring sysName, commandLine, name;
        YDKPtr<YGSBitmapImage> icon;
    };
    std::map<uint8_t, std::vector<Collected>> levels;
    YDKPtr<YOSList> list;
    if (!g_oApplicationManager.IsNull() && g_oApplicationManager->GetApplications(&list) && !list.IsNull())
    {
        YOSInterface* element = nullptr;
        while (list->PopHead(&element))
        {
            YDKPtr<YOSApplication> application;
            // Takes over the reference that came with the popped element, so each continue below
            // gives it back too.
            application.Attach(static_cast<YOSApplication*>(element));
            YDKPtr<YOSXMLElement> toolMenu;
            if (!application->FindFileType(L"TOOL_MENU", &toolMenu) || toolMenu.IsNull())
                continue;
            Collected item;
            uint8_t level = YDK_MENU_NO_LEVEL;
            if (!YSAReadToolMenu(toolMenu, &level, &item.commandLine))
                continue;
            YDKPtr<YOSString> text;
            if (application->GetSysName(&text))
                item.sysName = ExtrasText(text);
            // A command the core's splitting would tear apart at Launch.
            if (YDKMenuCommandHasRawQuote(toolMenu))
            {
                YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this),
                        L"The tool menu command of '%ls' does not come through as one command word",
                        item.sysName.c_str());
                continue;
            }
            // Emptied before reuse, so the null test below judges GetName's answer and not the
            // system name left from above.
            text.Release();
            if (application->GetName(&text) && !text.IsNull())
            {
                // Changes the string in place, so the label must be read after it.
                YDKStripProductName(g_oRoot, text);
                item.name = ExtrasText(text);
            }
            item.icon = YSALoadApplicationIcon(application);
            levels[level].push_back(std::move(item));
        }
    }
    uint16_t moreTools = YWS_ID_NONE;
    for (auto level = levels.begin(); level != levels.end(); ++level)
    {
        uint16_t parent = m_nApplicationsItem;
        if (level->first >= kMoreToolsLevel)
        {
            // The submenu is made once, when the first level that belongs in it turns up, so there
            // is no empty one.
            if (moreTools == YWS_ID_NONE)
            {
                moreTools = g_oWindowSystem->AllocateMessageId();
                // A blank entry makes _ReleaseExtras free the id, and makes a command with this id
                // count as handled without launching anything. The separators below use the same
                // device.
                m_applications[moreTools] = YSA_APPLICATION{};
                const std::wstring more = ExtrasString(L"STR_MORE_TOOLS");
                bar->InsertSubItem(m_nApplicationsItem, YWS_NO_INDEX, moreTools, more.c_str(), nullptr);
            }
            parent = moreTools;
        }
        for (const Collected& item : level->second)
        {
            // When no id is left the application is skipped, as a click on it could not be told
            // from others.
            const uint16_t id = g_oWindowSystem->AllocateMessageId();
            if (id == YWS_ID_NONE)
                continue;
            m_applications[id] = YSA_APPLICATION{item.sysName, item.commandLine};
            bar->InsertSubItem(parent, YWS_NO_INDEX, id, item.name.c_str(), item.icon);
        }
        // A separator follows each level but the last, in the menu that level was put in. With
        // levels 1, 3 and 5 the main menu gets level 1, a separator and the submenu; the submenu
        // gets level 3, a separator and level 5.
        if (std::next(level) != levels.end())
        {
            const uint16_t id = g_oWindowSystem->AllocateMessageId();
            if (id == YWS_ID_NONE)
                continue;
            m_applications[id] = YSA_APPLICATION{};
            bar->InsertSubItem(parent, YWS_NO_INDEX, id, nullptr, nullptr);
        }
    }
    _ForgetBars();
    // Only the menu's own button greys: the gallery shares its row.
    m_bApplicationsMenu = bar->GetSubItemCount(m_nApplicationsItem) > 0;
    if (m_bApplicationsMenu)
    {
        bar->SetItemDropDown(m_nApplicationsItem, 1);
        _FitAreaRows(m_oApplicationsArea);
    }
    else
        EnableItem(bar, m_nApplicationsItem, false);
}

void YSAToolsWindow::_FindMarkupApplication()
{
    if (g_oApplicationManager.IsNull() || !g_oApplicationManager->FindApplication(L"bus:markup", &m_oMarkup) ||
        m_oMarkup.IsNull())
    {
        // From here on a null m_oMarkup is the one sign that there is no markup program, and the
        // other methods test just that.
        m_oMarkup.Release();
        return;
    }
    m_oMarkup->AddListener(m_pListener);
    // A private message id through which _OnApplicationEvent reaches UpdateMarkupItems by way of
    // the window.
    m_nMarkupMessage = g_oWindowSystem->AllocateMessageId();
}

// The listener is removed while m_oMarkup is still held, since the call needs the object.
// Resetting the message id and clearing the map keep a second call from freeing the same ids
// again.
void YSAToolsWindow::_ReleaseExtras()
{
    if (!m_oMarkup.IsNull())
        m_oMarkup->RemoveListener(m_pListener);
    m_oMarkup.Release();
    // Message ids can be handed back only to the window system, so without it the rest is left as
    // it is.
    if (g_oWindowSystem.IsNull())
        return;
    if (m_nMarkupMessage != YWS_ID_NONE)
        g_oWindowSystem->FreeMessageId(m_nMarkupMessage);
    m_nMarkupMessage = YWS_ID_NONE;
    for (const auto& entry : m_applications)
        g_oWindowSystem->FreeMessageId(entry.first);
    m_applications.clear();
}

// ---- following the interactive system and the markup program

void YSAToolsWindow::UpdateInteractiveItems()
{
    // Reads the manager's present state instead of relying on what an event said, so repeated or
    // late events still end in the right marks.
    YISManager* interactive = YSAToolsState().interactiveManager.Get();
    if (m_oInteractiveArea.IsNull() || interactive == nullptr)
        return;
    CheckItem(m_oInteractiveArea, m_nRightClickItem, interactive->GetMode() == YIS_MODE_SECONDARY_BUTTON);
    CheckItem(m_oInteractiveArea, m_nInteractiveItem, interactive->IsEnabled() != 0);
}

void YSAToolsWindow::UpdateMarkupItems()
{
    if (m_oMarkupArea.IsNull())
        return;
    // A markup program that is absent, or whose instances cannot be listed, counts as not running.
    // No instance checks the mouse item, one or more check the markup item, so the two are set to
    // opposite states.
    bool running = false;
    YDKPtr<YOSList> instances;
    if (!m_oMarkup.IsNull() && m_oMarkup->GetInstances(&instances) && !instances.IsNull())
        running = instances->GetCount() > 0;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"The markup program %ls", running ? L"runs" : L"is off");
    CheckItem(m_oMarkupArea, m_nScreenMouseItem, !running);
    CheckItem(m_oMarkupArea, m_nScreenMarkupItem, running);
}

// Passes the event on as a window message. It comes back through _OnExtrasCommand, which matches
// m_nMarkupMessage and refreshes the pair of marks. With no id or no window the event is dropped.
void YSAToolsWindow::_OnApplicationEvent()
{
    if (m_nMarkupMessage != YWS_ID_NONE && m_pWindow != nullptr)
        g_oWindowSystem->SendMessage(m_pWindow, m_nMarkupMessage, 0);
}

// ---- commands

void YSAToolsWindow::_OnInteractiveButton()
{
    // The button does one of two things: when the system is on it asks whether to leave or
    // recalibrate, when it is off it tries to turn it on and reports a failure in a message box.
    YISManager* interactive = YSAToolsState().interactiveManager.Get();
    if (interactive == nullptr)
        return;
    if (interactive->IsEnabled())
    {
        YSAInteractiveMessageWindow box;
        // A result other than 1 means that the box was cancelled or never shown, and the
        // interactive system is then left as it is.
        if (box.DoModal(m_pWindow) != 1)
            return;
        if (box.GetChoice() == YSAInteractiveMessageWindow::kRecalibrate)
            interactive->Calibrate();
        else
            interactive->Enable(0);
        return;
    }
    if (interactive->Enable(1))
        return;
    YDKPtr<YWSWindow> box;
    const std::wstring caption = ExtrasString(L"STR_TOOLS_NAME");
    const std::wstring text = ExtrasString(L"STR_INTERACTIVE_ERROR");
    if (!g_oWindowFactory->CreateMessageBox(caption.c_str(), text.c_str(), kErrorBoxFlags, &box) || box.IsNull())
        return;
    // Created before DoModal so that it hears the box initialise, and declared after the box so
    // that it is destroyed first, while the box it unhooks from still exists.
    YSADialogListener placement(m_pWindow, box, YSADialogListener::kCentredOnMonitor);
    box->DoModal(m_pWindow);
}

// True means that the id belongs to the extras, even when nothing could be started; false leaves
// the command to the caller.
bool YSAToolsWindow::_OnExtrasCommand(uint16_t id)
{
    // Items that were not found and an unallocated m_nMarkupMessage can hold this value, and would
    // otherwise match below.
    if (id == YWS_ID_NONE)
        return false;
    const auto entry = m_applications.find(id);
    if (entry != m_applications.end())
    {
        // The application is looked up again by its system name at each click, so one that has
        // been removed since the menu was built is simply not launched. Blank entries have no
        // system name and stop here.
        YDKPtr<YOSApplication> application;
        if (!entry->second.sysName.empty() && !g_oApplicationManager.IsNull() &&
            g_oApplicationManager->FindApplication(entry->second.sysName.c_str(), &application) &&
            !application.IsNull())
            ExtrasLaunch(application, entry->second.commandLine.empty() ? nullptr : entry->second.commandLine.c_str());
        return true;
    }
    if (id == m_nGalleryItem)
    {
        YDKPtr<YOSApplication> gallery;
        if (g_oApplicationManager.IsNull() || !g_oApplicationManager->FindApplication(L"bus:gallery", &gallery) ||
            gallery.IsNull())
            YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"No gallery is installed");
        else if (!ExtrasLaunch(gallery, nullptr))
            YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"The gallery could not be started");
        return true;
    }
    // Toggles between two modes: the secondary button goes back to the primary, and any other mode
    // becomes the secondary.
    if (id == m_nRightClickItem)
    {
        // The mark follows the interactive system's event.
        if (YISManager* interactive = YSAToolsState().interactiveManager.Get())
            interactive->SetMode(interactive->GetMode() == YIS_MODE_SECONDARY_BUTTON ? YIS_MODE_PRIMARY_BUTTON
                                                                                    : YIS_MODE_SECONDARY_BUTTON);
        return true;
    }
    if (id == m_nInteractiveItem)
    {
        _OnInteractiveButton();
        return true;
    }
    if (id == m_nScreenMouseItem || id == m_nScreenMarkupItem)
    {
        // The marks follow the markup program's events: a click only starts
        // or ends it.
        const bool markup = id == m_nScreenMarkupItem;
        // A checked item already shows the current state, so clicking it does nothing. While the
        // markup program runs, a click on the markup item starts no second instance, and a click
        // on the mouse item asks it to terminate.
        if (IsItemChecked(m_oMarkupArea, id))
            return true;
        if (!m_oMarkup.IsNull())
        {
            if (markup)
                ExtrasLaunch(m_oMarkup, nullptr);
            else
                m_oMarkup->Terminate(0);
        }
        return true;
    }
    // The way back from _OnApplicationEvent: the message arrives here as a command id, and the
    // marks are read afresh from the program's instances.
    if (id == m_nMarkupMessage)
    {
        UpdateMarkupItems();
        return true;
    }
    return false;
}
