#include "YOSLanguageSettingsDlg.h"

#include "YDKGlobals.h"
#include "YOSCore.h"
#include "YOSTray.h"
#include "YOSTrayText.h"
#include "ygs/YGSGraphics.h"

namespace
{
constexpr wchar_t kLayout[] = L"LANGUAGE_DIALOG";
constexpr wchar_t kDropDown[] = L"DROP_DOWN_LANGUAGE";
constexpr wchar_t kPicture[] = L"LANGUAGE_SETTINGS";
// Yes and No; Yes answers 4.
constexpr uint32_t kRestartPromptFlags = YWS_MB_YES | YWS_MB_NO;
constexpr uint32_t kRestartAnswer = YWS_MB_YES;

uint16_t SenderId(const YWS_EVENT_RECORD* record)
{
    YWSWindow* sender = static_cast<YWSWindow*>(YOSEventSender(reinterpret_cast<const YOS_EVENT_RECORD*>(record)));
    return sender != nullptr ? sender->GetId() : YWS_ID_NONE;
}
} // namespace

YOSLanguageSettingsDlg::YOSLanguageSettingsDlg(YOSRoot* root) : m_root(root)
{
    if (!_Build())
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this),
                L"The language page cannot be built from '%ls': the settings window goes without it", kYOSAppletArchive);
}

bool YOSLanguageSettingsDlg::_Build()
{
    YDKPtr<YOSResourceFactory> resources;
    YDKPtr<YOSEventFactory> events;
    YDKPtr<YOSResourceProperty> texts;
    YDKPtr<YOSResourceProperty> windows;
    YDKPtr<YOSResourceProperty> images;
    if (m_root.IsNull() || !m_root->GetInterface(&resources) || !m_root->GetInterface(&events) ||
        !m_root->GetInterface(&m_system) || !m_root->GetInterface(&m_windowSystem) ||
        !m_root->GetInterface(&m_windowFactory))
        return false;
    if (!resources->OpenResource(kYOSAppletArchive, L"resource.xml", &m_applet) || m_applet.IsNull() ||
        !m_applet->GetProperty(L"STRINGTABLE", &texts) || !texts.QueryInterface(m_texts) ||
        !m_applet->GetProperty(L"WINDOWTABLE", &windows) || !windows.QueryInterface(m_windows) ||
        !m_applet->GetProperty(L"IMAGETABLE", &images) || !images.QueryInterface(m_images))
        return false;
    if (!m_windowSystem->CreateSystemWindow(&m_systemWindow) || m_systemWindow.IsNull() ||
        !events->CreateEventListener(this, 0, &m_listener))
        return false;
    m_nKitType = events->RegisterEventType(&YDK_EVENT_TYPE_KIT);
    if (!m_windows->CreateLayoutPanel(kLayout, m_systemWindow, 0, 0, 0, 0, &m_panel) || m_panel.IsNull())
        return false;
    m_panel->AddCallback(m_listener);
    if (!m_panel->GetControl(kDropDown, 1, &m_dropDown) || m_dropDown.IsNull())
        return false;
    FillLanguageList();
    m_systemWindow->AddCallback(m_listener);
    YDKPtr<YGSBitmapImage> picture;
    m_images->GetImage(kPicture, &picture);
    m_bAdded = m_systemWindow->AddPage(YOSTableText(m_texts, L"STR_LANGUAGES").c_str(), picture, m_panel) != 0;
    return m_bAdded;
}

YOSLanguageSettingsDlg::~YOSLanguageSettingsDlg()
{
    if (!m_systemWindow.IsNull())
    {
        if (m_bAdded)
            m_systemWindow->RemovePage(m_panel);
        if (!m_listener.IsNull())
            m_systemWindow->RemoveCallback(m_listener, 1);
    }
    if (!m_panel.IsNull())
    {
        if (!m_listener.IsNull())
            m_panel->RemoveCallback(m_listener, 1);
        m_panel->Destroy();
    }
    if (!m_windowSystem.IsNull())
        for (uint16_t id : m_ids)
            m_windowSystem->FreeId(id);
}

YOSBOOL YOSLanguageSettingsDlg::QueryInterface(const YOSIID& id, void** out)
{
    return YDKQueryInterfaceOnly(this, id, out);
}

