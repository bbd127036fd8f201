// yorel-classroom-loopback: has the classroom server of an installation
// listen on loopback (127.0.0.1) on ports the system picks, as the tests'
// installations have it; the smoke runs use it on the copies they start.
//
// Usage: yorel-classroom-loopback --installation DIR
// The settings go into DIR's global registry; the core it makes for that
// writes the per-user folder below HOME, so callers give it a HOME of its
// own. Exit 0 when stored, 1 when not, 2 for a wrong command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "YDKPtr.h"
#include "YOSCore.h"
#include "YOSSystem.h"
#include "YorelClassroomLoopback.h"

int main(int argc, char** argv)
{
    struct stat info = {};
    if (argc != 3 || std::string(argv[1]) != "--installation" || ::stat(argv[2], &info) != 0 || !S_ISDIR(info.st_mode))
    {
        std::fprintf(stderr, "usage: yorel-classroom-loopback --installation DIR\n");
        return 2;
    }
    // The core takes the folder as it is given: absolute.
    char* folder = ::realpath(argv[2], nullptr);
    if (folder == nullptr)
    {
        std::fprintf(stderr, "yorel-classroom-loopback: no installation folder %s\n", argv[2]);
        return 2;
    }
    ::setenv("YOREL_APPLICATION_DIR", folder, 1);
    std::free(folder);
    YOSCore* core = CreateCore(1);
    YOSRoot* root = core->GetRoot();
    bool stored = false;
    {
        YDKPtr<YOSSystem> system;
        root->GetInterface(&system);
        stored = YorelStoreClassroomLoopback(system);
    }
    root->Release();
    core->Release();
    if (!stored)
        std::fprintf(stderr, "yorel-classroom-loopback: the settings could not be stored in %s\n", argv[2]);
    return stored ? 0 : 1;
}
