#include "YVMAnonymousClass.h"

#include <string>

#include "YDKPtr.h"
#include "YVMManager.h"

void YVMEnsureAnonymousClass(YVMManager* manager, const wchar_t* name)
{
    if (manager == nullptr || name == nullptr)
        return;
    YDKPtr<YOSList> classes;
    if (!manager->GetClasses(&classes, 1) || classes.IsNull())
        return;
    YDKPtr<YOSEnumeration> items;
    if (classes->CreateEnumeration(&items) && !items.IsNull())
        while (items->HasMore())
        {
            YOSInterface* item = nullptr;
            items->GetNext(&item);
            YVMClass* classObject = static_cast<YVMClass*>(item);
            if (classObject == nullptr || !classObject->IsHidden())
                continue;
            YDKPtr<YOSString> current;
            if (!classObject->GetName(&current) || current.IsNull() || std::wstring(current->GetBuffer()) != name)
                classObject->SetName(name);
            return;
        }
    // The class and its students in one write: one at a time they took
    // seconds of the first start on a slow disk, and the bus host's later
    // services waited for them.
    YVMWriteInOneBatch(manager, [&] {
        YDKPtr<YVMClass> made;
        if (!manager->CreateClass(name, 1, &made) || made.IsNull())
            return false;
        for (int32_t n = 1; n <= YVM_ANONYMOUS_STUDENTS; ++n)
        {
            YDKPtr<YVMStudent> student;
            if (!manager->CreateStudent(std::to_wstring(n).c_str(), L"", L"", 1, &student) || student.IsNull())
                continue;
            if (made->AddStudent(student))
                made->SetHandsetID(student, n - 1);
        }
        return true;
    });
}
