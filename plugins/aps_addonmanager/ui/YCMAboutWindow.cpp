/*
 * Runs a modal dialog that lists installed component groups under a picture. Run creates the
 * window and blocks in DoModal; meanwhile OnWindowInitialize looks up the grid, composes the
 * picture and fills the list. Each row has an id from the window system, and m_rows pairs that id
 * with a reference to its component until _FreeRows gives both back. The handlers depend on
 * m_pWindow and m_grid, which are set only while the dialog runs.
 */
#include "YCMAboutWindow.h"

#include <cwchar>

#include "YCMComponentImpl.h"
#include "YCMWindowTexts.h"
#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKImage.h"
#include "yws/YWSGridTree.h"

namespace
{
constexpr wchar_t kAboutLayout[] = L"LAYOUT_SOFTWARE_INSTALLED";
constexpr wchar_t kAboutGrid[] = L"GRID_SOFTWARE_INSTALLED";
constexpr wchar_t kAboutImage[] = L"IMAGE_ABOUT";
constexpr uint32_t kAboutDialogStyle = 160;
constexpr uint32_t kAboutDialogFlags = 34;
constexpr uint16_t kAboutVersionColumn = 1;
constexpr uint16_t kAboutCloseCommand = 1;
constexpr float kAboutDefaultWidth = 420;
constexpr float kAboutDefaultHeight = 120;
} // namespace

std::wstring YCMAboutVersionText(const YCMVersion& version)
{
    wchar_t text[256];
    // The precision pads to two digits but never cuts: major 6 with minor 123 gives "6.123".
    if (version.release != 0)
        std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%u.%.2u.%.2u", version.major, version.minor,
                      version.release);
    else
        std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%u.%.2u", version.major, version.minor);
    return text;
}

YCMAboutWindow::YCMAboutWindow(YCMComponentManager* manager, const wchar_t* selected)
    : m_manager(manager), m_selected(selected != nullptr ? selected : L"")
{
}

YCMAboutWindow::~YCMAboutWindow()
{
    _FreeRows();
}

uint32_t YCMAboutWindow::Run(YWSWindow* parent)
{
    // Without a listener no callback would arrive, so the grid would stay empty and the close
    // command would go unheard.
    if (g_oWindowTable.IsNull() || m_pListener == nullptr)
        return YWS_RESULT_CANCEL;
    YWSWindow* dialog = nullptr;
    if (!g_oWindowTable->CreateDialog(kAboutLayout, 0, 0, 0, 0, kAboutDialogStyle, kAboutDialogFlags, nullptr,
                                      &dialog) ||
        dialog == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The layout %ls cannot be made: no about dialog", kAboutLayout);
        return YWS_RESULT_CANCEL;
    }
    // Set before DoModal, because OnWindowInitialize ignores every sender whose id differs from
    // that of m_pWindow.
    m_pWindow = dialog;
    dialog->AddCallback(m_pListener);
    const uint32_t result = dialog->DoModal(parent);
    // Teardown order matters: the grid reference goes before its dialog is destroyed, and the
    // listener is removed first so that destruction calls no handler here. The row ids are freed
    // last, when no grid shows them.
    m_grid.Release();
    dialog->RemoveCallback(m_pListener, 1);
    dialog->Destroy();
    m_pWindow = nullptr;
    dialog->Release();
    _FreeRows();
    return result;
}

// The pointer belongs to m_rows and is good only until the next _FreeRows; after Run has returned,
// every id gives null.
YCMComponent* YCMAboutWindow::GetRowComponent(uint16_t row) const
{
    for (const auto& entry : m_rows)
        if (entry.first == row)
            return entry.second.Get();
    return nullptr;
}

void YCMAboutWindow::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == nullptr || m_pWindow == nullptr || sender->GetId() != m_pWindow->GetId())
        return;
    YDKPtr<YWSWindow> grid;
    m_pWindow->GetControl(kAboutGrid, 1, &grid);
    // If the control is missing or is no grid, m_grid stays null; _FillList and OnWindowSize then
    // do nothing and the dialog still opens.
    if (!grid.IsNull())
        grid->QueryInterface(IID_YWSGridWindow, reinterpret_cast<void**>(m_grid.Receive()));
    _ShowPicture();
    _FillList();
    // The list would take Return for its selected row: the keyboard starts
    // on OK, so that Return closes the dialog.
    YDKPtr<YWSWindow> ok;
    m_pWindow->GetControl(L"BUTTON_OK", 1, &ok);
    if (!ok.IsNull())
        ok->SetFocus();
}

