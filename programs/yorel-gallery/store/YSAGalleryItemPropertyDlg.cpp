/*
 * Runs one modal property dialog from window creation to its result. DoModal makes the window,
 * hooks the listener to it and blocks; meanwhile the callbacks fill the controls, correct the
 * typed name, put a chosen mode or picture on the first page of the held object and paint the
 * preview. Name and keywords wait in member strings and are taken from the edits in OnOK, while
 * the object goes in and out as a clone. The setters therefore belong before DoModal, and the
 * getters hold confirmed text once it has returned OK.
 */
#include "YSAGalleryItemPropertyDlg.h"

#include <cmath>
#include <memory>
#include <vector>

#include "YDKImage.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YSAGalleryDialogs.h"
#include "YSAGalleryDocuments.h"
#include "YSAGalleryManager.h"
#include "ygs/YGSGraphics.h"
#include "yom/YOMObjectModel.h"
#include "yws/YWSControlWindows.h"
#include "yws/YWSModalDialog.h"

namespace
{
constexpr uint32_t kDialogStyle = 160;
constexpr uint32_t kDialogFlags = 34;
constexpr uint32_t kPreviewColor = 13;
constexpr uint16_t kCommandOk = 1;
constexpr uint16_t kCommandCancel = 2;
constexpr uint16_t kCommandHelp = 4;

// Both lookups and the drop-down handler walk this one table, so a row and its mode cannot drift
// apart between them.
const struct
{
    const wchar_t* item;
    int32_t mode;
} kModes[] = {{L"ITEM_MODE_PLACE", YOM_BACKGROUND_PLACE},
              {L"ITEM_MODE_STRETCH", YOM_BACKGROUND_STRETCH},
              {L"ITEM_MODE_TILE", YOM_BACKGROUND_TILE},
              {L"ITEM_MODE_CENTER", YOM_BACKGROUND_CENTRE}};

// A missing window, a failed read and an empty edit all give an empty string; callers cannot tell
// them apart.
std::wstring TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

// Clone hands back a general object, so the result is queried for the document interface. If
// either step fails the returned pointer is null.
YDKPtr<YOMObject> CopyOf(YOMObject* object)
{
    YDKPtr<YOSObject> copy;
    YDKPtr<YOMObject> clone;
    if (object != nullptr && object->Clone(&copy) && !copy.IsNull())
        copy->QueryInterface(IID_YOMObject, clone.Receive());
    return clone;
}

std::wstring Text(const wchar_t* key)
{
    return YSAModuleText(key);
}
} // namespace

YSAGalleryItemPropertyDlg::YSAGalleryItemPropertyDlg(int32_t type, const wchar_t* parentPath, bool nameLocked)
    : m_bCheckDuplicate(type == YSA_ITEM_FOLDER), m_nType(type),
      m_strParentPath(parentPath != nullptr ? parentPath : L""), m_bNameLocked(nameLocked)
{
    // Without a window table both ids stay 0xFFFF, the value OnWindowCommand refuses.
    if (!g_oWindowTable.IsNull())
    {
        m_nBrowseId = g_oWindowTable->GetItemId(L"BUTTON_BROWSE");
        m_nOkId = g_oWindowTable->GetItemId(L"BUTTON_OK");
    }
}

YSAGalleryItemPropertyDlg::~YSAGalleryItemPropertyDlg() = default;

void YSAGalleryItemPropertyDlg::SetObject(YOMObject* object, bool background)
{
    m_bBackground = background;
    // A null object leaves the earlier copy in place, though the background flag has already
    // changed.
    if (object != nullptr)
        m_pObject = CopyOf(object);
}

bool YSAGalleryItemPropertyDlg::GetObject(YOMObject** out)
{
    if (out == nullptr)
        return false;
    *out = nullptr;
    // The caller gets a second clone, so later edits on either side do not reach the other. Detach
    // passes the reference on, and the caller has to release it.
    YDKPtr<YOMObject> copy = CopyOf(m_pObject);
    *out = copy.Detach();
    return *out != nullptr;
}

