// Writes the gradebook tests' fixture into the gradebook file of the HOME it
// runs under, through the vote model of a core of its own (which hosts the
// bus: run it before any program of the suite). Status 0 when made. With a
// path it also writes the archive of its classes there; with "--import" and
// a path it only reads that archive into the HOME's gradebook file. With
// "--change" it joins the running bus instead and, as another program of the
// desktop, renames the student with the last name given ("Jones" becomes
// "Jonesy") and gives him 3 points in every session of his classes. With
// "--thirty" the fixture also gets the class of thirty students.
#include <cstdio>
#include <cstring>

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
} // namespace

int main(int argc, char** argv)
{
    const bool change = argc > 2 && std::strcmp(argv[1], "--change") == 0;
    YOSCore* core = CreateCore(change ? 0 : 1);
    if (core == nullptr || !core->StartServices())
        return 1;
    YOSRoot* root = core->GetRoot();
    bool made = false;
    const bool import = argc > 2 && std::strcmp(argv[1], "--import") == 0;
    if (YDKBindCoreServices(root, nullptr) && YVMStartModel() && g_pYVMManager->Start())
        made = change ? ChangeAsAnotherProgram(argv[2])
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
