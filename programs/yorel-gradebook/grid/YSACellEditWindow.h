// The grid's in-place cell editor: a child of the grid's window built from
// the layout "LAYOUT_GRADEBOOK_CELL_EDIT", holding a one-line edit box
// ("EDIT_CELL") and a drop-down list ("DROP_DOWN_CELL"), of which it shows
// the one the column's type asks for. It keeps the edit's start and current
// text and the edited cell; the grid decides when an edit starts, commits or
// is cancelled. Reference counted (the count starts at 1); GTK thread.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YOSIds.h"
#include "yws/YWSControlWindows.h"

YOS_DEFINE_IID(YSACellEditWindow, 0x64F0946A, 0x3526, 0x4686, 0x94, 0xFE, 0x99, 0xAC, 0xFA, 0x89, 0x5B, 0x0F);

constexpr uint32_t YSA_CELL_EDIT_MAX_TEXT = 250;

class YSACellEditWindow final : public YOSInterface, public YDKWindow<YWSLayoutWindow>
{
public:
    enum Kind : uint16_t
    {
        EditBox = 2,
        DropDown = 3,
        None = 0xFFFF,
    };

    // The layout comes from the module's window table; without it (or its
    // two controls) the editor is not valid and shows nothing.
    YSACellEditWindow(YWSWindow* parent, const wchar_t* layout, uint32_t style, float width, float height);
    YSACellEditWindow(const YSACellEditWindow&) = delete;
    YSACellEditWindow& operator=(const YSACellEditWindow&) = delete;

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    bool IsValid() const { return m_pWindow != nullptr && !m_edit.IsNull() && !m_dropDown.IsNull(); }
    // Parent coordinates. Types 2 and 3 show their control with the focus;
    // others show nothing but keep the cell as the edited one.
    void Open(float left, float top, float right, float bottom, const wchar_t* text, uint16_t columnId,
              uint16_t rowId, uint32_t type, const std::vector<std::wstring>* choices);
    // Hides everything; with revert the text goes back to the start text.
    void Close(bool revert);
    bool IsModified() const { return m_current != m_start; }
    uint16_t GetRow() const { return m_nRow; }
    uint16_t GetColumn() const { return m_nColumn; }
    uint16_t GetKind() const { return m_nKind; }
    std::wstring GetCurrentText() const { return m_current; }
    const std::wstring& GetStartText() const { return m_start; }
    // A retained reference; false when there is none.
    bool GetEditBox(YWSWindow** out) const;
    bool GetDropDown(YWSWindow** out) const;
    // The control of the kind in use, not retained; null for none.
    YWSWindow* GetActiveControl() const;
    // The drop-down's item ids, in its order.
    const std::vector<uint16_t>& GetItemIds() const { return m_itemOrder; }
    YWSWindow* GetWindow() const { return m_pWindow; }

    void OnWindowTextChanged(YWSWindow* window) override;
    void OnWindowListSelectionChanged(YWSWindow* window) override;

private:
    ~YSACellEditWindow() override;
    void _Refill(const std::vector<std::wstring>* choices);
    void _ReleaseItems();

    std::atomic<int32_t> m_nRefCount{1};
    YDKPtr<YWSWindow> m_edit;
    YDKPtr<YWSWindow> m_dropDown;
    uint16_t m_nKind = None;
    std::wstring m_start;
    std::wstring m_current;
    uint16_t m_nColumn = 0xFFFF;
    uint16_t m_nRow = 0xFFFF;
    std::map<uint16_t, std::wstring> m_textByItem;
    std::map<std::wstring, uint16_t> m_itemByText;
    std::vector<uint16_t> m_itemOrder;
};
