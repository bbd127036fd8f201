// What the page dialogs share: running a layout modally with the dialog
// object as the window's one callback, controls by name, OK recognised by
// command or by the OK button's own id, message boxes over the dialog, the
// module's texts and numbers in the locale's own decimal mark.
//
// The OK buttons of these layouts carry no command: the window system would
// end the dialog on command 1 before a failed check could keep it open, so
// each dialog ends itself once its values are good.
//
// GTK thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "yom/YOMObjectModel.h"

class YSAPageDialogBase : public YDKWindow<YWSWindow>
{
public:
    YSAPageDialogBase() = default;
    ~YSAPageDialogBase() override;

    // The dialog window while DoModal runs (tests drive it), else null.
    YWSWindow* GetDialogWindow() const { return m_pWindow; }

protected:
    // 1 OK, 2 cancelled or the layout cannot be made.
    uint32_t RunLayout(const wchar_t* layout, uint32_t style, YWSWindow* parent);
    YDKPtr<YWSWindow> Control(const wchar_t* name);
    // Paint and drop events go to a control's own listeners only: the
    // dialog listens to the control until DoModal ends.
    void Watch(YWSWindow* control);
    static uint16_t ItemId(const wchar_t* name);
    // Command 1, or the id of the layout's BUTTON_OK.
    static bool IsOkCommand(uint16_t id);
    void EndDialog(uint32_t result);
    // The box's answer; parent the dialog.
    uint32_t ShowMessage(const wchar_t* title, const wchar_t* text, uint32_t flags);
    static void Redraw(YWSWindow* window);
    static void Enable(YWSWindow* window, bool enable);
    static void SetCheck(YWSWindow* window, bool check);
    static bool IsChecked(YWSWindow* window);
    static std::wstring TextOf(YWSWindow* window);
    // The pages a page dialog starts from, with its apply-to list and its
    // new-pages box set up: the current page without a selection, else the
    // selected pages, else every page (applied to new pages).
    static std::vector<YDKPtr<YOMObject>> CollectApplyToPages(YOMDocument* document, YOSCollection* selection,
                                                              bool noSelection, YWSWindow* applyTo,
                                                              YWSWindow* setNewBox);

    // Called once controls can be looked up (160/254 of the dialog).
    virtual void OnInitDialog() {}
    void OnWindowInitialize(YWSWindow* sender) override;

private:
    std::vector<YDKPtr<YWSWindow>> m_watched;
};

// The module string of the key; empty when there is none.
std::wstring YSAModuleText(const wchar_t* key);
// Each "%ls", "%s" or "%d" of the text, in order, replaced by the next
// argument (resource texts are never handed to printf).
std::wstring YSAFillText(const std::wstring& text, std::initializer_list<std::wstring> arguments);
// '.' in "en_us" and other English locales, ',' in most others.
wchar_t YSALocaleDecimalMark();
// The number as printf's "%.Nf" with the locale's decimal mark.
std::wstring YSAFormatNumber(double value, int decimals);
// A decimal number typed by the user: digits with at most one decimal mark
// (the locale's), after a '-' or '+' when signed, blanks around it allowed;
// false for anything else.
bool YSAParseNumber(const std::wstring& text, double* out, bool signedNumber = false);
// A clone of the page, or null.
YDKPtr<YOMPage> YSAClonePage(YOMObject* page);
// The pages among the selected objects, in their order.
std::vector<YDKPtr<YOMObject>> YSASelectedPages(YOSCollection* selection);
// The page a dialog starts from: the current page without a selection, else
// the last selected page, else the document's last page.
YDKPtr<YOMObject> YSADialogSourcePage(YOMDocument* document, YOSCollection* selection);
// Same image: both missing, or both present and Compare 0.
bool YSASameImage(YOMObject* a, YOMObject* b);
// The preview drawing of the page dialogs: background, the page fitted into
// a 10-unit margin, its outline.
void YSADrawPagePreview(YWSWindow* preview, YGSGraphics* graphics, YOMObject* page, bool antialias);
