// Which pages to export and at which picture size, and the password of a
// lesson that needs one.
#pragma once

#include <set>
#include <string>

#include "YSAPageDialogBase.h"
#include "YSAPageDialogInterfaces.h"

class YOSList;

// The 1-based page numbers of a text such as "1-3,5": parts split at
// commas, each digits with at most one hyphen; a part whose last page is
// below its first adds nothing. False (and out unchanged) for any other
// character, a missing or 0 first page, a 0 last page, a number beyond the
// page count or a run of more than six digits.
bool YSAParsePageRanges(const std::wstring& text, uint32_t pageCount, std::set<uint32_t>* out);

class YSAPageSelectionWindow final : public YSAPageDialogBase, public YSAPageSelectionQuestion
{
public:
    YSAPageSelectionWindow(YOMDocument* document, bool offerPages, bool offerPictureSize);
    ~YSAPageSelectionWindow() override;

    uint32_t DoModal(YWSWindow* parent) override;
    YDKPtr<YOSList> GetResult() override { return m_result; }
    void GetPictureSize(int32_t* width, int32_t* height) override;

    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    void OnInitDialog() override;
    bool _OnOK();

    YOMDocument* m_pDocument; // retained
    bool m_bOfferPages;
    bool m_bOfferPictureSize;
    YDKPtr<YOSList> m_result;
    int32_t m_nWidth = 640;
    int32_t m_nHeight = 480;
};

class YSAPasswordWindow final : public YSAPageDialogBase, public YSAPasswordQuestion
{
public:
    uint32_t DoModal(YWSWindow* parent) override;
    std::wstring GetPassword() override { return m_password; }

    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void OnInitDialog() override;

    std::wstring m_password;
};
