/*
 * Builds seven information panels in one container and keeps at most one of them on view. Each
 * call that shows a panel first hands it the objects to display, then goes through _Show, which
 * hides the others and records the choice in m_pShown. ShowViewPanel picks the panel from the
 * window's view level, while the attendance, student, question and response panels appear only
 * through direct calls.
 */
#include "YSAPanelSet.h"

#include "YDKGlobals.h"
#include "YSAGradebookRoutines.h"
#include "YSAGradebookWindow.h"

YSAPanelSet::YSAPanelSet(YWSWindow* container)
    : m_pClass(new YSAClassPanel(container)), m_pAttendance(new YSADatePanel(container, true)),
      m_pDate(new YSADatePanel(container, false)), m_pSession(new YSASessionPanel(container)),
      m_pStudent(new YSAStudentPanel(container)), m_pQuestion(new YSAQuestionPanel(container)),
      m_pResponse(new YSAStudentResponsePanel(container))
{
    // Runs after the initialisers because _Show walks all seven pointers.
    HideAll();
}

YSAPanelSet::~YSAPanelSet()
{
    // Gives up the count of 1 each panel started with, so a caller keeping a panel longer must
    // retain it.
    for (YSAInformationPanel* panel : _All())
        panel->Release();
}

std::vector<YSAInformationPanel*> YSAPanelSet::_All() const
{
    // Hiding and releasing both rely on this list: a panel left out would stay visible under the
    // next one and never be released here.
    return {m_pClass, m_pAttendance, m_pDate, m_pSession, m_pStudent, m_pQuestion, m_pResponse};
}

void YSAPanelSet::_Show(YSAInformationPanel* panel)
{
    // With a null panel nothing matches, so every window is hidden.
    for (YSAInformationPanel* other : _All())
        if (other != panel && other->GetWindow() != nullptr)
            other->GetWindow()->Show(0);
    m_pShown = panel;
    if (panel != nullptr && panel->GetWindow() != nullptr)
        panel->GetWindow()->Show(1);
}

void YSAPanelSet::HideAll()
{
    _Show(nullptr);
}

void YSAPanelSet::ShowClass(YVMClass* owner, const std::vector<YDKPtr<YVMSession>>* sessions)
{
    m_pClass->SetClass(owner, sessions);
    _Show(m_pClass);
    std::wstring name;
    if (YSAClassName(owner, &name))
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The class panel shows '%ls'", name.c_str());
}

void YSAPanelSet::ShowDate(YVMClass* owner, const YOS_SYSTEM_TIME& date,
                           const std::vector<YDKPtr<YVMSession>>& sessions, bool attendanceOnly)
{
    YDKPtr<YSADateData> data;
    data.Attach(new YSADateData(date, nullptr));
    for (const YDKPtr<YVMSession>& session : sessions)
        data->AddSession(session);
    YSADatePanel* panel = attendanceOnly ? m_pAttendance : m_pDate;
    panel->SetDate(owner, data);
    _Show(panel);
}

void YSAPanelSet::ShowSession(YVMSession* session)
{
    m_pSession->SetSession(session);
    _Show(m_pSession);
}

void YSAPanelSet::ShowStudent(YVMStudent* student, YVMClass* owner)
{
    m_pStudent->SetStudent(student, owner);
    _Show(m_pStudent);
    int32_t handset = -1;
    // The reset also covers a failed lookup, so the log shows -1 without an owner or a handset.
    if (student != nullptr && (owner == nullptr || !owner->GetHandsetID(student, &handset)))
        handset = -1;
    if (student != nullptr)
        YDK_LOG(YOS_LOG_STATUS, nullptr, L"The student panel shows student %d with handset %d", student->GetID(),
                handset);
}

void YSAPanelSet::ShowQuestion(YVMQuestion* question)
{
    m_pQuestion->SetQuestion(question);
    _Show(m_pQuestion);
}

void YSAPanelSet::ShowStudentResponse(YVMQuestion* question, YVMStudent* student, const std::wstring& columnTitle)
{
    m_pResponse->SetStudentResponse(question, student, columnTitle);
    _Show(m_pResponse);
}

void YSAPanelSet::ShowViewPanel(YSAGradebookWindow& window)
{
    switch (window.GetViewLevel())
    {
    case 2:
        ShowClass(window.GetCurrentClass(), nullptr);
        break;
    case 3:
    {
        // A day without an item still gets its panel, filled from an empty session list.
        const YSA_DATE_ITEM* item = window.FindDateItem(window.GetCurrentDate());
        ShowDate(window.GetCurrentClass(), window.GetCurrentDate(),
                 item != nullptr ? item->sessions : std::vector<YDKPtr<YVMSession>>(), false);
        break;
    }
    case 4:
        ShowSession(window.GetCurrentSession());
        break;
    default:
        HideAll();
        break;
    }
}
