/*
 * Turns a stored link into the state of a target list, an address box and a browse button, and
 * turns that state back into a link. The constructor fills the list with pages and attachments and
 * remembers each item's id in m_targets, which both directions search. SetValue keeps a clone and
 * shows the link; the window callbacks set m_bChanged; GetValue hands out the clone while that
 * flag is clear and builds a new link otherwise. Whether the address box is enabled also records
 * which kind of target was chosen last.
 */
#include "YSAHyperlinkPanel.h"

#include <cwchar>

#include "YDKFacilities.h"
#include "YDKGlobals.h"
#include "YOMFileDialogs.h"
#include "YOMHyperlinks.h"
#include "YOMPageObjects.h"
#include "YOSSystem.h"
#include "YSAPageDialogBase.h"
#include "yom/YOMFacets.h"
#include "yws/YWSDataTransfer.h"
#include "yws/YWSWindowSystem.h"

namespace
{
const wchar_t* const kHyperlinkSchemes[] = {L"ftp://", L"gopher://", L"http://", L"https://", L"file://", L"mailto://"};

// Completions of what the user typed, tried in this order.
const wchar_t* const kHyperlinkCompletions[][2] = {
    {L"ftp.", L"ftp://ftp."}, {L"gopher.", L"gopher://gopher."}, {L"www.", L"http://www."}};

// Without a window table every fixed item has the id YWS_ID_NONE, which is also the answer for no
// selection. Comparisons with these ids therefore need a separate test against YWS_ID_NONE where
// the two must not be confused.
uint16_t HyperlinkItemId(const wchar_t* name)
{
    return g_oWindowTable.IsNull() ? YWS_ID_NONE : g_oWindowTable->GetItemId(name);
}

std::wstring HyperlinkText(YOSInterface* value)
{
    YDKPtr<YOSString> text = YOMAs<YOSString>(value);
    return text.IsNull() || text->GetBuffer() == nullptr ? std::wstring()
                                                         : std::wstring(text->GetBuffer(), text->GetLength());
}

std::wstring HyperlinkOf(const YDKString& text)
{
    return text.GetBuffer() != nullptr ? std::wstring(text.GetBuffer(), text.GetLength()) : std::wstring();
}

wchar_t HyperlinkSeparator()
{
    return g_oSystem.IsNull() ? L'/' : g_oSystem->GetPathSeparator();
}

// An attachment entry's stored path: its text, or an attachment's path.
bool HyperlinkAttachmentPath(YOSInterface* entry, std::wstring* path)
{
    YDKPtr<YOSString> text = YOMAs<YOSString>(entry);
    if (!text.IsNull())
    {
        *path = HyperlinkText(text);
        return true;
    }
    YDKPtr<YOMAttachment> attachment = YOMAs<YOMAttachment>(entry);
    YDKPtr<YOSString> stored;
    if (attachment.IsNull() || !attachment->GetPath(&stored) || stored.IsNull())
        return false;
    *path = HyperlinkText(stored);
    return true;
}
} // namespace

