#include "YSACellEditWindow.h"

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOSObject.h"

namespace
{
std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// A retained reference for the caller; false when there is none.
bool HandOut(YWSWindow* window, YWSWindow** out)
{
    if (out == nullptr)
        return false;
    *out = window;
    if (window == nullptr)
        return false;
    window->Retain();
    return true;
}

void Hide(YWSWindow* window)
{
    if (window != nullptr && window->IsVisible())
        window->Show(0);
}
} // namespace

YSACellEditWindow::YSACellEditWindow(YWSWindow* parent, const wchar_t* layout, uint32_t style, float width,
                                     float height)
{
    YDKPtr<YWSWindow> window;
    if (g_oWindowTable.IsNull() ||
        !g_oWindowTable->CreateLayoutWindow(layout, 0, 0, width, height, style, 0, parent, &window) ||
        window.IsNull())
    {
        YDK_LOG(YOS_LOG_STATUS, static_cast<YOSInterface*>(this), L"No cell editor: the layout %ls is missing",
                layout != nullptr ? layout : L"");
        return;
    }
    YDKPtr<YWSLayoutWindow> layoutWindow;
    if (!window.QueryInterface(layoutWindow) || layoutWindow.IsNull())
    {
        window->Destroy();
        return;
    }
    m_pWindow = layoutWindow.Detach();
    // Owner-placed: the controls sit where Move and SetSize put them.
    m_pWindow->SetLayoutFlag(1);
    m_pWindow->GetControl(L"EDIT_CELL", 1, &m_edit);
    m_pWindow->GetControl(L"DROP_DOWN_CELL", 1, &m_dropDown);
    if (!m_edit.IsNull())
    {
        m_edit->SetTextLimit(YSA_CELL_EDIT_MAX_TEXT);
        m_edit->Move(0, 0);
    }
    if (!m_dropDown.IsNull())
        m_dropDown->Move(0, 0);
    Close(false);
    if (m_pListener != nullptr)
        m_pWindow->AddCallback(m_pListener);
}

YSACellEditWindow::~YSACellEditWindow()
{
    _ReleaseItems();
    m_edit = nullptr;
    m_dropDown = nullptr;
    if (m_pWindow == nullptr)
        return;
    if (m_pListener != nullptr)
        m_pWindow->RemoveCallback(m_pListener, 1);
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
}

int32_t YSACellEditWindow::Retain()
{
    return ++m_nRefCount;
}

int32_t YSACellEditWindow::Release()
{
    const int32_t count = --m_nRefCount;
    if (count == 0)
        delete this;
    return count;
}

YOSBOOL YSACellEditWindow::QueryInterface(const YOSIID& id, void** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (!YOSIsEqualId(id, IID_YSACellEditWindow))
        return 0;
    Retain();
    *out = this;
    return 1;
}

void YSACellEditWindow::Open(float left, float top, float right, float bottom, const wchar_t* text,
                             uint16_t columnId, uint16_t rowId, uint32_t type,
                             const std::vector<std::wstring>* choices)
{
    m_nRow = rowId;
    m_nColumn = columnId;
    m_start = m_current = text != nullptr ? text : L"";
    if (!IsValid())
        return;
    const float width = right - left;
    const float height = bottom - top;
    m_pWindow->SetBounds(left, top, width, height);
    YWSWindow* control = nullptr;
    if (type == EditBox)
    {
        m_nKind = EditBox;
        control = m_edit.Get();
        control->SetSize(width, height);
        control->SetText(m_start.c_str());
        control->SetTextSelection(0, -1);
        control->Show(1);
    }
    else if (type == DropDown)
    {
        m_nKind = DropDown;
        control = m_dropDown.Get();
        _Refill(choices);
        control->SetSize(width, height);
        // A text that is no entry leaves the list's choice as it is.
        const auto it = m_itemByText.find(m_start);
        if (it != m_itemByText.end())
            control->SetSelection(it->second);
        control->Show(1);
    }
    else
    {
        // Read-only columns keep the kind they had; owner-edited ones have
        // no control. Either way the cell is the edited cell.
        if (type != 1)
            m_nKind = None;
        return;
    }
    control->SetFocus();
    m_pWindow->Show(1);
}

void YSACellEditWindow::Close(bool revert)
{
    if (revert)
        m_current = m_start;
    // Hiding a control is what makes the grid commit.
    Hide(m_edit.Get());
    Hide(m_dropDown.Get());
    Hide(m_pWindow);
    m_nRow = 0xFFFF;
    m_nColumn = 0xFFFF;
}

bool YSACellEditWindow::GetEditBox(YWSWindow** out) const
{
    return HandOut(m_edit.Get(), out);
}

bool YSACellEditWindow::GetDropDown(YWSWindow** out) const
{
    return HandOut(m_dropDown.Get(), out);
}

YWSWindow* YSACellEditWindow::GetActiveControl() const
{
    return m_nKind == EditBox ? m_edit.Get() : m_nKind == DropDown ? m_dropDown.Get() : nullptr;
}

void YSACellEditWindow::OnWindowTextChanged(YWSWindow* window)
{
    if (window != nullptr && window == m_edit.Get())
        m_current = TextOf(window);
}

void YSACellEditWindow::OnWindowListSelectionChanged(YWSWindow* window)
{
    if (window == nullptr || window != m_dropDown.Get())
        return;
    const auto it = m_textByItem.find(window->GetSelection());
    if (it != m_textByItem.end())
        m_current = it->second;
}

void YSACellEditWindow::_ReleaseItems()
{
    if (!g_oWindowSystem.IsNull())
        for (const uint16_t id : m_itemOrder)
            g_oWindowSystem->ReleaseId(id);
    m_itemOrder.clear();
    m_textByItem.clear();
    m_itemByText.clear();
}

void YSACellEditWindow::_Refill(const std::vector<std::wstring>* choices)
{
    _ReleaseItems();
    m_dropDown->RemoveAllItems();
    if (choices == nullptr || g_oWindowSystem.IsNull())
        return;
    for (const std::wstring& choice : *choices)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        if (id == 0xFFFF)
            break;
        m_dropDown->AppendItem(id, choice.c_str(), nullptr);
        m_itemOrder.push_back(id);
        m_textByItem[id] = choice;
        // Of two equal texts the later id wins.
        m_itemByText[choice] = id;
    }
}
