// The grid dialog: snap to grid, snap to angle, display grid, spacing 1 to
// 1000, and whether the values become the defaults.
#pragma once

#include <string>

#include "YSAPageDialogBase.h"

// Set the values before DoModal, since the controls are filled from the members when the dialog
// opens, and read them afterwards. The getters give the user's choices only after OK; otherwise
// they still give what was set.
class YSAGridSettingsDlg final : public YSAPageDialogBase
{
public:
    static constexpr int32_t kMinimumSpacing = 1;
    static constexpr int32_t kMaximumSpacing = 1000;

    explicit YSAGridSettingsDlg(const wchar_t* title);
    uint32_t DoModal(YWSWindow* parent);

    void SetSnapToGrid(bool on) { m_bSnapToGrid = on; }
    void SetSnapToAngle(bool on) { m_bSnapToAngle = on; }
    void SetDisplayGrid(bool on) { m_bDisplayGrid = on; }
    void SetSaveSettings(bool on) { m_bSaveSettings = on; }
    void SetGridSpacing(int32_t spacing) { m_nSpacing = spacing; }
    bool GetSnapToGrid() const { return m_bSnapToGrid; }
    bool GetSnapToAngle() const { return m_bSnapToAngle; }
    bool GetDisplayGrid() const { return m_bDisplayGrid; }
    bool GetSaveSettings() const { return m_bSaveSettings; }
    int32_t GetGridSpacing() const { return m_nSpacing; }

    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void OnInitDialog() override;

    std::wstring m_title;
    bool m_bSnapToGrid = false;
    bool m_bSnapToAngle = false;
    bool m_bDisplayGrid = false;
    bool m_bSaveSettings = false;
    // Zero lies below kMinimumSpacing, so without a SetGridSpacing call the box opens with "0" and
    // OK is refused until a valid number is typed.
    int32_t m_nSpacing = 0;
};
