// The export kind chooser: one row per kind of export (the CSV and text
// serializers of a kind share a row), the selected row's description under
// the list, OK only while a row is selected. The first row is selected when
// the dialog opens.
#pragma once

#include <map>
#include <string>

#include "YSAGradebookDialog.h"

struct YSA_SERIALIZER_DATA
{
    std::wstring name;
    std::wstring description;
};

class YSASelectSerializerDlg final : public YSAGradebookDialog
{
public:
    YSASelectSerializerDlg();
    ~YSASelectSerializerDlg() override;

    void SetTitle(const std::wstring& title) { m_title = title; }
    // A row under a fresh item id; rows are listed in the order added.
    void AddSerializer(const std::wstring& name, const std::wstring& description);
    // 1 OK, 2 cancelled, closed or no layout.
    uint32_t DoModal(YWSWindow* parent);
    // The row chosen with OK; empty otherwise.
    const std::wstring& GetSelectedName() const { return m_chosen; }
    const std::map<uint16_t, YSA_SERIALIZER_DATA>& GetRows() const { return m_rows; }

    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override { return nullptr; }
    void ShowSelection();

    std::map<uint16_t, YSA_SERIALIZER_DATA> m_rows;
    YDKPtr<YWSWindow> m_list;
    YDKPtr<YWSWindow> m_description;
    std::wstring m_chosen;
};