YSAHyperlinkPanel::YSAHyperlinkPanel(YWSWindow* host, YOMObject* document, const wchar_t* folder)
    : m_document(document),
      m_nFileOrWebPage(HyperlinkItemId(L"ITEM_HYPERLINK_FILE_OR_WEB_PAGE")),
      m_nPageFirst(HyperlinkItemId(L"ITEM_HYPERLINK_PAGE_FIRST")),
      m_nPageLast(HyperlinkItemId(L"ITEM_HYPERLINK_PAGE_LAST")),
      m_nPagePrev(HyperlinkItemId(L"ITEM_HYPERLINK_PAGE_PREV")),
      m_nPageNext(HyperlinkItemId(L"ITEM_HYPERLINK_PAGE_NEXT")),
      m_nBrowse(HyperlinkItemId(L"BUTTON_BROWSE"))
{
    if (folder != nullptr)
        m_folder = folder;
    const wchar_t separator = HyperlinkSeparator();
    // BuildHyperlink and FormatAddressText pass this folder on without trailing separators.
    // "/home/doc//" becomes "/home/doc", while a lone "/" keeps its one character and stays the
    // root.
    while (m_folder.size() > 1 && m_folder.back() == separator)
        m_folder.pop_back();
    m_pWindow = YSACreatePanelWindow(L"LAYOUT_HYPERLINK_PANEL", host);
    if (m_pWindow == nullptr)
        return;
    m_linkTo = YSAPanelControl(m_pWindow, L"DROP_DOWN_LINK_TO");
    m_address = YSAPanelControl(m_pWindow, L"EDIT_LINK_ADDRESS");
    m_browse = YSAPanelControl(m_pWindow, L"BUTTON_BROWSE");
    if (!m_address.IsNull())
        m_address->SetTextLimit(kAddressLimit);

    // One item per page, then one per attachment that has a file name.
    const uint32_t pages = document != nullptr ? document->GetChildCount() : 0;
    for (uint32_t index = 0; index < pages && !m_linkTo.IsNull() && !g_oWindowSystem.IsNull(); ++index)
    {
        // A page that cannot be fetched still gets an item, with its number alone. Skipping it
        // would shift the later entries of m_targets, whose position must equal the page index.
        YDKPtr<YOMObject> page;
        document->GetChild(index, &page);
        YDKPtr<YOSObject> name;
        const std::wstring pageName =
            !page.IsNull() && page->GetMetadata(YOM_KEY_NAME, &name) ? HyperlinkText(name) : std::wstring();
        const std::wstring number = std::to_wstring(index + 1);
        const std::wstring text = pageName.empty()
                                      ? YSAFillText(YSAModuleText(L"STR_HYPERLINK_PAGE_NUMBER"), {number})
                                      : YSAFillText(YSAModuleText(L"STR_HYPERLINK_PAGE_NUMBER_AND_NAME"),
                                                    {number, pageName});
        // Each id made here belongs to the panel and is given back in the destructor through
        // m_targets, so an appended item must be recorded there too.
        const uint16_t id = g_oWindowSystem->CreateId();
        m_linkTo->AppendItem(id, text.c_str(), nullptr);
        m_targets.push_back(YSALinkInfo{id, YSA_LINK_PAGE, YDKString(L"")});
    }
    YDKPtr<YOSObject> attached;
    if (document != nullptr && document->GetMetadata(YOM_KEY_ATTACHMENT, &attached) && !attached.IsNull())
    {
        YDKPtr<YOSCollection> entries = YOMAs<YOSCollection>(attached);
        for (const YDKPtr<YOSInterface>& entry : YOMItemsOf(entries))
        {
            std::wstring path;
            if (!HyperlinkAttachmentPath(entry, &path))
            {
                YDK_LOG(YOS_LOG_STATUS, static_cast<YSAFeaturePanel*>(this), L"An attachment entry is no file: skipped");
                continue;
            }
            // The item and the link carry the file name only: "/home/a/plan.pdf" gives "plan.pdf".
            // A path without a separator, or one that ends in it, has no name to list and is
            // passed over.
            const size_t cut = path.rfind(separator);
            if (cut == std::wstring::npos || cut + 1 >= path.size() || m_linkTo.IsNull() || g_oWindowSystem.IsNull())
                continue;
            const std::wstring fileName = path.substr(cut + 1);
            const std::wstring text = YSAFillText(YSAModuleText(L"STR_HYPERLINK_FILE_ATTACHMENT"), {fileName});
            const uint16_t id = g_oWindowSystem->CreateId();
            m_linkTo->AppendItem(id, text.c_str(), nullptr);
            m_targets.push_back(YSALinkInfo{id, YSA_LINK_ATTACHMENT, YDKString(fileName.c_str())});
        }
    }
    // No focus yet: the dialog shows the panel only once its feature is chosen.
    _ShowHyperlink(std::wstring(), false);
    // Added after the controls are filled, so that filling them does not reach the callbacks below
    // and count as a change by the user.
    m_pWindow->AddCallback(m_pListener);
}

