// The panels' edit links run the program's own class, student and session
// dialogs through this adapter (the question and grading dialogs are the
// hook's defaults already).
#pragma once

#include "YSAPanelDialogs.h"

class YSAProgramDialogs final : public YSAPanelDialogs
{
public:
    uint32_t EditClassName(YWSWindow* parent, const std::wstring& title, std::wstring* name) override;
    uint32_t EditStudent(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                         YSA_STUDENT_FIELDS* fields) override;
    uint32_t EditSession(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                         YSA_SESSION_FIELDS* fields) override;
};

// The program's adapter, installed once for the process.
void YSAInstallProgramDialogs();
