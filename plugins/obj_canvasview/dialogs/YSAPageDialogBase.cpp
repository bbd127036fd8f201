#include "YSAPageDialogBase.h"

#include <cmath>
#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YDKServices.h"
#include "YDKUtils.h"
#include "YOMObjectGeometry.h"
#include "YOMPageObjects.h"
#include "YOSSystem.h"
#include "ygs/YGSGraphics.h"

YSAPageDialogBase::~YSAPageDialogBase() = default;

uint32_t YSAPageDialogBase::RunLayout(const wchar_t* layout, uint32_t style, YWSWindow* parent)
{
    if (g_oWindowTable.IsNull() || m_pListener == nullptr)
        return YWS_RESULT_CANCEL;
    YWSWindow* window = nullptr;
    if (!g_oWindowTable->CreateDialog(layout, 0, 0, 0, 0, style, 34, nullptr, &window) || window == nullptr)
    {
        YDK_LOG(YOS_LOG_ERROR, nullptr, L"The dialog %ls cannot be made", layout);
        return YWS_RESULT_CANCEL;
    }
    m_pWindow = window;
    if (!window->HasCallback(m_pListener))
        window->AddCallback(m_pListener);
    const uint32_t result = window->DoModal(parent);
    for (YDKPtr<YWSWindow>& control : m_watched)
        control->RemoveCallback(m_pListener, 1);
    m_watched.clear();
    window->RemoveCallback(m_pListener, 1);
    window->Destroy();
    m_pWindow = nullptr;
    window->Release();
    return result == YWS_RESULT_OK ? YWS_RESULT_OK : YWS_RESULT_CANCEL;
}

void YSAPageDialogBase::OnWindowInitialize(YWSWindow* sender)
{
    if (sender == m_pWindow && m_pWindow != nullptr)
        OnInitDialog();
}

YDKPtr<YWSWindow> YSAPageDialogBase::Control(const wchar_t* name)
{
    YDKPtr<YWSWindow> control;
    if (m_pWindow != nullptr)
        m_pWindow->GetControl(name, 1, &control);
    return control;
}

void YSAPageDialogBase::Watch(YWSWindow* control)
{
    if (control == nullptr || m_pListener == nullptr || control->HasCallback(m_pListener))
        return;
    control->AddCallback(m_pListener);
    m_watched.push_back(YDKPtr<YWSWindow>(control));
}

uint16_t YSAPageDialogBase::ItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

bool YSAPageDialogBase::IsOkCommand(uint16_t id)
{
    return id == YWS_ID_OK || (id != YWS_ID_NONE && id == ItemId(L"BUTTON_OK"));
}

void YSAPageDialogBase::EndDialog(uint32_t result)
{
    if (m_pWindow != nullptr)
        m_pWindow->EndDialog(result);
}

uint32_t YSAPageDialogBase::ShowMessage(const wchar_t* title, const wchar_t* text, uint32_t flags)
{
    return YDKMessageBox(m_pWindow, text, title, flags);
}

void YSAPageDialogBase::Redraw(YWSWindow* window)
{
    if (window != nullptr)
        window->Invalidate(0, nullptr);
}

void YSAPageDialogBase::Enable(YWSWindow* window, bool enable)
{
    if (window != nullptr)
        window->Enable(enable ? 1 : 0);
}

void YSAPageDialogBase::SetCheck(YWSWindow* window, bool check)
{
    if (window != nullptr)
        window->SetCheck(check ? 1 : 0);
}

bool YSAPageDialogBase::IsChecked(YWSWindow* window)
{
    return window != nullptr && window->GetCheck() != 0;
}

std::wstring YSAPageDialogBase::TextOf(YWSWindow* window)
{
    YDKPtr<YOSString> text;
    if (window == nullptr || !window->GetText(&text) || text.IsNull())
        return std::wstring();
    return std::wstring(text->GetBuffer(), text->GetLength());
}

std::wstring YSAModuleText(const wchar_t* key)
{
    const wchar_t* text = YDKGetModuleString(key);
    return text != nullptr ? std::wstring(text) : std::wstring();
}

std::wstring YSAFillText(const std::wstring& text, std::initializer_list<std::wstring> arguments)
{
    std::wstring result;
    auto next = arguments.begin();
    size_t at = 0;
    while (at < text.size())
    {
        size_t mark = text.find(L'%', at);
        if (mark == std::wstring::npos)
        {
            result.append(text, at, std::wstring::npos);
            break;
        }
        result.append(text, at, mark - at);
        size_t length = 0;
        if (text.compare(mark, 3, L"%ls") == 0)
            length = 3;
        else if (text.compare(mark, 2, L"%s") == 0 || text.compare(mark, 2, L"%d") == 0)
            length = 2;
        if (length != 0 && next != arguments.end())
        {
            result += *next++;
            at = mark + length;
        }
        else
        {
            result += L'%';
            at = mark + 1;
        }
    }
    return result;
}

wchar_t YSALocaleDecimalMark()
{
    YDKPtr<YOSString> locale;
    if (g_oSystem.IsNull() || !g_oSystem->GetLocale(&locale) || locale.IsNull())
        return L'.';
    const std::wstring code(locale->GetBuffer(), locale->GetLength());
    // Languages that write a decimal point; the rest of ours write a comma.
    for (const wchar_t* point : {L"en", L"ja", L"zh", L"ko", L"th", L"he", L"ms"})
        if (code.compare(0, std::wcslen(point), point) == 0)
            return L'.';
    return code.empty() ? L'.' : L',';
}

