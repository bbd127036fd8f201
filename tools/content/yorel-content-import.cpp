// yorel-content-import: installs content packs into the content repository
// of an installation (yorel/content below its global folder), as the
// gallery's set-up run does, without a display or a running suite.
//
// Usage: yorel-content-import [--installation DIR] pack.ycf...
// DIR is the installation folder; without it YOREL_APPLICATION_DIR, else the
// program's own folder. Each pack gives one line: "imported PACK", or
// "already installed PACK" when that version is there (then only languages
// it lacked are added). Exit 0 when every pack is in the repository, 1 after
// a pack that did not import (one line on standard error each), 2 for a
// wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "YDKServices.h"
#include "YICLocalRepositoryImpl.h"
#include "YICPackImportExport.h"
#include "YOSCore.h"

namespace
{
// Only a new or upgraded pack is registered; the same version skips phase 1.
bool g_registered = false;

void NoteProgress(YIC_IMPORT_PROGRESS* progress)
{
    if (progress->Phase == 1)
        g_registered = true;
}

bool IsFolder(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> packs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--installation" && i + 1 < argc)
        {
            if (!IsFolder(argv[++i]))
            {
                std::fprintf(stderr, "yorel-content-import: no installation folder %s\n", argv[i]);
                return 1;
            }
            ::setenv("YOREL_APPLICATION_DIR", argv[i], 1);
        }
        else if (argument.empty() || argument[0] == '-')
            packs.clear(), i = argc;
        else
            packs.push_back(argument);
    }
    if (packs.empty())
    {
        std::fprintf(stderr, "usage: yorel-content-import [--installation DIR] pack.ycf...\n");
        return 2;
    }
    YOSCore* core = CreateCore(2);
    YOSRoot* root = core->GetRoot();
    int status = 0;
    YDKString database;
    if (!YDKBindCoreServices(root, nullptr))
    {
        std::fprintf(stderr, "yorel-content-import: the core did not start\n");
        status = 1;
    }
    else if (!YICDefaultRepositoryPath(database))
    {
        std::fprintf(stderr, "yorel-content-import: the installation's content folder cannot be used\n");
        status = 1;
    }
    else
    {
        YDKPtr<YICLocalRepositoryImpl> repository;
        repository.Attach(new YICLocalRepositoryImpl(database.GetBuffer()));
        for (const std::string& pack : packs)
        {
            g_registered = false;
            if (!IsFolder(pack.c_str()) && repository->ImportContentPack(YDKString(pack.c_str()).GetBuffer(),
                                                                         NoteProgress))
                std::printf("%s %s\n", g_registered ? "imported" : "already installed", pack.c_str());
            else
            {
                std::fprintf(stderr, "yorel-content-import: %s did not import\n", pack.c_str());
                status = 1;
            }
        }
    }
    YDKReleaseCoreServices();
    root->Release();
    core->Release();
    return status;
}
