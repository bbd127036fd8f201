/*
 * Runs the teacher's modal form for the password, the port and the mobile switch, and hands the
 * checked values back. A caller sets the values, calls DoModal and reads them again when it
 * returns 1. DoModal creates the window and runs it, OnWindowInitialize fills the controls from
 * the members, and text changes switch the OK button. OnWindowCommand writes the members back only
 * after _Validate has passed, so a cancelled dialog leaves the caller's values as they were.
 */
#include "YVMVoteViewEditConnectionInfoDlg.h"

#include <cwctype>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YVMAccessCodeRule.h"
#include "YVMAttendanceHelpers.h"
#include "YVMConnectionText.h"

namespace editconnection
{
constexpr uint32_t kStyle = 160;
constexpr uint32_t kFlags = 34;
constexpr uint32_t kPortDigits = 5;

using yvmwindows::ModuleText;
} // namespace editconnection

// The password is judged first, so with both inputs wrong the answer is BadPassword. Its length is
// taken before trimming: blanks at the ends count towards YVM_PASSWORD_MAX.
YVMConnectionInput YVMCheckConnectionInput(const std::wstring& password, const std::wstring& port)
{
    // The typed text may carry blanks at its ends: they are trimmed away.
    if (password.empty() || password.size() > YVM_PASSWORD_MAX || !YVMIsValidAccessCode(YVMTrim(password).c_str()))
        return YVMConnectionInput::BadPassword;
    const std::wstring digits = YVMTrim(port);
    // Five digits at most also keep the sum below from overflowing: the largest value it can reach
    // is 99999. Leading zeros count as digits, so "00080" passes as 80 while "000080" is refused.
    if (digits.empty() || digits.size() > editconnection::kPortDigits)
        return YVMConnectionInput::BadPort;
    uint32_t value = 0;
    for (wchar_t c : digits)
    {
        // Only the ASCII digits pass; a sign, an inner blank or a digit of another script makes
        // the port bad.
        if (c < L'0' || c > L'9')
            return YVMConnectionInput::BadPort;
        value = value * 10 + static_cast<uint32_t>(c - L'0');
    }
    // The digit limit alone would let 0 and 65536 to 99999 through.
    return value >= 1 && value <= 65535 ? YVMConnectionInput::Valid : YVMConnectionInput::BadPort;
}

YVMVoteViewEditConnectionInfoDlg* YVMVoteViewEditConnectionInfoDlg::s_running = nullptr;

YVMVoteViewEditConnectionInfoDlg::YVMVoteViewEditConnectionInfoDlg(const std::wstring& title) : m_title(title) {}

