// The agreement dialog: before a component with a licence is installed, its
// agreement text (the locale's entry of a zip archive in the manager's
// updates folder) is shown in a modal dialog whose OK button works only
// while the accept box is ticked. Made on the stack of the update page's
// install operation, run once, destroyed; GTK thread.
#pragma once

#include <string>
#include <vector>

#include "YDKWindow.h"

class YOSZipFileIO;

// The largest agreement entry read; a larger one is refused (it comes from
// a downloaded archive).
constexpr uint32_t YCM_LICENSE_MAX_BYTES = 4 * 1024 * 1024;

// The entry of `names` (in archive order) for the locale: stem[locale].ext
// of the base name ("license.txt"). The exact locale wins at once; else the
// one candidate whatever its language; else the first candidate of the same
// language (first two letters); else "en_us". A base name without "."
// gives an empty name.
std::wstring YCMChooseLicenseEntry(const std::vector<std::wstring>& names, const std::wstring& baseName,
                                   const std::wstring& locale);
// UTF-8 bytes as text, each invalid sequence as U+FFFD.
std::wstring YCMDecodeUTF8(const std::string& bytes);
// The open entry's whole content decoded as UTF-8; false (and `text`
// empty) for an empty entry, one over YCM_LICENSE_MAX_BYTES (`tooLarge`
// set) or a short read.
bool YCMReadZipEntryText(YOSZipFileIO* io, std::wstring& text, bool* tooLarge = nullptr);

class YCMLicenseWindow final : public YDKWindow<YWSWindow>
{
public:
    // Reads the agreement of the archive named by the licence reference in
    // the updates folder; `status` is kept only.
    YCMLicenseWindow(const wchar_t* license, const wchar_t* title, uint32_t status);
    ~YCMLicenseWindow() override;

    // 1 when the user accepted with OK; 2 when cancelled, when no dialog
    // could be made or when there is no agreement text.
    uint32_t Run(YWSWindow* parent);
    // The archive was refused (an unsafe name, an entry too large): no
    // dialog, and the installation must not start.
    bool IsRefused() const { return m_bRefused; }
    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetCaption() const { return m_caption; }
    // The running dialog (tests drive it), else null.
    YWSWindow* GetDialog() const { return m_pWindow; }

    // Where agreement archives lie: system/aps_addonmanager/updates.
    static std::wstring UpdatesFolder();

private:
    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void _Load(const std::wstring& license);

    YDKPtr<YWSWindow> m_edit;
    YDKPtr<YWSWindow> m_accept;
    YDKPtr<YWSWindow> m_ok;
    std::wstring m_text;
    uint32_t m_nStatus;
    std::wstring m_caption;
    bool m_bRefused = false;
};
