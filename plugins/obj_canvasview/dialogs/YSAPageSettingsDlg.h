// The page size dialog: a size from the list (the connected device's
// surfaces, or the display and device sizes of the string table) or a
// custom one, in page units or inches (centimetres outside "en_us"), for the
// current page, the selected pages, the whole lesson or new pages. It
// changes no page of the document: the caller applies GetPages and the size
// after OK.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "YDKString.h"
#include "YSAPageDialogBase.h"

class YCSDevice;
class YOSCollection;
class YOSList;

class YSAPageSettingsDlg final : public YSAPageDialogBase
{
public:
    // The general limits: 12 to 384 inches.
    static constexpr float kMinimumSize = 240.0f;
    static constexpr float kMaximumSize = 7680.0f;

    // pageSelection (the selected objects, pages among them) may be null
    // only with noSelection; device may be null.
    YSAPageSettingsDlg(const wchar_t* title, YOMDocument* document, YOSCollection* pageSelection, bool noSelection,
                       YCSDevice* device, float defaultWidth, float defaultHeight);
    ~YSAPageSettingsDlg() override;

    uint32_t DoModal(YWSWindow* parent);
    void GetPageSize(float* width, float* height) const;
    bool GetSetNewPageSize() const { return m_bSetNewPageSize; }
    // A new reference on the pages to change.
    YDKPtr<YOSList> GetPages() const { return m_pages; }
    // The preview copy (tests probe it).
    YOMPage* GetPreviewPage() const { return m_previewPage.Get(); }
    // Where the numbered size strings come from (the module's table).
    void SetStringLookup(std::function<const wchar_t*(const wchar_t*)> lookup) { m_lookup = std::move(lookup); }

    // Read by the caller after OK.
    bool m_bApplyWidth = false;
    bool m_bApplyHeight = false;

    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCheckChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    struct SizeEntry
    {
        uint16_t id;
        YOSSIZE size;
    };

    void OnInitDialog() override;
    void _CheckAllPagesAlike();
    void _CollectPages();
    void _FillSizeList();
    void _AddDeviceSize(float widthInches, float heightInches);
    void _ReleaseListedIds();
    void _MatchSizeList(bool chooseUnits);
    void _OnSizeListChanged();
    void _SetUnits(bool mode);
    void _SetWidth(float value, bool updateText);
    void _SetHeight(float value, bool updateText);
    void _SetDimension(float value, bool updateText, bool height);
    void _OnEdited(bool height);
    void _ResizePreview();
    std::wstring _SizeText(float value) const;
    std::wstring _LimitText(float width, float height) const;
    bool _OnOK();
    bool _HasDeviceLimits() const;
    const wchar_t* _Lookup(const wchar_t* key) const;

    std::wstring m_title;
    YOMDocument* m_pDocument;
    YOSCollection* m_pSelection; // the selected objects, not owned
    bool m_bNoSelection;
    YDKPtr<YCSDevice> m_device;
    YDKPtr<YOMPage> m_previewPage;

    YDKPtr<YWSWindow> m_sizeList, m_widthEdit, m_widthUnits, m_heightEdit, m_heightUnits, m_unitsList, m_setNewBox,
        m_preview, m_applyTo;
    std::vector<SizeEntry> m_deviceSizes;
    std::vector<SizeEntry> m_displaySizes;
    uint16_t m_nCustomId;
    bool m_bAllPagesAlike = false;
    float m_fDefaultWidth;
    float m_fDefaultHeight;
    float m_fWidth = 0;
    float m_fHeight = 0;
    YOSSIZE m_deviceMinimum{0, 0};
    YOSSIZE m_deviceMaximum{0, 0};
    bool m_bRematch = true;
    bool m_bUserEdit = true;
    bool m_bSetNewPageSize = false;
    bool m_bUnits = false;
    YDKPtr<YOSList> m_pages;
    float m_fUnitFactor;
    std::function<const wchar_t*(const wchar_t*)> m_lookup;
};
