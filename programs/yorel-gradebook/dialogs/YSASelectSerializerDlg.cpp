#include "YSASelectSerializerDlg.h"

#include "YDKFacilities.h"

YSASelectSerializerDlg::YSASelectSerializerDlg() : YSAGradebookDialog(nullptr) {}

YSASelectSerializerDlg::~YSASelectSerializerDlg()
{
    if (g_oWindowSystem.IsNull())
        return;
    for (const auto& row : m_rows)
        g_oWindowSystem->ReleaseId(row.first);
}

void YSASelectSerializerDlg::AddSerializer(const std::wstring& name, const std::wstring& description)
{
    if (g_oWindowSystem.IsNull())
        return;
    const uint16_t id = g_oWindowSystem->CreateId();
    if (id != YWS_ID_NONE)
        m_rows[id] = YSA_SERIALIZER_DATA{name, description};
}

uint32_t YSASelectSerializerDlg::DoModal(YWSWindow* parent)
{
    m_chosen.clear();
    const uint32_t result = RunLayout(L"LAYOUT_SELECT_SERIALIZER_DIALOG", parent);
    m_list = nullptr;
    m_description = nullptr;
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YSASelectSerializerDlg::OnInitDialog()
{
    InitButtons(false);
    m_list = Control(L"LIST_SERIALIZERS");
    m_description = Control(L"TEXT_DESCRIPTION");
    if (m_list.IsNull())
        return;
    // Ids grow as rows are added: the map's order is the order added.
    for (const auto& row : m_rows)
        m_list->AddItem(row.first, row.second.name.c_str(), nullptr);
    if (!m_rows.empty())
        m_list->SelectItem(m_list->GetItemIdAt(0));
    ShowSelection();
}

void YSASelectSerializerDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (!m_list.IsNull() && sender != nullptr && sender->GetId() == m_list->GetId())
        ShowSelection();
}

void YSASelectSerializerDlg::ShowSelection()
{
    const uint16_t selected = m_list.IsNull() ? YWS_ID_NONE : m_list->GetSelectedItem();
    const auto row = m_rows.find(selected);
    SetTextOf(m_description, row != m_rows.end() ? row->second.description : std::wstring());
    Enable(m_okButton, row != m_rows.end());
}

void YSASelectSerializerDlg::OnOk()
{
    const uint16_t selected = m_list.IsNull() ? YWS_ID_NONE : m_list->GetSelectedItem();
    const auto row = m_rows.find(selected);
    // The default button answers Return even while it is greyed.
    if (row == m_rows.end())
        return;
    m_chosen = row->second.name;
    EndDialog(YWS_RESULT_OK);
}
