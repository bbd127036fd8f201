// The class dialog: the name of a new class, or a new name for a class.
// The title's text picks the mode ("STR_ADD_CLASS", "STR_EDIT_CLASS"). The
// name comes back exactly as typed, blanks around it included; only a name
// that is blank or held letter for letter by another class is refused.
#pragma once

#include "YSAGradebookDialog.h"

class YSAAddClassDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kNameLimit = 250;

    explicit YSAAddClassDlg(const wchar_t* title);

    // Edit mode: the current name, shown, and kept without a duplicate check.
    void SetClassName(const wchar_t* name) { m_className = name != nullptr ? name : L""; }
    // After DoModal answered 1: the accepted name.
    const std::wstring& GetClassName() const { return m_className; }
    // 1 OK, 2 cancelled or no layout.
    uint32_t DoModal(YWSWindow* parent);

    void OnWindowTextChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;
    bool IsEditMode() const { return TitleIs(L"STR_EDIT_CLASS"); }

    YDKPtr<YWSWindow> m_nameEdit;
    std::wstring m_className;
};
