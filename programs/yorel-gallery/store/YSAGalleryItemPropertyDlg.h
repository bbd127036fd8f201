// The item properties dialog: the name of a new folder, a folder's or an
// item's new name and keywords, and for a background item its picture and
// the way the picture lies on the page. The dialog changes no item: it
// checks the name, edits a private copy of the background page and hands
// out name, keywords and the edited copy after OK.
//
// The OK button of its layouts carries no command: the window system would
// end the dialog on command 1 before a duplicate name could keep it open,
// so the dialog ends itself once the name is good (command 1 is OK too).
//
// GTK thread only; made on the caller's stack, run once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YDKWindow.h"

class YGSGraphics;
class YOMObject;

class YSAGalleryItemPropertyDlg final : public YDKWindow<YWSWindow>
{
public:
    // The item type (0 a folder, whose name may not repeat a sibling's),
    // the path of the folder that holds the edited folder (folders only)
    // and whether the name may not be edited (several items at once).
    YSAGalleryItemPropertyDlg(int32_t type, const wchar_t* parentPath, bool nameLocked);
    ~YSAGalleryItemPropertyDlg() override;

    // A copy of the object (a background's document) is what the dialog
    // edits; with background the browse button shows.
    void SetObject(YOMObject* object, bool background);
    // A copy of the edited object; false when there is none.
    bool GetObject(YOMObject** out);
    // Whether a new mode or picture changed the copy.
    bool IsObjectChanged() const { return m_bObjectChanged; }
    void SetName(const std::wstring& name);
    std::wstring GetName() const { return m_strName; }
    // One keyword a line.
    void SetKeywords(const std::wstring& keywords) { m_strKeywords = keywords; }
    std::wstring GetKeywords() const { return m_strKeywords; }

    // 1 after OK, 2 after cancel or when the layout cannot be made.
    uint32_t DoModal(YWSWindow* parent);
    // The dialog window while DoModal runs, else null.
    YWSWindow* GetDialogWindow() const { return m_pWindow; }
    // The page background mode a drop-down row stands for, and back; modes
    // outside the table are the centre row's.
    static int32_t ModeOfItem(const std::wstring& item);
    static const wchar_t* ItemOfMode(int32_t mode);

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;
    void OnWindowDraw(YWSWindow* sender, YGSGraphics* graphics, int32_t, int32_t, int32_t, int32_t) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

private:
    void OnOK();
    void OnBrowse();
    // The copy's first page when it is a document with pages.
    bool FirstPage(YOMObject** out) const;
    void RedrawPreview();
    static bool Is(YWSWindow* a, YWSWindow* b);
    // The six controls in the layout's order of names.
    std::vector<YDKPtr<YWSWindow>*> Controls();

    bool m_bCheckDuplicate;
    uint16_t m_nBrowseId = 0xFFFF;
    uint16_t m_nOkId = 0xFFFF;
    YDKPtr<YWSWindow> m_pPreviewWindow;
    YDKPtr<YWSWindow> m_pBrowseButton;
    YDKPtr<YWSWindow> m_pNameEdit;
    YDKPtr<YWSWindow> m_pModeDropDown;
    YDKPtr<YWSWindow> m_pKeywordsEdit;
    YDKPtr<YWSWindow> m_pOkButton;
    int32_t m_nType;
    std::wstring m_strParentPath;
    std::wstring m_strOriginalName;
    bool m_bBackground = false;
    std::wstring m_strName;
    YDKPtr<YOMObject> m_pObject;
    std::wstring m_strKeywords;
    bool m_bNameLocked;
    // Set while OnEditChanged writes the edit's text back.
    bool m_bFixingName = false;
    bool m_bObjectChanged = false;
};
