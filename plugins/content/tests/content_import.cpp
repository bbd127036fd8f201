// content-import: imports one content pack into a repository and prints its
// progress, for the tests that run importers as programs of their own.
//
// Usage: content-import <database> <asset folder> <pack>
// Prints "progress <phase> <percent> <file count> <file number>" lines, then
// "imported" (status 0) or "failed" (status 1).
#include <cstdio>
#include <cstring>

#include "YDKServices.h"
#include "YICDatabase.h"
#include "YICPackImportExport.h"
#include "YOSCore.h"

namespace
{
void PrintProgress(YIC_IMPORT_PROGRESS* progress)
{
    std::printf("progress %d %.2f %u %d\n", progress->Phase, progress->Percent, progress->FileCount,
                progress->FileNumber);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: content-import <database> <asset folder> <pack>\n");
        return 2;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 2;
    if (YDKBindCoreServices(root, nullptr))
    {
        const YDKString database(argv[1]);
        const YDKString assets(argv[2]);
        const YDKString pack(argv[3]);
        YICDatabase db(database.GetBuffer());
        YICPackImportExport import(assets.GetBuffer());
        const bool imported = import.Import(db, pack.GetBuffer(), PrintProgress);
        std::printf("%s\n", imported ? "imported" : "failed");
        status = imported ? 0 : 1;
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
