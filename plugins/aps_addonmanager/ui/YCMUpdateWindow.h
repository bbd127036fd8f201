// The software update page of the settings window: the groups the last
// update check offers with their versions and download sizes, checked to be
// installed; the check button, the install button (the cancel button while
// an installation runs) with progress texts and result messages, the
// agreement dialogs of licensed components, the option of automatic
// checks, and one notification about found updates while the page lives.
//
// One page per process, made by the module in the bus host when the string
// table names an update site. It talks to the manager through its interface
// and events; the manager's events come through the page's event manager on
// the GTK thread, where every handler runs. ShowAndCheck may be called on
// any thread; it only posts.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YCMComponentManager.h"
#include "YDKPtr.h"
#include "YDKWindow.h"

class YCMComponentManagerImpl;
class YDKEventManager;
class YWSGridWindow;

class YCMUpdateWindow : public YDKWindow<YWSWindow>
{
public:
    // The page on the system window for the manager (not counted: the
    // module destroys the page before the manager goes).
    explicit YCMUpdateWindow(YCMComponentManagerImpl* manager);
    ~YCMUpdateWindow() override;

    // False when the layout or the system window is missing.
    bool IsBuilt() const { return m_bAdded; }
    // Shows the settings window on this page and clicks the check button,
    // later on the GTK thread. Any thread.
    bool ShowAndCheck();

    // Kilobytes as the page writes them: "999 KB", "1,000 KB", "1234,567 KB".
    static std::wstring FormatSize(uint32_t kilobytes);
    // Kilobytes to fetch for the component: its own build unless installed,
    // and what its dependencies (only its group dependencies when
    // `groupOnly`) bring that is not installed, each component once per
    // `visited` set.
    uint32_t GetDownloadSize(YCMComponent* component, std::set<YCMComponent*>* visited, bool groupOnly);

    YWSWindow* GetPanel() const { return m_pWindow; }
    YWSGridWindow* GetGrid() const;
    // The component shown in the row, or null.
    YCMComponent* GetRowComponent(uint16_t row) const;
    bool IsInstalling() const { return m_bInstalling; }

protected:
    // Whether someone is at the computer (the system's answer; tests say).
    virtual bool IsUserActive();
    // Whether no busy work runs in the system (the system's answer; tests say).
    virtual bool IsSystemIdle();
    // Every status text the page shows goes through here (tests keep them).
    virtual void SetStatusText(const std::wstring& text);

    void OnEvent(YOSEvent* event) override;
    void OnWindowSize(YWSWindow* sender) override;
    void OnWindowMouseDown(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                           uint32_t) override;
    void OnWindowMouseUp(YWSWindow* sender, uint8_t, float, float, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override;
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _Build();
    void _OnManagerEvent(YOSEvent* event);
    void _FillList();
    void _AddRow(YCMComponent* component);
    void _UpdateControls();
    void _PropagateCheck(YCMComponent* component, uint32_t state, std::set<YCMComponent*>& walked);
    void _CheckNow();
    void _ShowDetails();
    void _OnCheckFinished(bool found);
    void _OnUserActivity();
    void _Install();
    void _Cancel();
    void _OnInstallStarted();
    void _OnInstallConfirm(uint32_t total);
    void _OnProgress(uint32_t bytes, YCMComponent* component);
    void _OnInstallFinished(bool ok);
    void _OnStatus(uint32_t status);
    void _ShowPage();
    void _FreeRows();
    std::set<YCMComponent*> _Installed();
    uint16_t _ItemId(const wchar_t* name) const;
    bool _Is(YWSWindow* window, const YDKPtr<YWSWindow>& control) const;

    YCMComponentManagerImpl* m_pManager;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YWSWindow> m_systemWindow;
    YDKPtr<YWSGridWindow> m_grid;
    YDKPtr<YWSWindow> m_install;
    YDKPtr<YWSWindow> m_check;
    YDKPtr<YWSWindow> m_details;
    YDKPtr<YWSWindow> m_totalSize;
    YDKPtr<YWSWindow> m_description;
    YDKPtr<YWSWindow> m_options;
    YDKPtr<YOSEventSource> m_managerSource;
    uint32_t m_nManagerEventType = 0;
    uint32_t m_nSystemEventType = 0;
    uint16_t m_nNotificationCommand = 0xFFFF;
    uint16_t m_nActivityCommand = 0xFFFF;
    uint16_t m_nShowCommand = 0xFFFF;
    bool m_bAdded = false;
    bool m_bListening = false;
    bool m_bNotificationPending = true;
    bool m_bInstalling = false;
    bool m_bUserCheck = false;
    bool m_bEngaged = false;
    bool m_bCancelRequested = false;
    // The status text shows the selected row's description.
    bool m_bShowingAbstract = false;
    uint32_t m_nTotalSize = 0;
    uint32_t m_nCompletedSize = 0;
    uint32_t m_nLastShownSize = 0;
    YDKPtr<YCMComponent> m_current;
    // Rows in grid order with their components; the page owns the row ids.
    std::vector<std::pair<uint16_t, YDKPtr<YCMComponent>>> m_rows;
    // Each row's check when the pointer went down.
    std::map<uint16_t, uint32_t> m_snapshot;
};
