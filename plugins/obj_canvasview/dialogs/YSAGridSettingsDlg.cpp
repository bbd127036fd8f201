/*
 * Moves grid settings between the dialog's members and its controls. OnInitDialog copies the
 * members into the controls, and the OK command copies them back once the spacing has been
 * accepted. Cancel and help leave the members alone, so a caller reads its old values after a
 * cancel.
 */
#include "YSAGridSettingsDlg.h"

#include "YDKImage.h"

YSAGridSettingsDlg::YSAGridSettingsDlg(const wchar_t* title) : m_title(title != nullptr ? title : L"") {}

uint32_t YSAGridSettingsDlg::DoModal(YWSWindow* parent)
{
    return RunLayout(L"LAYOUT_GRID_SETTINGS", 160, parent);
}

void YSAGridSettingsDlg::OnInitDialog()
{
    SetCheck(Control(L"CHECK_BOX_SNAP_TO_GRID"), m_bSnapToGrid);
    SetCheck(Control(L"CHECK_BOX_SNAP_TO_ANGLE"), m_bSnapToAngle);
    SetCheck(Control(L"CHECK_BOX_DISPLAY_GRID"), m_bDisplayGrid);
    SetCheck(Control(L"CHECK_BOX_SAVE_SETTINGS"), m_bSaveSettings);
    YDKPtr<YWSWindow> spacing = Control(L"EDIT_GRID_SPACING");
    if (!spacing.IsNull())
        spacing->SetText(std::to_wstring(m_nSpacing).c_str());
}

void YSAGridSettingsDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (IsOkCommand(id))
    {
        // Whole digits only: "12abc" or "1e3" are no spacing.
        const std::wstring text = TextOf(Control(L"EDIT_GRID_SPACING"));
        const size_t begin = text.find_first_not_of(L" \t");
        const size_t end = text.find_last_not_of(L" \t");
        int64_t value = 0;
        // At most eight characters may lie between the outer blanks, so the sum stays below
        // 100000000 and cannot overflow. " 25 " gives begin 1 and end 2, then value 2 and 25; a
        // blank text has no begin and is no number.
        bool number = begin != std::wstring::npos && end - begin < 8;
        for (size_t i = begin; number && i <= end; ++i)
        {
            if (text[i] < L'0' || text[i] > L'9')
                number = false;
            else
                value = value * 10 + (text[i] - L'0');
        }
        // Checked before any member is written: a refused spacing shows the allowed range and
        // returns with the dialog still open and the old settings whole.
        if (!number || value < kMinimumSpacing || value > kMaximumSpacing)
        {
            const std::wstring message =
                YSAFillText(YSAModuleText(L"STR_GRID_SIZE_GENERAL_ERROR"),
                            {std::to_wstring(kMinimumSpacing), std::to_wstring(kMaximumSpacing)});
            ShowMessage(m_title.c_str(), message.c_str(), YWS_MB_OK);
            return;
        }
        m_nSpacing = static_cast<int32_t>(value);
        m_bSnapToGrid = IsChecked(Control(L"CHECK_BOX_SNAP_TO_GRID"));
        m_bSnapToAngle = IsChecked(Control(L"CHECK_BOX_SNAP_TO_ANGLE"));
        m_bDisplayGrid = IsChecked(Control(L"CHECK_BOX_DISPLAY_GRID"));
        m_bSaveSettings = IsChecked(Control(L"CHECK_BOX_SAVE_SETTINGS"));
        EndDialog(YWS_RESULT_OK);
    }
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(L"CSH/Grid Settings Dialog.htm");
}
