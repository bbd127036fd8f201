// What the gradebook's dialogs share: running a layout modally with the
// dialog object as the window's callback, the OK, Help and Cancel items, the
// mode by title text, message boxes over the dialog under the program's
// name, and the boxes that take back a character their rule refuses.
//
// The OK buttons of the layouts carry no command: the window system would
// end the dialog on command 1 before a failed check could keep it open, so
// each dialog ends itself once its values are good.
//
// GTK thread only.
#pragma once

#include <cstdint>
#include <string>

#include "YDKPtr.h"
#include "YDKWindow.h"
#include "YVMManager.h"

class YSAGradebookDialog : public YDKWindow<YWSWindow>
{
public:
    ~YSAGradebookDialog() override;

    // The dialog window while DoModal runs (tests drive it), else null.
    YWSWindow* GetDialogWindow() const { return m_pWindow; }

    void OnWindowInitialize(YWSWindow* sender) override;
    void OnWindowCommand(YWSWindow* sender, uint16_t id) override;

protected:
    explicit YSAGradebookDialog(const wchar_t* title);

    // 1 OK, 3 where a dialog says so, 2 cancelled or no layout.
    uint32_t RunLayout(const wchar_t* layout, YWSWindow* parent);
    // The modal run has ended; the controls still exist.
    virtual void OnDialogEnded() {}
    virtual void OnInitDialog() {}
    virtual void OnOk() = 0;
    virtual const wchar_t* HelpTopic() const = 0;

    // The title, the buttons' ids and controls, the OK item as default.
    void InitButtons(bool editMode);
    bool TitleIs(const wchar_t* key) const;
    YDKPtr<YWSWindow> Control(const wchar_t* name);
    void EndDialog(uint32_t result);
    // Over the dialog, under the program's name; the pressed button.
    uint32_t ShowMessage(const wchar_t* key, uint32_t flags);
    YVMManager* Manager();

    static std::wstring Text(const wchar_t* key);
    static std::wstring TextOf(YWSWindow* window);
    static void SetTextOf(YWSWindow* window, const std::wstring& text);
    // Leading and trailing iswspace characters off.
    static std::wstring Trimmed(const std::wstring& text);
    // Not empty and not only U+0020.
    static bool HasName(const std::wstring& text);
    // Changes the state only when it differs.
    static void Enable(YWSWindow* window, bool enable);
    // The box's text when the rule accepts it becomes *accepted; otherwise
    // the box gets *accepted back with the caret at its end.
    static void KeepAccepted(YWSWindow* box, std::wstring* accepted, bool (*accepts)(const std::wstring&));

    std::wstring m_title;
    YDKPtr<YWSWindow> m_okButton;
    YDKPtr<YWSWindow> m_helpButton;
    uint16_t m_nOkId = 0xFFFF;
    uint16_t m_nHelpId = 0xFFFF;
    uint16_t m_nCancelId = 0xFFFF;

private:
    YDKPtr<YVMManager> m_manager;
};