void YSAGalleryItemPropertyDlg::SetName(const std::wstring& name)
{
    // The starting name is kept apart so that OnOK can tell an unchanged folder name from one that
    // collides with a sibling.
    m_strOriginalName = name;
    m_strName = name;
}

int32_t YSAGalleryItemPropertyDlg::ModeOfItem(const std::wstring& item)
{
    for (const auto& mode : kModes)
        if (item == mode.item)
            return mode.mode;
    return YOM_BACKGROUND_CENTRE;
}

const wchar_t* YSAGalleryItemPropertyDlg::ItemOfMode(int32_t mode)
{
    for (const auto& entry : kModes)
        if (entry.mode == mode)
            return entry.item;
    return L"ITEM_MODE_CENTER";
}

uint32_t YSAGalleryItemPropertyDlg::DoModal(YWSWindow* parent)
{
    const wchar_t* layout = m_nType == YSA_ITEM_BACKGROUND ? L"LAYOUT_GALLERY_BACKGROUND_ITEM_PROPERTY"
                                                            : L"LAYOUT_GALLERY_ITEM_PROPERTY";
    YWSWindow* window = nullptr;
    if (g_oWindowTable.IsNull() || m_pListener == nullptr ||
        !g_oWindowTable->CreateDialog(layout, 0, 0, 0, 0, kDialogStyle, kDialogFlags, nullptr, &window) ||
        window == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The dialog %ls cannot be made", layout);
        return YWS_RESULT_CANCEL;
    }
    m_pWindow = window;
    // The check keeps the listener from being registered twice, which would run each handler
    // twice.
    if (!window->HasCallback(m_pListener))
        window->AddCallback(m_pListener);
    const uint32_t result = window->DoModal(parent);
    // Teardown order matters: the listener comes off first, then the control references go, and
    // the window is destroyed last. The preview has its own registration and needs its own
    // removal.
    window->RemoveCallback(m_pListener, 1);
    if (!m_pPreviewWindow.IsNull())
        m_pPreviewWindow->RemoveCallback(m_pListener, 1);
    for (YDKPtr<YWSWindow>* control : Controls())
        control->Release();
    window->Destroy();
    // The member is cleared before the last reference goes; the local pointer still holds the
    // window for Release.
    m_pWindow = nullptr;
    window->Release();
    // Any result other than OK counts as cancel, so callers need to test for one value only.
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YSAGalleryItemPropertyDlg::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == nullptr || sender != m_pWindow)
        return;
    const wchar_t* const names[] = {L"WINDOW_PREVIEW_IMAGE", L"BUTTON_BROWSE",  L"EDIT_NAME",
                                    L"DROP_DOWN_MODE",       L"EDIT_KEYWORDS", L"BUTTON_OK"};
    const std::vector<YDKPtr<YWSWindow>*> controls = Controls();
    // Names and pointers pair up by index: entry 2 is EDIT_NAME and m_pNameEdit. Changing the
    // order in one list without the other would bind the wrong controls.
    for (size_t i = 0; i < controls.size(); ++i)
    {
        controls[i]->Release();
        m_pWindow->GetControl(names[i], 1, &*controls[i]);
    }
    // The preview paints through its own listeners.
    if (!m_pPreviewWindow.IsNull() && !m_pPreviewWindow->HasCallback(m_pListener))
        m_pPreviewWindow->AddCallback(m_pListener);
    YDKPtr<YWSModalDialogWindow> dialog;
    if (m_pWindow->QueryInterface(YOSIdOf<YWSModalDialogWindow>(), reinterpret_cast<void**>(dialog.Receive())) &&
        !dialog.IsNull())
    {
        dialog->SetDialogReady(1);
        if (m_nOkId != 0xFFFF)
            dialog->SetDefaultButton(m_nOkId);
    }
    // The button is hidden rather than left out, since SetObject decides whether a picture may be
    // chosen.
    if (!m_bBackground && !m_pBrowseButton.IsNull())
        m_pBrowseButton->Show(0);
    if (!m_pNameEdit.IsNull())
    {
        m_pNameEdit->SetTextLimit(YSA_FOLDER_NAME_LIMIT);
        if (m_bNameLocked)
            m_pNameEdit->Enable(0);
        else
        {
            m_pNameEdit->SetText(m_strName.c_str());
            // The whole name is selected, so the first key typed replaces it.
            m_pNameEdit->SetTextSelection(0, -1);
            m_pNameEdit->SetFocus();
        }
    }
    if (!m_pKeywordsEdit.IsNull())
        m_pKeywordsEdit->SetText(m_strKeywords.c_str());
    if (!m_pModeDropDown.IsNull() && !g_oWindowTable.IsNull())
    {
        YDKPtr<YOMObject> page;
        YDKPtr<YOMPage> asPage;
        // This row is selected when the object has no page to read a mode from.
        const wchar_t* item = L"ITEM_MODE_PLACE";
        if (FirstPage(&page) && page->QueryInterface(IID_YOMPage, asPage.Receive()) && !asPage.IsNull())
            item = ItemOfMode(asPage->GetBackgroundMode());
        m_pModeDropDown->SetSelection(g_oWindowTable->GetItemId(item));
    }
    // OK starts disabled only when an editable name is empty; a locked name or a layout without a
    // name edit leaves it enabled.
    if (!m_pOkButton.IsNull())
        m_pOkButton->Enable(m_bNameLocked || m_pNameEdit.IsNull() || !m_strName.empty() ? 1 : 0);
}

