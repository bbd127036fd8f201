// The session dialog: name, type, points and date of a session added to the
// class by hand, or a session's name, type and points. The title's text
// picks the mode ("STR_EDIT_SESSION" edits; anything else adds). In add mode
// a chosen type proposes its text, numbered through "STR_SESSION_NAME_FORMAT"
// while the class has a session of that name on the chosen date. The date
// lists follow "STR_DATE_ORDER_FORMAT" ("DMY", "YMD", else the layout's
// order), and the day list holds only the days of the chosen month.
#pragma once

#include <map>

#include "YOSSystem.h"
#include "YSAGradebookDialog.h"

class YSAAddSessionDlg final : public YSAGradebookDialog
{
public:
    static constexpr uint32_t kTypeTest = 0;
    static constexpr uint32_t kTypeHomework = 0x10000;
    static constexpr uint32_t kTypeOther = 0xFFFF0000;
    static constexpr uint32_t kNameLimit = 250;
    static constexpr uint32_t kPointsLimit = 6;
    static constexpr int kYears = 10;

    // date: year and month 0 for none; only year, month and day count.
    YSAAddSessionDlg(const wchar_t* title, const wchar_t* className, const YOS_SYSTEM_TIME& date, float points,
                     bool pointsFixed);
    ~YSAAddSessionDlg() override;

    // 1 OK, 2 cancelled, no name or no layout.
    uint32_t DoModal(YWSWindow* parent);

    void SetSessionName(const wchar_t* name) { m_sessionName = name != nullptr ? name : L""; }
    std::wstring GetSessionName() const { return m_sessionName; }
    void SetSessionType(uint32_t type) { m_nSessionType = type; }
    uint32_t GetSessionType() const { return m_nSessionType; }
    float GetPoints() const { return m_points; }
    void SetDate(const YOS_SYSTEM_TIME& date);
    // Year, month and day of the lists' choice (0 where a list had none).
    YOS_SYSTEM_TIME GetDate() const { return m_date; }

    // Days in the month; February of year 0 (none chosen) has 29.
    static int DaysInMonth(int year, int month);

    void OnWindowTextChanged(YWSWindow* sender) override;
    void OnWindowListSelectionChanged(YWSWindow* sender) override;

private:
    struct DateList
    {
        YDKPtr<YWSWindow> list;
        std::map<uint16_t, int> valueOfItem;
        std::map<int, uint16_t> itemOfValue;
        int Selected() const;
        void Select(int value) const;
    };

    void OnInitDialog() override;
    void OnDialogEnded() override;
    void OnOk() override;
    const wchar_t* HelpTopic() const override;
    bool IsEditMode() const { return TitleIs(L"STR_EDIT_SESSION"); }
    void OrderDateLists();
    void FillList(DateList* list, int from, int to);
    // Shows the days of the chosen month and year; a chosen day past them
    // becomes the month's last.
    void FitDays();
    YOS_SYSTEM_TIME SelectedDate() const;
    bool SelectedType(std::wstring* text, uint32_t* value) const;
    void ReleaseItems();
    static bool SameWindow(YWSWindow* a, YWSWindow* b);

    std::wstring m_sessionName;
    uint32_t m_nSessionType = kTypeTest;
    float m_points;
    bool m_bPointsFixed;
    std::wstring m_pointsText;
    YOS_SYSTEM_TIME m_date{};
    bool m_bProposeNames;
    std::wstring m_className;

    YDKPtr<YWSWindow> m_nameEdit, m_pointsEdit, m_typeList;
    std::map<uint16_t, std::wstring> m_typeItemText;
    std::map<std::wstring, uint16_t> m_typeTextItem;
    std::map<std::wstring, uint32_t> m_typeTextValue;
    std::map<uint32_t, std::wstring> m_typeValueText;
    DateList m_month, m_day, m_year;
    int m_nDaysShown = 0;
};
