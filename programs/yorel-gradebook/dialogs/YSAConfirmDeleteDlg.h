// The delete confirmation: a warning and a box into which the teacher types
// the delete word ("STR_DELETE"). OK is enabled only while the box holds
// that word exactly: same letters, same case, nothing around it.
#pragma once

#include "YSAGradebookDialog.h"

class YSAConfirmDeleteDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kTextLimit = 250;

    explicit YSAConfirmDeleteDlg(const wchar_t* message);

    // 1 confirmed, 2 cancelled, closed or no layout.
    uint32_t DoModal(YWSWindow* parent);
    // Whether the typed text is the delete word.
    static bool IsDeleteWord(const std::wstring& text);

    void OnWindowTextChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override { return nullptr; }

    std::wstring m_message;
    YDKPtr<YWSWindow> m_confirmEdit;
};
