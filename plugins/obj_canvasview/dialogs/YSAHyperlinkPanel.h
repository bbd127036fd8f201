// The panel of "HYPERLINK": a link target (a file or web address, the first,
// last, previous or next page, each page of the document, each attachment)
// and the address box for the first. Its value is a string object in one of
// the forms of YOMHyperlinks.h; web and file addresses are typed, browsed or
// completed ("www." becomes "http://www."), file paths under or beside the
// document's folder are stored relative to it.
//
// A value shown by SetValue is handed back unchanged by GetValue until the
// user changes a control: a link the panel cannot show (no string, a page
// that is gone, a text longer than the address box takes) is not lost by
// opening the dialog and pressing OK.
#pragma once

#include <string>
#include <vector>

#include "YDKWindow.h"
#include "YSAFeaturePanel.h"
#include "yom/YOMObjectModel.h"

class YSAHyperlinkPanel final : public YSACountedPanel, public YDKWindow<YWSWindow>
{
public:
    // The longest address the box takes.
    static constexpr uint32_t kAddressLimit = 2048;

    // The panel window is made inside the host; the folder is the document
    // file's, without a trailing separator (null or empty: none).
    YSAHyperlinkPanel(YWSWindow* host, YOMObject* document, const wchar_t* folder);

    YWSWindow* GetWindow() override { return m_pWindow; }
    void SetValue(YOSObject* value) override;
    YOSBOOL GetValue(YOSObject** out) override;

    // The link the controls stand for; empty for none.
    std::wstring BuildHyperlink();
    // The address box's text for a stored link.
    std::wstring FormatAddressText(const std::wstring& link);
    // What the browse button does once the file dialog named a file.
    void BrowseTo(const std::wstring& path);

    // The targets beyond the fixed items: the pages in order, then the
    // listed attachments.
    const std::vector<YSALinkInfo>& GetTargets() const { return m_targets; }

    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    ~YSAHyperlinkPanel() override;

    void _ShowHyperlink(const std::wstring& link, bool focus);
    // The item of a page or attachment link; YWS_ID_NONE when none.
    uint16_t _FindLinkItem(const std::wstring& link);
    void _OnAddressChanged();
    void _OnLinkTargetChanged();
    void _Browse();
    void _UpdateBrowseButton();
    void _SetAddress(const std::wstring& text);
    void _EnableAddress(bool enable);
    std::wstring _AddressText();

    YDKPtr<YOMObject> m_document;
    std::wstring m_folder;
    YDKPtr<YWSWindow> m_linkTo;
    YDKPtr<YWSWindow> m_address;
    YDKPtr<YWSWindow> m_browse;
    uint16_t m_nFileOrWebPage;
    uint16_t m_nPageFirst;
    uint16_t m_nPageLast;
    uint16_t m_nPagePrev;
    uint16_t m_nPageNext;
    uint16_t m_nBrowse;
    std::vector<YSALinkInfo> m_targets;
    // The address typed before another target was chosen.
    std::wstring m_savedAddress;
    // What SetValue showed, handed back while the user changes nothing.
    YDKPtr<YOSObject> m_stored;
    bool m_bChanged = false;
};
