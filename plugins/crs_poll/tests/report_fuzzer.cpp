// A report template from outside: the bytes are both "template.html" and
// "data.html" of a report folder, filled from a small in-memory gradebook
// (a class of two students and two sessions with questions and responses).
// Nothing may crash, hang or leak; the result is 0 or 1.
#include <sys/stat.h>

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
#include "YVMReport.h"

namespace
{
YDKPtr<YOSArray> Texts(std::initializer_list<const wchar_t*> texts)
{
    YDKPtr<YOSArray> array;
    g_oObjectFactory->CreateArray(&array);
    for (const wchar_t* text : texts)
    {
        YDKPtr<YOSString> item;
        g_oObjectFactory->CreateString(text, &item);
        array->Add(item);
    }
    return array;
}

// One instance serves every input: building the core, the database and the gradebook is done once,
// and the templates on disk are what changes between runs. The core and root are raw pointers, so
// they need the explicit releases in TakeDown.
struct ReportFuzzModel
{
    ReportFuzzModel()
    {
        folder = votefuzz::MakeFolder("report-fuzz");
        core = CreateCore(2);
        root = core->GetRoot();
        if (!YDKBindCoreServices(root, nullptr) || !YVMStartModel(L":memory:"))
            std::abort();
        report.Attach(new YVMReportSerializerImpl(L"r", L"r", L"html", 0x412));
        YDKPtr<YVMClass> owner;
        YDKPtr<YVMStudent> ann;
        YDKPtr<YVMStudent> bob;
        // The class name and Bob's and Ann's names carry markup characters and empty parts, so
        // name macros meet text that has to be escaped.
        if (!g_pYVMManager->CreateClass(L"C<&>", 0, &owner) ||
            !g_pYVMManager->CreateStudent(L"Ann", L"", L"<b>", 0, &ann) ||
            !g_pYVMManager->CreateStudent(L"Bob", L"Q", L"Ray", 0, &bob) || !owner->AddStudent(ann) ||
            !owner->AddStudent(bob))
            std::abort();
        g_oObjectFactory->CreateList(&objects);
        objects->AddTail(owner);
        for (const wchar_t* name : {L"one", L"two"})
        {
            YDKPtr<YVMSession> session;
            if (!owner->CreateSessionNow(name, 0, &session))
                std::abort();
            objects->AddTail(session);
            // Types 1 to 3 get a bit-mask response from Ann and types 4 to 6 a typed one from Bob,
            // so both sessions hold both kinds of response.
            for (int32_t type = 1; type <= 6; ++type)
            {
                YDKPtr<YVMQuestion> question;
                if (!session->CreateQuestion(type, &question))
                    std::abort();
                question->SetAnswers(type <= 3 ? Texts({L"True", L"False"}) : Texts({L"x"}), 1);
                question->SetCorrectAnswer(1);
                if (type <= 3)
                    question->SetResponse(ann, 1, 100);
                else
                    question->SetTextResponse(bob, Texts({L"x", L"y"}), 200);
            }
        }
        // The folder path travels as the extra argument of Export, which is how the serializer
        // learns where the templates lie.
        g_oObjectFactory->CreateString(YDKFromUTF8(folder.c_str()).c_str(), &extra);
    }
    // The order matters: the smart pointers are cleared while the model and core still run,
    // because the delete at the end would otherwise drop their references after both are gone. The
    // folder is removed before the delete, since its path is a member.
    static void TakeDown(ReportFuzzModel* model)
    {
        model->report = nullptr;
        model->objects = nullptr;
        model->extra = nullptr;
        YVMStopModel();
        YDKReleaseCoreServices();
        model->root->Release();
        model->core->Release();
        votefuzz::RemoveFolder(model->folder);
        delete model;
    }
    YOSCore* core = nullptr;
    YOSRoot* root = nullptr;
    YDKPtr<YVMSerializer> report;
    YDKPtr<YOSList> objects;
    YDKPtr<YOSString> extra;
    std::string folder;
};

ReportFuzzModel* g_pModel = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // libFuzzer has no hook for the end of a run, so the teardown is registered with atexit as
    // soon as the model exists.
    if (g_pModel == nullptr)
    {
        g_pModel = new ReportFuzzModel();
        std::atexit([] { ReportFuzzModel::TakeDown(g_pModel); });
    }
    for (const char* name : {"/template.html", "/data.html"})
    {
        // Mode "wb" truncates, so a short input leaves no tail of a longer one before it.
        FILE* file = std::fopen((g_pModel->folder + name).c_str(), "wb");
        if (file == nullptr)
            std::abort();
        // An empty input skips fwrite and leaves an empty file, which is a template too.
        if (size > 0 && std::fwrite(data, 1, size, file) != size)
            std::abort();
        std::fclose(file);
    }
    // The page goes to its own subfolder, apart from the templates. From the second input on mkdir
    // finds the folder there, so its result is ignored.
    const std::wstring page = YDKFromUTF8((g_pModel->folder + "/out/r.html").c_str());
    ::mkdir((g_pModel->folder + "/out").c_str(), 0700);
    const int32_t result = g_pModel->report->Export(g_pModel->objects, page.c_str(), g_pModel->extra, nullptr);
    // A refused template is a normal outcome; only a result outside the two known ones is turned
    // into a crash the fuzzer can report.
    if (result != YVM_SERIALIZE_DONE && result != YVM_SERIALIZE_FAILED)
        std::abort();
    return 0;
}
