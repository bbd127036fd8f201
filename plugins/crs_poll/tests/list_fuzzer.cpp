// A student list from outside as import takes it, read by both the CSV and
// the text instance into a class of an in-memory gradebook that is emptied
// after each input. Nothing may crash or leak; results are 0, 3 or 4.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "FuzzFolder.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YOSCore.h"
#include "YVMManagerImpl.h"
#include "YVMModel.h"
#include "YVMStudentList.h"

namespace
{
// Everything that outlives a single input. It is built once, since starting the core and the model
// for every input would be slow, and it relies on each run removing what it added.
struct ListFuzzModel
{
    ListFuzzModel()
    {
        folder = votefuzz::MakeFolder("list-fuzz");
        path = folder + "/input.csv";
        core = CreateCore(2);
        root = core->GetRoot();
        // The model is started only if the services could be bound. ":memory:" is SQLite's name
        // for a database without a file, so no gradebook on disk is touched.
        if (!YDKBindCoreServices(root, nullptr) || !YVMStartModel(L":memory:"))
            std::abort();
        // The two serializers differ in the separator, comma here and tab below, so one input
        // exercises both ways of splitting.
        csv.Attach(new YVMStudentListSerializerImpl(L"csv", L"csv", L"csv", 3, L','));
        text.Attach(new YVMStudentListSerializerImpl(L"txt", L"txt", L"txt", 3, L'\t'));
    }
    static void TakeDown(ListFuzzModel* model)
    {
        // Undoes the constructor backwards: the serializers go before the model stops, and the
        // core goes last. The folder's name is read before the delete that frees it.
        model->csv = nullptr;
        model->text = nullptr;
        YVMStopModel();
        YDKReleaseCoreServices();
        model->root->Release();
        model->core->Release();
        votefuzz::RemoveFolder(model->folder);
        delete model;
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    YDKPtr<YVMSerializer> csv;
    YDKPtr<YVMSerializer> text;
    std::string folder;
    std::string path;
};

ListFuzzModel* g_pModel = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_pModel == nullptr)
    {
        g_pModel = new ListFuzzModel();
        // Registered once, together with the model, so that its memory and its folder are gone
        // when the process ends normally.
        std::atexit([] { ListFuzzModel::TakeDown(g_pModel); });
    }
    // Mode "wb" empties the file first, so nothing of a longer earlier input remains behind a
    // shorter one.
    FILE* file = std::fopen(g_pModel->path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    // An empty input skips the write, since `data` may be null then, and leaves an empty file to
    // import.
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    const std::wstring path = YDKFromUTF8(g_pModel->path.c_str());
    for (YVMSerializer* serializer : {g_pModel->csv.Get(), g_pModel->text.Get()})
    {
        YDKPtr<YVMClass> target;
        if (!g_pYVMManager->CreateClass(L"fuzz", 0, &target))
            std::abort();
        const int32_t result = serializer->Import(nullptr, path.c_str(), target, nullptr);
        // An unexpected result is turned into an abort, because the fuzzer notices crashes and not
        // return values.
        if (result != YVM_SERIALIZE_DONE && result != YVM_SERIALIZE_UNREADABLE && result != YVM_SERIALIZE_INVALID)
            std::abort();
        YDKPtr<YOSList> members;
        if (target->GetStudents(&members))
        {
            YDKPtr<YOSInterface> item;
            // The students go one by one while the class can still list them, and the class goes
            // last.
            while (members->PopHead(&item))
            {
                YDKPtr<YVMStudent> row;
                if (item->QueryInterface(IID_YVMStudent, reinterpret_cast<void**>(&row)))
                    g_pYVMManager->DeleteStudent(row);
                item = nullptr;
            }
        }
        g_pYVMManager->DeleteClass(target);
    }
    return 0;
}
