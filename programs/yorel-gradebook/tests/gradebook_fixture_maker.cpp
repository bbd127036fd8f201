// Writes the gradebook tests' fixture into the gradebook file of the HOME it
// runs under, through the vote model of a core of its own (which hosts the
// bus: run it before any program of the suite). Status 0 when made. With a
// path it also writes the archive of its classes there; with "--import" and
// a path it only reads that archive into the HOME's gradebook file.
#include <cstdio>
#include <cstring>

#include "GradebookFixture.h"
#include "YDKFacilities.h"
#include "YDKPlatform.h"
#include "YVMSerializer.h"
#include "YVMSerializerManagerImpl.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

int main(int argc, char** argv)
{
    YOSCore* core = CreateCore(1);
    if (core == nullptr || !core->StartServices())
        return 1;
    YOSRoot* root = core->GetRoot();
    bool made = false;
    const bool import = argc > 2 && std::strcmp(argv[1], "--import") == 0;
    if (YDKBindCoreServices(root, nullptr) && YVMStartModel() && g_pYVMManager->Start())
        made = import || gradebooktest::MakeGradebookFixture(g_pYVMManager);
    if (made && import)
    {
        YDKPtr<YVMSerializer> archive;
        YVMAddSerializers(g_pYVMSerializerManager);
        made = g_pYVMSerializerManager->GetSerializer(YVM_ARCHIVE_TYPE, &archive) &&
               archive->Import(nullptr, YDKFromUTF8(argv[2]).c_str(), nullptr, nullptr) == YVM_SERIALIZE_DONE;
    }
    else if (made && argc > 1)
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
