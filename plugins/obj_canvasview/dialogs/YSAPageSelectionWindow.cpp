/*
 * Asks which pages of a lesson to take and at what picture size, and asks for a lesson's password.
 * RunLayout shows a layout, and the event handlers keep its controls and the members in step. The
 * page list and the password are stored on OK only, the picture size as soon as it is picked. For
 * pages, _OnOK turns the checked radio button into a list with the whole document, the current
 * page or the pages that YSAParsePageRanges read from the typed text. Callers run DoModal first
 * and read the getters after it.
 */
#include "YSAPageSelectionWindow.h"

#include "YDKImage.h"
#include "YOMPageObjects.h"

namespace
{
// More digits than this name no page of any lesson.
constexpr size_t kPageNumberDigits = 6;

struct PictureSizeRow
{
    const wchar_t* item;
    int32_t width;
    int32_t height;
};

// The original size carries 0 x 0, which reaches the caller through GetPictureSize as it stands.
const PictureSizeRow kPictureSizes[] = {
    {L"ITEM_SIZE_ORIGINAL", 0, 0},
    {L"ITEM_SIZE_SMALL", 448, 336},
    {L"ITEM_SIZE_MEDIUM", 640, 480},
    {L"ITEM_SIZE_LARGE", 1366, 768},
};

// The digits from `at` up to a non-digit; false for more than six.
bool ReadRangeNumber(const std::wstring& part, size_t* at, uint32_t* value, bool* any)
{
    *value = 0;
    *any = false;
    size_t digits = 0;
    while (*at < part.size() && part[*at] >= L'0' && part[*at] <= L'9')
    {
        // Six digits keep the value at 999999 or less, so the sum cannot overflow. Leading zeros
        // count as digits too: "0000001" fails.
        if (++digits > kPageNumberDigits)
            return false;
        *value = *value * 10 + static_cast<uint32_t>(part[*at] - L'0');
        *any = true;
        ++*at;
    }
    return true;
}
} // namespace

bool YSAParsePageRanges(const std::wstring& text, uint32_t pageCount, std::set<uint32_t>* out)
{
    std::set<uint32_t> pages;
    size_t start = 0;
    // Running on to start == size gives the part after the last comma its turn even when it is
    // empty. An empty text and a trailing comma as in "1," therefore both fail for want of a first
    // page.
    while (start <= text.size())
    {
        size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos)
            comma = text.size();
        const std::wstring part = text.substr(start, comma - start);
        size_t at = 0;
        uint32_t first = 0, last = 0;
        bool hasFirst = false, hasLast = false;
        if (!ReadRangeNumber(part, &at, &first, &hasFirst))
            return false;
        if (at < part.size() && part[at] == L'-')
        {
            ++at;
            if (!ReadRangeNumber(part, &at, &last, &hasLast))
                return false;
        }
        if (at != part.size())
            return false;
        // A part without a last number is a single page: "5" runs from 5 to 5, and "2-" is read as
        // page 2.
        if (!hasLast)
            last = first;
        if (!hasFirst || first == 0 || last == 0 || first > pageCount || last > pageCount)
            return false;
        // The set sorts and drops duplicates: "5,1-3,2" in a lesson of five pages gives 1, 2, 3,
        // 5.
        for (uint32_t page = first; page <= last; ++page)
            pages.insert(page);
        start = comma + 1;
    }
    *out = pages;
    return true;
}

YSAPageSelectionWindow::YSAPageSelectionWindow(YOMDocument* document, bool offerPages, bool offerPictureSize)
    : m_pDocument(document), m_bOfferPages(offerPages), m_bOfferPictureSize(offerPictureSize), m_result(YOMNewList())
{
    // m_pDocument is a plain pointer, so this reference keeps the document alive until the
    // destructor releases it.
    if (m_pDocument != nullptr)
        m_pDocument->Retain();
}

YSAPageSelectionWindow::~YSAPageSelectionWindow()
{
    if (m_pDocument != nullptr)
        m_pDocument->Release();
}

uint32_t YSAPageSelectionWindow::DoModal(YWSWindow* parent)
{
    // Each run starts again from the medium size, the entry OnInitDialog selects; otherwise the
    // choice of an earlier run would remain.
    m_nWidth = 640;
    m_nHeight = 480;
    return RunLayout(L"LAYOUT_PAGE_SELECTION", 160, parent);
}

void YSAPageSelectionWindow::GetPictureSize(int32_t* width, int32_t* height)
{
    if (width != nullptr)
        *width = m_nWidth;
    if (height != nullptr)
        *height = m_nHeight;
}

void YSAPageSelectionWindow::OnInitDialog()
{
    if (m_bOfferPages)
        SetCheck(Control(L"RADIO_ALL_PAGES"), true);
    else
        for (const wchar_t* name : {L"RADIO_ALL_PAGES", L"RADIO_CURRENT_PAGE", L"RADIO_CUSTOM_PAGES", L"EDIT_CUSTOM_PAGES"})
            Enable(Control(name), false);
    YDKPtr<YWSWindow> sizes = Control(L"DROP_DOWN_PICTURE_SIZE");
    if (m_bOfferPictureSize)
    {
        if (!sizes.IsNull())
            sizes->SetSelection(ItemId(L"ITEM_SIZE_MEDIUM"));
    }
    else
        Enable(sizes, false);
}