// The picture over the panel colour, so that its transparent parts match
// the dialog whatever the theme; without a picture the control shows the
// colour alone.
void YCMAboutWindow::_ShowPicture()
{
    YDKPtr<YWSWindow> image;
    m_pWindow->GetControl(kAboutImage, 1, &image);
    if (image.IsNull() || g_oGraphicsFactory.IsNull() || g_oWindowSystem.IsNull())
        return;
    YDKPtr<YGSBitmapImage> picture;
    if (!YDKGetImage(kAboutImage, &picture) || picture.IsNull())
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The picture %ls is missing: the about dialog shows the panel colour",
                kAboutImage);
    // Without a picture: the control's size, else the size of the one the archive ships.
    float width = kAboutDefaultWidth;
    float height = kAboutDefaultHeight;
    // A failed call may have changed the sizes, so both defaults are restored. Sizes under 1 are
    // rejected too: 0.5 would be cut to 0 pixels by the cast below.
    if (picture.IsNull() && (!image->GetClientSize(&width, &height) || width < 1 || height < 1))
    {
        width = kAboutDefaultWidth;
        height = kAboutDefaultHeight;
    }
    const uint32_t w = picture.IsNull() ? static_cast<uint32_t>(width) : picture->GetWidth();
    const uint32_t h = picture.IsNull() ? static_cast<uint32_t>(height) : picture->GetHeight();
    YDKPtr<YGSGraphics> surface;
    if (w == 0 || h == 0 || !g_oGraphicsFactory->CreateBitmapImage(w, h, &surface) || surface.IsNull())
        return;
    surface->FillRectangle(0, 0, static_cast<float>(w), static_cast<float>(h),
                           g_oWindowSystem->GetSystemColor(YWS_COLOR_PANEL));
    if (!picture.IsNull())
        surface->DrawImage(picture, 0, 0);
    // Lent by the graphics.
    YGSBitmapImage* composed = nullptr;
    if (surface->GetImage(&composed) && composed != nullptr)
        image->SetImage(composed);
}

// May be called repeatedly: the list is empty after the first call, so no id is freed twice.
void YCMAboutWindow::_FreeRows()
{
    if (!g_oWindowSystem.IsNull())
        for (const auto& entry : m_rows)
            g_oWindowSystem->FreeId(entry.first);
    m_rows.clear();
}

void YCMAboutWindow::_FillList()
{
    if (m_grid.IsNull() || m_manager.IsNull())
        return;
    // A refill starts from nothing, so ids of earlier rows are not lost.
    _FreeRows();
    m_grid->RemoveAllRows();
    YDKPtr<YOSList> list;
    if (m_manager->GetComponents(YCM_STATUS_INSTALLED, &list))
        for (const YDKPtr<YCMComponent>& component : YCMTakeItems<YCMComponent>(list))
            _AddRow(component);
}

void YCMAboutWindow::_AddRow(YCMComponent* component)
{
    // Groups only: plain packages are parts of them.
    if (component == nullptr || !YCMIsComponentGroup(component))
        return;
    const uint16_t row = g_oWindowSystem->AllocateId();
    // With no id left this component is skipped.
    if (row == YWS_ID_NONE)
        return;
    // Recorded before the grid is touched, so _FreeRows returns the id whatever InsertRow does.
    m_rows.emplace_back(row, YDKPtr<YCMComponent>(component));
    const std::wstring title = YCMComponentTitle(component) + L" ";
    m_grid->InsertRow(row, title.c_str(), nullptr);
    const std::wstring version = YCMAboutVersionText(component->GetVersion());
    m_grid->SetCellText(row, kAboutVersionColumn, version.c_str());
    YDK_LOG(YOS_LOG_STATUS, nullptr, L"The about dialog lists %ls%ls", title.c_str(), version.c_str());
    // The first row is selected because nothing is yet, and a later match by name takes over. With
    // rows A, B, C and B wanted, A is selected, then B, and C changes nothing.
    if (m_grid->GetSelectedRow() == -1 || YCMComponentName(component) == m_selected)
        m_grid->SelectRow(row);
}

void YCMAboutWindow::OnWindowSize(YWSWindow* sender)
{
    if (m_grid.IsNull() || sender == nullptr || sender->GetId() != m_grid->GetId())
        return;
    float width = 0;
    float height = 0;
    if (!m_grid->GetClientSize(&width, &height))
        return;
    // The first column takes what the version column leaves: a grid 400 wide with a version column
    // of 80 gives 320. If nothing is left, the old width stays.
    const float first = width - m_grid->GetColumnWidth(kAboutVersionColumn);
    if (first > 0)
        m_grid->SetColumnWidth(0, first);
}

void YCMAboutWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // EndDialog makes the DoModal call in Run return this result.
    if (m_pWindow != nullptr && id == kAboutCloseCommand)
        m_pWindow->EndDialog(YWS_RESULT_OK);
}
