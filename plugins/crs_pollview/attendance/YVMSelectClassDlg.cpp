/*
 * Runs a modal dialog with one row for each class name and keeps the text of the row confirmed
 * with OK. DoModal creates the window, listens to it while it runs and takes it down again; in
 * between, the window callbacks fill the list, enable OK and end the dialog. The choice is kept in
 * m_chosen, so it can be read after the window is gone.
 */
#include "YVMSelectClassDlg.h"

#include "YDKGlobals.h"
#include "YDKImage.h"
#include "YVMAttendanceHelpers.h"
#include "yws/YWSControlWindows.h"

namespace
{
constexpr uint32_t kSelectDialogStyle = 160;
constexpr uint32_t kSelectDialogFlags = 34;
constexpr uint16_t kCommandOk = 1;
constexpr uint16_t kCommandCancel = 2;
} // namespace

YVMSelectClassDlg* YVMSelectClassDlg::s_running = nullptr;

YVMSelectClassDlg::YVMSelectClassDlg(std::vector<std::wstring> names) : m_names(std::move(names)) {}

YVMSelectClassDlg::~YVMSelectClassDlg()
{
    // DoModal empties m_ids when it ends, so this frees only ids that are still held.
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : m_ids)
            g_oWindowSystem->ReleaseId(id);
}

uint32_t YVMSelectClassDlg::DoModal(YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(YVM_SELECT_CLASS_LAYOUT, 0, 0, 0, 0, kSelectDialogStyle, kSelectDialogFlags,
                                      nullptr, &m_pWindow) ||
        m_pWindow == nullptr)
        return 2;
    m_pWindow->AddCallback(m_pListener);
    // A dialog may open while another one runs: the outer one is remembered and becomes the
    // running one again afterwards.
    YVMSelectClassDlg* const outer = s_running;
    s_running = this;
    const uint32_t result = m_pWindow->DoModal(parent);
    s_running = outer;
    // The listener goes first, so that taking the window down calls nothing here, and the child
    // pointers are dropped before the window that owns the controls is destroyed.
    m_pWindow->RemoveCallback(m_pListener, 1);
    m_list.Release();
    m_ok.Release();
    m_pWindow->Destroy();
    m_pWindow->Release();
    m_pWindow = nullptr;
    if (!g_oWindowSystem.IsNull())
        for (uint16_t id : m_ids)
            g_oWindowSystem->ReleaseId(id);
    // Emptied so that the destructor does not release the same ids again.
    m_ids.clear();
    return result;
}

bool YVMSelectClassDlg::GetSelectedClassName(YOSString** out) const
{
    // After a cancelled first run this succeeds with an empty string, so the caller has to look at
    // DoModal's result first.
    return out != nullptr && !g_oObjectFactory.IsNull() && g_oObjectFactory->CreateString(m_chosen.c_str(), out) &&
           *out != nullptr;
}

void YVMSelectClassDlg::OnWindowInitialize(YWSWindow* sender)
{
    if (sender != m_pWindow || g_oWindowSystem.IsNull())
        return;
    if (m_pWindow->GetControl(L"BUTTON_OK", 1, &m_ok) && !m_ok.IsNull())
        m_ok->Enable(0);
    if (!m_pWindow->GetControl(L"LIST_CLASSES", 1, &m_list) || m_list.IsNull())
        return;
    YDKPtr<YGSBitmapImage> classImage, anonymousImage;
    YDKGetImage(L"IMAGE_SELECT_CLASS", &classImage);
    YDKGetImage(L"IMAGE_SELECT_ANONYMOUS", &anonymousImage);
    YDKPtr<YWSListWindow> list;
    if (m_list.QueryInterface(list))
        list->SetHeaderText(yvmwindows::ModuleText(L"STR_CLASS"));
    for (const std::wstring& name : m_names)
    {
        const uint16_t id = g_oWindowSystem->CreateId();
        m_ids.push_back(id);
        m_list->AppendItem(id, name.c_str(), classImage);
    }
    // The anonymous class stands first, with its own picture; only the first row so named moves.
    const std::wstring anonymous = yvmwindows::ModuleText(L"STR_ANONYMOUS_CLASS");
    for (uint32_t i = 0; i < m_list->GetItemCount(); ++i)
    {
        // The row is deleted and inserted again under the same id, so m_ids still lists each id
        // once. With the anonymous class second in A, X, B the list becomes X, A, B.
        const uint16_t id = m_list->GetItemIdAt(i);
        YDKPtr<YOSString> text;
        if (!m_list->GetItemText(id, &text) || yvmwindows::Text(text) != anonymous)
            continue;
        m_list->DeleteItem(id);
        m_list->InsertItem(0, id, anonymous.c_str(), anonymousImage);
        break;
    }
}

void YVMSelectClassDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_list.IsNull() || sender != m_list)
        return;
    const bool none = m_list->GetSelection() == YWS_ID_NONE;
    if (none)
        m_list->SetSelection(YWS_ID_NONE);
    if (!m_ok.IsNull())
        m_ok->Enable(none ? 0 : 1);
}

void YVMSelectClassDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (m_pWindow == nullptr)
        return;
    if (id == kCommandOk)
    {
        // Return, the default button's key, comes also while nothing is
        // chosen: OK then waits for a row.
        YDKPtr<YOSString> text;
        if (m_list.IsNull() || m_list->GetSelection() == YWS_ID_NONE ||
            !m_list->GetItemText(m_list->GetSelection(), &text) || text.IsNull())
            return;
        // The text is copied before the dialog ends, because DoModal releases the list right
        // after.
        m_chosen = yvmwindows::Text(text);
        m_pWindow->EndDialog(1);
    }
    else if (id == kCommandCancel)
        m_pWindow->EndDialog(2);
}
