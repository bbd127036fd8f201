/*
 * Adapts the panels' plain field structures to the dialog classes: each edit method builds a
 * dialog on the stack, loads it from the caller's fields, runs it modally and copies the values
 * back only when it ends with OK. A cancelled dialog therefore leaves the caller's data untouched.
 * One shared adapter object is registered through the panel dialogs hook.
 */
#include "YSAProgramDialogs.h"

#include "YSAAddClassDlg.h"
#include "YSAAddSessionDlg.h"
#include "YSAAddStudentDlg.h"
#include "yws/YWSWindowSystem.h"

uint32_t YSAProgramDialogs::EditClassName(YWSWindow* parent, const std::wstring& title, std::wstring* name)
{
    if (name == nullptr)
        return YWS_RESULT_CANCEL;
    YSAAddClassDlg dialog(title.c_str());
    dialog.SetClassName(name->c_str());
    const uint32_t result = dialog.DoModal(parent);
    // Any other result leaves *name as the caller passed it.
    if (result == YWS_RESULT_OK)
        *name = dialog.GetClassName();
    return result;
}

uint32_t YSAProgramDialogs::EditStudent(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                        YSA_STUDENT_FIELDS* fields)
{
    if (fields == nullptr)
        return YWS_RESULT_CANCEL;
    YSAAddStudentDlg dialog(title.c_str(), className.c_str());
    dialog.SetFirstName(fields->first.c_str());
    dialog.SetMiddleName(fields->middle.c_str());
    dialog.SetLastName(fields->last.c_str());
    dialog.SetAddress(fields->address.c_str());
    dialog.SetCity(fields->city.c_str());
    dialog.SetState(fields->state.c_str());
    dialog.SetZipcode(fields->zip.c_str());
    dialog.SetCountry(fields->country.c_str());
    dialog.SetStudentID(fields->number);
    dialog.SetHandsetID(fields->handset);
    const uint32_t result = dialog.DoModal(parent);
    // Returning here skips the whole copy back, so the fields change together or not at all.
    if (result != YWS_RESULT_OK)
        return result;
    fields->first = dialog.GetFirstName();
    fields->middle = dialog.GetMiddleName();
    fields->last = dialog.GetLastName();
    fields->address = dialog.GetAddress();
    fields->city = dialog.GetCity();
    fields->state = dialog.GetState();
    fields->zip = dialog.GetZipcode();
    fields->country = dialog.GetCountry();
    fields->number = dialog.GetStudentID();
    fields->handset = dialog.GetHandsetID();
    return result;
}

uint32_t YSAProgramDialogs::EditSession(YWSWindow* parent, const std::wstring& title, const std::wstring& className,
                                        YSA_SESSION_FIELDS* fields)
{
    if (fields == nullptr)
        return YWS_RESULT_CANCEL;
    // Date, points and the fixedPoints setting go in through the constructor, name and type
    // through setters. fixedPoints is input only and isn't copied back.
    YSAAddSessionDlg dialog(title.c_str(), className.c_str(), fields->date, fields->points, fields->fixedPoints);
    dialog.SetSessionName(fields->name.c_str());
    dialog.SetSessionType(static_cast<uint32_t>(fields->type));
    const uint32_t result = dialog.DoModal(parent);
    if (result != YWS_RESULT_OK)
        return result;
    fields->name = dialog.GetSessionName();
    fields->type = static_cast<int32_t>(dialog.GetSessionType());
    fields->date = dialog.GetDate();
    fields->points = dialog.GetPoints();
    return result;
}

void YSAInstallProgramDialogs()
{
    // Static because the hook is given its address, which has to stay valid after this function
    // returns.
    static YSAProgramDialogs dialogs;
    // A hook that is already set wins, so an adapter installed earlier is kept and a second call
    // changes nothing.
    if (YSAGetPanelDialogs() == nullptr)
        YSASetPanelDialogs(&dialogs);
}