void YSAGalleryItemPropertyDlg::OnWindowTextChanged(YWSWindow* sender)
{
    // Writing corrected text below may raise this same event again; the flag stops that nested
    // call.
    if (m_pNameEdit.IsNull() || !Is(sender, m_pNameEdit) || m_bFixingName)
        return;
    if (m_bNameLocked)
    {
        if (!m_pOkButton.IsNull())
            m_pOkButton->Enable(1);
        return;
    }
    const std::wstring text = TextOf(m_pNameEdit);
    std::wstring fixed = m_nType == YSA_ITEM_FOLDER ? YSAGalleryManager::RemoveBackslashes(text) : text;
    // One wide character is one character here: the cut never splits one.
    if (fixed.size() > YSA_FOLDER_NAME_LIMIT)
        fixed.resize(YSA_FOLDER_NAME_LIMIT);
    // The edit is written only if the text really changed, because each write moves the caret to
    // the end and would disturb typing in the middle.
    if (fixed != text)
    {
        m_bFixingName = true;
        m_pNameEdit->SetText(fixed.c_str());
        const int32_t end = static_cast<int32_t>(fixed.size());
        m_pNameEdit->SetTextSelection(end, end);
        m_bFixingName = false;
    }
    if (!m_pOkButton.IsNull())
        m_pOkButton->Enable(fixed.empty() ? 0 : 1);
}

void YSAGalleryItemPropertyDlg::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (m_pModeDropDown.IsNull() || !Is(sender, m_pModeDropDown) || g_oWindowTable.IsNull())
        return;
    const uint16_t selected = m_pModeDropDown->GetSelection();
    // Stays in force when no row is selected or the id matches none of the table's items.
    int32_t mode = YOM_BACKGROUND_CENTRE;
    for (const auto& entry : kModes)
        if (selected != 0xFFFF && selected == g_oWindowTable->GetItemId(entry.item))
            mode = entry.mode;
    YDKPtr<YOMObject> page;
    YDKPtr<YOMPage> asPage;
    YDKPtr<YOMObject> background;
    // The present picture is set again with the new mode. The call stands left of the || so that
    // it runs even after an earlier change; the other way round, short-circuiting would skip it.
    if (FirstPage(&page) && page->QueryInterface(IID_YOMPage, asPage.Receive()) && !asPage.IsNull() &&
        asPage->GetBackground(&background))
        m_bObjectChanged = asPage->SetBackgroundImage(background, mode) != 0 || m_bObjectChanged;
    RedrawPreview();
}