YSAHyperlinkPanel::~YSAHyperlinkPanel()
{
    if (!g_oWindowSystem.IsNull())
        for (const YSALinkInfo& target : m_targets)
            g_oWindowSystem->ReleaseId(target.itemId);
    if (m_pWindow != nullptr)
    {
        // The callback goes first, while the window is still held, so that no event reaches a
        // panel being destroyed. The reference released next is the one kept since the
        // constructor.
        m_pWindow->RemoveCallback(m_pListener, 1);
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
}

void YSAHyperlinkPanel::SetValue(YOSObject* value)
{
    // The old clone is dropped even when the new value is null; otherwise GetValue would hand back
    // the value of an earlier call.
    m_stored.Release();
    if (value != nullptr)
        value->Clone(&m_stored);
    std::wstring link;
    if (value != nullptr && YOMAs<YOSString>(value).IsNull())
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSAFeaturePanel*>(this), L"HYPERLINK is no text: shown empty, kept");
    else
        link = HyperlinkText(value);
    if (link.size() > kAddressLimit)
        YDK_LOG(YOS_LOG_ERROR, static_cast<YSAFeaturePanel*>(this), L"HYPERLINK of %u characters: shown cut, kept",
                static_cast<unsigned>(link.size()));
    _ShowHyperlink(link, true);
    // Cleared last, because setting the text and the selection may run the change callbacks, which
    // set the flag. Clearing it earlier could make GetValue rebuild a link the user never touched.
    m_bChanged = false;
}

YOSBOOL YSAHyperlinkPanel::GetValue(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    // The clone is returned before the controls are looked at, since they may show the link cut,
    // empty or without a selected item.
    if (!m_bChanged && !m_stored.IsNull())
        return m_stored->Clone(out);
    const std::wstring link = BuildHyperlink();
    YDKPtr<YOSString> text;
    // An empty link, as from a blank address box, is no value: out is left untouched.
    if (link.empty() || g_oObjectFactory.IsNull() || !g_oObjectFactory->CreateString(link.c_str(), &text))
        return 0;
    *out = text.Detach();
    return 1;
}

std::wstring YSAHyperlinkPanel::BuildHyperlink()
{
    const uint16_t chosen = m_linkTo.IsNull() ? YWS_ID_NONE : m_linkTo->GetSelection();
    if (chosen == m_nFileOrWebPage && chosen != YWS_ID_NONE)
    {
        const std::wstring typed = _AddressText();
        if (typed.empty())
            return std::wstring();
        YDKString slashed;
        ToForwardSlashes(typed.c_str(), &slashed);
        const std::wstring address = HyperlinkOf(slashed);
        // An address that contains one of the schemes is returned as typed, with forward slashes;
        // the rest is taken for a file path.
        for (const wchar_t* scheme : kHyperlinkSchemes)
            if (address.find(scheme) != std::wstring::npos)
                return address;
        // A path; one that starts neither at "." nor at the root lies in the
        // document's folder.
        std::wstring link = (typed[0] == L'.' || typed[0] == L'/' || typed[0] == HyperlinkSeparator())
                                ? L"file://" + address
                                : L"file://./" + address;
        YDKString relative;
        if (!m_folder.empty() && MakeFileHyperlinkRelative(link.c_str(), m_folder.c_str(), &relative))
            link = HyperlinkOf(relative);
        return link;
    }
    if (chosen == m_nPageFirst)
        return L"page://first";
    if (chosen == m_nPageLast)
        return L"page://last";
    if (chosen == m_nPagePrev)
        return L"page://prev";
    if (chosen == m_nPageNext)
        return L"page://next";
    for (size_t index = 0; index < m_targets.size() && chosen != YWS_ID_NONE; ++index)
    {
        const YSALinkInfo& target = m_targets[index];
        if (target.itemId != chosen)
            continue;
        if (target.kind == YSA_LINK_ATTACHMENT)
            return L"attach://" + HyperlinkOf(target.name);
        // The position in m_targets serves as the child index because the constructor appends all
        // pages before the first attachment.
        YDKPtr<YOMObject> page;
        if (m_document.IsNull() || !m_document->GetChild(static_cast<uint32_t>(index), &page) || page.IsNull())
            return L"page://";
        YDKString id;
        id.Format(L"page://0x%X", page->GetId());
        return HyperlinkOf(id);
    }
    return L"page://";
}

std::wstring YSAHyperlinkPanel::FormatAddressText(const std::wstring& link)
{
    const uint32_t kind = GetHyperlinkType(link.c_str());
    // The shift compares the upper sixteen bits only, which takes in every kind that shares them
    // with YOM_LINK_PAGE_EMPTY. These links, attachments and empty file links are shown by the
    // list or not at all, so the box stays blank.
    if ((kind >> 16) == (YOM_LINK_PAGE_EMPTY >> 16) || kind == YOM_LINK_ATTACHMENT || kind == YOM_LINK_FILE_EMPTY)
        return std::wstring();
    std::wstring shown = link;
    YDKString relative;
    if (kind == YOM_LINK_FILE_ABSOLUTE && !m_folder.empty() &&
        MakeFileHyperlinkRelative(link.c_str(), m_folder.c_str(), &relative))
        shown = HyperlinkOf(relative);
    YDKString text;
    return FormatHyperlinkDisplayText(shown.c_str(), m_document, &text) ? HyperlinkOf(text) : std::wstring();
}

