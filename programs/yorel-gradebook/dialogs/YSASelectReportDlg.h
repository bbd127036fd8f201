// The report chooser: the reports of the installed packages the mask
// allows, the selected one's description under the list, OK only while one
// is selected. The packages are read anew each time it is made.
#pragma once

#include <vector>

#include "YSAGradebookDialog.h"
#include "YSAReportPackages.h"

class YSASelectReportDlg final : public YSAGradebookDialog
{
public:
    explicit YSASelectReportDlg(uint32_t mask);
    // The reports given instead of the installed packages' (tests).
    YSASelectReportDlg(uint32_t mask, std::vector<YSA_REPORT_INFO> reports);
    ~YSASelectReportDlg() override;

    // 1 OK, 2 cancelled, closed or no layout.
    uint32_t DoModal(YWSWindow* parent);
    const std::vector<YSA_REPORT_INFO>& GetReports() const { return m_reports; }
    // The selected report's package folder and object type; empty and 0 when none.
    std::wstring GetSelectedReportPath() const;
    uint32_t GetSelectedObjectType() const;

    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override { return L"yorelVote/Using the Gradebook/Generating Reports.htm"; }
    void ShowSelection();

    std::vector<YSA_REPORT_INFO> m_reports;
    std::vector<uint16_t> m_itemIds;
    uint16_t m_nSelection = 0xFFFF;
    YDKPtr<YWSWindow> m_list;
    YDKPtr<YWSWindow> m_description;
};
