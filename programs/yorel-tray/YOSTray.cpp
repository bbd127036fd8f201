#include "YOSTray.h"

#include <cwchar>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "YDKApplicationMenu.h"
#include "YDKGlobals.h"
#include "YDKUtils.h"
#include "YDKXMLUtils.h"
#include "YOSCore.h"
#include "YOSLanguageSettingsDlg.h"
#include "YOSTrayText.h"
#include "ygs/YGSGraphics.h"
#include "yhs/YHSHelp.h"
#include "yws/YWSWindowSystem.h"

namespace
{
constexpr uint8_t kNoLevel = 0xFF;

struct TrayState
{
    YDKPtr<YOSRoot> root;
    YDKPtr<YOSSystem> system;
    YDKPtr<YWSWindowSystem> windowSystem;
    YDKPtr<YWSWindowFactory> windowFactory;
    YDKPtr<YWSWindow> systemWindow;
    YDKPtr<YWSWindow> menu;
    YDKPtr<YOSResource> applet;
    YDKPtr<YOSStringTable> texts;
    YDKPtr<YGSGraphicsFactory> graphics;
    YDKPtr<YOSLanguageSettingsDlg> languagePage;
    YDKPtr<YOSEventListener> listener;
    uint32_t kitType = 0;
    uint32_t systemType = 0;
    bool listening = false;
    std::vector<YOS_APPLICATION_MENU_ITEM> table;
    // Items this tray appended, in menu order, to take them out again.
    std::vector<uint16_t> added;
    uint16_t settingsId = YWS_ID_NONE;
    uint16_t helpId = YWS_ID_NONE;
    uint16_t exitId = YWS_ID_NONE;
    uint16_t separatorBeforeExitId = YWS_ID_NONE;
    uint16_t separatorAfterApplicationsId = YWS_ID_NONE;
    // Our own command: a busy change seen off the GTK thread is posted to
    // the system window as this id, so Exit is enabled on the GTK thread.
    uint16_t busyCommandId = YWS_ID_NONE;
};

// The tray while it is up. Listeners take a copy and work on that; create
// and destroy are serialised by their own lock, never held while a
// listener could wait for it.
std::shared_ptr<TrayState> s_pTray;
std::mutex s_trayLifeLock;

std::shared_ptr<TrayState> CurrentTray()
{
    return std::atomic_load(&s_pTray);
}

class YOSSystemMenuEventListener final : public YOSEventListenerCallback
{
public:
    void OnEvent(YOSEvent* event) override;
};
YOSSystemMenuEventListener s_menuListener;

// One application entry while the menu is built.
struct MenuEntry
{
    YOS_APPLICATION_MENU_ITEM item;
    YDKPtr<YGSBitmapImage> icon;
    std::wstring displayName;
};

YDKPtr<YGSBitmapImage> LoadPng(YGSGraphicsFactory* graphics, YOSIO* stream)
{
    YDKPtr<YGSBitmapImage> image;
    if (graphics != nullptr && stream != nullptr && !graphics->LoadImage(stream, L"image/png", &image))
        image.Release();
    return image;
}

YDKPtr<YGSBitmapImage> AppletImage(TrayState& tray, const wchar_t* entry)
{
    YDKPtr<YOSIO> stream;
    if (tray.applet.IsNull() || !tray.applet->OpenStream(entry, &stream) || stream.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The applet holds no picture '%ls'", entry);
        return nullptr;
    }
    return LoadPng(tray.graphics, stream);
}

// The application's ICON: a PNG entry of its own archive.
YDKPtr<YGSBitmapImage> ApplicationIcon(TrayState& tray, YOSApplication* application, const std::wstring& sysName)
{
    YDKPtr<YOSXMLElement> parameter;
    YDKPtr<YOSString> entry;
    if (!application->FindParameter(L"ICON", &parameter) || parameter.IsNull() ||
        !YDKGetElementText(parameter, &entry) || YOSStringText(entry).empty())
        return nullptr;
    YDKPtr<YOSIOFactory> io;
    YDKPtr<YOSZipFileIO> zip;
    YDKPtr<YOSString> archive;
    YDKPtr<YGSBitmapImage> icon;
    if (tray.root->GetInterface(&io) && io->CreateZipFileIO(&zip) && application->GetArchivePath(&archive) &&
        !archive.IsNull() && zip->Open(archive->GetBuffer(), YOS_IO_READ))
    {
        if (zip->OpenEntry(entry->GetBuffer()))
            icon = LoadPng(tray.graphics, zip);
        zip->Close();
    }
    if (icon.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The icon '%ls' of '%ls' cannot be read: its entry has none",
                entry->GetBuffer(), sysName.c_str());
    return icon;
}

// The entries of the installed applications that ask for one, by level.
std::map<uint8_t, std::vector<MenuEntry>> CollectEntries(TrayState& tray)
{
    std::map<uint8_t, std::vector<MenuEntry>> levels;
    YDKPtr<YOSApplicationManager> applications;
    YDKPtr<YOSXMLFactory> xml;
    YDKPtr<YOSList> list;
    tray.root->GetInterface(&xml);
    if (!tray.root->GetInterface(&applications) || !applications->GetApplications(&list) || list.IsNull())
        return levels;
    YOSInterface* element = nullptr;
    while (list->PopHead(&element))
    {
        YDKPtr<YOSApplication> application;
        application.Attach(static_cast<YOSApplication*>(element));
        YDKPtr<YOSXMLElement> parameter;
        if (!application->FindParameter(L"SYSTEM_MENU", &parameter) || parameter.IsNull())
            continue;
        YDKPtr<YOSString> sysName;
        application->GetSysName(&sysName);
        MenuEntry entry;
        entry.item.systemName = YOSStringText(sysName);
        uint8_t level = kNoLevel;
        YDKReadMenuParameter(xml, parameter, &level, &entry.item.commandLine);
        if (level == kNoLevel)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The application '%ls' asks for a menu entry without a level",
                    entry.item.systemName.c_str());
            continue;
        }
        YDKPtr<YOSString> name;
        if (application->GetName(&name) && !name.IsNull())
        {
            YDKStripProductName(tray.root, name);
            entry.displayName = YOSStringText(name);
        }
        entry.icon = ApplicationIcon(tray, application, entry.item.systemName);
        entry.item.id = tray.windowSystem->AllocateId();
        if (entry.item.id == YWS_ID_NONE)
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"No id is left for the menu entry of '%ls'",
                    entry.item.systemName.c_str());
            continue;
        }
        levels[level].push_back(std::move(entry));
    }
    return levels;
}