void YSAHyperlinkPanel::BrowseTo(const std::wstring& path)
{
    YDKString slashed;
    ToForwardSlashes(path.c_str(), &slashed);
    // The chosen path takes the same way as a stored link, so the box shows both in one form.
    // BuildHyperlink later reads the link back from the box.
    _SetAddress(FormatAddressText(L"file://" + HyperlinkOf(slashed)));
    m_bChanged = true;
}

void YSAHyperlinkPanel::_ShowHyperlink(const std::wstring& link, bool focus)
{
    if (m_linkTo.IsNull())
        return;
    // An address saved under the previous value must not reappear when the user switches back to
    // the file or web item.
    m_savedAddress.clear();
    _SetAddress(FormatAddressText(link));
    const uint32_t kind = GetHyperlinkType(link.c_str());
    switch (kind)
    {
    case YOM_LINK_PAGE_EMPTY:
        m_linkTo->SetSelection(YWS_ID_NONE);
        _EnableAddress(false);
        break;
    case YOM_LINK_PAGE_ID:
    case YOM_LINK_PAGE_NAME:
    case YOM_LINK_PAGE_NUMBER:
    case YOM_LINK_ATTACHMENT:
        // A page or attachment no longer in the list gives YWS_ID_NONE and clears the selection;
        // the stored link survives in m_stored until a control is changed.
        m_linkTo->SetSelection(_FindLinkItem(link));
        _EnableAddress(false);
        if (focus)
            m_linkTo->SetFocus();
        break;
    case YOM_LINK_PAGE_FIRST:
    case YOM_LINK_PAGE_LAST:
    case YOM_LINK_PAGE_PREV:
    case YOM_LINK_PAGE_NEXT: {
        const uint16_t fixed[] = {m_nPageFirst, m_nPageLast, m_nPagePrev, m_nPageNext};
        // The kind's distance from YOM_LINK_PAGE_FIRST is the index, so the four constants must be
        // consecutive and in the order of the array: a distance of 2 picks the previous page.
        m_linkTo->SetSelection(fixed[kind - YOM_LINK_PAGE_FIRST]);
        _EnableAddress(false);
        break;
    }
    default:
        // Web addresses, other text and every file link.
        m_linkTo->SetSelection(m_nFileOrWebPage);
        _EnableAddress(true);
        if (focus && !m_address.IsNull())
            m_address->SetFocus();
        break;
    }
    // Needed at the end, as the button follows the selection, and a text change above may have
    // updated it while the old item was still chosen.
    _UpdateBrowseButton();
}

uint16_t YSAHyperlinkPanel::_FindLinkItem(const std::wstring& link)
{
    const uint32_t kind = GetHyperlinkType(link.c_str());
    if (kind == YOM_LINK_ATTACHMENT)
    {
        // By name: two attachments of one name in different folders are the
        // first of them, as the link names the file only.
        YDKString name;
        ParseHyperlink(link.c_str(), &name);
        for (const YSALinkInfo& target : m_targets)
            if (target.kind == YSA_LINK_ATTACHMENT && HyperlinkOf(target.name) == HyperlinkOf(name))
                return target.itemId;
        return YWS_ID_NONE;
    }
    if (kind != YOM_LINK_PAGE_ID && kind != YOM_LINK_PAGE_NAME && kind != YOM_LINK_PAGE_NUMBER)
        return YWS_ID_NONE;
    const int32_t index = GetHyperlinkPageIndex(link.c_str(), m_document, true);
    int32_t seen = 0;
    // The counter advances on page entries only, since the kind is tested first. With index 2 the
    // third page matches; an index outside the list matches none.
    for (const YSALinkInfo& target : m_targets)
        if (target.kind == YSA_LINK_PAGE && seen++ == index)
            return target.itemId;
    return YWS_ID_NONE;
}

