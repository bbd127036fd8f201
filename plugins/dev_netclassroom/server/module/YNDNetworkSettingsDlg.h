// The "Mobile devices" page of the settings window: a thin host of the vote
// view's class connection window, which shows and edits the classroom's
// connection settings. It adds the title and icon, paints its background,
// refreshes the hosted panel when its own window is notified, opens its
// help topic, and says under the panel when a service waits for its port. Made by the module at service start, on the GTK thread, where
// all its handlers run.
#pragma once

#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"

class YDKEventManager;
class YVMVoteViewClassConnectionWindow;

class YNDNetworkSettingsDlg : public YDKWindow<YWSWindow>
{
public:
    YNDNetworkSettingsDlg();
    ~YNDNetworkSettingsDlg() override;

    // False without a settings window, the layout or the vote view's panel.
    bool IsAdded() const { return m_bAdded; }
    // The line under the panel about the services (a port held by another
    // program); empty hides it. GTK thread.
    void ShowServiceNotice(const std::wstring& notice);
    YWSWindow* GetPage() const { return m_pWindow; }
    YOSEventListener* GetListener() const { return m_pListener; }

protected:
    void OnEvent(YOSEvent* event) override;
    void OnWindowGroup160Code6(YWSWindow* notified) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    YWSWindow* m_pWindow = nullptr;
    YDKEventManager* m_pEvents = nullptr;
    YDKPtr<YWSWindow> m_settingsWindow;
    // The owner-drawn window of the layout that holds the panel.
    YDKPtr<YWSWindow> m_host;
    YDKPtr<YVMVoteViewClassConnectionWindow> m_panel;
    YDKPtr<YWSWindow> m_panelWindow;
    YDKPtr<YWSWindow> m_notice;
    bool m_bAdded = false;
};
