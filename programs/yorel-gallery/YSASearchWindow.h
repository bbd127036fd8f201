// The gallery's search bar: a label, a one-line edit and a cancel button in
// one row, built from the archive's layout "GALLERY_SEARCH_WINDOW". Every
// change of the text searches the store for it (blanks at its end
// dropped); an empty text shows the current folder again. The cancel
// button, enabled while the edit holds text, empties it. One per process,
// on the GTK thread; reference counted (the count starts at 1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YSAGalleryPane.h"
#include "YSAGalleryManager.h"

class YSASearchWindow final : public YDKWindow<YWSWindow>,
                                public YSACountedWindow<YSASearchWindow>, public YSAGallerySearchView
{
public:
    explicit YSASearchWindow(YWSWindow* parent);
    YSASearchWindow(const YSASearchWindow&) = delete;
    YSASearchWindow& operator=(const YSASearchWindow&) = delete;

    // The bar's own window (a pane of the main window); null when the
    // layout could not be made.
    YWSWindow* GetWindow() const { return m_pWindow; }
    YWSWindow* GetEdit() const { return m_oEdit; }
    YWSWindow* GetCancelButton() const { return m_oCancel; }

    // YSAGallerySearchView: empties a text that is not empty, as the user would.
    void ClearSearch() override;
    void Enable(bool enable) override;
    // The edit's text as typed.
    std::wstring GetSearchText() const override;

    // The text without the blanks (U+0020 only) at its end.
    static std::wstring TrimTrailingBlanks(const std::wstring& text);

    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;

private:
    friend class YSACountedWindow<YSASearchWindow>;
    ~YSASearchWindow() override;
    void _TextChanged();

    YDKPtr<YWSWindow> m_oLabel;
    YDKPtr<YWSWindow> m_oEdit;
    YDKPtr<YWSWindow> m_oCancel;
};
