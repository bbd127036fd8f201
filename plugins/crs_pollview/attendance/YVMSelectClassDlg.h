// Asks which class is in the room: a modal list of class names with the
// anonymous class first. The caller maps the chosen name to a class. GTK
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"

class YWSListWindow;

constexpr wchar_t YVM_SELECT_CLASS_LAYOUT[] = L"LAYOUT_SELECT_CLASS_DIALOG";

class YVMSelectClassDlg final : public YDKWindow<YWSWindow>
{
public:
    explicit YVMSelectClassDlg(std::vector<std::wstring> names);
    ~YVMSelectClassDlg() override;

    // 1 when closed with OK, 2 when cancelled or when the dialog cannot be made.
    uint32_t DoModal(YWSWindow* parent);
    // False when no string can be made.
    bool GetSelectedClassName(YOSString** out) const;
    const std::wstring& GetSelectedName() const { return m_chosen; }

    // For tests while the dialog runs: its list, its OK button, the ids still held.
    YWSWindow* GetDialog() const { return m_pWindow; }
    YWSWindow* GetList() const { return m_list; }
    YWSWindow* GetOkButton() const { return m_ok; }
    size_t GetHeldIdCount() const { return m_ids.size(); }
    // The dialog running modally now, or null; for tests of its callers.
    static YVMSelectClassDlg* Running() { return s_running; }

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    static YVMSelectClassDlg* s_running;
    const std::vector<std::wstring> m_names;
    YDKPtr<YWSWindow> m_list;
    YDKPtr<YWSWindow> m_ok;
    std::wstring m_chosen;
    std::vector<uint16_t> m_ids;
};
