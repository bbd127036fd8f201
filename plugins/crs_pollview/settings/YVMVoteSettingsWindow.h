// The vote page of the system program's settings window: the handset
// buttons mode and two check boxes (self-paced tests show the score,
// capture an image) of the shared vote settings. OK and Apply store all
// three (each posted to every program even when unchanged), Cancel reads
// them again, Help opens the page's topic while the page is shown. It also
// hears the bus host's vote view manager: a vote device that drops its
// connection clears every student flag.
//
// Made and released by the module in the bus host, on the GTK thread, where
// every handler runs.
#pragma once

#include <cstdint>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yvm/YVMVoteView.h"

class YVMVoteSettings;

constexpr wchar_t YVM_VOTE_SETTINGS_LAYOUT[] = L"LAYOUT_VOTE_SETTINGS";
// The page's group: the name the tray's "<SETTINGS ...>" word asks for.
constexpr wchar_t YVM_VOTE_SETTINGS_WINDOW[] = L"PROPERTY_VOTE_SETTINGS_WINDOW";
constexpr wchar_t YVM_VOTE_SETTINGS_HELP_TOPIC[] = L"Customizing/Settings_Vote.htm";

class YVMVoteSettingsWindow final : public YDKWindow<YWSWindow>, public YVMVoteViewManagerCallback
{
public:
    // Neither is retained beyond the page's life; either may be null.
    YVMVoteSettingsWindow(YVMVoteSettings* settings, YVMVoteViewManager* manager);
    ~YVMVoteSettingsWindow() override;

    // False without a settings window or the layout.
    bool IsAdded() const { return m_bAdded; }
    YWSWindow* GetPanel() const { return m_pWindow; }

    void Load();
    void Store();
    // True when the help topic was asked for (page and window shown).
    bool ShowHelp();

    // YVMVoteViewManagerCallback
    void OnVoteDeviceConnectionChanged(YOSInterface* device) override;

    // Window handlers
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void _Modified(YWSWindow* sender);

    YDKPtr<YVMVoteSettings> m_settings;
    YDKPtr<YVMVoteViewManager> m_manager;
    YDKPtr<YWSWindow> m_settingsWindow;
    YDKPtr<YWSWindow> m_buttons;
    YDKPtr<YWSWindow> m_showScore;
    YDKPtr<YWSWindow> m_captureImage;
    // The drop-down's items for modes 0, 1 and 2.
    uint16_t m_nItems[3] = {YWS_ID_NONE, YWS_ID_NONE, YWS_ID_NONE};
    bool m_bAdded = false;
    bool m_bRegistered = false;
};