bool AppendTrayItem(TrayState& tray, uint16_t id, const wchar_t* text, YGSBitmapImage* image)
{
    if (!tray.menu->AppendItem(id, text, image))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The tray menu takes no item '%ls'", text != nullptr ? text : L"");
        return false;
    }
    tray.added.push_back(id);
    return true;
}

uint16_t AppendSeparator(TrayState& tray)
{
    const uint16_t id = tray.windowSystem->AllocateId();
    if (id != YWS_ID_NONE && !AppendTrayItem(tray, id, nullptr, nullptr))
    {
        tray.windowSystem->FreeId(id);
        return YWS_ID_NONE;
    }
    return id;
}

uint16_t AppendFixedItem(TrayState& tray, const wchar_t* key, const wchar_t* picture)
{
    const uint16_t id = tray.windowSystem->AllocateId();
    const std::wstring text = YOSTableText(tray.texts, key);
    YDKPtr<YGSBitmapImage> image = AppletImage(tray, picture);
    if (id != YWS_ID_NONE && !AppendTrayItem(tray, id, text.c_str(), image))
    {
        tray.windowSystem->FreeId(id);
        return YWS_ID_NONE;
    }
    return id;
}

bool BuildTrayMenu(TrayState& tray)
{
    if (tray.menu.IsNull())
        return false;
    uint16_t removedSeparator = YWS_ID_NONE;
    const uint32_t count = tray.menu->GetItemCount();
    if (count > 0)
    {
        const uint16_t last = tray.menu->GetItemIdAt(count - 1);
        YDKPtr<YOSString> text;
        if (last != YWS_ID_NONE && tray.menu->GetItemText(last, &text) && YOSStringText(text).empty() &&
            tray.menu->RemoveItem(last))
            removedSeparator = last;
    }

    std::map<uint8_t, std::vector<MenuEntry>> levels = CollectEntries(tray);
    for (auto level = levels.begin(); level != levels.end(); ++level)
    {
        for (MenuEntry& entry : level->second)
        {
            tray.table.push_back(entry.item);
            AppendTrayItem(tray, entry.item.id, entry.displayName.c_str(), entry.icon);
        }
        if (std::next(level) != levels.end())
        {
            const uint16_t id = AppendSeparator(tray);
            if (id != YWS_ID_NONE)
                tray.table.push_back(YOS_APPLICATION_MENU_ITEM{std::wstring(), std::wstring(), id});
        }
    }

    if (removedSeparator != YWS_ID_NONE)
        tray.menu->AppendItem(removedSeparator, nullptr, nullptr);
    else if (!tray.table.empty())
        tray.separatorAfterApplicationsId = AppendSeparator(tray);
    tray.settingsId = AppendFixedItem(tray, L"STR_MENU_ITEM_SETTINGS", L"settings.png");
    tray.helpId = AppendFixedItem(tray, L"STR_MENU_ITEM_HELP", L"help.png");
    tray.separatorBeforeExitId = AppendSeparator(tray);
    tray.exitId = AppendFixedItem(tray, L"STR_MENU_ITEM_EXIT", L"exit.png");
    if (tray.exitId != YWS_ID_NONE)
        tray.menu->EnableItem(tray.exitId, tray.system.IsNull() || tray.system->IsIdle());
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The tray menu holds %u items: %u application entries and separators, then '%ls', '%ls' and '%ls'",
            static_cast<unsigned>(tray.menu->GetItemCount()), static_cast<unsigned>(tray.table.size()),
            YOSTableText(tray.texts, L"STR_MENU_ITEM_SETTINGS").c_str(),
            YOSTableText(tray.texts, L"STR_MENU_ITEM_HELP").c_str(),
            YOSTableText(tray.texts, L"STR_MENU_ITEM_EXIT").c_str());
    return true;
}

