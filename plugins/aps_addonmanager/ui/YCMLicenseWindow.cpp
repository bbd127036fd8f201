/*
 * Loads a licence text from a zip archive and asks the user to accept it. The constructor does all
 * the reading through _Load: it lists the entries, chooses one for the locale, then reads and
 * decodes it into m_text. Run only shows that text and returns cancel when there is none. A caller
 * must therefore ask IsRefused to tell a refused archive from one without a text. While the dialog
 * runs, the accept box decides whether OK is enabled.
 */
#include "YCMLicenseWindow.h"

#include "YCMWindowTexts.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKLocale.h"
#include "YOSFileSystem.h"
#include "YOSIO.h"

namespace
{
constexpr wchar_t kLicenseLayout[] = L"LAYOUT_LICENSE";
constexpr wchar_t kLicenseBaseName[] = L"license.txt";
constexpr uint32_t kLicenseDialogStyle = 32;
constexpr uint32_t kLicenseDialogFlags = 34;
constexpr wchar_t kLicenseReplacement = 0xFFFD;

// An archive that cannot be listed gives an empty list, which makes YCMChooseLicenseEntry fall
// back to "en_us".
std::vector<std::wstring> LicenseEntryNames(YOSZipFileIO* io)
{
    std::vector<std::wstring> names;
    YDKPtr<YOSArray> array;
    if (io == nullptr || !io->GetEntryNames(&array) || array.IsNull())
        return names;
    for (uint32_t i = 0; i < array->GetCount(); ++i)
    {
        // Lent by the array.
        YOSInterface* element = nullptr;
        if (array->GetAt(i, &element) && element != nullptr)
            names.push_back(YCMStringText(static_cast<YOSString*>(element)));
    }
    return names;
}
} // namespace

