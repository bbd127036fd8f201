/*
 * Carries a dialog through its whole life: RunLayout creates the window, registers the object as
 * its callback, blocks in the modal loop and then tears everything down. While it blocks, window
 * events come back through OnWindowInitialize and OnWindowCommand, which hand over to the derived
 * class's OnInitDialog, OnOk and HelpTopic. The stored window pointer links the two sides, being
 * set before the loop and cleared after it. The remaining helpers read strings, move text in and
 * out of controls and tolerate a missing control.
 */
#include "YSAGradebookDialog.h"

#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"

namespace
{
constexpr uint32_t kDialogStyle = 160;
constexpr uint32_t kDialogFlags = 34;
} // namespace

YSAGradebookDialog::YSAGradebookDialog(const wchar_t* title) : m_title(title != nullptr ? title : L"") {}

YSAGradebookDialog::~YSAGradebookDialog() = default;

uint32_t YSAGradebookDialog::RunLayout(const wchar_t* layout, YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || m_pListener == nullptr)
        return YWS_RESULT_CANCEL;
    YWSWindow* window = nullptr;
    if (!g_oWindowTable->CreateDialog(layout, 0, 0, 0, 0, kDialogStyle, kDialogFlags, nullptr, &window) ||
        window == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The dialog %ls cannot be made", layout);
        return YWS_RESULT_CANCEL;
    }
    // Stored before the modal loop starts, because OnWindowInitialize and OnWindowCommand do
    // nothing while this pointer is null.
    m_pWindow = window;
    if (!window->HasCallback(m_pListener))
        window->AddCallback(m_pListener);
    const uint32_t result = window->DoModal(parent);
    // Called before Destroy so that a derived class can still read its controls; the control
    // pointers held here are let go before the window is destroyed.
    OnDialogEnded();
    window->RemoveCallback(m_pListener, 1);
    m_okButton = nullptr;
    m_helpButton = nullptr;
    window->Destroy();
    m_pWindow = nullptr;
    window->Release();
    // A result other than 1 or 3 counts as a cancel, so a loop that ends with 0, for example,
    // returns YWS_RESULT_CANCEL.
    return result == 1 || result == 3 ? result : YWS_RESULT_CANCEL;
}

void YSAGradebookDialog::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == m_pWindow && m_pWindow != nullptr)
        OnInitDialog();
}

void YSAGradebookDialog::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    // The YWS_ID_NONE tests keep a command without an id from matching a stored item id that was
    // never resolved.
    if (id == YWS_ID_OK || (id != YWS_ID_NONE && id == m_nOkId))
        OnOk();
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP || (id != YWS_ID_NONE && id == m_nHelpId))
    {
        if (const wchar_t* topic = HelpTopic())
            YDKShowHelp(topic);
    }
}

// Uses the window and the window table unchecked, so call it from OnInitDialog, when both exist.
void YSAGradebookDialog::InitButtons(bool editMode)
{
    m_nOkId = g_oWindowTable->GetItemId(L"BUTTON_OK");
    m_nHelpId = g_oWindowTable->GetItemId(L"BUTTON_HELP");
    m_nCancelId = g_oWindowTable->GetItemId(L"BUTTON_CANCEL");
    m_okButton = Control(L"BUTTON_OK");
    m_helpButton = Control(L"BUTTON_HELP");
    m_pWindow->SetText(m_title.c_str());
    if (editMode && !m_okButton.IsNull())
        m_okButton->SetText(Text(L"STR_OK").c_str());
}

bool YSAGradebookDialog::TitleIs(const wchar_t* key) const
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr && m_title == text;
}

YDKPtr<YWSWindow> YSAGradebookDialog::Control(const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (m_pWindow != nullptr)
        m_pWindow->GetControl(name, 1, &control);
    return control;
}

void YSAGradebookDialog::EndDialog(uint32_t result)
{
    if (m_pWindow != nullptr)
        m_pWindow->EndDialog(result);
}

uint32_t YSAGradebookDialog::ShowMessage(const wchar_t* key, uint32_t flags)
{
    return YDKMessageBox(m_pWindow, Text(key).c_str(), Text(L"STR_GRADEBOOK_NAME").c_str(), flags);
}

YVMManager* YSAGradebookDialog::Manager()
{
    // Fetched on first use and kept. While the root object is null this returns null, and the next
    // call tries again.
    if (m_manager.IsNull() && !g_oRoot.IsNull())
        g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(m_manager.Receive()));
    return m_manager.Get();
}

std::wstring YSAGradebookDialog::Text(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

std::wstring YSAGradebookDialog::TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

void YSAGradebookDialog::SetTextOf(YWSWindow* window, const std::wstring& text)
{
    if (window != nullptr)
        window->SetText(text.c_str());
}

std::wstring YSAGradebookDialog::Trimmed(const std::wstring& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool YSAGradebookDialog::HasName(const std::wstring& text)
{
    // Narrower than Trimmed: a lone tab counts as a name here, though Trimmed would reduce it to
    // nothing.
    return text.find_first_not_of(L' ') != std::wstring::npos;
}

void YSAGradebookDialog::Enable(YWSWindow* window, bool enable)
{
    if (window != nullptr && (window->IsEnabled() != 0) != enable)
        window->Enable(enable ? 1 : 0);
}

// With "1.5" accepted and a rule for decimal numbers, typing "1.5x" fails the rule, so the box
// gets "1.5" back with the caret at 3. If SetText reports a change itself, the nested call finds
// the accepted text and writes nothing more.
void YSAGradebookDialog::KeepAccepted(YWSWindow* box, std::wstring* accepted, bool (*accepts)(const std::wstring&))
{
    if (box == nullptr)
        return;
    const std::wstring text = TextOf(box);
    if (accepts(text))
        *accepted = text;
    else if (text != *accepted)
    {
        box->SetText(accepted->c_str());
        const int32_t end = static_cast<int32_t>(accepted->size());
        box->SetTextSelection(end, end);
    }
}
