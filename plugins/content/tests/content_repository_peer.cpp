// A program of the second-user test: run as another user against the default
// repository of the installation named by YOREL_APPLICATION_DIR, it queries
// the repository, tries to import a pack and queries again. One fact a line:
//   subjects <S,S,..> | subjects failed
//   import <0|1>
//   log <text>          every record logged
//
// Usage: content_repository_peer <pack>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RecordingLogger.h"
#include "YDKGlobals.h"
#include "YDKPlatform.h"
#include "YDKServices.h"
#include "YICCatalogServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YOSCore.h"

namespace
{
void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Subjects(YICLocalRepositoryImpl* repository)
{
    YDKPtr<YICKnowledgeBase> knowledge;
    YDKPtr<YOSList> subjects;
    if (!repository->GetKnowledgeBase(&knowledge) || !knowledge->GetSubjects(L"en_us", 0, 0, &subjects))
    {
        Say("subjects failed");
        return;
    }
    std::string listed;
    YOSInterface* element = nullptr;
    while (subjects->PopHead(&element))
    {
        listed += (listed.empty() ? "" : ",") + YDKToUTF8(static_cast<YOSString*>(element)->GetBuffer());
        element->Release();
    }
    Say("subjects " + listed);
}

int Run(YOSRoot* root, const char* pack)
{
    YDKPtr<YICItemFactory> factory;
    factory.Attach(new YICItemFactoryImpl());
    root->RegisterInterface(IID_YICItemFactory, factory.Get());
    static yoreltest::RecordingLogger logger;
    YDKPtr<YOSDebug> original = g_oDebug;
    g_oDebug.Attach(&logger);
    {
        YDKString path;
        if (!YICDefaultRepositoryPath(path))
            Say("no-path");
        YDKPtr<YICLocalRepositoryImpl> repository;
        repository.Attach(new YICLocalRepositoryImpl(path.GetBuffer()));
        Subjects(repository);
        const std::wstring wide(pack, pack + std::strlen(pack));
        Say("import " + std::to_string(repository->ImportContentPack(wide.c_str(), nullptr) ? 1 : 0));
        Subjects(repository);
    }
    for (const std::wstring& record : logger.Records())
        Say("log " + YDKToUTF8(record.c_str()));
    g_oDebug.Detach();
    g_oDebug = original;
    root->UnregisterInterface(IID_YICItemFactory);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: content_repository_peer <pack>\n");
        return 2;
    }
    Say("uid " + std::to_string(::geteuid()));
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 2;
    if (YDKBindCoreServices(root, nullptr))
        status = Run(root, argv[1]);
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
