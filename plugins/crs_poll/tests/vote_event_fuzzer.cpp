// Bytes from another program as the vote manager takes them: the first byte
// chooses the shared active class value (odd) or an event record (even),
// the rest is the payload. Nothing may crash or leak; a value of any size
// but 4 and a record of any size but 40 change nothing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "FuzzFolder.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
// A core, the gradebook in a folder of its own and a class with a member,
// made once and kept for the process as a loaded module keeps them.
struct VoteFuzzModel
{
    VoteFuzzModel()
    {
        folder = votefuzz::MakeFolder("vote-fuzz");
        core = CreateCore(2);
        root = core->GetRoot();
        if (!YDKBindCoreServices(root, nullptr) ||
            !YVMStartModel(YDKFromUTF8((folder + "/gradebook.db").c_str()).c_str()))
            std::abort();
        YDKPtr<YVMClass> row;
        YDKPtr<YVMStudent> student;
        g_pYVMManager->CreateClass(L"Fuzz", 0, &row);
        g_pYVMManager->CreateStudent(L"F", L"", L"Z", 0, &student);
        row->AddStudent(student);
    }
    // Taken down at exit, so that nothing of the core counts as leaked.
    static void TakeDown(VoteFuzzModel* model)
    {
        YVMStopModel();
        YDKReleaseCoreServices();
        model->root->Release();
        model->core->Release();
        votefuzz::RemoveFolder(model->folder);
        delete model;
    }
    std::string folder;
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
};

VoteFuzzModel* g_pModel = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pModel == nullptr)
    {
        g_pModel = new VoteFuzzModel();
        std::atexit([] { VoteFuzzModel::TakeDown(g_pModel); });
    }
    if (size == 0)
        return 0;
    const uint8_t* payload = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    if (data[0] & 1)
    {
        YDKPtr<YVMClass> before;
        g_pYVMManager->GetActiveClass(&before);
        g_pYVMManager->ApplyData(data[0] >> 1, payload, length);
        YDKPtr<YVMClass> after;
        g_pYVMManager->GetActiveClass(&after);
        if ((length != 4 || (data[0] >> 1) != 0) && before.Get() != after.Get())
            std::abort();
        return 0;
    }
    YDKPtr<YOSEvent> event;
    const bool made = g_pYVMManager->DeserializeEvent(payload, length, &event);
    if (made && (length != 40 || event.IsNull()))
        std::abort();
    return 0;
}
