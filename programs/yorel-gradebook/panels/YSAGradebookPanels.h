// The gradebook's class, date, session and student panels: what the main
// window shows beside the grid for the selected class, day, session or
// student, with links to the class, session and student actions. Each is
// filled again whenever it is shown; texts come from the program's string
// table and format texts go through the checked formatting.
#pragma once

#include <vector>

#include "YSADateData.h"
#include "YSAInformationPanel.h"
#include "YSAPanelDialogs.h"
#include "YVMManager.h"

// The edits the links' dialogs answer with, stored into the model where a
// value changed (what the panels call after a dialog ended with 1).
void YSAApplyClassName(YVMClass* owner, const std::wstring& name);
// A handset already held by a classmate moves that classmate to the next
// free one.
void YSAApplyStudentEdit(YVMClass* owner, YVMStudent* student, const YSA_STUDENT_FIELDS& before,
                         const YSA_STUDENT_FIELDS& after);
void YSAApplySessionEdit(YVMSession* session, const YSA_SESSION_FIELDS& before, const YSA_SESSION_FIELDS& after);
// The student's fields as the edit dialog starts with them.
YSA_STUDENT_FIELDS YSAStudentFields(YVMClass* owner, YVMStudent* student);

// A panel's links post the command of a menu or toolbar item to the owner.
void YSAPostPanelCommand(YWSWindow* owner, const wchar_t* item);

class YSAClassPanel final : public YSAInformationPanel
{
public:
    explicit YSAClassPanel(YWSWindow* owner);
    // sessions: what the count shows, or null for all the class's sessions.
    void SetClass(YVMClass* owner, const std::vector<YDKPtr<YVMSession>>* sessions);
    int32_t GetEditItem() const { return m_nEditItem; }
    int32_t GetAddStudentItem() const { return m_nAddStudentItem; }
    int32_t GetReportItem() const { return m_nReportItem; }

protected:
    void OnItemClicked(int32_t itemId) override;

private:
    YDKPtr<YGSBitmapImage> m_oStudentsIcon, m_oSessionsIcon, m_oEditIcon, m_oReportIcon, m_oAddStudentIcon;
    int32_t m_nEditItem = -1, m_nAddStudentItem = -1, m_nReportItem = -1;
    YDKPtr<YVMClass> m_oClass;
};

class YSADatePanel final : public YSAInformationPanel
{
public:
    // The attendance-only panel shows no sessions group.
    YSADatePanel(YWSWindow* owner, bool attendanceOnly);
    void SetDate(YVMClass* owner, const YSADateData* date);

private:
    YDKPtr<YGSBitmapImage> m_oSpacerIcon, m_oStudentsIcon, m_oAbsentIcon, m_oTardyIcon, m_oExcusedIcon, m_oTestIcon,
        m_oHomeworkIcon, m_oOtherIcon;
    bool m_bAttendanceOnly = false;
};

class YSASessionPanel final : public YSAInformationPanel
{
public:
    explicit YSASessionPanel(YWSWindow* owner);
    void SetSession(YVMSession* session);
    int32_t GetEditItem() const { return m_nEditItem; }
    int32_t GetReportItem() const { return m_nReportItem; }

protected:
    void OnItemClicked(int32_t itemId) override;

private:
    YDKPtr<YGSBitmapImage> m_oEditIcon, m_oReportIcon;
    int32_t m_nEditItem = -1, m_nReportItem = -1;
    YDKPtr<YVMSession> m_oSession;
};

class YSAStudentPanel final : public YSAInformationPanel
{
public:
    explicit YSAStudentPanel(YWSWindow* owner);
    void SetStudent(YVMStudent* student, YVMClass* owner);
    int32_t GetEditItem() const { return m_nEditItem; }
    int32_t GetReportItem() const { return m_nReportItem; }

protected:
    void OnItemClicked(int32_t itemId) override;

private:
    YDKPtr<YGSBitmapImage> m_oUnassignedIcon, m_oMaleIcon, m_oFemaleIcon, m_oHandsetIcon, m_oEditIcon, m_oReportIcon;
    int32_t m_nEditItem = -1, m_nReportItem = -1;
    YDKPtr<YVMClass> m_oClass;
    YDKPtr<YVMStudent> m_oStudent;
};

// The question and student-response panels: a question's text, answers
// (choice answers with their letter icons, the correct ones at full
// opacity), screenshot, weight and answer pool; the response panel adds one
// student's response. Their links open the question dialogs, the picture
// and the grading dialog through the panel dialogs hook.

// The question's fields as its edit dialog starts with them.
YSA_QUESTION_FIELDS YSAQuestionFields(YVMQuestion* question);
// Stores what the dialog changed (after it ended with 1); a choice
// question whose type the dialog changed keeps everything.
void YSAApplyQuestionEdit(YVMQuestion* question, const YSA_QUESTION_FIELDS& before,
                          const YSA_QUESTION_FIELDS& after);

// The panels' shared parts: icons, the question block and the edit links.
class YSAQuestionPanelBase : public YSAInformationPanel
{
public:
    int32_t GetEditItem() const { return m_nEditItem; }
    int32_t GetScreenshotItem() const { return m_nScreenshotItem; }

protected:
    explicit YSAQuestionPanelBase(YWSWindow* owner);
    // Adds the group "STR_QUESTION" and the block; answers the group's id.
    int32_t AddQuestionBlock(YVMQuestion* question, int32_t* lastItem);
    // Runs the question's edit dialog; true when it ended with 1.
    bool EditQuestion();
    void ShowScreenshot();
    // The icon of answer i of a question of the type; null when none.
    YGSBitmapImage* AnswerIcon(int32_t type, size_t i) const;

    YDKPtr<YGSBitmapImage> m_oAnswerIcons[7];
    YDKPtr<YGSBitmapImage> m_oEditIcon;
    int32_t m_nEditItem = -1, m_nScreenshotItem = -1;
    YDKPtr<YVMQuestion> m_oQuestion;
};

class YSAQuestionPanel final : public YSAQuestionPanelBase
{
public:
    explicit YSAQuestionPanel(YWSWindow* owner);
    void SetQuestion(YVMQuestion* question);

protected:
    void OnItemClicked(int32_t itemId) override;
};

class YSAStudentResponsePanel final : public YSAQuestionPanelBase
{
public:
    explicit YSAStudentResponsePanel(YWSWindow* owner);
    // columnTitle: the header of the question's grid column, handed to the
    // grading dialog.
    void SetStudentResponse(YVMQuestion* question, YVMStudent* student, const std::wstring& columnTitle);
    int32_t GetResponseItem() const { return m_nResponseItem; }

protected:
    void OnItemClicked(int32_t itemId) override;

private:
    YDKPtr<YGSBitmapImage> m_oCorrectIcon, m_oIncorrectIcon;
    int32_t m_nResponseItem = -1;
    YDKPtr<YVMStudent> m_oStudent;
    std::wstring m_sColumnTitle;
};
