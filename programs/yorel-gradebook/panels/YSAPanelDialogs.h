// The edit dialogs the panels' links open, behind a hook the program fills
// once its dialogs exist (tests fill it with answers of their own). Each
// call runs its dialog modally over the parent and answers how it ended
// (1 OK; 2 when it could not run, which is also the answer without a hook),
// leaving the edited values in the fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YOSSystem.h"

class YWSWindow;
class YVMQuestion;
class YVMStudent;

struct YSA_STUDENT_FIELDS
{
    std::wstring first, middle, last, address, city, state, zip, country;
    // -1: none.
    int32_t number = -1;
    int32_t handset = -1;
};

struct YSA_SESSION_FIELDS
{
    std::wstring name;
    int32_t type = 0;
    YOS_SYSTEM_TIME date{};
    float points = 0;
    // The points come from the session's questions: the dialog shows them only.
    bool fixedPoints = false;
};

// A question as its edit dialog shows it: the choice dialog for types 1
// to 3, the typed one (one answer a line, the required count) for 4 to 6.
struct YSA_QUESTION_FIELDS
{
    int32_t type = 0;
    std::wstring text;
    std::vector<std::wstring> answers;
    // Bit i: answer i is correct (choice types).
    int32_t correct = 0;
    // -1: the question has none (or it could not be read).
    float weight = -1;
    int32_t required = -1;
};

class YSAPanelDialogs
{
public:
    virtual ~YSAPanelDialogs() = default;
    virtual uint32_t EditClassName(YWSWindow* parent, const std::wstring& title, std::wstring* name) = 0;
    virtual uint32_t EditStudent(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                 YSA_STUDENT_FIELDS* fields) = 0;
    virtual uint32_t EditSession(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                 YSA_SESSION_FIELDS* fields) = 0;
    // The question dialog of the question's type (the program's own unless
    // overridden); the choice dialog may change the type.
    virtual uint32_t EditQuestion(YWSWindow* parent, const std::wstring& title, YSA_QUESTION_FIELDS* fields);
    // The grading dialog for one question and one student (the program's
    // own unless overridden); it stores what the teacher changed itself.
    virtual uint32_t EditResponses(YWSWindow* parent, const std::wstring& title, YVMQuestion* question,
                                   YVMStudent* student, const std::wstring& columnTitle);
};

// Not owned; null removes the hook.
void YSASetPanelDialogs(YSAPanelDialogs* dialogs);
YSAPanelDialogs* YSAGetPanelDialogs();