void YSAPageSelectionWindow::OnWindowListSelectionChanged(YWSWindow* sender)
{
    YDKPtr<YWSWindow> sizes = Control(L"DROP_DOWN_PICTURE_SIZE");
    if (sender == nullptr || sender != sizes.Get())
        return;
    const uint16_t chosen = sizes->GetSelection();
    for (const PictureSizeRow& row : kPictureSizes)
        if (chosen == ItemId(row.item))
        {
            m_nWidth = row.width;
            m_nHeight = row.height;
        }
}

void YSAPageSelectionWindow::OnWindowTextChanged(YWSWindow* sender)
{
    YDKPtr<YWSWindow> custom = Control(L"EDIT_CUSTOM_PAGES");
    if (sender == nullptr || sender != custom.Get())
        return;
    // Typing a range implies the custom choice. The other two buttons are cleared as well because
    // _OnOK tests them before the custom one.
    SetCheck(Control(L"RADIO_CUSTOM_PAGES"), true);
    SetCheck(Control(L"RADIO_ALL_PAGES"), false);
    SetCheck(Control(L"RADIO_CURRENT_PAGE"), false);
}

bool YSAPageSelectionWindow::_OnOK()
{
    if (m_result.IsNull() || m_pDocument == nullptr)
        return false;
    m_result->RemoveAll();
    if (IsChecked(Control(L"RADIO_ALL_PAGES")))
    {
        // The document itself stands for all its pages, so the caller must expect either a
        // document or single pages in the list.
        m_result->AddTail(m_pDocument);
        return true;
    }
    if (IsChecked(Control(L"RADIO_CURRENT_PAGE")))
    {
        YDKPtr<YOMPage> current;
        // A lesson without a current page still closes with OK, and the list is then empty.
        if (m_pDocument->GetCurrentPage(&current) && !current.IsNull())
            m_result->AddTail(current);
        return true;
    }
    if (!IsChecked(Control(L"RADIO_CUSTOM_PAGES")))
        return false;
    YDKPtr<YWSWindow> custom = Control(L"EDIT_CUSTOM_PAGES");
    std::set<uint32_t> numbers;
    // A text such as "3-1" parses but names no page, so an empty set is refused like a bad text
    // and the dialog stays open.
    if (!YSAParsePageRanges(TextOf(custom), m_pDocument->GetPageCount(), &numbers) || numbers.empty())
    {
        if (!custom.IsNull())
            custom->SetFocus();
        ShowMessage(YSAModuleText(L"STR_PAGE_SELECTION_WINDOW").c_str(),
                    YSAModuleText(L"STR_INVALID_PAGE_RANGE").c_str(), YWS_MB_OK);
        return false;
    }
    for (uint32_t number : numbers)
    {
        YDKPtr<YOMObject> page;
        // Typed numbers start at 1 and children at 0, so page 1 is child 0. The set delivers the
        // pages in ascending order, not in typed order.
        if (m_pDocument->GetChild(number - 1, &page) && !page.IsNull())
            m_result->AddTail(page);
    }
    return true;
}

void YSAPageSelectionWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (IsOkCommand(id))
    {
        if (_OnOK())
            EndDialog(YWS_RESULT_OK);
    }
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
    else if (id == YWS_ID_HELP)
        YDKShowHelp(L"CSH/Select Pages Dialog.htm");
}

uint32_t YSAPasswordWindow::DoModal(YWSWindow* parent)
{
    return RunLayout(L"LAYOUT_NOTEBOOK_PASSWORD", 32, parent);
}

void YSAPasswordWindow::OnInitDialog()
{
    YDKPtr<YWSWindow> edit = Control(L"EDIT_PASSWORD");
    if (!edit.IsNull())
        edit->SetFocus();
}

void YSAPasswordWindow::OnWindowCommand(YWSWindow*, uint16_t id)
{
    if (IsOkCommand(id))
    {
        // Read from the control while the dialog is still running; Cancel leaves m_password as it
        // was.
        m_password = TextOf(Control(L"EDIT_PASSWORD"));
        EndDialog(YWS_RESULT_OK);
    }
    else if (id == YWS_ID_CANCEL)
        EndDialog(YWS_RESULT_CANCEL);
}

std::unique_ptr<YSAPageSelectionQuestion> YSACreatePageSelectionQuestion(YOMDocument* document, bool offerPages,
                                                                         bool offerPictureSize)
{
    return std::make_unique<YSAPageSelectionWindow>(document, offerPages, offerPictureSize);
}

std::unique_ptr<YSAPasswordQuestion> YSACreatePasswordQuestion()
{
    return std::make_unique<YSAPasswordWindow>();
}