void YOSLanguageSettingsDlg::FillLanguageList()
{
    AddLanguage(YOSTableText(m_texts, L"STR_OS_LANGUAGE"), std::wstring());
    for (unsigned n = 1;; ++n)
    {
        const std::wstring nameKey = L"STR_LANGUAGE_NAME_" + std::to_wstring(n);
        const std::wstring localeKey = L"STR_LOCALE_ID_" + std::to_wstring(n);
        const wchar_t* name = m_texts->GetString(nameKey.c_str());
        const wchar_t* locale = m_texts->GetString(localeKey.c_str());
        if (name == nullptr || locale == nullptr)
            break;
        AddLanguage(name, locale);
    }
    SelectCurrentLanguage();
}

void YOSLanguageSettingsDlg::AddLanguage(const std::wstring& name, const std::wstring& localeId)
{
    if (m_itemOfLocale.count(localeId) != 0)
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The language '%ls' is listed twice", localeId.c_str());
        return;
    }
    const uint16_t id = m_windowSystem->AllocateId();
    if (id == YWS_ID_NONE)
        return;
    m_ids.push_back(id);
    m_languages[id] = YOS_LANGUAGE_INFO{name, localeId};
    m_itemOfLocale[localeId] = id;
    m_dropDown->AppendItem(id, name.c_str(), nullptr);
}

void YOSLanguageSettingsDlg::SelectCurrentLanguage()
{
    std::wstring current;
    if (!m_system->IsLocaleAutomatic())
    {
        YDKPtr<YOSString> locale;
        if (m_system->GetLocale(&locale))
            current = YOSStringText(locale);
    }
    auto found = m_itemOfLocale.find(current);
    if (found == m_itemOfLocale.end())
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this),
                L"The language '%ls' is not offered: the operating system's language is chosen", current.c_str());
        m_system->SetLocale(nullptr);
        found = m_itemOfLocale.find(std::wstring());
        if (found == m_itemOfLocale.end())
            return;
    }
    m_nCurrent = found->second;
    m_dropDown->SetSelection(m_nCurrent);
}

void YOSLanguageSettingsDlg::ApplyLanguage()
{
    const uint16_t selected = m_dropDown->GetSelection();
    const auto language = m_languages.find(selected);
    if (selected == YWS_ID_NONE || language == m_languages.end())
        return;
    const std::wstring& locale = language->second.localeId;
    if (!m_system->SetLocale(locale.empty() ? nullptr : locale.c_str()))
    {
        YDK_LOG(YOS_LOG_ERROR, static_cast<YOSInterface*>(this), L"The language '%ls' cannot be stored", locale.c_str());
        return;
    }
    if (selected == m_nCurrent || !m_systemWindow->IsVisible())
        return;
    YDKPtr<YWSMessageBox> prompt;
    if (!m_windowFactory->CreateMessageBox(YOSTableText(m_texts, L"STR_APPLET_NAME").c_str(),
                                           YOSTableText(m_texts, L"STR_RESTART_PROMPT").c_str(), kRestartPromptFlags,
                                           &prompt) ||
        prompt.IsNull())
        return;
    m_systemWindow->BringToFront();
    if (prompt->Run(m_systemWindow) != kRestartAnswer)
        return;
    YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"Restarting the suite in the language '%ls'",
            locale.c_str());
    m_systemWindow->SetVisible(0);
    m_system->Shutdown(YOS_SHUTDOWN_TERMINATE_ALL | YOS_SHUTDOWN_RESTART);
}

void YOSLanguageSettingsDlg::ShowLanguageHelp()
{
    if (m_panel->IsVisible() && m_systemWindow->IsVisible())
        YOSShowHelpTopic(m_root, YOS_LANGUAGE_HELP_TOPIC);
}

void YOSLanguageSettingsDlg::OnEvent(YOSEvent* event)
{
    const YWS_EVENT_RECORD* record = YWSEventRecord(event);
    if (record == nullptr || YOSEventTypeNumber(record->id) != m_nKitType || m_dropDown.IsNull())
        return;
    const uint32_t group = YOSEventGroup(record->id);
    const uint32_t code = YOSEventCode(record->id);
    const uint16_t sender = SenderId(record);
    if (group == YWS_GROUP_LIST && code == 0 && sender == m_dropDown->GetId())
    {
        m_systemWindow->SetModified(1);
        return;
    }
    if (group != YWS_GROUP_PAINT || code != YWS_EVENT_COMMAND || sender != m_systemWindow->GetId())
        return;
    switch (record->command.command & 0xFFFF)
    {
    case YWS_ID_OK:
    case YWS_ID_APPLY:
        ApplyLanguage();
        break;
    case YWS_ID_CANCEL:
        SelectCurrentLanguage();
        break;
    case YWS_ID_HELP:
        ShowLanguageHelp();
        break;
    default:
        break;
    }
}