void YSAGalleryItemPropertyDlg::OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t,
                                             int32_t)
{
    if (graphics == nullptr || m_pPreviewWindow.IsNull() || !Is(sender, m_pPreviewWindow))
        return;
    float width = 0, height = 0;
    m_pPreviewWindow->GetClientSize(&width, &height);
    graphics->FillRectangle(0, 0, width, height,
                            g_oWindowSystem.IsNull() ? 0xFFD6D6D6u : g_oWindowSystem->GetSystemColor(kPreviewColor));
    // What is drawn falls back in steps: the first page, then the whole object, then the manager's
    // folder image.
    YDKPtr<YOMObject> drawn;
    if (!FirstPage(&drawn))
        drawn = m_pObject;
    if (drawn.IsNull() && g_pGalleryManager != nullptr && g_pGalleryManager->GetFolderImage() != nullptr)
        CreateImageObject(g_pGalleryManager->GetFolderImage(), 0, &drawn);
    float left = 0, top = 0, right = 0, bottom = 0;
    if (drawn.IsNull() || !drawn->GetBounds(&left, &top, &right, &bottom, nullptr))
        return;
    const double w = double(right) - left;
    const double h = double(bottom) - top;
    const double fitW = std::trunc(width);
    const double fitH = std::trunc(height);
    // An object that already starts at the origin and fills the window is drawn without a
    // transform.
    if (!(std::fabs(left) < 0.0001 && std::fabs(top) < 0.0001 && std::fabs(w - fitW) < 0.0001 &&
          std::fabs(h - fitH) < 0.0001))
    {
        // The smaller ratio keeps the proportions and fits both sides. A 200 by 100 object in a
        // 100 by 100 window gives min(0.5, 1) = 0.5, so it covers 100 by 50 and Translate gets 0
        // and 25 to centre it.
        const double scale = std::min(fitW / w, fitH / h);
        YDKPtr<YOSTransform> transform;
        // An object without extent is drawn as it lies.
        if (std::isfinite(scale) && scale > 0 && !g_oGeometryFactory.IsNull() &&
            g_oGeometryFactory->CreateScaling(scale, scale, &transform) && !transform.IsNull())
        {
            transform->Translate((fitW - std::floor(w * scale)) * 0.5, (fitH - std::floor(h * scale)) * 0.5);
            graphics->SetAntialias(1);
            graphics->SetTransform(transform);
        }
    }
    drawn->Draw(graphics, 0);
}

void YSAGalleryItemPropertyDlg::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // 0xFFFF must be dropped here, or it would match an OK or browse id that was not found.
    if (m_pWindow == nullptr || id == 0xFFFF)
        return;
    if (id == kCommandOk || id == m_nOkId)
        OnOK();
    else if (id == kCommandCancel)
        m_pWindow->EndDialog(YWS_RESULT_CANCEL);
    else if (id == kCommandHelp)
        YDKShowHelp(L"CSH/GalleryProperties.htm");
    else if (id == m_nBrowseId)
        OnBrowse();
}

