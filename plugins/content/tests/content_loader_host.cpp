// A small program for the content plug-ins' loader test. Copied with
// yorelsys.so and the plug-ins into a temporary installation tree, it asks
// the core's loader for the knowledge base, which brings in the local
// repository and what it requires, and prints one fact a line:
//   kept <module>             modules the root initialised, in order
//   services <m> <f> <r>      manager, item factory, repository factory
//   factories <n>             repository factories in the manager
//   first <path>              the database path of the manager's first repository
//   file <0|1>                whether that file exists
#include <sys/stat.h>

#include <cstdio>

#include "PluginHost.h"
#include "YICContentModel.h"

namespace
{
void Report()
{
    yoreltest::PrintKeptModules();
    YDKPtr<YICRepositoryManager> manager;
    YDKPtr<YICItemFactory> items;
    YDKPtr<YICRepositoryFactory> factory;
    g_oRoot->GetInterface(IID_YICRepositoryManager, manager.Receive());
    g_oRoot->GetInterface(IID_YICItemFactory, items.Receive());
    g_oRoot->GetInterface(IID_YICRepositoryFactory, factory.Receive());
    std::printf("services %d %d %d\n", manager.IsNull() ? 0 : 1, items.IsNull() ? 0 : 1, factory.IsNull() ? 0 : 1);
    if (manager.IsNull())
        return;
    YDKPtr<YOSList> list;
    if (manager->GetRepositoryFactories(&list))
        std::printf("factories %u\n", list->GetCount());
    YOSInterface* first = nullptr;
    if (!manager->GetRepositories(&list) || !list->PopHead(&first))
        return;
    YDKPtr<YICRepository> repository;
    repository.Attach(static_cast<YICRepository*>(first));
    YDKPtr<YOSString> name;
    repository->GetName(&name);
    const std::string path = YDKToUTF8(name->GetBuffer());
    std::printf("first %s\n", path.c_str());
    struct stat info = {};
    std::printf("file %d\n", ::lstat(path.c_str(), &info) == 0 ? 1 : 0);
}
} // namespace

int main()
{
    return yoreltest::HostPlugins(IID_YICKnowledgeBase, Report);
}