std::wstring YSAFormatNumber(double value, int decimals)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f", decimals, value);
    std::wstring result(text);
    const wchar_t mark = YSALocaleDecimalMark();
    for (wchar_t& c : result)
        if (c == L'.')
            c = mark;
    return result;
}

bool YSAParseNumber(const std::wstring& text, double* out, bool signedNumber)
{
    const wchar_t mark = YSALocaleDecimalMark();
    size_t begin = text.find_first_not_of(L" \t");
    size_t end = text.find_last_not_of(L" \t");
    if (begin == std::wstring::npos)
        return false;
    std::string plain;
    if (signedNumber && (text[begin] == L'-' || text[begin] == L'+'))
        plain += static_cast<char>(text[begin++]);
    bool seenMark = false;
    bool seenDigit = false;
    for (size_t i = begin; i <= end; ++i)
    {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9')
        {
            seenDigit = true;
            plain += static_cast<char>(c);
        }
        else if (c == mark && !seenMark)
        {
            seenMark = true;
            plain += '.';
        }
        else
            return false;
        // Far beyond any page size: refused rather than converted.
        if (plain.size() > 32)
            return false;
    }
    if (!seenDigit)
        return false;
    *out = std::strtod(plain.c_str(), nullptr);
    return std::isfinite(*out);
}

YDKPtr<YOMPage> YSAClonePage(YOMObject* page)
{
    YDKPtr<YOSObject> copy;
    if (page == nullptr || !page->Clone(&copy) || copy.IsNull())
        return YDKPtr<YOMPage>();
    return YOMAs<YOMPage>(copy);
}

std::vector<YDKPtr<YOMObject>> YSASelectedPages(YOSCollection* selection)
{
    std::vector<YDKPtr<YOMObject>> pages;
    for (const YDKPtr<YOMObject>& child : YOMObjectsOf(selection))
        if (child->GetType() == YOM_OBJECT_PAGE)
            pages.push_back(child);
    return pages;
}

bool YSASameImage(YOMObject* a, YOMObject* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->Compare(b) == 0;
}

void YSADrawPagePreview(YWSWindow* preview, YGSGraphics* graphics, YOMObject* page, bool antialias)
{
    if (preview == nullptr || graphics == nullptr)
        return;
    float width = 0, height = 0;
    preview->GetClientSize(&width, &height);
    graphics->FillRectangle(0, 0, width, height, 0xFFF6F8FCu);
    graphics->SetAntialias(antialias ? 1 : 0);
    if (page == nullptr)
        return;
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!page->GetBounds(&left, &top, &right, &bottom, nullptr))
        return;
    YDKPtr<YOSTransform> fit = FitRectPreservingAspect(left, top, right, bottom, 10, 10, width - 10, height - 10);
    if (fit.IsNull())
        return;
    graphics->SaveState();
    graphics->SetTransform(fit);
    page->Draw(graphics, 0);
    graphics->RestoreState();
    YOSPOINT corners[2] = {{left, top}, {right, bottom}};
    fit->TransformPoints(corners, 2);
    YOSRECT frame{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    NormalizeRect(frame);
    graphics->DrawRectangle(frame.left, frame.top, frame.right - 1, frame.bottom - 1, 0xFF8197C5u, 1.0f, 0, 0);
}

YDKPtr<YOMObject> YSADialogSourcePage(YOMDocument* document, YOSCollection* selection)
{
    YDKPtr<YOMObject> source;
    if (document == nullptr)
        return source;
    if (selection == nullptr)
    {
        YDKPtr<YOMPage> current;
        document->GetCurrentPage(&current);
        return YOMAs<YOMObject>(current);
    }
    std::vector<YDKPtr<YOMObject>> pages = YSASelectedPages(selection);
    if (!pages.empty())
        return pages.back();
    if (document->GetPageCount() > 0)
        document->GetChild(document->GetPageCount() - 1, &source);
    return source;
}

std::vector<YDKPtr<YOMObject>> YSAPageDialogBase::CollectApplyToPages(YOMDocument* document, YOSCollection* selection,
                                                                      bool noSelection, YWSWindow* applyTo,
                                                                      YWSWindow* setNewBox)
{
    std::vector<YDKPtr<YOMObject>> pages;
    const uint16_t onePage = ItemId(L"ITEM_APPLY_TO_PAGE");
    const uint16_t selected = ItemId(L"ITEM_APPLY_TO_SELECTED_PAGES");
    if (noSelection)
    {
        if (applyTo != nullptr)
        {
            applyTo->SetSelection(onePage);
            applyTo->DeleteItem(selected);
        }
        YDKPtr<YOMPage> current;
        if (document != nullptr && document->GetCurrentPage(&current))
            pages.push_back(YOMAs<YOMObject>(current));
        return pages;
    }
    if (applyTo != nullptr)
        applyTo->DeleteItem(onePage);
    pages = YSASelectedPages(selection);
    if (!pages.empty())
    {
        if (applyTo != nullptr)
            applyTo->SetSelection(selected);
        return pages;
    }
    if (applyTo != nullptr)
    {
        applyTo->DeleteItem(selected);
        applyTo->SetSelection(ItemId(L"ITEM_APPLY_TO_NEW_PAGES"));
    }
    SetCheck(setNewBox, true);
    Enable(setNewBox, false);
    return YOMChildrenOf(document);
}
