// The page background dialog: a colour, a picture (placed, stretched, tiled
// or centred), no picture, or what the pages have, for the current page,
// the selected pages, the whole lesson or new pages. Changes are made on a
// preview copy of a page, which the caller copies onto GetPages after OK.
// The four pictures used last are kept in the user registry under
// "Diviveve\Recent Background List" ("File n" and "Mode n", n from 0).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "YSAPageDialogBase.h"

class YOSCollection;
class YOSList;
class YWSDataObject;

class YSAPageBackgroundDlg final : public YSAPageDialogBase
{
public:
    static constexpr size_t kRecentCount = 4;

    // pageSelection (the selected objects, pages among them) may be null
    // only with noSelection.
    YSAPageBackgroundDlg(YOMDocument* document, YOSCollection* pageSelection, bool noSelection);
    ~YSAPageBackgroundDlg() override;

    uint32_t DoModal(YWSWindow* parent);

    // Read by the caller after OK.
    YOMPage* GetPreviewPage() const { return m_previewPage.Get(); }
    YDKPtr<YOSList> GetPages() const { return m_pages; }
    bool ColorSet() const { return m_bColor; }
    bool ImageSet() const { return m_bImage; }
    bool ModeSet() const { return m_bMode; }
    bool ForNewPages() const { return m_bForNewPages; }
    // Most recent first.
    const std::vector<std::wstring>& GetRecentFiles() const { return m_recent; }
    // The mode kept with a recent file; place when it has none.
    int32_t GetRecentMode(const std::wstring& path) const
    {
        auto found = m_recentModes.find(path);
        return found != m_recentModes.end() ? found->second : YOM_BACKGROUND_PLACE;
    }

    // What the open-file dialog's OK leads to: the picture of the file
    // becomes the background; a file that does not load gives the
    // invalid-file message and changes nothing. False then.
    bool UseImageFile(const std::wstring& path);

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDropEnter(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropOver(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;
    void OnWindowDropLeave(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                           uint32_t* effect) override;
    void OnWindowDropDrop(YWSWindow* sender, uint8_t, float, float, YWSDataObject* data, uint32_t allowed,
                          uint32_t* effect) override;

private:
    void OnInitDialog() override;
    void _CollectPages();
    void _LoadRecentList();
    void _SaveRecentList();
    uint16_t _AddRecent(const std::wstring& path, int32_t mode);
    void _RemoveRecent(const std::wstring& path);
    void _OnBackgroundListChanged();
    void _UseCurrent();
    void _SelectMode(int32_t mode);
    int32_t _ChosenMode(int32_t fallback);
    void _ChooseColor();
    void _ChooseImageFile();
    void _ShowInvalidFile();
    bool _OnOK();
    YDKPtr<YOMObject> _CurrentImage();

    YOMDocument* m_pDocument;
    YOSCollection* m_pSelection; // the selected objects, not owned
    bool m_bNoSelection;
    YDKPtr<YOMPage> m_previewPage;
    YDKPtr<YOMPage> m_restorePage;
    YDKPtr<YOMPage> m_hoverPage;
    bool m_bHover = false;
    YDKPtr<YWSWindow> m_setNewBox, m_preview, m_applyTo, m_backgroundList, m_modeList;
    uint16_t m_nNoneId;
    uint16_t m_nCurrentId;
    uint16_t m_nClearId;
    bool m_bColor = true;
    bool m_bImage = true;
    bool m_bMode = true;
    bool m_bForNewPages = false;
    YDKPtr<YOSList> m_pages;
    std::wstring m_imagePath;
    std::wstring m_savedImagePath;
    std::vector<std::wstring> m_recent;
    std::map<std::wstring, int32_t> m_recentModes;
    std::map<std::wstring, uint16_t> m_recentIds;
};

// The picture file as a page image object (scaled down to fit 1366 x 768
// when larger than 1396 x 798); null when it is no picture that loads.
YDKPtr<YOMObject> YSALoadBackgroundImage(const std::wstring& path);
