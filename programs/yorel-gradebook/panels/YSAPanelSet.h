// The main window's information panels in its "Panel Container", built
// once and kept: the class, attendance, date, session and student panels.
// Showing one fills it for its object and hides the others.
#pragma once

#include <vector>

#include "YSAGradebookPanels.h"

class YSAGradebookWindow;

class YSAPanelSet
{
public:
    explicit YSAPanelSet(YWSWindow* container);
    ~YSAPanelSet();
    YSAPanelSet(const YSAPanelSet&) = delete;
    YSAPanelSet& operator=(const YSAPanelSet&) = delete;

    YSAClassPanel* GetClassPanel() const { return m_pClass; }
    YSADatePanel* GetAttendancePanel() const { return m_pAttendance; }
    YSADatePanel* GetDatePanel() const { return m_pDate; }
    YSASessionPanel* GetSessionPanel() const { return m_pSession; }
    YSAStudentPanel* GetStudentPanel() const { return m_pStudent; }
    YSAQuestionPanel* GetQuestionPanel() const { return m_pQuestion; }
    YSAStudentResponsePanel* GetResponsePanel() const { return m_pResponse; }
    // The panel showing; null when none.
    YSAInformationPanel* GetShown() const { return m_pShown; }

    // sessions: what the class panel counts, null for all the class's.
    void ShowClass(YVMClass* owner, const std::vector<YDKPtr<YVMSession>>* sessions);
    void ShowDate(YVMClass* owner, const YOS_SYSTEM_TIME& date, const std::vector<YDKPtr<YVMSession>>& sessions,
                  bool attendanceOnly);
    void ShowSession(YVMSession* session);
    void ShowStudent(YVMStudent* student, YVMClass* owner);
    // A question column; a response cell with its column's header.
    void ShowQuestion(YVMQuestion* question);
    void ShowStudentResponse(YVMQuestion* question, YVMStudent* student, const std::wstring& columnTitle);
    void HideAll();
    // The panel of the window's view: none for the class list, the class,
    // the day, or the session.
    void ShowViewPanel(YSAGradebookWindow& window);

private:
    void _Show(YSAInformationPanel* panel);
    std::vector<YSAInformationPanel*> _All() const;

    YSAClassPanel* m_pClass = nullptr;
    YSADatePanel* m_pAttendance = nullptr;
    YSADatePanel* m_pDate = nullptr;
    YSASessionPanel* m_pSession = nullptr;
    YSAStudentPanel* m_pStudent = nullptr;
    YSAQuestionPanel* m_pQuestion = nullptr;
    YSAStudentResponsePanel* m_pResponse = nullptr;
    YSAInformationPanel* m_pShown = nullptr;
};
