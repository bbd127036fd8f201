// The language page of the settings window: the operating system's
// language or one the applet's string table lists. Applying another choice
// stores it through the system service and offers to restart the suite,
// as programs read their texts at start.
//
// Made and released on the core's worker thread with the tray; its events
// come on the GTK thread, where a restart prompt runs modal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "YDKCounted.h"
#include "YDKPtr.h"
#include "yws/YWSWindowSystem.h"

class YGSImageTable;
class YOSStringTable;

struct YOS_LANGUAGE_INFO
{
    std::wstring name;
    std::wstring localeId; // empty for the operating system's language
};

class YOSLanguageSettingsDlg final : public YDKCounted<YOSInterface>, public YOSEventListenerCallback
{
public:
    // Opens its own copy of "app_applet.yrf" and adds the page to the system
    // window; IsBuilt is false (the tray works on) when a table is missing.
    explicit YOSLanguageSettingsDlg(YOSRoot* root);
    ~YOSLanguageSettingsDlg() override;

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    void OnEvent(YOSEvent* event) override;

    bool IsBuilt() const { return m_bAdded; }

    void FillLanguageList();
    void AddLanguage(const std::wstring& name, const std::wstring& localeId);
    void SelectCurrentLanguage();
    void ApplyLanguage();
    void ShowLanguageHelp();

private:
    bool _Build();

    YDKPtr<YOSRoot> m_root;
    YDKPtr<YOSSystem> m_system;
    YDKPtr<YWSWindowSystem> m_windowSystem;
    YDKPtr<YWSWindowFactory> m_windowFactory;
    YDKPtr<YOSResource> m_applet;
    YDKPtr<YOSStringTable> m_texts;
    YDKPtr<YWSWindowTable> m_windows;
    YDKPtr<YGSImageTable> m_images;
    YDKPtr<YWSWindow> m_systemWindow;
    YDKPtr<YWSWindow> m_panel;
    YDKPtr<YOSEventListener> m_listener;
    uint32_t m_nKitType = 0;
    YDKPtr<YWSWindow> m_dropDown;
    std::map<uint16_t, YOS_LANGUAGE_INFO> m_languages;
    std::map<std::wstring, uint16_t> m_itemOfLocale;
    std::vector<uint16_t> m_ids;
    // The item current at the last fill or revert.
    uint16_t m_nCurrent = YWS_ID_NONE;
    bool m_bAdded = false;
};
