// A vote archive from outside as import takes it: the bytes are the zip,
// data.xml and pictures included, read into an in-memory gradebook that is
// emptied after each input. Nothing may crash or leak, and a result is
// always 0 or 4.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "FuzzFolder.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMArchive.h"
#include "YVMDatabaseImpl.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"

namespace
{
struct ArchiveFuzzModel
{
    ArchiveFuzzModel()
    {
        folder = votefuzz::MakeFolder("archive-fuzz");
        path = folder + "/input.yva";
        core = CreateCore(2);
        root = core->GetRoot();
        if (!YDKBindCoreServices(root, nullptr) || !YVMStartModel(L":memory:"))
            std::abort();
        serializer.Attach(new YVMDatabaseSerializerImpl());
    }
    static void TakeDown(ArchiveFuzzModel* model)
    {
        model->serializer = nullptr;
        YVMStopModel();
        YDKReleaseCoreServices();
        model->root->Release();
        model->core->Release();
        votefuzz::RemoveFolder(model->folder);
        delete model;
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    YDKPtr<YVMSerializer> serializer;
    std::string folder;
    std::string path;
};

ArchiveFuzzModel* g_pModel = nullptr;

// Every class and student goes, so that inputs do not pile up.
void Empty()
{
    YDKPtr<YOSList> classes;
    if (g_pYVMManager->GetClasses(&classes, 1))
    {
        YDKPtr<YOSInterface> item;
        while (classes->PopHead(&item))
        {
            YDKPtr<YVMClass> row;
            if (item->QueryInterface(IID_YVMClass, reinterpret_cast<void**>(&row)))
                g_pYVMManager->DeleteClass(row);
            item = nullptr;
        }
    }
    YDKPtr<YOSList> students;
    if (g_pYVMManager->GetStudents(&students))
    {
        YDKPtr<YOSInterface> item;
        while (students->PopHead(&item))
        {
            YDKPtr<YVMStudent> row;
            if (item->QueryInterface(IID_YVMStudent, reinterpret_cast<void**>(&row)))
                g_pYVMManager->DeleteStudent(row);
            item = nullptr;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pModel == nullptr)
    {
        g_pModel = new ArchiveFuzzModel();
        std::atexit([] { ArchiveFuzzModel::TakeDown(g_pModel); });
    }
    FILE* file = std::fopen(g_pModel->path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    const int32_t result =
        g_pModel->serializer->Import(nullptr, YDKFromUTF8(g_pModel->path.c_str()).c_str(), nullptr, nullptr);
    if (result != YVM_SERIALIZE_DONE && result != YVM_SERIALIZE_INVALID)
        std::abort();
    Empty();
    return 0;
}
