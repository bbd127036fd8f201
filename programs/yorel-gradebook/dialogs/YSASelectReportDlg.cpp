#include "YSASelectReportDlg.h"

#include <algorithm>

#include "YDKFacilities.h"

YSASelectReportDlg::YSASelectReportDlg(uint32_t mask)
    : YSAGradebookDialog(nullptr), m_reports(YSAFindInstalledReports(mask))
{
    m_title = Text(L"STR_GENERATE_REPORT");
}

YSASelectReportDlg::YSASelectReportDlg(uint32_t, std::vector<YSA_REPORT_INFO> reports)
    : YSAGradebookDialog(nullptr), m_reports(std::move(reports))
{
    m_title = Text(L"STR_GENERATE_REPORT");
}

YSASelectReportDlg::~YSASelectReportDlg()
{
    if (g_oWindowSystem.IsNull())
        return;
    for (const uint16_t id : m_itemIds)
        g_oWindowSystem->ReleaseId(id);
}

uint32_t YSASelectReportDlg::DoModal(YWSWindow* parent)
{
    const uint32_t result = RunLayout(L"LAYOUT_SELECT_REPORT_DIALOG", parent);
    m_list = nullptr;
    m_description = nullptr;
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

std::wstring YSASelectReportDlg::GetSelectedReportPath() const
{
    return m_nSelection < m_reports.size() ? m_reports[m_nSelection].path : std::wstring();
}

uint32_t YSASelectReportDlg::GetSelectedObjectType() const
{
    return m_nSelection < m_reports.size() ? m_reports[m_nSelection].objectType : 0;
}

void YSASelectReportDlg::OnInitDialog()
{
    InitButtons(false);
    Enable(m_okButton, false);
    m_list = Control(L"LIST_REPORTS");
    m_description = Control(L"TEXT_DESCRIPTION");
    m_nSelection = 0xFFFF;
    if (m_list.IsNull() || g_oWindowSystem.IsNull())
        return;
    for (const YSA_REPORT_INFO& report : m_reports)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        if (id == YWS_ID_NONE)
            break;
        m_itemIds.push_back(id);
        m_list->AddItem(id, report.name.c_str(), nullptr);
    }
    if (!m_itemIds.empty())
        m_list->SelectItem(m_itemIds.front());
    ShowSelection();
}

void YSASelectReportDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (!m_list.IsNull() && sender != nullptr && sender->GetId() == m_list->GetId())
        ShowSelection();
}

void YSASelectReportDlg::ShowSelection()
{
    const uint16_t selected = m_list.IsNull() ? YWS_ID_NONE : m_list->GetSelectedItem();
    const auto found = std::find(m_itemIds.begin(), m_itemIds.end(), selected);
    m_nSelection = selected != YWS_ID_NONE && found != m_itemIds.end() ? uint16_t(found - m_itemIds.begin()) : 0xFFFF;
    SetTextOf(m_description, m_nSelection < m_reports.size() ? m_reports[m_nSelection].description : std::wstring());
    Enable(m_okButton, m_nSelection < m_reports.size());
}

void YSASelectReportDlg::OnOk()
{
    // The default button answers Return even while it is greyed.
    if (m_nSelection < m_reports.size())
        EndDialog(YWS_RESULT_OK);
}
