// Writes the gradebook tests' fixture into the gradebook file of the HOME it
// runs under, through the vote model of a core of its own (which hosts the
// bus: run it before any program of the suite). Status 0 when made. With a
// path it also writes the archive of its classes there; with "--import" and
// a path it only reads that archive into the HOME's gradebook file. With
// "--change" it joins the running bus instead and, as another program of the
// desktop, renames the student with the last name given ("Jones" becomes
// "Jonesy") and gives him 3 points in every session of his classes. With
// "--thirty" the fixture also gets the class of thirty students. With
// "--elsewhere" and a step it joins the bus too and, as another program,
// makes a class ("create-class NAME"), renames one ("rename-class OLD NEW"),
// makes a student in a class ("add-student CLASS FIRST LAST"), or deletes a
// student ("delete-student LAST") or a class ("delete-class NAME").
#include <cstdio>
#include <cstring>
#include <string>

#include "GradebookFixture.h"
#include "YDKFacilities.h"
#include "YDKInterfaces.h"
#include "YDKPlatform.h"
#include "YVMSerializer.h"
#include "YVMSerializerManagerImpl.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
bool ChangeAsAnotherProgram(const char* lastName)
{
    YDKPtr<YOSList> students;
    if (!g_pYVMManager->GetStudents(&students))
        return false;
    bool changed = false;
    for (const YDKPtr<YVMStudent>& student : YDKInterfacesOf<YVMStudent>(students, IID_YVMStudent))
    {
        YDKPtr<YOSString> name;
        if (!student->GetLastName(&name) || name.IsNull() || YDKToUTF8(name->GetBuffer()) != lastName)
            continue;
        YDKPtr<YOSList> classes;
        if (!student->SetLastName((YDKFromUTF8(lastName) + L"y").c_str()) || !student->GetClasses(&classes))
            return false;
        for (const YDKPtr<YVMClass>& owner : YDKInterfacesOf<YVMClass>(classes, IID_YVMClass))
        {
            YDKPtr<YOSList> sessions;
            if (!owner->GetSessions(&sessions, 0))
                return false;
            for (const YDKPtr<YVMSession>& session : YDKInterfacesOf<YVMSession>(sessions, IID_YVMSession))
                if (!session->SetStudentScore(student, 3.0f))
                    return false;
        }
        changed = true;
    }
    return changed;
}
std::string NameOf(YVMClass* owner)
{
    YDKPtr<YOSString> name;
    return owner->GetName(&name) && !name.IsNull() ? YDKToUTF8(name->GetBuffer()) : std::string();
}

YDKPtr<YVMClass> ClassNamed(const std::string& wanted)
{
    YDKPtr<YOSList> classes;
    if (g_pYVMManager->GetClasses(&classes, 0))
        for (const YDKPtr<YVMClass>& owner : YDKInterfacesOf<YVMClass>(classes, IID_YVMClass))
            if (NameOf(owner) == wanted)
                return owner;
    return YDKPtr<YVMClass>();
}

bool StepAsAnotherProgram(int count, char** words)
{
    const std::string step = count > 0 ? words[0] : "";
    const auto arg = [&](int i) { return i < count ? YDKFromUTF8(words[i]) : std::wstring(); };
    if (step == "create-class" && count == 2)
    {
        YDKPtr<YVMClass> made;
        return g_pYVMManager->CreateClass(arg(1).c_str(), 0, &made) != 0;
    }
    if (step == "rename-class" && count == 3)
    {
        const YDKPtr<YVMClass> owner = ClassNamed(words[1]);
        return !owner.IsNull() && owner->SetName(arg(2).c_str());
    }
    if (step == "add-student" && count == 4)
    {
        const YDKPtr<YVMClass> owner = ClassNamed(words[1]);
        YDKPtr<YVMStudent> student;
        return !owner.IsNull() && g_pYVMManager->CreateStudent(arg(2).c_str(), L"", arg(3).c_str(), 0, &student) &&
               owner->AddStudent(student);
    }
    if (step == "delete-class" && count == 2)
    {
        const YDKPtr<YVMClass> owner = ClassNamed(words[1]);
        YDKPtr<YOSList> members;
        if (owner.IsNull() || !owner->GetStudents(&members))
            return false;
        // As the gradebook does: the members leave first.
        for (const YDKPtr<YVMStudent>& student : YDKInterfacesOf<YVMStudent>(members, IID_YVMStudent))
            owner->RemoveStudent(student);
        return g_pYVMManager->DeleteClass(owner) != 0;
    }
    if (step == "delete-student" && count == 2)
    {
        YDKPtr<YOSList> students;
        if (!g_pYVMManager->GetStudents(&students))
            return false;
        for (const YDKPtr<YVMStudent>& student : YDKInterfacesOf<YVMStudent>(students, IID_YVMStudent))
        {
            YDKPtr<YOSString> name;
            if (student->GetLastName(&name) && !name.IsNull() && YDKToUTF8(name->GetBuffer()) == words[1])
                return g_pYVMManager->DeleteStudent(student) != 0;
        }
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    const bool elsewhere = argc > 2 && std::strcmp(argv[1], "--elsewhere") == 0;
    const bool change = elsewhere || (argc > 2 && std::strcmp(argv[1], "--change") == 0);
    YOSCore* core = CreateCore(change ? 0 : 1);
    if (core == nullptr || !core->StartServices())
        return 1;
    YOSRoot* root = core->GetRoot();
    bool made = false;
    const bool import = argc > 2 && std::strcmp(argv[1], "--import") == 0;
    if (YDKBindCoreServices(root, nullptr) && YVMStartModel() && g_pYVMManager->Start())
        made = elsewhere ? StepAsAnotherProgram(argc - 2, argv + 2)
               : change  ? ChangeAsAnotherProgram(argv[2])
                      : import || gradebooktest::MakeGradebookFixture(g_pYVMManager);
    if (made && argc > 1 && std::strcmp(argv[1], "--thirty") == 0)
        made = gradebooktest::MakeThirtyStudentClass(g_pYVMManager);
    if (made && change)
        ;
    else if (made && import)
    {
        YDKPtr<YVMSerializer> archive;
        YVMAddSerializers(g_pYVMSerializerManager);
        made = g_pYVMSerializerManager->GetSerializer(YVM_ARCHIVE_TYPE, &archive) &&
               archive->Import(nullptr, YDKFromUTF8(argv[2]).c_str(), nullptr, nullptr) == YVM_SERIALIZE_DONE;
    }
    else if (made && argc > 1 && std::strcmp(argv[1], "--thirty") != 0)
    {
        YDKPtr<YVMSerializer> archive;
        YDKPtr<YOSList> classes;
        YVMAddSerializers(g_pYVMSerializerManager);
        made = g_pYVMSerializerManager->GetSerializer(YVM_ARCHIVE_TYPE, &archive) &&
               g_pYVMManager->GetClasses(&classes, 0) && archive->Export(classes, YDKFromUTF8(argv[1]).c_str(), nullptr, nullptr) == YVM_SERIALIZE_DONE;
    }
    YVMStopModel();
    YDKReleaseCoreServices();
    root->Release();
    core->StopServices();
    core->Release();
    std::puts(made ? "made" : "failed");
    return made ? 0 : 1;
}
