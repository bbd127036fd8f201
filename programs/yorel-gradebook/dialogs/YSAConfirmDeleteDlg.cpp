/*
 * Runs a modal box whose OK depends on a typed word. Each change of the edit box tests its text
 * again to grey or enable OK, and OnOk repeats the test before ending the dialog, so a greyed
 * button that still fires confirms nothing.
 */
#include "YSAConfirmDeleteDlg.h"

YSAConfirmDeleteDlg::YSAConfirmDeleteDlg(const wchar_t* message)
    : YSAGradebookDialog(Text(L"STR_DELETE").c_str()), m_message(message != nullptr ? message : L"")
{
}

uint32_t YSAConfirmDeleteDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_CONFIRM_DELETE_DIALOG", parent);
    m_confirmEdit = nullptr;
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

bool YSAConfirmDeleteDlg::IsDeleteWord(const std::wstring& text)
{
    const std::wstring word = Text(L"STR_DELETE");
    // A missing or empty string resource matches nothing, so an empty box can't confirm.
    return !word.empty() && text == word;
}

void YSAConfirmDeleteDlg::OnInitDialog()
{
    InitButtons(false);
    SetTextOf(Control(L"TEXT_WARNING_MESSAGE"), m_message);
    m_confirmEdit = Control(L"EDIT_CONFIRM_DELETE");
    Enable(m_okButton, false);
    // Without the edit box OK stays greyed and OnOk refuses, which leaves cancelling as the way
    // out.
    if (m_confirmEdit.IsNull())
        return;
    m_confirmEdit->SetTextLimit(kTextLimit);
    m_confirmEdit->SetFocus();
}

void YSAConfirmDeleteDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (m_confirmEdit.IsNull() || sender == nullptr || sender->GetId() != m_confirmEdit->GetId())
        return;
    Enable(m_okButton, IsDeleteWord(TextOf(m_confirmEdit)));
}

void YSAConfirmDeleteDlg::OnOk()
{
    // The default button answers Return even while it is greyed.
    if (!m_confirmEdit.IsNull() && IsDeleteWord(TextOf(m_confirmEdit)))
        EndDialog(YWS_RESULT_OK);
}