void YSAGalleryItemPropertyDlg::OnOK()
{
    if (!m_pNameEdit.IsNull() && !m_bNameLocked)
        m_strName = TextOf(m_pNameEdit);
    // An empty name is never confirmed (the disabled button aside, Return).
    if (!m_bNameLocked && !m_pNameEdit.IsNull() && m_strName.empty())
        return;
    // With parent "\Work" and name "Plans" the lookup is for "\Work\Plans". An unchanged name
    // skips it, since the folder being edited would find itself.
    if (m_bCheckDuplicate && m_strName != m_strOriginalName && g_pGalleryManager != nullptr &&
        g_pGalleryManager->FolderExists(m_strParentPath + L"\\" + m_strName))
    {
        YDKPtr<YWSMessageBox> box;
        if (!g_oWindowFactory.IsNull() &&
            g_oWindowFactory->CreateMessageBox(Text(L"STR_GALLERY_NAME").c_str(), Text(L"STR_DUPLICATE_FOLDER").c_str(),
                                               YWS_MB_OK, &box) &&
            !box.IsNull())
            box->DoModal(m_pWindow);
        // The dialog stays open with the refused name selected, ready to be typed over.
        if (!m_pNameEdit.IsNull())
        {
            m_pNameEdit->SetTextSelection(0, -1);
            m_pNameEdit->SetFocus();
        }
        return;
    }
    // Keywords are taken after the name has passed, so a refused or cancelled dialog leaves the
    // earlier ones.
    if (!m_pKeywordsEdit.IsNull())
        m_strKeywords = TextOf(m_pKeywordsEdit);
    m_pWindow->EndDialog(YWS_RESULT_OK);
}

void YSAGalleryItemPropertyDlg::OnBrowse()
{
    std::wstring path;
    // Leaving the file chooser without a path changes nothing and shows no message.
    if (!ChooseFileAtLastPath(m_pWindow, GetPictureFileFilter, &path))
        return;
    const std::wstring extension = YSAFileExtension(path);
    YDKPtr<YGSBitmapImage> picture;
    YDKPtr<YOMObject> image;
    // Each step needs the one before it: a known extension, a decoded bitmap, then an image
    // object. A failure at any of them ends in the same warning, with the page untouched.
    if (IsImageFile(extension.c_str()) && YDKLoadImageFromFile(path.c_str(), extension.c_str(), &picture) &&
        !picture.IsNull() && CreateImageObject(picture, 0, &image) && !image.IsNull())
    {
        YDKPtr<YOMObject> page;
        YDKPtr<YOMPage> asPage;
        if (FirstPage(&page) && page->QueryInterface(IID_YOMPage, asPage.Receive()) && !asPage.IsNull())
            m_bObjectChanged = asPage->SetBackgroundImage(image, asPage->GetBackgroundMode()) != 0 || m_bObjectChanged;
    }
    else
    {
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The picture '%ls' does not read", path.c_str());
        YDKMessageBox(m_pWindow, Text(L"STR_INVALID_IMAGE_MESSAGE").c_str(), Text(L"STR_GALLERY_NAME").c_str(),
                      YWS_MB_ICON_WARNING | YWS_MB_OK);
    }
    RedrawPreview();
}

bool YSAGalleryItemPropertyDlg::FirstPage(YOMObject** out) const
{
    *out = nullptr;
    // A null object, another object type and a document without pages all give false, with the out
    // pointer already null.
    if (m_pObject.IsNull() || m_pObject->GetType() != YOM_OBJECT_DOCUMENT || m_pObject->GetChildCount() == 0)
        return false;
    return m_pObject->GetChild(0, out) && *out != nullptr;
}

void YSAGalleryItemPropertyDlg::RedrawPreview()
{
    if (!m_pPreviewWindow.IsNull())
        m_pPreviewWindow->Redraw(1, nullptr);
}

std::vector<YDKPtr<YWSWindow>*> YSAGalleryItemPropertyDlg::Controls()
{
    // YDKPtr overloads the & operator to give the inner pointer's address for out parameters, so
    // std::addressof is needed to reach the smart pointer itself.
    return {std::addressof(m_pPreviewWindow), std::addressof(m_pBrowseButton), std::addressof(m_pNameEdit),
            std::addressof(m_pModeDropDown),  std::addressof(m_pKeywordsEdit), std::addressof(m_pOkButton)};
}

bool YSAGalleryItemPropertyDlg::Is(YWSWindow* a, YWSWindow* b)
{
    // Two different pointers still match when their ids are equal; a null on either side never
    // does.
    return a != nullptr && b != nullptr && (a == b || a->GetId() == b->GetId());
}