std::wstring YCMChooseLicenseEntry(const std::vector<std::wstring>& names, const std::wstring& baseName,
                                   const std::wstring& locale)
{
    // The first dot splits the name: "a.b.txt" has the stem "a" and the extension "b.txt".
    const size_t dot = baseName.find(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    const std::wstring stem = baseName.substr(0, dot);
    const std::wstring extension = baseName.substr(dot + 1);
    std::wstring chosen = L"en_us";
    std::vector<std::wstring> candidates;
    bool exact = false;
    for (const std::wstring& name : names)
    {
        const size_t open = name.find(L'[');
        const size_t close = name.find(L']');
        if (open == std::wstring::npos || close == std::wstring::npos || close < open)
            continue;
        // The stem must fill everything before the bracket, so an entry inside a folder,
        // "x/license[de_de].txt", is passed over.
        if (name.compare(0, open, stem) != 0 || open != stem.size())
            continue;
        const std::wstring code = name.substr(open + 1, close - open - 1);
        if (code == locale)
        {
            chosen = code;
            exact = true;
            break;
        }
        candidates.push_back(code);
    }
    // For the locale "de_at", a lone "fr_fr" is taken as it is, while "fr_fr", "de_de", "de_ch"
    // give "de_de", the first with the same two letters. The size tests keep a one-letter code
    // from matching a one-letter locale.
    if (!exact && candidates.size() == 1)
        chosen = candidates.front();
    else if (!exact && candidates.size() > 1)
        for (const std::wstring& code : candidates)
            if (code.compare(0, 2, locale, 0, 2) == 0 && code.size() >= 2 && locale.size() >= 2)
            {
                chosen = code;
                break;
            }
    // The name is built, not taken from the list, so the archive may not hold it, as with the
    // "en_us" fallback; the caller must check that it opens.
    return stem + L"[" + chosen + L"]." + extension;
}

// Each code point becomes one wchar_t, which above U+FFFF needs the 32-bit wchar_t of Linux.
std::wstring YCMDecodeUTF8(const std::string& bytes)
{
    std::wstring text;
    size_t i = 0;
    while (i < bytes.size())
    {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        uint32_t code = 0;
        size_t length = 0;
        uint32_t least = 0;
        if (lead < 0x80)
        {
            text.push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // Stray continuation bytes, C0, C1 and anything above F4 match no branch and leave length
        // at 0, which marks them invalid. The variable least is the smallest value that needs this
        // many bytes; a smaller result is overlong.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, code = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, code = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, code = lead & 0x07, least = 0x10000;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9. The loop
        // stops before a byte that does not continue the sequence, and that byte is decoded
        // afresh: E2 82 41 gives one U+FFFD and then "A".
        size_t taken = 1;
        while (length != 0 && taken < length && i + taken < bytes.size() &&
               (static_cast<uint8_t>(bytes[i + taken]) & 0xC0) == 0x80)
            code = code << 6 | (static_cast<uint8_t>(bytes[i + taken++]) & 0x3F);
        // Overlong forms, surrogates and values past U+10FFFF are no text.
        if (length == 0 || taken < length || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            text.push_back(kLicenseReplacement);
        else
            text.push_back(static_cast<wchar_t>(code));
        // At least the lead byte is consumed, so the loop always advances.
        i += taken;
    }
    return text;
}

bool YCMReadZipEntryText(YOSZipFileIO* io, std::wstring& text, bool* tooLarge)
{
    text.clear();
    if (tooLarge != nullptr)
        *tooLarge = false;
    uint32_t size = 0;
    if (io == nullptr || !io->GetSize(&size) || size == 0)
        return false;
    // Checked before the buffer is allocated, since the size comes from the archive. Exactly
    // 4194304 bytes are still accepted.
    if (size > YCM_LICENSE_MAX_BYTES)
    {
        if (tooLarge != nullptr)
            *tooLarge = true;
        return false;
    }
    std::string bytes(size, '\0');
    uint32_t read = 0;
    if (!io->Read(&bytes[0], 1, size, &read) || read != size)
        return false;
    text = YCMDecodeUTF8(bytes);
    return !text.empty();
}

// Finds the system folder by changing into it and asking for the current directory. An empty
// result means failure, and _Load then gives up.
std::wstring YCMLicenseWindow::UpdatesFolder()
{
    YDKPtr<YOSFileSystem> files;
    YDKPtr<YOSString> folder;
    if (g_oSystem.IsNull() || !g_oSystem->GetFileSystem(&files) || files.IsNull() ||
        !files->ChangeDirectory(YOS_FOLDER_SYSTEM) || !files->GetCurrentDirectory(&folder))
        return std::wstring();
    std::wstring path = YCMStringText(folder);
    const wchar_t separator = g_oSystem->GetPathSeparator();
    if (!path.empty() && path.back() != separator)
        path.push_back(separator);
    return path + L"aps_addonmanager" + separator + L"updates";
}

YCMLicenseWindow::YCMLicenseWindow(const wchar_t* license, const wchar_t* title, uint32_t status)
    : m_nStatus(status), m_caption(std::wstring(title != nullptr ? title : L"") + L" License")
{
    _Load(license != nullptr ? license : L"");
}

YCMLicenseWindow::~YCMLicenseWindow() = default;

void YCMLicenseWindow::_Load(const std::wstring& license)
{
    // The reference comes from a downloaded descriptor: it names a file of
    // the updates folder and nothing else.
    if (!YCMIsPlainFileName(license))
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The licence reference '%ls' is refused", license.c_str());
        m_bRefused = true;
        return;
    }
    const std::wstring folder = UpdatesFolder();
    YDKPtr<YOSZipFileIO> io;
    // From here on a failure only leaves m_text empty; it does not count as a refusal.
    if (folder.empty() || g_oRoot.IsNull() || !YDKCreateLocaleZipIO(g_oRoot, &io) || io.IsNull())
        return;
    const std::wstring path = folder + (g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator()) + license;
    if (!io->Open(path.c_str(), YOS_IO_READ))
        return;
    YDKPtr<YOSString> locale;
    std::wstring current = L"en_us";
    if (!g_oSystem.IsNull() && g_oSystem->GetLocale(&locale) && !locale.IsNull())
        current = YCMStringText(locale);
    const std::wstring entry = YCMChooseLicenseEntry(LicenseEntryNames(io), kLicenseBaseName, current);
    if (!entry.empty() && io->OpenEntry(entry.c_str()))
    {
        bool tooLarge = false;
        if (!YCMReadZipEntryText(io, m_text, &tooLarge))
        {
            YDK_LOG(YOS_LOG_ERROR, nullptr, L"Error Reading RTF!");
            // Only an oversized entry is a refusal; an empty one or a short read just leaves no
            // text.
            m_bRefused = tooLarge;
        }
        io->CloseEntry();
    }
    io->Close();
}

uint32_t YCMLicenseWindow::Run(YWSWindow* parent)
{
    if (m_text.empty() || g_oWindowTable.IsNull() || m_pListener == nullptr)
        return YWS_RESULT_CANCEL;
    YWSWindow* dialog = nullptr;
    if (!g_oWindowTable->CreateDialog(kLicenseLayout, 0, 0, 0, 0, kLicenseDialogStyle, kLicenseDialogFlags, nullptr, &dialog) ||
        dialog == nullptr)
        return YWS_RESULT_CANCEL;
    m_pWindow = dialog;
    dialog->AddCallback(m_pListener);
    const uint32_t result = dialog->DoModal(parent);
    dialog->RemoveCallback(m_pListener, 1);
    // The control references are dropped before the dialog that owns the controls is destroyed.
    m_edit.Release();
    m_accept.Release();
    m_ok.Release();
    dialog->Destroy();
    m_pWindow = nullptr;
    dialog->Release();
    // Any other way of ending the dialog counts as cancel, so callers see just two results.
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YCMLicenseWindow::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == nullptr || m_pWindow == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    m_pWindow->GetControl(L"EDIT_LICENSE", 1, &m_edit);
    m_pWindow->GetControl(L"CHECK_ACCEPT", 1, &m_accept);
    m_pWindow->GetControl(L"BUTTON_OK", 1, &m_ok);
    m_pWindow->SetCaption(m_caption.c_str());
    if (!m_edit.IsNull())
    {
        m_edit->SetText(m_text.c_str());
        m_edit->SetReadOnly(1);
    }
    if (!m_accept.IsNull())
    {
        // The box starts clear and OK starts disabled, so the two agree before the first change
        // arrives. The focus goes to the box because OK cannot be used yet.
        m_accept->SetCheck(0);
        m_accept->SetFocus();
    }
    // If the layout has no accept box, OK stays disabled, because OnWindowCheckChanged returns
    // early.
    if (!m_ok.IsNull())
        m_ok->Enable(0);
}

void YCMLicenseWindow::OnWindowCheckChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_accept.IsNull() || sender->GetId() != m_accept->GetId() || m_ok.IsNull())
        return;
    // Follows the box both ways: clearing it again disables OK.
    m_ok->Enable(m_accept->GetCheck() != 0 ? 1 : 0);
}

void YCMLicenseWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    // Ends the DoModal call in Run; any other command leaves the dialog open.
    if (id == YWS_ID_OK)
        m_pWindow->EndDialog(YWS_RESULT_OK);
    else if (id == YWS_ID_CANCEL)
        m_pWindow->EndDialog(YWS_RESULT_CANCEL);
}
