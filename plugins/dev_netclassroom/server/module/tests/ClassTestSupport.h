// Classes of the vote model for the host process's classroom tests: made,
// activated (and waited for at the device manager) and looked up by name.
#pragma once

#include <string>
#include <vector>

#include "ModuleTestSupport.h"
#include "YDKInterfaces.h"
#include "YNDManagerProbe.h"
#include "YOSSystem.h"
#include "YVMManager.h"

namespace ndtest
{
inline YNDNetworkDeviceManagerProbe* ManagerProbe()
{
    void* probe = nullptr;
    YDKPtr<YNDNetworkDeviceManager> manager = Manager();
    if (manager.IsNull() || !manager->QueryInterface(IID_YNDNetworkDeviceManagerProbe, &probe))
        return nullptr;
    return static_cast<YNDNetworkDeviceManagerProbe*>(probe);
}

inline YDKPtr<YVMManager> Model()
{
    YDKPtr<YVMManager> model;
    g_oRoot->GetInterface(IID_YVMManager, reinterpret_cast<void**>(model.Receive()));
    return model;
}

inline YDKPtr<YVMClass> MakeClass(const wchar_t* name, bool hidden, const wchar_t* code,
                                  const std::vector<const wchar_t*>& students)
{
    YDKPtr<YVMManager> model = Model();
    YDKPtr<YVMClass> made;
    EXPECT_TRUE(model->CreateClass(name, hidden ? 1 : 0, &made));
    if (made.IsNull())
        return made;
    EXPECT_TRUE(made->SetPassword(code));
    for (const wchar_t* first : students)
    {
        YDKPtr<YVMStudent> student;
        EXPECT_TRUE(model->CreateStudent(first, nullptr, nullptr, hidden ? 1 : 0, &student));
        EXPECT_TRUE(made->AddStudent(student));
    }
    return made;
}

inline bool Activate(const YDKPtr<YVMClass>& chosen)
{
    Model()->SetActiveClass(chosen);
    return Eventually([&] { return ManagerProbe()->GetActiveClassId() == chosen->GetID(); });
}

inline int32_t RowOf(const YDKPtr<YVMClass>& owner, const std::wstring& first)
{
    YDKPtr<YOSList> list;
    if (!owner->GetStudents(&list) || list.IsNull())
        return -1;
    for (const YDKPtr<YVMStudent>& student : YDKInterfacesOf<YVMStudent>(list, IID_YVMStudent))
    {
        YDKPtr<YOSString> name;
        if (student->GetFirstName(&name) && !name.IsNull() && first == name->GetBuffer())
            return student->GetID();
    }
    return -1;
}
// The student's attendance in the class today; 0 when none is recorded.
inline int32_t AttendanceToday(const YDKPtr<YVMClass>& owner, int32_t row)
{
    YDKPtr<YVMStudent> student;
    int32_t value = -1;
    if (!Model()->GetStudent(row, &student) || student.IsNull() ||
        !student->GetAttendance(g_oSystem->GetLocalTime(), owner, &value))
        return 0;
    return value;
}
} // namespace ndtest
