// The edit dialogs the panels' links open, behind a hook the program fills
// once its dialogs exist (tests fill it with answers of their own). Each
// call runs its dialog modally over the parent and answers how it ended
// (1 OK; 2 when it could not run, which is also the answer without a hook),
// leaving the edited values in the fields.
#pragma once

#include <cstdint>
#include <string>

#include "YOSSystem.h"

class YWSWindow;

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

class YSAPanelDialogs
{
public:
    virtual ~YSAPanelDialogs() = default;
    virtual uint32_t EditClassName(YWSWindow* parent, const std::wstring& title, std::wstring* name) = 0;
    virtual uint32_t EditStudent(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                 YSA_STUDENT_FIELDS* fields) = 0;
    virtual uint32_t EditSession(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                 YSA_SESSION_FIELDS* fields) = 0;
};

// Not owned; null removes the hook.
void YSASetPanelDialogs(YSAPanelDialogs* dialogs);
YSAPanelDialogs* YSAGetPanelDialogs();
