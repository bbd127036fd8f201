// Writes the gradebook tests' fixture into the gradebook file of the HOME it
// runs under, through the vote model of a core of its own (which hosts the
// bus: run it before any program of the suite). Status 0 when made.
#include <cstdio>

#include "GradebookFixture.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

int main()
{
    YOSCore* core = CreateCore(1);
    if (core == nullptr || !core->StartServices())
        return 1;
    YOSRoot* root = core->GetRoot();
    bool made = false;
    if (YDKBindCoreServices(root, nullptr) && YVMStartModel() && g_pYVMManager->Start())
        made = gradebooktest::MakeGradebookFixture(g_pYVMManager);
    YVMStopModel();
    YDKReleaseCoreServices();
    root->Release();
    core->StopServices();
    core->Release();
    std::puts(made ? "made" : "failed");
    return made ? 0 : 1;
}