void YSAHyperlinkPanel::OnWindowListSelectionChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_linkTo.IsNull() || sender->GetId() != m_linkTo->GetId())
        return;
    m_bChanged = true;
    _OnLinkTargetChanged();
}

void YSAHyperlinkPanel::OnWindowTextChanged(YWSWindow* sender)
{
    if (sender == nullptr || m_address.IsNull() || sender->GetId() != m_address->GetId())
        return;
    m_bChanged = true;
    _OnAddressChanged();
}

void YSAHyperlinkPanel::OnWindowCommand(YWSWindow*, uint16_t id)
{
    // If the browse button's id could not be looked up it is YWS_ID_NONE, and a command with that
    // id must not open the file dialog.
    if (id != YWS_ID_NONE && id == m_nBrowse)
        _Browse();
}

void YSAHyperlinkPanel::_OnAddressChanged()
{
    _UpdateBrowseButton();
    const std::wstring typed = _AddressText();
    // Only the whole text counts, so a completion happens at the moment its last dot is typed. The
    // completed text equals none of the short forms, so a callback raised by setting it ends here
    // without another change.
    for (const auto& completion : kHyperlinkCompletions)
        if (typed == completion[0])
        {
            const std::wstring completed = completion[1];
            _SetAddress(completed);
            m_address->SetTextSelection(static_cast<int32_t>(completed.size()),
                                        static_cast<int32_t>(completed.size()));
            return;
        }
}

void YSAHyperlinkPanel::_OnLinkTargetChanged()
{
    const uint16_t chosen = m_linkTo->GetSelection();
    // The list reports just the new selection; the box's enabled state tells whether the file or
    // web item was chosen before. Moving between two page items therefore changes neither the
    // address nor the saved text.
    const bool enabled = !m_address.IsNull() && m_address->IsEnabled() != 0;
    if (chosen == m_nFileOrWebPage && !enabled)
    {
        _EnableAddress(true);
        if (!m_savedAddress.empty())
        {
            _SetAddress(m_savedAddress);
            m_savedAddress.clear();
        }
        if (!m_address.IsNull())
            m_address->SetFocus();
    }
    else if (chosen != m_nFileOrWebPage && enabled)
    {
        // Saved before the box is emptied. An address typed before choosing the first page returns
        // from here when the user goes back to the file or web item.
        m_savedAddress = _AddressText();
        _SetAddress(std::wstring());
        _EnableAddress(false);
    }
    _UpdateBrowseButton();
}

void YSAHyperlinkPanel::_Browse()
{
    std::wstring path;
    // A cancelled dialog leaves the address and m_bChanged as they were.
    if (YSAChooseFile(m_pWindow,
                      [](YWSFileDialog* dialog) {
                          const uint32_t filter = dialog->AddFilter(0, YSAModuleText(L"STR_ALL_FILES").c_str());
                          dialog->AddFilterPattern(filter, L"*");
                          dialog->SetDefaultFilter(filter);
                      },
                      &path))
        BrowseTo(path);
}

void YSAHyperlinkPanel::_UpdateBrowseButton()
{
    if (m_browse.IsNull() || m_linkTo.IsNull())
        return;
    const uint16_t chosen = m_linkTo->GetSelection();
    const bool wanted = chosen != YWS_ID_NONE && chosen == m_nFileOrWebPage;
    // Enable is called only when the state differs, so the calls made on every keystroke do not
    // touch the button needlessly.
    if ((m_browse->IsEnabled() != 0) != wanted)
        m_browse->Enable(wanted ? 1 : 0);
}

void YSAHyperlinkPanel::_SetAddress(const std::wstring& text)
{
    // Cut to the limit given to the box in the constructor: of 3000 characters the first 2048 are
    // shown.
    if (!m_address.IsNull())
        m_address->SetText(text.substr(0, kAddressLimit).c_str());
}

void YSAHyperlinkPanel::_EnableAddress(bool enable)
{
    if (!m_address.IsNull())
        m_address->Enable(enable ? 1 : 0);
}

std::wstring YSAHyperlinkPanel::_AddressText()
{
    YDKPtr<YOSString> text;
    // A missing box and a failed read both count as an empty address, which BuildHyperlink turns
    // into no link.
    if (m_address.IsNull() || !m_address->GetText(&text) || text.IsNull())
        return std::wstring();
    return HyperlinkText(text);
}