void LaunchEntry(TrayState& tray, uint16_t id)
{
    YDKPtr<YOSApplicationManager> applications;
    if (!tray.root->GetInterface(&applications))
        return;
    for (const YOS_APPLICATION_MENU_ITEM& item : tray.table)
    {
        if (item.id != id || item.systemName.empty())
            continue;
        YDKPtr<YOSApplication> application;
        if (!applications->FindApplication(item.systemName.c_str(), &application) || application.IsNull())
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The application '%ls' of the tray menu is no longer installed",
                    item.systemName.c_str());
            continue;
        }
        YDKPtr<YOSApplicationInstance> instance;
        application->Launch(item.commandLine.empty() ? nullptr : item.commandLine.c_str(), &instance);
    }
}

void YOSSystemMenuEventListener::OnEvent(YOSEvent* event)
{
    std::shared_ptr<TrayState> tray = CurrentTray();
    if (!tray || event == nullptr)
        return;
    const YOS_EVENT_ID id = event->GetCode();
    const uint32_t type = YOSEventTypeNumber(id);
    if (type == tray->kitType && YOSEventGroup(id) == YWS_GROUP_PAINT && YOSEventCode(id) == YWS_EVENT_COMMAND)
    {
        const YWS_EVENT_RECORD* record = YWSEventRecord(event);
        if (record == nullptr)
            return;
        const uint16_t command = static_cast<uint16_t>(record->command.command & 0xFFFF);
        if (command == YWS_ID_NONE)
            return;
        if (command == tray->busyCommandId)
        {
            if (tray->exitId != YWS_ID_NONE)
                tray->menu->EnableItem(tray->exitId, tray->system->IsIdle());
        }
        else if (command == tray->exitId)
            tray->system->Shutdown(0);
        else if (command == tray->settingsId)
        {
            tray->systemWindow->SetVisible(1);
            tray->systemWindow->BringToFront();
        }
        else if (command == tray->helpId)
            YOSShowHelpTopic(tray->root, YOS_TRAY_HELP_TOPIC);
        else
            LaunchEntry(*tray, command);
    }
    else if (type == tray->systemType && YOSEventGroup(id) == 0 && YOSEventCode(id) == YOS_SYSTEM_EVENT_BUSY_CHANGED &&
             tray->exitId != YWS_ID_NONE)
    {
        // Cast on whichever thread changed the count, which may hold locks
        // the GTK thread waits for: a waiting window call here could
        // deadlock, a post cannot.
        tray->windowSystem->PostCommand(tray->systemWindow, tray->busyCommandId, 0);
    }
}

void ReleaseTray(TrayState& tray)
{
    if (tray.listening)
        tray.system->RemoveListener(tray.listener);
    if (!tray.menu.IsNull())
    {
        for (auto item = tray.added.rbegin(); item != tray.added.rend(); ++item)
            tray.menu->RemoveItem(*item);
        for (uint16_t id : {tray.separatorAfterApplicationsId, tray.separatorBeforeExitId, tray.exitId, tray.settingsId,
                            tray.helpId, tray.busyCommandId})
            if (id != YWS_ID_NONE)
                tray.windowSystem->FreeId(id);
        for (const YOS_APPLICATION_MENU_ITEM& item : tray.table)
            tray.windowSystem->FreeId(item.id);
    }
    if (!tray.systemWindow.IsNull() && !tray.listener.IsNull())
        tray.systemWindow->RemoveCallback(tray.listener, 1);
    tray.menu.Release();
    tray.languagePage.Release();
    tray.listener.Release();
    tray.systemWindow.Release();
    tray.windowSystem.Release();
    tray.windowFactory.Release();
}
} // namespace