uint32_t YVMVoteViewEditConnectionInfoDlg::DoModal(YWSWindow* parent)
{
    // A window still held means this object is already running, so a nested call on it gets 2 and
    // leaves the first run alone.
    if (g_oWindowTable.IsNull() || m_pListener == nullptr || m_pWindow != nullptr ||
        !g_oWindowTable->CreateDialog(YVM_EDIT_CONNECTION_LAYOUT, 0, 0, 0, 0, editconnection::kStyle,
                                      editconnection::kFlags, nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return 2;
    m_pWindow->AddCallback(m_pListener);
    // Another dialog of this class may be running further out; it becomes the running one again
    // when this loop ends.
    YVMVoteViewEditConnectionInfoDlg* const outer = s_running;
    s_running = this;
    const uint32_t result = m_pWindow->DoModal(parent);
    s_running = outer;
    m_pWindow->RemoveCallback(m_pListener, 1);
    // GetControl handed these out in OnWindowInitialize; each one found is released once and
    // nulled, so the accessors give null after the run.
    for (YWSWindow** control : {&m_ok, &m_passwordEdit, &m_portEdit, &m_enable})
        if (*control != nullptr)
        {
            (*control)->Release();
            *control = nullptr;
        }
    m_pWindow->Destroy();
    m_pWindow->Release();
    // The null pointer lets the same object run again, as the guard at the top tests it.
    m_pWindow = nullptr;
    // Every result other than OK counts as Cancel.
    return result == 1 ? 1 : 2;
}

// A missing control or text reads as empty, which the check then refuses as a bad password or
// port.
std::wstring YVMVoteViewEditConnectionInfoDlg::_Text(YWSWindow* edit) const
{
    YDKPtr<YOSString> text;
    if (edit == nullptr || !edit->GetText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}

void YVMVoteViewEditConnectionInfoDlg::OnWindowInitialize(YWSWindow* sender)
{
    if (sender != m_pWindow || g_oWindowTable.IsNull())
        return;
    m_nOkId = g_oWindowTable->GetItemId(L"BUTTON_OK");
    m_pWindow->GetControl(L"BUTTON_OK", 1, &m_ok);
    m_pWindow->GetControl(L"EDIT_TEACHER_PASSWORD", 1, &m_passwordEdit);
    m_pWindow->GetControl(L"EDIT_PORT", 1, &m_portEdit);
    m_pWindow->GetControl(L"CHECK_BOX_ENABLE_MOBILE", 1, &m_enable);
    if (m_passwordEdit != nullptr)
    {
        m_passwordEdit->SetTextLimit(YVM_PASSWORD_MAX);
        m_passwordEdit->SetText(m_password.c_str());
        // The listener goes on after the text is set, so filling the box does not call back into a
        // half-built dialog.
        m_passwordEdit->AddCallback(m_pListener);
    }
    if (m_portEdit != nullptr)
    {
        m_portEdit->SetTextLimit(editconnection::kPortDigits);
        m_portEdit->SetText(m_port.c_str());
        m_portEdit->AddCallback(m_pListener);
    }
    if (m_enable != nullptr)
        m_enable->SetCheck(m_bEnableMobile ? 1 : 0);
    if (!m_title.empty())
        m_pWindow->SetText(m_title.c_str());
    // Sets the OK button's first state from the texts just filled in.
    OnWindowTextChanged(m_passwordEdit);
    if (m_passwordEdit != nullptr)
    {
        m_passwordEdit->SetFocus();
        m_passwordEdit->SetSelection(0, -1);
    }
    // What is stored may already break the rules (an empty password): say so.
    _Validate();
}

void YVMVoteViewEditConnectionInfoDlg::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_ok == nullptr || (sender != m_passwordEdit && sender != m_portEdit))
        return;
    // This tests only that something is typed: a port of "abc" leaves OK enabled and is refused by
    // _Validate.
    const bool filled = !YVMTrim(_Text(m_passwordEdit)).empty() && !YVMTrim(_Text(m_portEdit)).empty();
    if ((m_ok->IsEnabled() != 0) != filled)
        m_ok->Enable(filled ? 1 : 0);
}

// Returns false for bad input even when the message box cannot be made.
bool YVMVoteViewEditConnectionInfoDlg::_Validate()
{
    const YVMConnectionInput found = YVMCheckConnectionInput(_Text(m_passwordEdit), _Text(m_portEdit));
    if (found == YVMConnectionInput::Valid)
        return true;
    YDKPtr<YWSMessageBox> box;
    if (!g_oWindowFactory.IsNull() &&
        g_oWindowFactory->CreateMessageBox(editconnection::ModuleText(L"STR_CLASS_CONNECTION_INFO"),
                                           editconnection::ModuleText(found == YVMConnectionInput::BadPassword
                                                                    ? L"STR_INVALID_PASSWORD_MESSAGE"
                                                                    : L"STR_INVALID_PORT_MESSAGE"),
                                           YWS_MB_OK | YWS_MB_ICON_WARNING, &box) &&
        !box.IsNull())
        box->DoModal(m_pWindow);
    return false;
}

void YVMVoteViewEditConnectionInfoDlg::OnWindowCommand(YWSWindow* sender, uint16_t id)
{
    if (sender == nullptr || m_pWindow == nullptr)
        return;
    if (id == 2)
    {
        m_pWindow->EndDialog(2);
        return;
    }
    // OK is accepted under its layout id as well as under the standard id 1.
    if (id != m_nOkId && id != 1)
        return;
    // After a refusal the dialog stays open with the typed texts, and the members are still
    // unchanged.
    if (!_Validate())
        return;
    m_password = YVMTrim(_Text(m_passwordEdit));
    m_port = YVMTrim(_Text(m_portEdit));
    m_bEnableMobile = m_enable != nullptr && m_enable->GetCheck() != 0;
    m_pWindow->EndDialog(1);
}
