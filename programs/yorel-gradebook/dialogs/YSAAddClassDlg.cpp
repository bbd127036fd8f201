/*
 * Lets the user type one class name and hands back the accepted text. DoModal runs the layout,
 * OnInitDialog fills the box from m_className, OnWindowTextChanged keeps OK enabled only while the
 * box holds more than blanks, and OnOk stores the text once no other class has it.
 */
#include "YSAAddClassDlg.h"

#include "YSAGradebookRoutines.h"

YSAAddClassDlg::YSAAddClassDlg(const wchar_t* title) : YSAGradebookDialog(title) {}

uint32_t YSAAddClassDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_ADD_CLASS_DIALOG", parent);
    // Only the control pointer is dropped here; m_className outlives the run for GetClassName.
    m_nameEdit = nullptr;
    return result;
}

void YSAAddClassDlg::OnInitDialog()
{
    InitButtons(IsEditMode());
    m_nameEdit = Control(L"EDIT_CLASS_NAME");
    if (m_nameEdit.IsNull())
        return;
    m_nameEdit->SetTextLimit(kNameLimit);
    m_nameEdit->SetText(m_className.c_str());
    // Called by hand so that OK matches the prefilled text: an empty name starts with OK disabled.
    OnWindowTextChanged(m_nameEdit);
    m_nameEdit->SetFocus();
    m_nameEdit->SetTextSelection(0, -1);
}

void YSAAddClassDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (m_nameEdit.IsNull() || sender == nullptr || sender->GetId() != m_nameEdit->GetId())
        return;
    Enable(m_okButton, !Trimmed(TextOf(m_nameEdit)).empty());
}

void YSAAddClassDlg::OnOk()
{
    const std::wstring text = TextOf(m_nameEdit);
    bool acceptable = HasName(text);
    if (!acceptable)
        return;
    // An unchanged name in edit mode is the class's own.
    if (!(IsEditMode() && text == m_className) && ClassNameExists(Manager(), text))
    {
        ShowMessage(L"STR_ERROR_CLASS_EXISTS", YWS_MB_ICON_ERROR | YWS_MB_OK);
        acceptable = false;
    }
    if (!acceptable)
        return;
    m_className = text;
    EndDialog(YWS_RESULT_OK);
}

const wchar_t* YSAAddClassDlg::HelpTopic() const
{
    if (IsEditMode())
        return L"CSH/Edit Class Dialog.htm";
    if (TitleIs(L"STR_ADD_CLASS"))
        return L"yorelVote/Using the Gradebook/Setting Up Gradebook/Creating a Class.htm";
    return nullptr;
}