bool YOSShowHelpTopic(YOSRoot* root, const wchar_t* topic)
{
    YDKPtr<YHSHelpManager> help;
    if (root == nullptr || !root->GetInterface(&help) || help.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"No help manager to show '%ls'", topic);
        return false;
    }
    return help->ShowHelp(topic) != 0;
}

bool YOSCreateTray(YOSRoot* root)
{
    std::lock_guard<std::mutex> life(s_trayLifeLock);
    if (CurrentTray())
        return true;
    auto tray = std::make_shared<TrayState>();
    tray->root.Assign(root);
    if (root == nullptr || !root->GetInterface(&tray->windowSystem) || !root->GetInterface(&tray->windowFactory))
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"No window system: the system program runs without tray");
        return false;
    }
    YDKPtr<YOSEventFactory> events;
    YDKPtr<YOSResourceFactory> resources;
    YDKPtr<YOSResourceProperty> table;
    root->GetInterface(&tray->system);
    root->GetInterface(&tray->graphics);
    if (!root->GetInterface(&events) || tray->system.IsNull() ||
        !events->CreateEventListener(&s_menuListener, 0, &tray->listener))
        return false;
    tray->kitType = events->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    tray->systemType = events->RegisterEventType(&YOS_EVENT_TYPE_SYSTEM);
    if (!root->GetInterface(&resources) || !resources->OpenResource(kYOSAppletArchive, L"resource.xml", &tray->applet) ||
        tray->applet.IsNull() || !tray->applet->GetProperty(L"STRINGTABLE", &table) || !table.QueryInterface(tray->texts))
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The applet's texts ('%ls') cannot be read: the tray menu shows none",
                kYOSAppletArchive);

    if (!tray->windowSystem->CreateSystemWindow(&tray->systemWindow) || tray->systemWindow.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The window system has no system window: the system program runs without tray");
        return false;
    }
    tray->systemWindow->AddCallback(tray->listener);
    if (!tray->systemWindow->GetTrayMenu(YWS_TRAY_ICON, &tray->menu) || tray->menu.IsNull())
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The system window has no tray menu: the system program runs without tray");
        ReleaseTray(*tray);
        return false;
    }
    YDKPtr<YOSObjectFactory> objects;
    if (root->GetInterface(&objects))
    {
        tray->languagePage.Attach(new YOSLanguageSettingsDlg(root));
        if (!tray->languagePage->IsBuilt())
            tray->languagePage.Release();
    }
    tray->busyCommandId = tray->windowSystem->AllocateId();
    if (!BuildTrayMenu(*tray))
    {
        ReleaseTray(*tray);
        return false;
    }
    YDKPtr<YOSIO> stream;
    YDKPtr<YGSBitmapImage> icon = AppletImage(*tray, L"system.png");
    if (!tray->systemWindow->SetTrayIcon(YWS_TRAY_ICON, 0, icon))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The tray icon cannot be shown");
        ReleaseTray(*tray);
        return false;
    }
    std::atomic_store(&s_pTray, tray);
    tray->listening = tray->system->AddListener(tray->listener) != 0;
    // A change of the busy state before the listener was added is not lost.
    tray->windowSystem->PostCommand(tray->systemWindow, tray->busyCommandId, 0);
    return true;
}

void YOSDestroyTray()
{
    std::lock_guard<std::mutex> life(s_trayLifeLock);
    std::shared_ptr<TrayState> tray = std::atomic_exchange(&s_pTray, std::shared_ptr<TrayState>());
    if (tray)
        ReleaseTray(*tray);
}

namespace
{
// A page names itself, or any control on it: the panel whose parent is the
// settings window.
YDKPtr<YWSWindow> PageHolding(YWSWindow* settings, YDKPtr<YWSWindow> control)
{
    while (!control.IsNull())
    {
        YDKPtr<YWSWindow> parent;
        if (!control->GetParent(&parent) || parent.IsNull())
            return nullptr;
        if (parent.Get() == settings)
            return control;
        control = parent;
    }
    return nullptr;
}
} // namespace

bool YOSShowSettings(const wchar_t* page)
{
    std::shared_ptr<TrayState> tray = CurrentTray();
    if (!tray)
        return false;
    YWSWindow* window = tray->systemWindow;
    if (page != nullptr)
    {
        YDKPtr<YWSWindow> found;
        if (window->GetControl(page, 1, &found) && !found.IsNull())
            found = PageHolding(window, found);
        if (found.IsNull() || !window->SelectPage(found))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"The settings window has no page '%ls'", page);
            return false;
        }
    }
    window->SetVisible(1);
    window->BringToFront();
    if (page != nullptr)
        window->Update();
    return true;
}
